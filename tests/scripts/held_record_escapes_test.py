#!/usr/bin/env python3
"""The held-record rule of the layer check on the small tree of check_layers_test.py: a panel of
spectro/ that keeps the drivers' record by reference or copies it in a spelling the compiler reads
the same way must be refused as the plain spelling is."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers_test import CHECK, TREE  # noqa: E402

PANEL = 'spectro/zel250_panel.cpp'
REFERENCE = "keeps a reference to the drivers' record"
COPY = "copies the drivers' record"


class HeldRecordEscapes(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in TREE.items():
            self.write(path, text)
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LAYER 3 LIBS core)\n')
        self.write('spectro/spectrometer_services.h',
                   'struct S { DriverFindings& findings() { return *f; } };\n')

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def check(self):
        return subprocess.run([sys.executable, CHECK, self.root], capture_output=True,
                              text=True).stdout

    def test_the_plain_spellings_are_refused(self):
        for text, fault in [
                ('void p(S& d) { DriverFindings& found = d.findings(); wait(); }\n', REFERENCE),
                ('void p(S& d) { auto found = d.findings(); }\n', COPY)]:
            with self.subTest(text=text):
                self.write(PANEL, text)
                self.assertIn(PANEL + ':', self.check())
                self.assertIn(fault, self.check())

    def test_other_spellings_of_a_reference_or_a_copy_are_refused(self):
        cases = [
            ('an alias of the type', REFERENCE,
             'using Record = spectro::DriverFindings;\n'
             'void p(S& d) { Record& found = d.findings(); wait(); found.j810.connected = 1; }\n'),
            ('decltype of the accessor', REFERENCE,
             'void p(S& d) { decltype(d.findings()) found = d.findings(); wait(); }\n'),
            ('decltype(auto)', REFERENCE,
             'void p(S& d) { decltype(auto) found = d.findings(); wait(); }\n'),
            ('auto&&', REFERENCE,
             'void p(S& d) { auto&& found = d.findings(); wait(); }\n'),
            ('a struct member holding a reference_wrapper', REFERENCE,
             'struct Later { std::reference_wrapper<spectro::DriverFindings> found; };\n'),
            ('a struct member through an alias', REFERENCE,
             'using Record = spectro::DriverFindings;\n'
             'struct Later { Record& found; };\n'),
            ('a lambda capturing the record by reference', REFERENCE,
             'void p(S& d) { later([&found = d.findings()] { found.driversGone; }); }\n'),
            ('std::ref of the record', REFERENCE,
             'void p(S& d) { later(std::bind(f, std::ref(d.findings()))); }\n'),
            ('an auto copy in braces', COPY,
             'void p(S& d) { auto found{d.findings()}; }\n'),
            ('an auto copy in parentheses', COPY,
             'void p(S& d) { auto found(d.findings()); }\n'),
            ('a lambda capturing the record by copy', COPY,
             'void p(S& d) { later([found = d.findings()] { found.driversGone; }); }\n'),
            ('a copy made shared', COPY,
             'void p(S& d) { auto f = std::make_shared<spectro::DriverFindings>(d.findings()); }\n'),
        ]
        for what, fault, text in cases:
            with self.subTest(what):
                self.write(PANEL, text)
                out = self.check()
                self.assertIn(PANEL + ':', out, f'{what} passed the check')
                self.assertIn(fault, out)


if __name__ == '__main__':
    unittest.main()
