#!/usr/bin/env python3
"""The held-record rule of the layer check on the small tree of check_layers_test.py: a panel of
spectro/ that keeps a reference or a pointer to the drivers' record, from the hold the services
hand out, in a spelling the compiler reads the same way must be refused as the plain spelling is.

A copy of the record is refused by the compiler, whatever its spelling (an auto copy in braces or
parentheses, a lambda's capture by copy, a copy made shared, a copy of what the services hand
out): the record has no copy nor move and is made only shared, and a hold that is a temporary
gives no reference to it. tests/spectro/spectrometer_services_test.cpp,
DriversRecord.IsMadeOnlySharedAndHandedOutHeld, says so."""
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
HELD = 'void p(S& d) { const spectro::HeldFindings held = d.findings(); '


class HeldRecordEscapes(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in TREE.items():
            self.write(path, text)
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LAYER 3 LIBS core)\n')
        self.write('spectro/spectrometer_services.h',
                   'struct S { HeldFindings findings() const { return f; } };\n')
        # The drive's functions a hold is dereferenced into.
        self.write('spectro/zel450_drive.h',
                   'void Apply(Board& b, DriverFindings& found, int code);\n'
                   'void Apply(Board& b, DriverFindings& found, DriverFindings& other);\n'
                   'void Close(Board& b, const DriverFindings& found);\n')

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def check(self):
        return subprocess.run([sys.executable, CHECK, self.root], capture_output=True,
                              text=True).stdout

    def test_holding_and_handing_the_record_on_passes(self):
        self.write(PANEL,
                   'using Hold = spectro::HeldFindings;\n'
                   'void p(S& d, float* nm) {\n'
                   '  const Hold held = d.findings();\n'
                   '  auto again = d.findings();\n'
                   '  Apply(d.board(), *held, 0);\n'
                   '  if (ok) Close(board, *again);\n'
                   '  *nm = 2 * *nm;\n'
                   '  later([held, kept = d.findings()] { Apply(b, *held, *kept); });\n'
                   '  held->j810.connected = d.findings()->j810.connected * 2;\n'
                   '  const int ticks = d.findings()->dekDetectionTicks;\n'
                   '  if (ok) *nm = ticks; else *nm = d.findings()->position().wavelength(0);\n'
                   '  bool same = *nm == d.findings()->dekDetectionTicks;\n'
                   '}\n')
        self.assertNotIn(PANEL + ':', self.check())

    def test_every_spelling_of_a_reference_kept_is_refused(self):
        cases = [
            ('a reference declared', HELD + 'DriverFindings& found = *held; wait(); }\n'),
            ('an alias of the type',
             'using Record = spectro::DriverFindings;\n' + HELD +
             'Record& found = *held; wait(); found.j810.connected = 1; }\n'),
            ('decltype of a dereferenced hold',
             HELD + 'decltype(*held) found = *held; wait(); }\n'),
            ('decltype(auto)', HELD + 'decltype(auto) found = *held; wait(); }\n'),
            ('decltype(auto) in parentheses', HELD + 'decltype(auto) found(*held); wait(); }\n'),
            ('auto&&', HELD + 'auto&& found = *held; wait(); }\n'),
            ('auto& in braces', HELD + 'auto& found{*held}; wait(); }\n'),
            ('a pointer taken', HELD + 'auto* found = &*held; wait(); }\n'),
            ('the hold\'s operator', HELD + 'auto* found = held.operator->(); wait(); }\n'),
            ('a hold named by auto',
             'void p(S& d) { auto held = d.findings(); auto& found = *held; wait(); }\n'),
            ('a struct member holding a reference_wrapper',
             'struct Later { std::reference_wrapper<spectro::DriverFindings> found; };\n'),
            ('a struct member through an alias',
             'using Record = spectro::DriverFindings;\n'
             'struct Later { Record& found; };\n'),
            ('a lambda capturing the record by reference',
             HELD + 'later([&found = *held] { found.driversGone; }); }\n'),
            ('std::ref of the record',
             HELD + 'later(std::bind(f, std::ref(*held))); }\n'),
            ('std::ref of the record among other arguments',
             HELD + 'later(std::bind(f, std::ref(*held), 2)); }\n'),
            ('a reference answered',
             'auto& record(const spectro::HeldFindings& held) { return *held; }\n'),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.write(PANEL, text)
                out = self.check()
                self.assertIn(PANEL + ':', out, f'{what} passed the check')
                self.assertIn(REFERENCE, out)


    def test_a_reference_reached_past_the_hold_is_refused(self):
        """The record, or a part of it, reached around the hold's own operators (its owner's
        pointer, the standard library's, the operator through the hold's address) or through a
        hold that is a temporary: kept across the wait, it outlives the drivers that go inside
        it. Each spelling compiles."""
        cases = [
            ('the record\'s own pointer from its owner',
             HELD + 'auto* found = held->shared_from_this().get(); wait(); }\n'),
            ('the record dereferenced from its owner',
             HELD + 'auto& found = *held->shared_from_this(); wait(); }\n'),
            ('std::to_address of the hold', HELD + 'auto* found = std::to_address(held); wait(); }\n'),
            ('the operator through the hold\'s address',
             HELD + 'auto* found = (&held)->operator->(); wait(); }\n'),
            ('what the drivers found, through a temporary hold',
             'void p(S& d) { auto& found = d.findings()->found(); wait(); '
             'found.j810.connected = 1; }\n'),
            ('a field, through a temporary hold',
             'void p(S& d) { bool& gone = d.findings()->driversGone; wait(); if (gone) {} }\n'),
            ('a structured binding, through a temporary hold',
             'void p(S& d) { auto& [e, s, t, j] = d.findings()->found(); wait(); }\n'),
            ('a member of a type template set from the owner\'s pointer',
             'struct Later { std::add_pointer_t<spectro::DriverFindings> kept; };\n' + HELD +
             'gLater.kept = held->shared_from_this().get(); }\n'),
            ('a function template keeping its argument',
             'template <typename T> void keep(T& r) { gKept = &r; }\n' + HELD + 'keep(*held); }\n'),
            ('an abbreviated template keeping its argument',
             'void keep(auto& r) { gKept = &r; }\n' + HELD + 'keep(*held); }\n'),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.write(PANEL, text)
                out = self.check()
                self.assertIn(PANEL + ':', out, f'{what} passed the check')
                self.assertIn(REFERENCE, out)


if __name__ == '__main__':
    unittest.main()
