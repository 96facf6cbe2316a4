#!/usr/bin/env python3
"""The layer check passes on the tree and fails on an include its library does not declare."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'scripts', 'check_layers')


def copy_tree(target):
    """The subsystem folders (sources and CMakeLists.txt) of the repository."""
    for entry in os.listdir(ROOT):
        source = os.path.join(ROOT, entry)
        if os.path.isfile(os.path.join(source, 'CMakeLists.txt')) and entry not in (
                'tests', 'bench', 'fuzz', 'build'):
            shutil.copytree(source, os.path.join(target, entry),
                            ignore=shutil.ignore_patterns('*.ui', '*.qrc', '*.png'))


def run(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        copy_tree(cls.tmp)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def plant(self, path, include):
        full = os.path.join(self.tmp, path)
        original = open(full, encoding='latin-1').read()
        self.addCleanup(lambda: open(full, 'w', encoding='latin-1').write(original))
        with open(full, 'w', encoding='latin-1') as f:
            f.write('#include "%s"\n' % include + original)

    def test_the_tree_passes(self):
        result = run(self.tmp)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_upward_includes_fail_and_are_named(self):
        cases = [
            ('data/trace_file.cpp', 'graph/graph_window.h'),  # data below graph
            ('core/numeric.cpp', 'app/profiles.h'),  # core below everything
            ('graph/graph_colors.cpp', 'graph/ui/graph_widget.h'),  # logic below its windows
            ('acq/daq_board.cpp', 'sim/sim_board.h'),  # the board back end is chosen by app
        ]
        for path, include in cases:
            with self.subTest(path=path):
                self.plant(path, include)
                result = run(self.tmp)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn('%s:1:' % path, result.stdout)
                self.assertIn('#include "%s"' % include, result.stdout)
                self.doCleanups()

    def test_a_declared_use_makes_the_include_legal(self):
        self.plant('data/trace_file.cpp', 'graph/graph_window.h')
        cmake = os.path.join(self.tmp, 'data', 'CMakeLists.txt')
        original = open(cmake).read()
        self.addCleanup(lambda: open(cmake, 'w').write(original))
        open(cmake, 'w').write(original.replace('LIBS core', 'LIBS core graph', 1))
        self.assertEqual(run(self.tmp).returncode, 0)


if __name__ == '__main__':
    unittest.main()
