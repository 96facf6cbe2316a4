#!/usr/bin/env python3
"""The design's names check on a small tree, with a name the code no longer declares where it
says: a member named in the class beside the one that holds it, and a function that only a
comment still mentions."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from design_names_test import Tree, problems_of  # noqa: E402

FILES = {
    # Two classes in one header, as platform/run_life.h holds RunLife and RunTurns.
    'daq/acquisition_right.h': 'namespace daq {\nclass AcquisitionRight {\n  bool take();\n};\n'
                               'class AcquisitionHold {\n  void release();\n};\n'
                               '// grant() went: take() answers whether the right was free.\n'
                               '}\n',
}


class DesignNamesEscapes(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            with open(os.path.join(self.root, path), 'w') as f:
                f.write(text)

    def test_a_name_declared_elsewhere_or_only_in_a_comment_is_reported(self):
        tree = Tree(self.root)
        self.assertEqual(problems_of(tree, '`daq::AcquisitionRight::take` '
                                           '`daq::AcquisitionHold::release`'), [])
        for what, text in [
                ('a member of the other class of the same header', '`daq::AcquisitionHold::take`'),
                ('a function only a comment names', '`daq::AcquisitionRight::grant()`'),
        ]:
            with self.subTest(what):
                self.assertNotEqual(problems_of(tree, text), [], text)


if __name__ == '__main__':
    unittest.main()
