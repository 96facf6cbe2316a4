#!/usr/bin/env python3
"""The layer check on a small tree: it passes as written and fails on a declaration that does not
go down, on a declaration between two peers of one layer, on an include its library does not
declare itself, and on a layer table that differs from the declarations."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'scripts', 'check_layers')

# platform <- core <- data <- graph, with windows in core/ui, data/ui and graph/ui; sim beside
# core and fit beside data. Each library includes only what it declares.
TREE = {
    'platform/CMakeLists.txt': 'fluxora_subsystem(platform)\n',
    'platform/board.h': '#pragma once\n',
    'platform/board.cpp': '#include "platform/board.h"\n',
    'sim/CMakeLists.txt': 'fluxora_subsystem(sim LIBS platform)\n',
    'sim/sim_board.cpp': '#include "platform/board.h"\n',
    'core/CMakeLists.txt': 'fluxora_subsystem(core LIBS platform)\n',
    'core/numeric.h': '#pragma once\n',
    'core/numeric.cpp': '#include "core/numeric.h"\n#include "platform/board.h"\n',
    'core/ui/dialog_helpers.h': '#pragma once\n',
    'core/ui/dialog_helpers.cpp': '#include "core/ui/dialog_helpers.h"\n',
    'data/CMakeLists.txt': '# The data model.\nfluxora_subsystem(data LIBS core\n  UI_LIBS core_ui)\n',
    'data/plot_set.h': '#pragma once\n#include "core/numeric.h"\n',
    'data/plot_set.cpp': '#include "data/plot_set.h"\n',
    'data/ui/controls.cpp': '#include "data/plot_set.h"\n#include "core/ui/dialog_helpers.h"\n',
    'fit/CMakeLists.txt': 'fluxora_subsystem(fit LIBS core)\n',
    'fit/simplex.h': '#pragma once\n',
    'fit/simplex.cpp': '#include "fit/simplex.h"\n#include "core/numeric.h"\n',
    'graph/CMakeLists.txt': 'fluxora_subsystem(graph LIBS data UI_LIBS data_ui core_ui)\n',
    'graph/graph_window.h': '#pragma once\n#include "data/plot_set.h"\n',
    'graph/graph_state.cpp': '#include "graph/graph_window.h"\n',
    'graph/ui/graph_widget.h': '#pragma once\n',
    'graph/ui/graph_widget.cpp': ('#include "graph/ui/graph_widget.h"\n'
                                  '#include "graph/graph_window.h"\n'
                                  '#include "core/ui/dialog_helpers.h"\n'),
    'README.md': '\n'.join([
        '# Sample', '', '| layer | folder | ui/ layer | what it holds |', '|---|---|---|---|',
        '| 1 | `platform/` | - | stand-ins |', '| 2 | `core/` | 3 | helpers |',
        '| 2 | `sim/` | - | simulators |', '| 3 | `data/` | 4 | the data model |',
        '| 3 | `fit/` | - | fit numerics |',
        '| 4 | `graph/` | 5 | windows |', '', 'More text.', '']),
}


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in TREE.items():
            self.write(path, text)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def edit(self, path, old, new):
        self.assertIn(old, TREE[path])
        self.write(path, TREE[path].replace(old, new, 1))

    def run_check(self):
        return subprocess.run([sys.executable, CHECK, self.root], capture_output=True, text=True)

    def assertFails(self, *expected):
        result = self.run_check()
        self.assertNotEqual(result.returncode, 0, result.stdout)
        for text in expected:
            self.assertIn(text, result.stdout)

    def test_the_sample_tree_passes(self):
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout, '')

    def test_a_declaration_that_does_not_go_down_fails(self):
        cases = [
            # (CMakeLists.txt, declaration, its replacement, the planted step of the loop)
            ('data/CMakeLists.txt', 'LIBS core', 'LIBS core graph', 'data -> graph'),
            ('core/CMakeLists.txt', 'LIBS platform', 'LIBS platform core', 'core -> core'),
            ('platform/CMakeLists.txt', '(platform)', '(platform LIBS graph)',
             'platform -> graph'),
            ('data/CMakeLists.txt', 'UI_LIBS core_ui', 'UI_LIBS core_ui graph_ui',
             'data_ui -> graph_ui'),
        ]
        for path, old, new, loop in cases:
            with self.subTest(declaration=new):
                self.edit(path, old, new)
                self.assertFails('which is not below it', loop)
                self.write(path, TREE[path])

    def test_a_declaration_between_peers_of_one_layer_fails(self):
        cases = [
            # (declaring library's CMakeLists.txt, its declaration, the replacement, a source of
            # the library, the peer's header it now includes, the fault)
            ('data/CMakeLists.txt', 'LIBS core', 'LIBS core fit', 'data/plot_set.cpp',
             'fit/simplex.h', 'data declares fit, which the layer table puts on its own layer 3'),
            ('sim/CMakeLists.txt', 'LIBS platform', 'LIBS platform core', 'sim/sim_board.cpp',
             'core/numeric.h', 'sim declares core, which the layer table puts on its own layer 2'),
        ]
        for cmake, old, new, source, header, fault in cases:
            with self.subTest(declaration=new):
                self.edit(cmake, old, new)
                self.write(source, TREE[source] + '#include "%s"\n' % header)
                self.assertFails(fault, 'through an interface app wires')
                # The include is declared: the peer rule is what refuses the edge.
                result = self.run_check()
                self.assertNotIn('does not declare', result.stdout)
                self.write(cmake, TREE[cmake])
                self.write(source, TREE[source])

    def test_an_include_outside_the_own_declaration_fails(self):
        cases = [
            # reached only through data, which graph declares
            ('graph/graph_state.cpp', 'core/numeric.h', 'graph does not declare core'),
            # reached only through core_ui
            ('data/ui/controls.cpp', 'platform/board.h', 'data_ui does not declare platform'),
            ('data/plot_set.cpp', 'graph/graph_window.h', 'data does not declare graph'),
            ('graph/graph_state.cpp', 'graph/ui/graph_widget.h',
             'graph does not declare graph_ui'),
            ('core/numeric.cpp', 'sim/sim_board.h', 'core does not declare sim'),
        ]
        for path, include, fault in cases:
            with self.subTest(path=path, include=include):
                self.write(path, '#include "%s"\n' % include + TREE[path])
                self.assertFails('%s:1: %s: #include "%s"' % (path, fault, include))
                self.write(path, TREE[path])

    def test_its_own_declaration_makes_an_include_legal(self):
        self.write('graph/graph_state.cpp',
                   '#include "core/numeric.h"\n' + TREE['graph/graph_state.cpp'])
        self.edit('graph/CMakeLists.txt', 'LIBS data', 'LIBS data core')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_a_call_of_the_board_in_use_or_the_controller_outside_their_owners_fails(self):
        call = 'void f() { platform::BoardInUse().analogInput(); }\n'
        cases = [
            # (file, planted text, the fault)
            ('graph/graph_state.cpp', call, 'graph/graph_state.cpp:2: graph calls BoardInUse()'),
            ('graph/ui/graph_widget.cpp', 'void f() { ucn::Shots().online(); }\n',
             'graph_ui calls Shots()'),
            ('data/plot_set.cpp', 'auto& b =\n    BoardInUse ();\n', 'data calls BoardInUse()'),
            ('core/ui/dialog_helpers.cpp', call, 'core_ui calls BoardInUse()'),
        ]
        for path, text, fault in cases:
            with self.subTest(path=path, text=text):
                self.write(path, TREE[path] + text)
                self.assertFails(fault, 'hand it what it works on')
                self.write(path, TREE[path])

    def test_the_owners_of_the_seams_and_mere_mentions_pass(self):
        self.write('platform/board.cpp', TREE['platform/board.cpp'] +
                   'Board& BoardInUse() { return *current; }\n')
        self.write('app/CMakeLists.txt', 'fluxora_subsystem(app LIBS graph)\n')
        self.write('app/main.cpp', 'int main() { ucn::Shots(); platform::BoardInUse(); }\n')
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                   '// hands over what BoardInUse() gives\n/* Shots()\n  Shots() */\n'
                   'const char* t = "BoardInUse()";\nint n = plots.Shots (1) + x->Shots(2);\n'
                   'int m = InstalledShots();\n')
        result = self.run_check()
        self.assertNotIn('calls', result.stdout)

    def test_a_run_that_emits_outside_its_run_life_fails(self):
        # A run of graph/: its header holds a RunLife; one signal is marked as one whose handlers
        # run no events, the other may show a box.
        header = ('#pragma once\nclass Run : public QObject {\n signals:\n'
                  '  // The state changed. Handlers run no events.\n  void stateChanged(int s);\n'
                  '  // The window shows it in a box.\n  void message(const std::string& text);\n'
                  ' private:\n  platform::RunLife life_;\n};\n')
        self.write('graph/run.h', header)
        through = ('#include "graph/run.h"\nvoid Run::f() {\n  emit stateChanged(1);\n'
                   '  if (!life_.call([&] { emit message("a"); })) return;\n'
                   '  (void)life_.call([&] {\n    emit message("b");\n  });\n'
                   '  // emit message("in a comment");\n}\n')
        self.write('graph/run.cpp', through)
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        cases = [
            ('  emit message("planted");\n', 'graph/run.cpp:9: emit message outside the run'),
            ('  const platform::RunLife::Alive self = life_.alive();\n',
             'graph/run.cpp:9: a RunLife::Alive token kept by hand'),
            ('  if (life_.call([&] { f(); })) emit message("c");\n',
             'graph/run.cpp:9: emit message outside the run'),
        ]
        for text, fault in cases:
            with self.subTest(text=text):
                # Planted as the last line of f(), line 9.
                self.write('graph/run.cpp', through[:-len('}\n')] + text + '}\n')
                self.assertFails(fault)
        # A file that is no run (no RunLife in its header) emits as it likes.
        self.write('graph/run.cpp', through)
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                   'void g() { emit changed(); }\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_a_step_of_a_move_outside_the_drive_fails(self):
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/zel450_drive.cpp',
                   'bool m() { return SetMotorDirectionUp(b, 0) && StepMotor(b, 0, 16); }\n')
        self.write('spectro/zel450_config.cpp', 'void c() { MoveMonochromatorWithin(mv, b, f, 0, 1); }\n')
        self.write('spectro/zel450_panel.cpp', '// StepMotor(b, m, n) is the drive\'s\n')
        result = self.run_check()
        self.assertNotIn('outside the drive', result.stdout)
        cases = [
            ('spectro/zel450_panel.cpp', 'void p() { spectro::StepMotor(b, 0, 16); }\n',
             'spectro/zel450_panel.cpp:1: calls StepMotor() outside the drive'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'void f() { FindMonochromatorReferenceWithin (mv, b, f, 1); }\n',
             'graph/graph_state.cpp:2: calls FindMonochromatorReferenceWithin() outside'),
        ]
        for path, text, fault in cases:
            with self.subTest(path=path):
                before = open(os.path.join(self.root, path)).read()
                self.write(path, text)
                self.assertFails(fault, "move through the driver's mover")
                self.write(path, before)

    def test_a_files_times_read_outside_the_one_identity_fail(self):
        self.write('data/plot_set.cpp', TREE['data/plot_set.cpp'] +
                   'bool same(const struct stat& a) { return a.st_mtim.tv_sec == t; }\n')
        self.assertFails('data/plot_set.cpp:2: reads a file\'s times itself')
        self.write('data/plot_set.cpp', TREE['data/plot_set.cpp'] + '// st_ctim, in words\n')
        self.write('platform/file_identity.cpp', 'long t(const struct stat& s) '
                   '{ return s.st_ctim.tv_sec; }\n')
        self.assertNotIn('times itself', self.run_check().stdout)

    def test_a_table_that_differs_from_the_declarations_fails(self):
        cases = [
            # sim now uses graph (rank 4), so sim is at layer 5 where the table says 2
            ('sim/CMakeLists.txt', 'LIBS platform', 'LIBS platform graph',
             'gives sim/ the layers 2 and -; its declaration gives 5 and -'),
            ('README.md', '| 4 | `graph/` | 5 |', '| 4 | `graph/` | 6 |',
             'gives graph/ the layers 4 and 6; its declaration gives 4 and 5'),
            ('README.md', '| 2 | `sim/` | - | simulators |\n', '',
             'the layer table does not list sim/'),
            ('README.md', '| 4 | `graph/`', '| 4 | `graph/` | 5 | x |\n| 1 | `io/`',
             'the layer table lists io'),
            ('README.md', '| 2 | `core/` | 3 | helpers |\n', '| 2 | `core/` | 3 | helpers |\n'
             '| 1 | `platform/` | - | again |\n', 'lists platform/ out of rank order'),
            ('README.md', '| layer | folder | ui/ layer |', '| layer | folder |',
             'README.md: no layer table'),
        ]
        for path, old, new, fault in cases:
            with self.subTest(fault=fault):
                self.edit(path, old, new)
                self.assertFails(fault)
                self.write(path, TREE[path])

    def test_the_printed_table_is_the_one_the_check_accepts(self):
        os.remove(os.path.join(self.root, 'README.md'))
        printed = subprocess.run([sys.executable, CHECK, '--table', self.root],
                                 capture_output=True, text=True, check=True).stdout
        self.write('README.md', printed)
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn('| 2 | `sim/` | - |  |\n| 3 | `data/` | 4 |  |\n| 3 | `fit/` | - |  |\n'
                      '| 4 | `graph/` | 5 |  |',
                      printed)


if __name__ == '__main__':
    unittest.main()
