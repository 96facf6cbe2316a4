#!/usr/bin/env python3
"""The layer check on a small tree: it passes as written and fails on a declaration that does not
go down its declared layers, on a declaration between two peers of one layer (whatever the README's
table says), on an include its library does not declare itself (in any form, from any source or
header), on a door to a process slot reached outside app/ and its own folder (whatever it is
called and however it is written), and on a layer table that differs from the declarations."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'scripts', 'check_layers')

# platform <- core <- data <- graph, with windows in core/ui, data/ui and graph/ui; sim beside
# core, fit and ucn beside data. Each library includes only what it declares. platform holds the
# board in use, ucn the installed controller, whose link state is reached through it.
BOARD_H = """#pragma once
#include <memory>
namespace platform {
class Board {
 public:
  Board& self();
};
// The one door.
Board& BoardInUse();
Board* SetCurrentBoard(Board* board);
std::unique_ptr<Board> MakeAbsentBoard();
}  // namespace platform
"""
SHOTS_H = """#pragma once
namespace ucn {
struct UcnLinkState {};
class ShotController {
  friend UcnLinkState& LinkOf(ShotController& shots);
 public:
  ShotController* self();
};
ShotController& Shots();
bool ShotControllerInstalled();
}  // namespace ucn
"""
TREE = {
    'platform/CMakeLists.txt': 'fluxora_subsystem(platform LAYER 1)\n',
    'platform/board.h': BOARD_H,
    'platform/board.cpp': '#include "platform/board.h"\n',
    'ucn/CMakeLists.txt': 'fluxora_subsystem(ucn LAYER 3 LIBS core)\n',
    'ucn/shot_controller.h': SHOTS_H,
    'ucn/link_state.h': ('#pragma once\n#include "ucn/shot_controller.h"\n'
                         'namespace ucn {\nUcnLinkState& LinkOf(ShotController& shots);\n}\n'),
    'ucn/shots.cpp': '#include "ucn/link_state.h"\nint n = ucn::LinkOf(ucn::Shots()), m = Shots();\n',
    'sim/CMakeLists.txt': 'fluxora_subsystem(sim LAYER 2 LIBS platform)\n',
    'sim/sim_board.cpp': '#include "platform/board.h"\n',
    'core/CMakeLists.txt': 'fluxora_subsystem(core LAYER 2 UI_LAYER 3 LIBS platform)\n',
    'core/numeric.h': '#pragma once\n',
    'core/numeric.cpp': '#include "core/numeric.h"\n#include "platform/board.h"\n',
    'core/ui/dialog_helpers.h': '#pragma once\n',
    'core/ui/dialog_helpers.cpp': '#include "core/ui/dialog_helpers.h"\n',
    'data/CMakeLists.txt': ('# The data model.\nfluxora_subsystem(data LAYER 3 UI_LAYER 4 LIBS core\n'
                            '  UI_LIBS core_ui)\n'),
    'data/plot_set.h': '#pragma once\n#include "core/numeric.h"\n',
    'data/plot_set.cpp': '#include "data/plot_set.h"\n',
    'data/ui/controls.cpp': '#include "data/plot_set.h"\n#include "core/ui/dialog_helpers.h"\n',
    'fit/CMakeLists.txt': 'fluxora_subsystem(fit LAYER 3 LIBS core)\n',
    'fit/simplex.h': '#pragma once\n',
    'fit/simplex.cpp': '#include "fit/simplex.h"\n#include "core/numeric.h"\n',
    'graph/CMakeLists.txt': ('fluxora_subsystem(graph LAYER 4 UI_LAYER 5 LIBS data\n'
                             '  UI_LIBS data_ui core_ui)\n'),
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
        '| 3 | `fit/` | - | fit numerics |', '| 3 | `ucn/` | - | the controller |',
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

    def run_table(self):
        return subprocess.run([sys.executable, CHECK, '--table', self.root],
                              capture_output=True, text=True, check=True).stdout

    def test_a_declaration_that_does_not_go_down_fails(self):
        cases = [
            # (CMakeLists.txt, declaration, its replacement, the planted step of the loop)
            ('data/CMakeLists.txt', 'LIBS core', 'LIBS core graph', 'data -> graph'),
            ('core/CMakeLists.txt', 'LIBS platform', 'LIBS platform core', 'core -> core'),
            ('platform/CMakeLists.txt', 'LAYER 1)', 'LAYER 1 LIBS graph)', 'platform -> graph'),
            ('data/CMakeLists.txt', 'UI_LIBS core_ui', 'UI_LIBS core_ui graph_ui',
             'data_ui -> graph_ui'),
        ]
        for path, old, new, loop in cases:
            with self.subTest(declaration=new):
                self.edit(path, old, new)
                self.assertFails('which is not below it', loop)
                self.write(path, TREE[path])

    def test_a_declaration_between_peers_of_one_layer_fails_whatever_the_table_says(self):
        cases = [
            # (declaring library's CMakeLists.txt, its declaration, the replacement, a source of
            # the library, the peer's header it now includes, the fault)
            ('data/CMakeLists.txt', 'LIBS core', 'LIBS core fit', 'data/plot_set.cpp',
             'fit/simplex.h', 'data declares fit, which is on its own layer 3'),
            ('sim/CMakeLists.txt', 'LIBS platform', 'LIBS platform core', 'sim/sim_board.cpp',
             'core/numeric.h', 'sim declares core, which is on its own layer 2'),
        ]
        for cmake, old, new, source, header, fault in cases:
            with self.subTest(declaration=new):
                self.edit(cmake, old, new)
                self.write(source, TREE[source] + '#include "%s"\n' % header)
                self.assertFails(fault, 'through an interface app wires')
                # The include is declared: the peer rule is what refuses the edge.
                self.assertNotIn('does not declare', self.run_check().stdout)
                # The table rewritten from the declarations does not make it pass.
                self.write('README.md', self.run_table())
                self.assertFails(fault)
                for path in (cmake, source, 'README.md'):
                    self.write(path, TREE[path])

    def test_a_use_that_lifts_a_library_above_its_declared_layer_fails(self):
        # sim now uses graph (layer 4): it would be on layer 5, and says 2.
        self.edit('sim/CMakeLists.txt', 'LIBS platform', 'LIBS platform graph')
        self.assertFails('sim is declared on layer 2, but what it uses puts it on layer 5')
        # Moved up as a whole, it passes once the table says so.
        self.edit('sim/CMakeLists.txt', 'LAYER 2 LIBS platform', 'LAYER 5 LIBS platform graph')
        self.write('README.md', self.run_table())
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.edit('platform/CMakeLists.txt', ' LAYER 1', '')
        self.assertFails('platform/CMakeLists.txt: platform declares no layer')

    def test_an_include_outside_the_own_declaration_fails_in_every_form_and_file(self):
        cases = [
            # (file, include line, the fault)
            # reached only through data, which graph declares
            ('graph/graph_state.cpp', '#include "core/numeric.h"',
             'graph does not declare core: #include "core/numeric.h"'),
            ('graph/graph_state.cpp', '#  include <core/numeric.h>',
             'graph does not declare core: #include <core/numeric.h>'),
            ('graph/graph_state.cpp', '#include "../core/numeric.h"',
             'graph does not declare core: #include "../core/numeric.h"'),
            # reached only through core_ui
            ('data/ui/controls.cpp', '#include "platform/board.h"',
             'data_ui does not declare platform'),
            ('data/plot_set.cpp', '#include "graph/graph_window.h"',
             'data does not declare graph'),
            ('graph/graph_state.cpp', '#include "ui/graph_widget.h"',
             'graph does not declare graph_ui: #include "ui/graph_widget.h"'),
            ('core/numeric.cpp', '#include "sim/sim_board.h"', 'core does not declare sim'),
            # the controller's state is written by its own folder alone
            ('graph/graph_state.cpp', '#include <ucn/link_state.h>',
             'ucn/link_state.h is private to ucn/'),
            # sources and headers of every extension
            ('graph/graph_model.hpp', '#include <core/numeric.h>', 'graph does not declare core'),
            ('graph/graph_model.cc', '#include "fit/simplex.h"', 'graph does not declare fit'),
            ('graph/ui/plot.hh', '#include "fit/simplex.h"', 'graph_ui does not declare fit'),
            ('data/ui/table.cxx', '#include <graph/graph_window.h>',
             'data_ui does not declare graph'),
            # only the program's own main.cpp links everything
            ('data/main.cpp', '#include "graph/graph_window.h"', 'data does not declare graph'),
        ]
        for path, include, fault in cases:
            with self.subTest(path=path, include=include):
                self.write(path, include + '\n' + TREE.get(path, ''))
                self.assertFails('%s:1: %s' % (path, fault))
                if path in TREE:
                    self.write(path, TREE[path])
                else:
                    os.remove(os.path.join(self.root, path))

    def test_an_include_in_a_comment_and_one_of_the_own_folder_pass(self):
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                   '/* #include "core/numeric.h"\n#include <core/numeric.h> */\n'
                   '// #include "fit/simplex.h"\n#include "graph_window.h"\n'
                   '#include <vector>\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_its_own_declaration_makes_an_include_legal(self):
        self.write('graph/graph_state.cpp',
                   '#include "core/numeric.h"\n' + TREE['graph/graph_state.cpp'])
        self.edit('graph/CMakeLists.txt', 'LIBS data', 'LIBS data core')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_a_door_to_a_process_slot_outside_app_and_its_folder_fails(self):
        board = 'the board in use through platform::BoardInUse()'
        shots = 'the installed syringe controller through ucn::Shots()'
        cases = [
            # (file, planted text, the fault)
            ('graph/graph_state.cpp', 'void f() { platform::BoardInUse().analogInput(); }\n',
             'graph/graph_state.cpp:2: graph reaches ' + board),
            ('graph/ui/graph_widget.cpp', 'void f() { ucn::Shots().online(); }\n',
             'graph_ui reaches ' + shots),
            ('data/plot_set.cpp', 'auto& b =\n    BoardInUse ();\n', 'data reaches ' + board),
            ('data/plot_set.cpp', 'auto& b = platform\n  ::\n  BoardInUse\n  ();\n',
             'data/plot_set.cpp:2: data reaches ' + board),
            ('core/ui/dialog_helpers.cpp', 'void f() { platform::BoardInUse(); }\n',
             'core_ui reaches ' + board),
            # its address, or a reference to it
            ('graph/graph_state.cpp', 'auto* door = &platform::BoardInUse;\n',
             'graph reaches ' + board),
            ('graph/graph_state.cpp', 'platform::Board& (&door)() = ::platform::BoardInUse;\n',
             'graph reaches ' + board),
            ('graph/graph_state.cpp', 'using ucn::Shots;\nint n = Shots().x;\n',
             'graph/graph_state.cpp:3: graph reaches ' + shots),
            # through another name of its namespace
            ('graph/graph_state.cpp', 'namespace hw = ::platform;\nauto& b = hw::BoardInUse();\n',
             'graph/graph_state.cpp:3: graph reaches ' + board),
            # in a header of any extension
            ('graph/graph_model.hpp', 'inline auto& b() { return platform::BoardInUse(); }\n',
             'graph/graph_model.hpp:1: graph reaches ' + board),
            # its name pasted by a macro, or a macro that names it
            ('graph/graph_state.cpp', '#define DOOR(n) platform::Board##n\nauto& b = DOOR(InUse)();\n',
             'graph/graph_state.cpp:3: graph reaches ' + board),
            ('graph/graph_state.cpp', '#include "graph/shots.def"\nint n = SHOTS.x;\n',
             'graph/shots.def:1: graph reaches ' + shots),
            # the controller's state reached through it
            ('graph/graph_state.cpp', 'int n = ucn::LinkOf(ucn::Shots()).UcnConnected;\n',
             'graph reaches ' + shots),
        ]
        for path, text, fault in cases:
            with self.subTest(path=path, text=text):
                self.write('graph/shots.def', '#define SHOTS ucn::Shots()\n')
                self.write(path, TREE.get(path, '') + text)
                self.assertFails(fault, 'hand it what it works on')
                if path in TREE:
                    self.write(path, TREE[path])
                else:
                    os.remove(os.path.join(self.root, path))

    def test_a_second_door_is_refused_and_is_a_door_whatever_it_is_called(self):
        cases = [
            # (header, the second door, its call elsewhere, the faults)
            ('platform/board.h', 'Board* CurrentBoard();', 'platform::CurrentBoard()',
             ['platform/ opens 2 doors to the board in use: BoardInUse, CurrentBoard',
              'graph reaches the board in use through platform::CurrentBoard()']),
            ('ucn/shot_controller.h', 'ShotController* InstalledShotController();',
             'ucn::InstalledShotController()',
             ['ucn/ opens 2 doors to the installed syringe controller: '
              'InstalledShotController, Shots',
              'graph reaches the installed syringe controller through '
              'ucn::InstalledShotController()']),
            # a door to a part of the slot's state is a second door to the slot
            ('ucn/link_state.h', 'UcnLinkState& Link();', 'ucn::Link()',
             ['ucn/ opens 2 doors to the installed syringe controller: Link, Shots',
              'graph reaches the installed syringe controller through ucn::Link()']),
            ('ucn/link_state.h', 'const UcnLinkState *const LinkNow( void );', 'ucn::LinkNow()',
             ['ucn/ opens 2 doors to the installed syringe controller: LinkNow, Shots',
              'through ucn::LinkNow()']),
        ]
        for header, door, call, faults in cases:
            with self.subTest(door=door):
                text = TREE[header]
                cut = text.rindex('}')
                self.write(header, text[:cut] + door + '\n' + text[cut:])
                self.write('graph/graph_state.cpp',
                           TREE['graph/graph_state.cpp'] + 'auto* p = &%s;\n' % call)
                self.assertFails(*faults)
                self.write(header, TREE[header])
                self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'])

    def test_the_simulated_board_and_any_board_handed_out_are_doors_to_the_board_in_use(self):
        # The simulated board installs itself as the board in use: its door is one, opened by
        # sim/ and reached by app/ alone. A board of any derived class handed out by a function
        # of another folder is a door that folder may not open.
        self.write('sim/sim_board.h', '#pragma once\nnamespace sim {\n'
                   'class SimBoard : public QObject, public platform::Board {};\n'
                   'SimBoard& InstallSimulatedBoard();\n}\n')
        self.write('sim/sim_board.cpp', TREE['sim/sim_board.cpp'] +
                   'SimBoard& InstallSimulatedBoard() { static SimBoard b; return b; }\n')
        self.write('app/CMakeLists.txt', 'fluxora_subsystem(app LAYER 5 LIBS graph ucn sim)\n')
        self.write('app/sim_bench.cpp', 'void b() { sim::InstallSimulatedBoard().trigger(); }\n')
        self.write('README.md', TREE['README.md'].replace(
            '| 4 | `graph/` | 5 | windows |', '| 4 | `graph/` | 5 | windows |\n| 5 | `app/` | - | |'))
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        board = 'the board in use through sim::InstallSimulatedBoard(): only app/ and sim/'
        cases = [
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'void f() { sim::InstallSimulatedBoard().trigger(); }\n',
             ['graph/graph_state.cpp:2: graph reaches ' + board]),
            ('data/ui/controls.cpp', TREE['data/ui/controls.cpp'] +
             'auto* door = &sim::InstallSimulatedBoard;\n',
             ['data/ui/controls.cpp:3: data_ui reaches ' + board]),
            ('data/plot_set.h', TREE['data/plot_set.h'] + 'platform::Board& PlotBoard();\n',
             ['data/ opens a door to the board in use: PlotBoard (data/plot_set.h:3); only '
              'platform/ and sim/ open one']),
            ('graph/graph_window.h', TREE['graph/graph_window.h'] +
             'class Shown : public sim::SimBoard {};\nconst Shown* ShownBoard();\n',
             ['graph/ opens a door to the board in use: ShownBoard']),
        ]
        for path, text, faults in cases:
            with self.subTest(path=path):
                self.write(path, text)
                self.assertFails(*faults)
                self.write(path, TREE[path])

    def test_a_slot_whose_door_cannot_be_found_fails(self):
        self.write('platform/board.h', TREE['platform/board.h'].replace(
            'Board& BoardInUse();', 'Board& BoardInUse(int which);'))
        self.assertFails('platform/: no door to the board in use found')

    def test_the_owners_of_the_slots_and_mere_mentions_pass(self):
        self.write('platform/board.cpp', TREE['platform/board.cpp'] +
                   'Board& BoardInUse() { return *current; }\n')
        self.write('app/CMakeLists.txt', 'fluxora_subsystem(app LAYER 5 LIBS graph ucn)\n')
        self.write('app/main.cpp', 'int main() { ucn::Shots(); platform::BoardInUse(); }\n')
        self.write('app/bench.cpp', 'auto* shots = &ucn::Shots();\n')
        self.write('ucn/ui/jog.cpp', '#include "ucn/link_state.h"\n'
                   'int n = ucn::LinkOf(ucn::Shots()).UcnConnected;\n')
        self.edit('ucn/CMakeLists.txt', 'LAYER 3', 'LAYER 3 UI_LAYER 4')
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                   '// hands over what BoardInUse() gives\n/* Shots()\n  Shots() */\n'
                   'const char* t = "BoardInUse()";\nint n = plots.Shots (1) + x->Shots(2);\n'
                   'int m = InstalledShots() + Plot::Link() + self(); // Link()\n'
                   'const char* r = R"(ucn::Shots()\n platform::BoardInUse())";\n'
                   "int k = 1'000 + BoardInUse_count; char q = '\"';\n"
                   'namespace pl = data::plot;\nint z = pl::BoardInUse();\n'
                   'auto absent = platform::MakeAbsentBoard();\n'
                   'platform::SetCurrentBoard(nullptr);\n')
        self.write('README.md', TREE['README.md'].replace(
            '| 4 | `graph/` | 5 | windows |', '| 4 | `graph/` | 5 | windows |\n| 5 | `app/` | - | |').replace(
            '| 3 | `ucn/` | - |', '| 3 | `ucn/` | 4 |'))
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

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
        # The run counts its starts by hand beside platform::RunTurns.
        self.write('graph/run.cpp', through)
        self.write('graph/run.h', header.replace(
            '  platform::RunLife life_;\n', '  platform::RunLife life_;\n  std::uint64_t startSerial_ = 0;\n'))
        self.assertFails('graph/run.h:10: a count of the run\'s starts kept by hand')
        self.write('graph/run.h', header)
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

    def test_a_reference_to_the_drivers_record_outside_the_drive_fails(self):
        # The drive's files take the record by reference in the parts of a call that holds it;
        # everything else holds it, as the services hand it out. A copy is the compiler's to
        # refuse: the record has none.
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/j810_driver.cpp',
                   'int readValue(DriverFindings& found, int code) { return 0; }\n'
                   'void Apply(Board& b, DriverFindings& found) {}\n')
        self.write('spectro/spectrometer_services.h',
                   'struct S { HeldFindings findings() const { return f; } };\n')
        self.write('spectro/zel250_panel.cpp',
                   'int apply(HeldFindings found) { return found->j810Connected; }\n'
                   '// ApplyJ810Panel(DriverFindings& found) took a reference\n'
                   'void s(S& d) { const HeldFindings held = d.findings(); Apply(b, *held); }\n')
        result = self.run_check()
        self.assertNotIn("drivers' record", result.stdout)
        cases = [
            ('a parameter', 'float ApplyJ810Panel(spectro::DriverFindings& found, int v);\n'),
            ('a const parameter', 'void p(int a,\n  const DriverFindings &found) {}\n'),
            ('a pointer parameter', 'void p(DriverFindings const* found) {}\n'),
            ('a variable', 'void p(S& d) { HeldFindings h = d.findings(); '
                           'DriverFindings& found = *h; wait(); }\n'),
            ('an auto variable', 'void p(S& d) { auto h = d.findings(); auto& found = *h; }\n'),
            ('a callback', 'std::function<void(spectro::DriverFindings&)> later;\n'),
            ('a spelling of a macro', '#define RECORD(x) x##Findings&\nvoid p(RECORD(Driver) f);\n'),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.write('spectro/zel250_panel.cpp', '\n' + text)
                self.assertFails("spectro/zel250_panel.cpp:", "keeps a reference to the drivers' "
                                 "record: hold it (spectro::HeldFindings)")

    def test_a_reference_to_where_a_drive_stands_outside_the_drive_fails(self):
        # Reached afresh through the position, a record kept by reference and a plain value read
        # from the storage pass; the record's own files and the drive's keep what they like.
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/zel450_drive.cpp',
                   'void m(P& at) { std::array<float, 2>& w = at.wavelengths(); w[0] = 1; }\n')
        self.write('spectro/zel250_panel.cpp',
                   'void m(HeldFindings found, float* out, int i) {\n'
                   '  MonochromatorPosition& position = found->position();\n'
                   '  const float before = found->position().wavelengths()[i];\n'
                   '  *out = position.wavelengths()[0];\n'
                   '  found->position().wavelengths()[i] = before * 2;\n'
                   '  if (position.ready() == 0) position.steps[i] = 0;\n'
                   '  // float& stored = found->position().wavelengths()[i];\n'
                   '}\n')
        result = self.run_check()
        self.assertNotIn('where a drive stands', result.stdout)
        cases = [
            ('the array', 'void m(H f) {\n  std::array<float, 2>& at = f->position().wavelengths();'
                          ' wait(); }\n'),
            ('one wavelength', 'void m(H f, int i) {\n  float& stored = '
                               'f->position().wavelengths()[i == 0 ? 0 : 1]; }\n'),
            ('deduced in braces', 'void m(S& d) {\n  const auto &w{d.position().wavelengths()}; }\n'),
            ('a pointer', 'void m(S& d) {\n  const float* p = &d.position().wavelengths()[1]; }\n'),
            ('the readiness', 'void m(S& d) {\n  std::int16_t& r = d.position().ready(); }\n'),
            ('the steps', 'void m(S& d) {\n  auto& s = d.position().steps; }\n'),
            ('a loop', 'void m(S& d) {\n  for (float& w : d.position().wavelengths()) w = 0; }\n'),
            ('a macro', '#define WAVES(p) p.position().wavelengths()\n'
                        'void m(S& d) {\n  auto& w = WAVES(d); }\n'),
            ('in parentheses', 'void m(S& d) {\n  float& w(d.position().wavelengths()[0]); }\n'),
            ('a structured binding', 'void m(S& d) {\n  auto& [ex, em] = '
                                     'd.position().wavelengths(); }\n'),
            ('a lambda\'s capture', 'void m(S& d) {\n  auto f = [&w = '
                                     'd.position().wavelengths()[0]] { w = 1; }; }\n'),
            ('a deduced pointer', 'void m(S& d) {\n  auto p = &d.position().wavelengths()[1]; }\n'),
            ('the array\'s data', 'void m(S& d) {\n  auto p = '
                                   'd.position().wavelengths().data(); }\n'),
            ('deduced by decltype', 'void m(S& d) {\n  decltype(auto) w = '
                                    'd.position().wavelengths(); }\n'),
            ('a typedef of a template', 'typedef std::array<float, 2>& Waves;\nvoid m(S& d) {\n'
                                        '  Waves w = d.position().wavelengths(); }\n'),
            ('the steps by another name', 'void m(S& d) {\n  MonochromatorPosition& at = '
                                          'd.position();\n  auto& s = at.steps; }\n'),
            ('a pointer to a member', 'void m(S& d) {\n  auto s = &MonochromatorPosition::steps;'
                                      ' }\n'),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.write('spectro/zel250_panel.cpp', '\n' + text)
                self.assertFails("spectro/zel250_panel.cpp:", "keeps a reference to where a drive "
                                 "stands: reach it afresh through the position")

    def test_a_value_read_of_where_a_drive_stands_passes_and_a_view_kept_fails(self):
        # A product or a condition that reads a wavelength or the readiness keeps nothing; an
        # iterator, a span or a std::ref kept of the storage outlives its change of hands as a
        # reference does.
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/zel250_panel.cpp',
                   'void m(HeldFindings found, bool ok, int i) {\n'
                   '  const float twice = 2 * std::round(found->position().wavelengths()[i]);\n'
                   '  if (ok && position().ready() == -1) go(twice);\n'
                   '  const int bits = mask & lineOf(found->position().ready());\n'
                   '}\n')
        result = self.run_check()
        self.assertNotIn('where a drive stands', result.stdout)
        cases = [
            ('an iterator', 'void m(S& d) {\n  auto it = d.position().wavelengths().begin(); }\n'),
            ('a span', 'void m(S& d) {\n  std::span<float> w = d.position().wavelengths(); }\n'),
            ('a std::ref', 'void m(S& d) {\n  auto r = std::ref(d.position().wavelengths()[0]); }\n'),
            ('a reference wrapper', 'void m(S& d) {\n  std::reference_wrapper<float> r = '
                                    'd.position().wavelengths()[0]; }\n'),
            ('a deduced span', 'void m(S& d) {\n'
                               '  auto w = std::span{d.position().wavelengths()}; }\n'),
            ('std::addressof', 'void m(S& d) {\n  auto p = '
                               'std::addressof(d.position().ready()); }\n'),
            ('an iterator by std::begin', 'void m(S& d) {\n  auto it = '
                                          'std::begin(d.position().wavelengths()); }\n'),
            ('a pointer by std::data', 'void m(S& d) {\n  auto p = '
                                       'std::data(d.position().wavelengths()); }\n'),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.write('spectro/zel250_panel.cpp', '\n' + text)
                self.assertFails("spectro/zel250_panel.cpp:", "keeps a reference to where a drive "
                                 "stands: reach it afresh through the position")

    def test_where_a_drive_stands_handed_to_a_reference_or_answered_as_one_fails(self):
        # A callee keeps what its reference parameter is handed while it runs, and a function
        # that answers a reference to the storage hands it to every caller. What takes or answers
        # a value keeps nothing: a callee is read by its declarations wherever they are (a
        # reference of another type, as number's text here, binds a converted copy), a class by
        # its constructor, and a lambda by what it declares it answers.
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/panel_parts.h',
                   '#pragma once\n'
                   'void Settle(int m, float& nm);\n'
                   'void Show(float nm, int m);\n'
                   'bool number(const std::string& text, double& v);\n'
                   'template <class T> void Later(T&& kept);\n'
                   'class Keeper {\n public:\n  Keeper(float nm, Services& services);\n'
                   ' private:\n  Services& services_;\n};\n'
                   'struct Target {\n  float& nm;\n  int m;\n};\n')
        parts = '#include "spectro/panel_parts.h"\n'
        self.write('spectro/zel250_panel.cpp', parts +
                   'float Where(H f) { return f->position().wavelengths()[0]; }\n'
                   'auto Steps(H f) { return f->position().steps[0]; }\n'
                   'float Last(H f) { return f->position().wavelengths().back(); }\n'
                   'void m(H f, Services& s, bool ok, float* out) {\n'
                   '  Show(f->position().wavelengths()[1], 1);\n'
                   '  Show(f->position().wavelengths().at(1), (f->position().wavelengths())[0]);\n'
                   '  Later((f->position().wavelengths()[0]) * 2);\n'
                   '  const QString shown = QString::number(f->position().wavelengths()[1]);\n'
                   '  Settle(1, *out);\n'
                   '  Keeper k(f->position().wavelengths()[0], s);\n'
                   '  auto twice = [](float nm) { return 2 * nm; };\n'
                   '  twice(f->position().wavelengths()[0]);\n'
                   '  auto read = [f] { return f->position().wavelengths()[0]; };\n'
                   '  std::array<float, 2> copy = f->position().wavelengths();\n'
                   '  Later(copy);\n'
                   '  if (ok) *out = f->position().wavelengths()[0];\n'
                   '  MonochromatorPosition& at = f->position();\n'
                   '  at.steps[0] = at.steps[1] + 1;\n'
                   '}\n')
        result = self.run_check()
        self.assertNotIn('where a drive stands', result.stdout)
        cases = [
            ('a reference parameter', 'void m(H f) {\n'
                                      '  Settle(0, f->position().wavelengths()[0]); }\n'),
            ('a forwarding parameter', 'void m(H f) {\n  Later(f->position().wavelengths()); }\n'),
            ('a lambda\'s parameter', 'void m(H f) {\n  auto set = [](float& nm) { nm = 0; };\n'
                                      '  set(f->position().wavelengths()[1]); }\n'),
            ('a constructor\'s parameter', 'struct Hold {\n  explicit Hold(std::int16_t& r);\n};\n'
                                           'void m(H f) {\n  Hold h{f->position().ready()}; }\n'),
            ('a reference member', 'class Watch {\n  explicit Watch(H f) : '
                                   'steps_(f->position().steps) {}\n'
                                   '  std::array<std::int32_t, 2>& steps_;\n};\n'),
            ('an aggregate', 'void m(H f) {\n  Target t{f->position().wavelengths()[0], 0}; }\n'),
            ('a function answering a reference', 'float& Where(H f) {\n'
                                                 '  return f->position().wavelengths()[0]; }\n'),
            ('a member answering auto&', 'const auto& Panel::steps() const {\n'
                                         '  return found_->position().steps; }\n'),
            ('a trailing answer', 'auto Ready(H f) -> std::int16_t& {\n'
                                  '  return ok ? f->position().ready() : spare; }\n'),
            ('a span answered', 'std::span<float> Waves(H f) {\n'
                                '  return f->position().wavelengths(); }\n'),
            ('a lambda answering one', 'void m(H f) {\n  auto at = [f]() -> decltype(auto) {\n'
                                       '    return (f->position().wavelengths()[0]); }; }\n'),
            # An element reached by the array's own accessors, or the storage in parentheses.
            ('an element by at()', 'void m(H f) {\n'
                                   '  Settle(0, f->position().wavelengths().at(0)); }\n'),
            ('the first element', 'void m(H f) {\n'
                                  '  Settle(0, f->position().wavelengths().front()); }\n'),
            ('an element by std::get', 'void m(H f) {\n'
                                       '  Settle(0, std::get<1>(f->position().wavelengths())); }\n'),
            ('in parentheses', 'void m(H f) {\n  Later((f->position().wavelengths())); }\n'),
            ('an element by at() answered', 'float& Where(H f, int m) {\n'
                                            '  return f->position().wavelengths().at(m); }\n'),
            ('the last element answered', 'float& Last(H f) {\n'
                                          '  return f->position().wavelengths().back(); }\n'),
            ('an element of it in parentheses answered', 'float& Where(H f) {\n'
                                                         '  return (f->position().wavelengths())[0]; }\n'),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.write('spectro/zel250_panel.cpp', parts + text)
                self.assertFails("spectro/zel250_panel.cpp:", "keeps a reference to where a drive "
                                 "stands: reach it afresh through the position")

    def assertEachFails(self, cases, advice):
        for path, text, fault in cases:
            with self.subTest(path=path, text=text):
                full = os.path.join(self.root, path)
                before = None
                if os.path.exists(full):
                    with open(full, encoding='utf-8') as f:
                        before = f.read()
                self.write(path, text)
                self.assertFails(fault, advice)
                if before is None:
                    os.remove(full)
                else:
                    self.write(path, before)

    def test_a_container_keyed_by_a_boards_address_outside_platform_fails(self):
        # The board's own folder keeps its records so; a board as a value, a mention and a
        # comment pass.
        self.write('platform/board.cpp', TREE['platform/board.cpp'] +
                   'std::map<const Board*, int> records;\n')
        self.write('core/numeric.cpp', TREE['core/numeric.cpp'] +
                   '// not a std::map<platform::Board*, X>\nstd::map<int, platform::Board*> b;\n'
                   'void f(platform::Board* board);\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        graph = TREE['graph/graph_state.cpp']
        self.assertEachFails([
            ('graph/graph_state.cpp', graph + 'std::map<platform::Board*, int> gains;\n',
             'graph/graph_state.cpp:2: a container keyed by a board\'s address'),
            ('graph/graph_state.cpp', graph + 'std::unordered_map< const ::platform::Board *, '
             'double> volts;\n', 'graph/graph_state.cpp:2: a container keyed'),
            ('sim/sim_board.cpp', TREE['sim/sim_board.cpp'] + 'QHash<sim::SimBoard const*, int> t;\n',
             'sim/sim_board.cpp:2: a container keyed'),
            ('graph/graph_state.cpp', graph + 'std::set<Board*> seen;\n',
             'graph/graph_state.cpp:2: a container keyed'),
            # Through a type alias or a macro.
            ('graph/graph_state.cpp', graph + 'using Key = const platform::Board*;\n'
             'std::map<Key, int> gains;\n', 'graph/graph_state.cpp:3: a container keyed'),
            ('graph/graph_state.cpp', graph + 'typedef platform::Board* Key;\n'
             'std::multimap<Key, int> gains;\n', 'graph/graph_state.cpp:3: a container keyed'),
            ('graph/graph_state.cpp', graph + '#define TABLE std::map<platform::Board*, int>\n'
             'TABLE gains;\n', 'graph/graph_state.cpp:3: a container keyed'),
        ], 'platform::Board::record')

    def test_a_move_begun_by_hand_outside_the_drivers_record_fails(self):
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/driver_findings.h', 'auto beginMove() const {\n'
                   '  return motion().begin(by, monochromators);\n}\n')
        self.write('spectro/zel450_drive.cpp', 'bool m() { return found.beginMove() && '
                   'f.motion().mayBegin(); }\nauto i = std::begin(steps);\n'
                   '// not motion().begin(by, records)\n')
        self.assertNotIn('by hand', self.run_check().stdout)
        self.assertEachFails([
            ('spectro/zel450_drive.cpp', 'auto m = found.motion().begin(nullptr, kept);\n',
             'spectro/zel450_drive.cpp:1: begins a move on the mover by hand'),
            ('spectro/j810_driver.cpp', 'void f() {\n  auto m = records->motion . begin (by, r);\n}\n',
             'spectro/j810_driver.cpp:2: begins a move on the mover by hand'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             '#define BEGIN(f) f.motion()->begin(nullptr, {})\nauto m = BEGIN(found);\n',
             'graph/graph_state.cpp:3: begins a move on the mover by hand'),
        ], 'DriverFindings::beginMove')

    def test_a_drive_reset_or_setting_written_around_the_mover_fails(self):
        # The drive's files, the program's start, the device installation, the settings readers
        # and the configuration pass, and so do reads, comparisons and names that merely say so.
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/zel450_drive.cpp', 'void InitZel450(B& b, H f) {\n'
                   '  ResetBoardAndDetectDek(b, f);\n  found.emissionMonoInUse = 0;\n}\n')
        self.write('spectro/zel450_config.cpp', 'void a(H f) { f->emissionMonoInUse = -1;\n'
                   '  f->speedFactor() = 5; }\n')
        self.write('app/CMakeLists.txt', 'fluxora_subsystem(app LIBS spectro)\n')
        self.write('app/ui/install_device.cpp', 'void o() { InitDAQBoard(b, i); d.InitZel200(); }\n')
        self.write('spectro/zel450_panel.cpp',
                   'bool p(H f) { return f->emissionMonoInUse == -1 && f->speedFactor() != 0; }\n'
                   'int s = f->speedFactor();  // InitZel450() is the start\'s\n'
                   'const char* t = "emissionMonoInUse = 0";\nvoid MyInitZel450();\n')
        self.assertNotIn('ask the monochromators\' mover', self.run_check().stdout)
        self.assertEachFails([
            ('spectro/zel450_panel.cpp', 'void p(H f) { f->emissionMonoInUse = -1; }\n',
             'spectro/zel450_panel.cpp:1: writes the drive\'s emissionMonoInUse'),
            ('spectro/zel450_panel.cpp', 'void p(H f) {\n  f->speedFactor () = 3; }\n',
             'spectro/zel450_panel.cpp:2: writes the drive\'s speedFactor'),
            ('spectro/zel450_panel.cpp', 'void p(H f) { f->monochromators->speedFactor += 1; }\n',
             'spectro/zel450_panel.cpp:1: writes the drive\'s speedFactor'),
            ('app/ui/panel.cpp', 'void c() {\n  app::Spectrometers().InitZel450 ();\n}\n',
             'app/ui/panel.cpp:2: calls InitZel450() outside'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             '#define START(d) d.InitZel200()\nvoid s() { START(drivers); }\n',
             'graph/graph_state.cpp:3: calls InitZel200() outside'),
            ('spectro/zel250_panel.cpp', 'void r() { daq::InitDAQBoard(b, i); }\n',
             'spectro/zel250_panel.cpp:1: calls InitDAQBoard() outside'),
        ], "ask the monochromators' mover")

    def test_an_instrument_link_started_where_no_run_is_asked_fails(self):
        # The drivers' files, the program's start, the device installation, the start handed to
        # StartInstrumentOutsideRuns and a start after TakeOutsideRuns in its function, its hold
        # kept, pass.
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/j810_driver.cpp', 'void InitJ810(H f) { OpenJ810Link(f); }\n')
        self.write('app/CMakeLists.txt', 'fluxora_subsystem(app LIBS spectro)\n')
        self.write('app/ui/install_device.cpp', 'void o() { d.InitZel250(); d.InitJ810(); }\n')
        self.write('app/ui/panel.cpp', 'void c(D& d) {\n  StartInstrumentOutsideRuns(b, "x",\n'
                   '    [&d] { d.InitJ810(); });\n}\n'
                   'void e(D& d) {\n  const auto held = TakeOutsideRuns(r, "x");\n'
                   '  if (held && d.ok()) { d.InitDiodeArray(); }\n}\n'
                   'void f(D& d) {\n  AcquisitionHold held;\n'
                   '  held = platform::TakeOutsideRuns(r, "x");\n  if (held) d.InitJ810();\n}\n'
                   'void g(D& d) {\n  const platform::AcquisitionHold held(TakeOutsideRuns(r, "x"));\n'
                   '  if (held) d.InitJ810();\n}\n'
                   'void h(D& d) {\n  if (auto held = TakeOutsideRuns(r, "x")) {\n'
                   '    d.InitZel250();\n  }\n}\n'
                   'void k(D& d) {\n  AcquisitionHold held;\n  if (r) {\n'
                   '    held = TakeOutsideRuns(*r, "x");\n    if (!held) return;\n  }\n'
                   '  d.InitDiodeArray();\n}\n'
                   'const char* t = "InitZel250()";  // InitJ810() is the start\nvoid MyInitJ810();\n')
        self.assertNotIn('starts an instrument\'s link', self.run_check().stdout)
        self.assertEachFails([
            ('app/ui/panel.cpp', 'void c(D& d) {\n  d.InitJ810();\n}\n',
             'app/ui/panel.cpp:2: starts an instrument\'s link with InitJ810()'),
            ('app/ui/panel.cpp', 'void c(D& d) {\n  StartInstrumentOutsideRuns(b, "x", s);\n'
             '  d.InitZel250();\n}\n',
             'app/ui/panel.cpp:3: starts an instrument\'s link with InitZel250()'),
            ('app/ui/panel.cpp', 'void a() { TakeOutsideRuns(r, "x"); }\n'
             'void c(D& d) { d.InitDiodeArray(); }\n',
             'app/ui/panel.cpp:2: starts an instrument\'s link with InitDiodeArray()'),
            ('app/ui/panel.cpp', 'namespace app {\nvoid c(D& d) {\n'
             '  auto s = &spectro::StartZel250IfNeeded;\n  TakeOutsideRuns(r, "x");\n}\n}\n',
             'app/ui/panel.cpp:3: starts an instrument\'s link with StartZel250IfNeeded()'),
            # A hold not kept gives the right back at once: the start runs with no run kept out.
            ('app/ui/panel.cpp', 'void c(D& d) {\n  if (!TakeOutsideRuns(r, "x")) return;\n'
             '  d.InitDiodeArray();\n}\n',
             'app/ui/panel.cpp:3: starts an instrument\'s link with InitDiodeArray()'),
            ('app/ui/panel.cpp', 'void c(D& d) {\n  platform::TakeOutsideRuns(r, "x");\n'
             '  d.InitJ810();\n}\n',
             'app/ui/panel.cpp:3: starts an instrument\'s link with InitJ810()'),
            # A hold named in an if's condition lives only as long as that if.
            ('app/ui/panel.cpp', 'void c(D& d) {\n  if (auto held = TakeOutsideRuns(r, "x"); !held)'
             ' return;\n  d.InitJ810();\n}\n',
             'app/ui/panel.cpp:3: starts an instrument\'s link with InitJ810()'),
            ('app/ui/panel.cpp', 'void c(D& d) {\n  if (auto held = TakeOutsideRuns(r, "x")) {\n'
             '    d.ok();\n  }\n  d.InitJ810();\n}\n',
             'app/ui/panel.cpp:5: starts an instrument\'s link with InitJ810()'),
        ], 'outside StartInstrumentOutsideRuns')

    def test_a_window_judged_in_sight_outside_its_one_place_fails(self):
        # The one judgment and words that merely say so pass.
        self.write('core/ui/clear_placement.cpp', 'bool InSight(const W* w) {\n'
                   '  return w->windowHandle()->isExposed(); }\n')
        self.write('programs/CMakeLists.txt', 'fluxora_subsystem(programs LIBS core)\n')
        self.write('programs/ui/ratio_window.cpp', 'void o(W* w) {\n'
                   '  if (!core::InSight(w)) w->raise();  // not by isExposed()\n'
                   '  const char* t = "isExposed";\n}\n')
        self.assertNotIn('judges a window in sight', self.run_check().stdout)
        self.assertEachFails([
            ('programs/ui/ratio_window.cpp', 'void o(W* w) {\n'
             '  if (w->windowHandle()->isExposed()) w->showMinimized(); }\n',
             'programs/ui/ratio_window.cpp:2: judges a window in sight by its exposure'),
            ('ucn/ui/jog_window.cpp', 'bool s(QWindow& h) { return h . isExposed ( ); }\n',
             'ucn/ui/jog_window.cpp:1: judges a window in sight by its exposure'),
        ], 'ask core::InSight')

    def test_loops_copied_for_wider_processors_outside_the_one_mark_fail(self):
        # The one mark, a copy for AVX2 alone and words that merely say so pass.
        self.write('core/vector_clones.h', '#define FX_VECTOR_CLONES __attribute__(('
                   'target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))\n')
        self.write('data/binary_trace.cpp', 'FX_VECTOR_CLONES void StepXs(float* o) {}\n'
                   '[[gnu::target("avx2")]] void Scan(const char* p) {}  // no target_clones\n'
                   'const char* t = "target_clones";\n')
        self.assertNotIn('copies its loops for wider processors', self.run_check().stdout)
        self.assertEachFails([
            ('data/binary_trace.cpp', 'void a() {}\n'
             '__attribute__((target_clones("avx512f", "default"))) void StepXs(float* o) {}\n',
             'data/binary_trace.cpp:2: copies its loops for wider processors itself'),
            ('graph/replot.cpp', '[[gnu::target_clones("arch=x86-64-v3", "default")]] '
             'void Points(float* x) {}\n',
             'graph/replot.cpp:1: copies its loops for wider processors itself'),
            ('ucn/poll.cpp', '__attribute__((target ( "avx2,fma"))) void S(double* v) {}\n',
             'ucn/poll.cpp:1: copies its loops for wider processors itself'),
            ('fit/simplex.cpp', '[[gnu::target("arch=x86-64-v4")]] double Slide() {}\n',
             'fit/simplex.cpp:1: copies its loops for wider processors itself'),
            # The spellings the compiler takes as well: the names between double underscores,
            # a feature in a later string of the list, the pragmas with or without brackets and
            # made by _Pragma.
            ('graph/replot.cpp', '[[gnu::__target_clones__("avx512f", "default")]] void P() {}\n',
             'graph/replot.cpp:1: copies its loops for wider processors itself'),
            ('graph/replot.cpp', '__attribute__((__target__("avx2,fma"))) void P() {}\n',
             'graph/replot.cpp:1: copies its loops for wider processors itself'),
            ('graph/replot.cpp', 'int a;\n__attribute__((target("avx2", "fma"))) void P() {}\n',
             'graph/replot.cpp:2: copies its loops for wider processors itself'),
            ('graph/replot.cpp', '#pragma GCC push_options\n#pragma GCC target "avx512f"\n',
             'graph/replot.cpp:2: copies its loops for wider processors itself'),
            ('graph/replot.cpp', '_Pragma("GCC target(\\"fma\\")") void P() {}\n',
             'graph/replot.cpp:1: copies its loops for wider processors itself'),
            ('graph/replot.cpp', '__attribute__((target("avx10.1"))) void P() {}\n',
             'graph/replot.cpp:1: copies its loops for wider processors itself'),
        ], 'mark it FX_VECTOR_CLONES')
        # Products let fuse into sums again, in the code or by the build's options for the tree
        # or for one file; options that keep them apart pass.
        self.write('CMakeLists.txt', 'add_compile_options(-ffp-contract=off -fno-fast-math)  '
                   '# never -mfma\n')
        self.write('graph/replot.cpp', '#pragma GCC optimize("fp-contract=off")\n'
                   'const char* s = "GCC target(\\"fma\\")";\n'
                   '_Pragma("GCC diagnostic ignored \\"-Wall\\"")\n'
                   '#pragma GCC optimize("no-fast-math", "-fno-unsafe-math-optimizations")\n'
                   '__attribute__((optimize("no-associative-math"))) void Q() {}\n')
        # A bracket comment says what it likes over several lines.
        self.write('cmake/flags.cmake', '#[[ Never -ffast-math:\n  nor -mfma here. ]]\n'
                   'add_compile_options(-O2)\n'
                   'message(STATUS "Built without -ffast-math (see\n  -ffp-contract=fast)")\n')
        passed = self.run_check().stdout
        self.assertNotIn('fuse', passed)
        self.assertNotIn('copies its loops', passed)
        self.assertEachFails([
            ('graph/replot.cpp', '#pragma GCC optimize ("fp-contract=fast")\nvoid P() {}\n',
             'graph/replot.cpp:1: lets products fuse into sums'),
            ('graph/replot.cpp', '__attribute__((optimize("O3", "fast-math"))) void P() {}\n',
             'graph/replot.cpp:1: lets products fuse into sums'),
            ('graph/replot.cpp', 'void P() {}\n#pragma clang fp contract(fast)\n',
             'graph/replot.cpp:2: lets products fuse into sums'),
            ('graph/replot.cpp', '#pragma STDC FP_CONTRACT ON\n',
             'graph/replot.cpp:1: lets products fuse into sums'),
            ('graph/replot.cpp', 'void P() {\n#pragma clang fp reassociate(on)\n}\n',
             'graph/replot.cpp:2: lets products fuse into sums'),
            ('fit/CMakeLists.txt', 'fluxora_subsystem(fit LAYER 3 LIBS core)\n'
             'set_source_files_properties(s.cpp PROPERTIES COMPILE_OPTIONS "-mfma")\n',
             'fit/CMakeLists.txt:2: builds with -mfma'),
            ('cmake/flags.cmake', 'add_compile_options(-O2 -march=native)\n',
             'cmake/flags.cmake:1: builds with -march=native'),
            ('CMakeLists.txt', 'add_compile_options(-ffp-contract=off)\n'
             'target_compile_options(fit PRIVATE -ffp-contract=fast)\n',
             'CMakeLists.txt:2: builds with -ffp-contract=fast'),
            # Options that imply contraction or reassociation, and fused products of another
            # instruction set; a pragma that turns contraction on after another option.
            ('CMakeLists.txt', 'add_compile_options(-ffp-model=fast)\n',
             'CMakeLists.txt:1: builds with -ffp-model=fast'),
            ('cmake/flags.cmake', 'add_compile_options(-ffp-model=aggressive)\n',
             'cmake/flags.cmake:1: builds with -ffp-model=aggressive'),
            ('CMakeLists.txt', 'add_compile_options(-fassociative-math)\n',
             'CMakeLists.txt:1: builds with -fassociative-math'),
            ('CMakeLists.txt', 'add_compile_options(-mfma4)\n',
             'CMakeLists.txt:1: builds with -mfma4'),
            # A developer's own presets and a file the build configures are the build's too.
            ('CMakeUserPresets.json', '{"configurePresets": [{"name": "mine",\n'
             '  "cacheVariables": {"CMAKE_CXX_FLAGS": "-O2 -ffast-math"}}]}\n',
             'CMakeUserPresets.json:2: builds with -ffast-math'),
            ('cmake/flags.cmake.in', 'set(EXTRA_FLAGS "-mfma")\n',
             'cmake/flags.cmake.in:1: builds with -mfma'),
            ('graph/replot.cpp', '__attribute__((optimize("associative-math"))) void P() {}\n',
             'graph/replot.cpp:1: lets products fuse into sums'),
            ('graph/replot.cpp', 'void P() {\n#pragma clang fp exceptions(ignore) contract(fast)\n}\n',
             'graph/replot.cpp:2: lets products fuse into sums'),
            ('graph/replot.cpp', 'void P() {\n#pragma float_control(precise, off, push)\n}\n',
             'graph/replot.cpp:2: lets products fuse into sums'),
            ('graph/replot.cpp', '#define FUSED _Pragma(\\\n  "clang fp contract(fast)")\n',
             'graph/replot.cpp:2: lets products fuse into sums'),
            # A mark the build defines for the code, which the code shows only by its name.
            ('graph/CMakeLists.txt', TREE['graph/CMakeLists.txt'] +
             'target_compile_definitions(graph PRIVATE\n'
             '  "WIDE=__attribute__((__target_clones__(\\"avx512f\\",\\"default\\")))")\n',
             'graph/CMakeLists.txt:4: builds with __target_clones__'),
            ('graph/CMakeLists.txt', TREE['graph/CMakeLists.txt'] +
             'add_compile_definitions("F=[[gnu::target(\\"avx2,fma\\")]]")\n',
             'graph/CMakeLists.txt:3: builds with target(\\"avx2,fma'),
        ], 'no product is fused into a sum')

    def test_a_windows_unsaved_curves_question_around_the_window_base_fails(self):
        # The question's own files, the window base and names that merely say so pass.
        self.write('graph/unsaved_data.cpp', 'void ConfirmUnsavedData(I& c, I a) { Ask(); }\n')
        self.write('graph/ui/graph_window_base.cpp', 'void B::confirmUnsavedCurves(I& c, I a) {\n'
                   '  QuestionAboutWork asking(*this);\n  ConfirmUnsavedData(c, a, p);\n}\n')
        self.write('graph/ui/kinetics.cpp', 'void K::InitDMA() {\n'
                   '  confirmUnsavedCurves(c, kNewSetupAction, s, n, 0, a);  // not ConfirmUnsavedData\n'
                   '  const char* t = "ConfirmUnsavedData";\n  ConfirmUnsaved3D(f, t);\n}\n')
        self.assertNotIn('asks ConfirmUnsavedData itself', self.run_check().stdout)
        self.assertEachFails([
            ('graph/ui/kinetics.cpp', 'void K::InitDMA() {\n'
             '  graph::ConfirmUnsavedData(c, graph::kNewSetupAction, s, o, n, t, 0, a);\n}\n',
             'graph/ui/kinetics.cpp:2: asks ConfirmUnsavedData itself'),
            ('graph/ui/chart.cpp', 'void C::c() { run->confirm = [this] { ::graph :: '
             'ConfirmUnsavedData (c, 7, s, o, n, t, 0, a); }; }\n',
             'graph/ui/chart.cpp:1: asks ConfirmUnsavedData itself'),
            # Its address, to be called later.
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'auto ask = &graph::ConfirmUnsavedData;\n',
             'graph/graph_state.cpp:2: asks ConfirmUnsavedData itself'),
        ], 'GraphWindowBase::confirmUnsavedCurves')

    def test_a_windows_command_restoring_or_minimising_it_outside_its_one_place_fails(self):
        # The one decision and a window that only minimises itself pass; a command that decides
        # by the window's state alone whether to restore or minimise it (the titrator editor's
        # old copy, here in the ratio window: a window the main window covers reads normal and is sent away) fails.
        self.write('core/ui/clear_placement.cpp', 'void BringForwardOrMinimise(W* w) {\n'
                   '  if (w->isMinimized() || !InSight(w)) w->showNormal();\n'
                   '  else w->showMinimized(); }\n')
        self.write('programs/CMakeLists.txt', 'fluxora_subsystem(programs LIBS core)\n')
        self.write('programs/ui/ratio_window.cpp', 'void e(W* w) {\n'
                   '  core::BringForwardOrMinimise(w);\n  w->showMinimized();\n}\n'
                   'void c(W* w, E* e) {\n  if (running) {\n    e->ignore();\n    w->showMinimized();\n'
                   '    return;\n  }\n  e->accept();\n}\n')
        self.assertNotIn('restores or minimises a window', self.run_check().stdout)
        self.assertEachFails([
            ('programs/ui/ratio_window.cpp', 'void e(W* w) {\n'
             '  if (w->isMinimized()) {\n    w->showNormal();\n'
             '  } else {\n    w->showMinimized();\n  }\n}\n',
             'programs/ui/ratio_window.cpp:2: restores or minimises a window'),
            # The program editor's old copy: judged by sight, but in its own place.
            ('programs/ui/program_editor.cpp', 'void s(E* open) {\n'
             '  const bool seen = core::InSight(open);\n'
             '  if (open->isMaximized() || !seen) {\n    open->showNormal();\n'
             '    open->comeForward();\n  } else if (seen)\n    open->showMinimized();\n}\n',
             'programs/ui/program_editor.cpp:3: restores or minimises a window'),
            ('programs/ui/ratio_window.cpp', 'void e(W* w) {\n'
             '  if (!w->isMinimized()) {\n    w->showMinimized();\n    return;\n  }\n'
             '  w->showNormal();\n}\n',
             'programs/ui/ratio_window.cpp:2: restores or minimises a window'),
            ('ucn/ui/jog_window.cpp',
             'void t(W& w) {\n  w.isMinimized() ? w.showNormal() : w.showMinimized();\n}\n',
             'ucn/ui/jog_window.cpp:2: restores or minimises a window'),
            ('graph/ui/graph_window.cpp',
             'void t(W* w) {\n  w->setWindowState(w->windowState() ^ Qt::WindowMinimized);\n}\n',
             'graph/ui/graph_window.cpp:2: restores or minimises a window'),
            # The same choice spelt otherwise: the state set back to none, a switch on the state,
            # a helper lambda or function that restores.
            ('programs/ui/ratio_window.cpp', 'void e(W* w) {\n'
             '  if (w->isMinimized()) w->setWindowState(Qt::WindowNoState);\n'
             '  else w->setWindowState(Qt::WindowMinimized);\n}\n',
             'programs/ui/ratio_window.cpp:2: restores or minimises a window'),
            ('programs/ui/ratio_window.cpp', 'void e(W* w) {\n'
             '  switch (w->windowState()) {\n    case Qt::WindowMinimized:\n'
             '      w->showNormal();\n      break;\n    default:\n      w->showMinimized();\n'
             '  }\n}\n',
             'programs/ui/ratio_window.cpp:2: restores or minimises a window'),
            ('programs/ui/ratio_window.cpp', 'void e(W* w) {\n'
             '  auto forward = [w] { w->showNormal(); w->raise(); };\n'
             '  if (w->isMinimized()) forward();\n  else w->showMinimized();\n}\n',
             'programs/ui/ratio_window.cpp:3: restores or minimises a window'),
            ('ucn/ui/jog_window.cpp', 'static void away(W* w) {\n  w->showMinimized();\n}\n'
             'void e(W* w) {\n  if (!InSight(w)) {\n    w->showNormal();\n  } else {\n'
             '    away(w);\n  }\n}\n',
             'ucn/ui/jog_window.cpp:5: restores or minimises a window'),
            # A member helper called through this, or declared noexcept.
            ('programs/ui/ratio_window.cpp', 'void W::forward() {\n  showNormal();\n}\n'
             'void W::e() {\n  if (isMinimized()) this->forward();\n  else showMinimized();\n}\n',
             'programs/ui/ratio_window.cpp:5: restores or minimises a window'),
            ('programs/ui/ratio_window.cpp', 'void W::away() noexcept {\n  showMinimized();\n}\n'
             'void W::e() {\n  if (isMinimized()) showNormal();\n  else away();\n}\n',
             'programs/ui/ratio_window.cpp:5: restores or minimises a window'),
        ], 'core::BringForwardOrMinimise')

    def test_a_modulator_level_worked_out_beside_the_detector_settings_fails(self):
        # The detector settings, the settings that read, write and show the factor, the Peltier's
        # channel and names or words that merely say so pass; the DAC's word is built in one place.
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/dek_sets.cpp', 'void l(B& b, double nm) {\n'
                   '  WriteDekDac(b, 0, Records().cd.kDac0 * 1000 * nm);\n'
                   '  int w = DekDacWord(0, 5);\n}\n'
                   'int DekDacWord(short c, int mv) { return mv; }\n')
        self.write('spectro/dek_sets.h', 'int DekDacWord(short channel, int mv);\n'
                   'S WriteDekDac(B& board, short channel,\n              int mv);\n')
        self.write('spectro/calibration.h', 'struct CdCalibration { float kDac0 = 0; };\n')
        self.write('daq/CMakeLists.txt', 'fluxora_subsystem(daq LIBS core)\n')
        self.write('daq/special_values.cpp', 'void s(V& v, C& cd) { v.KDac0 = cd.kDac0; }\n')
        self.write('titrator/CMakeLists.txt', 'fluxora_subsystem(titrator LIBS core)\n')
        self.write('app/CMakeLists.txt', 'fluxora_subsystem(app LIBS spectro)\n')
        self.write('titrator/peltier.cpp', 'void o(L& link, short mv) {\n'
                   '  spectro::WriteDekDac(link.board(), 1, mv);\n'
                   '  int w = DekDacWord(1, 10);\n}\n'
                   'const char* t = "kDac0";  // WriteDekDac(board, 0, kDac0)\n'
                   'float KDac0 = 0, kDac01 = 0;\nvoid MyWriteDekDac(B& b, int c);\n'
                   'int v = MyWriteDekDac(b, 0, 1);\nint WriteDekDacs(B& b) { return 0; }\n')
        passed = self.run_check().stdout
        self.assertNotIn('modulator level', passed)
        self.assertNotIn('DEK DAC words', passed)
        self.assertEachFails([
            ('spectro/zel450_panel.cpp', 'double m(C& cd, float nm) {\n  return cd.kDac0 * nm; }\n',
             'spectro/zel450_panel.cpp:2: works out the modulator level (kDac0)'),
            ('app/ui/panel.cpp', 'void m(D& d) {\n  spectro::WriteDekDac(d.board(), 0, mv);\n}\n',
             'app/ui/panel.cpp:2: sends the modulator level (WriteDekDac on channel 0)'),
            ('titrator/peltier.cpp', 'void o(B& b) { ShiftOutWord(b, DekDacWord( 0 , mv)); }\n',
             'titrator/peltier.cpp:1: sends the modulator level (DekDacWord on channel 0)'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             '#define LEVEL(b) WriteDekDac(b, 0, 10)\nvoid s() { LEVEL(board); }\n',
             'graph/graph_state.cpp:3: sends the modulator level'),
            # The channel by any other name than the Peltier's 1: a function that passes it on
            # sends the level as well.
            ('app/ui/panel.cpp', 'constexpr short kModulator = 0;\nvoid m(D& d) {\n'
             '  spectro::WriteDekDac(d.board(), kModulator, mv);\n}\n',
             'app/ui/panel.cpp:3: sends the modulator level (WriteDekDac on channel kModulator)'),
            ('titrator/peltier.cpp', 'void o(B& b, short ch, int mv) { WriteDekDac(b, ch, mv); }\n',
             'titrator/peltier.cpp:1: sends the modulator level (WriteDekDac on channel ch)'),
        ], 'set it through ApplyDetectorSettings')
        self.assertEachFails([
            ('titrator/dek_dac.cpp', 'int DekDacWord(short selector, short value) {\n  return 0; }\n',
             'titrator/dek_dac.cpp:1: defines DekDacWord() again'),
            ('spectro/dek_dac.cpp', '\nS spectro::WriteDekDac (B& b, short s, short v)\n{ }\n',
             'spectro/dek_dac.cpp:2: defines WriteDekDac() again'),
            ('titrator/dek_dac.cpp',
             'std::int32_t DekDacWord(std::int16_t c, std::int32_t mv) noexcept {\n  return 0; }\n',
             'titrator/dek_dac.cpp:1: defines DekDacWord() again'),
        ], 'the DEK DAC words are those of spectro/dek_sets.cpp')

    def test_a_drive_setting_or_start_spelt_another_way_fails(self):
        # Stepped, swapped, copied whole with the drivers' findings, or a start named to be called
        # later: each changes the drive as a plain write or call does.
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('app/CMakeLists.txt', 'fluxora_subsystem(app LIBS spectro)\n')
        self.write('app/instrument_bench.cpp', 'void h(H f, H g) { f->found() = g->found(); }\n')
        self.write('spectro/zel450_panel.cpp', 'bool p(H f) { return f->found().j810Lamp() &&\n'
                   '  found == 2 && f->speedFactor() + 1 > 2; }\nvoid MyInitZel450Settings();\n'
                   'short b = std::exchange(saved, f->speedFactor());\n')
        self.assertNotIn('ask the monochromators\' mover', self.run_check().stdout)
        self.assertEachFails([
            ('spectro/zel450_panel.cpp', 'void p(H f) { ++f->speedFactor(); }\n',
             'spectro/zel450_panel.cpp:1: writes the drive\'s speedFactor'),
            ('spectro/zel450_panel.cpp', 'void p(H f) {\n  f->monochromators->speedFactor --; }\n',
             'spectro/zel450_panel.cpp:2: writes the drive\'s speedFactor'),
            ('spectro/zel450_panel.cpp', 'void p(H f) { std::exchange(f->emissionMonoInUse, 0); }\n',
             'spectro/zel450_panel.cpp:1: writes the drive\'s emissionMonoInUse'),
            ('spectro/zel450_panel.cpp', 'void p(H f) { std::swap(s, f->speedFactor()); }\n',
             'spectro/zel450_panel.cpp:1: writes the drive\'s speedFactor'),
            ('spectro/zel450_panel.cpp', 'void p(H f, H g) {\n  f->found() = g->found(); }\n',
             'spectro/zel450_panel.cpp:2: writes the drive\'s found()'),
            ('app/ui/panel.cpp', 'void c() { auto start = &spectro::InitZel450; start(b, h); }\n',
             'app/ui/panel.cpp:1: calls InitZel450() outside'),
            ('app/ui/panel.cpp', 'void c() { std::invoke(spectro::ResetBoardAndDetectDek, b, h); }\n',
             'app/ui/panel.cpp:1: calls ResetBoardAndDetectDek() outside'),
        ], "ask the monochromators' mover")

    def test_a_process_wide_copy_of_a_boards_state_fails(self):
        # The board's own record and the words that merely say so pass.
        self.write('core/numeric.cpp', TREE['core/numeric.cpp'] +
                   'double v = HighVoltageOf(board).volts[0];\n'
                   'const char* t = "gHighVoltage";  // once a gHighVoltage\n'
                   'short gHvac = 0;\nstatic constexpr double highVoltageMax = 1000;\n'
                   'short c = AdaptorWordsOf(board).config;\n'
                   'short s = found.speedFactor();\nstatic constexpr int kMaxSpeedFactor = 1;\n'
                   'bool w = J810MeasurementWaits(found);\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        numeric = TREE['core/numeric.cpp']
        self.assertEachFails([
            ('core/numeric.cpp', numeric + 'inline std::array<double, 2> gHighVoltage{};\n',
             'core/numeric.cpp:3: names gHighVoltage,'),
            ('core/numeric.cpp', numeric + 'void f() { gHighVoltageOn = -1; }\n',
             'core/numeric.cpp:3: names gHighVoltageOn,'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'static short gPmGainX10 = 0;\n', 'graph/graph_state.cpp:2: names gPmGainX10,'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'namespace daq {\nshort gAdaptorAutoHV;\n}\n',
             'graph/graph_state.cpp:3: names gAdaptorAutoHV,'),
            ('sim/sim_board.cpp', TREE['sim/sim_board.cpp'] +
             'double f() { return spectro::gRefDiodeVoltage; }\n',
             'sim/sim_board.cpp:2: names gRefDiodeVoltage,'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             '#define KEPT(n) g##n##HighVoltage\ndouble KEPT(Saved)[2];\n',
             'graph/graph_state.cpp:3: names gSavedHighVoltage,'),
            # The words a board's adaptor was last sent, and the regulation's last reading.
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'inline std::int16_t gAdaptorConfigWord = 0;\n',
             'graph/graph_state.cpp:2: names gAdaptorConfigWord,'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'void f() { daq::gAdaptorDacCache[0] = 10000; }\n',
             'graph/graph_state.cpp:2: names gAdaptorDacCache,'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'inline std::array<double, 2> gAutoHvLastVoltage{};\n',
             'graph/graph_state.cpp:2: names gAutoHvLastVoltage,'),
            # The speed factor measured on a board's steppers.
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'inline std::int16_t gMotorSpeedFactor = 0;\n',
             'graph/graph_state.cpp:2: names gMotorSpeedFactor,'),
            ('core/numeric.cpp', numeric + 'void f() { spectro::gSpeedmotor = 10; }\n',
             'core/numeric.cpp:3: names gSpeedmotor,'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'short f() {\n  static short speedFactor = 5;\n  return speedFactor;\n}\n',
             'graph/graph_state.cpp:3: names speedFactor,'),
            # A J-810 measurement's wait, which refuses only its own drivers' moves.
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'namespace {\nbool gMeasurementWaits = false;\n}\n',
             'graph/graph_state.cpp:3: names gMeasurementWaits,'),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'bool f() { return spectro::gJ810MeasurementWaits; }\n',
             'graph/graph_state.cpp:2: names gJ810MeasurementWaits,'),
        ], "keep it in the board's record")

    def write_drive_records(self):
        self.write('spectro/CMakeLists.txt', 'fluxora_subsystem(spectro LIBS core)\n')
        self.write('spectro/spectro_state.h', 'namespace spectro {\n'
                   'inline std::array<float, 2> gCurrentWavelengths{};\n'
                   'inline short gMonochromatorsReady = 0;\n'
                   'inline DekControl gDekControl;\n'
                   'void ResetSpectroState();\n}\n')
        self.write('spectro/spectro_state.cpp', 'namespace spectro {\nvoid ResetSpectroState() {\n'
                   '  gCurrentWavelengths = {};\n  gMonochromatorsReady = 0;\n'
                   '  gDekControl = DekControl{};\n}\n}\n')
        self.write('spectro/monochromator_motion.cpp',
                   'std::array<float, 2>& MonochromatorPosition::wavelengths() {\n'
                   '  return program ? gCurrentWavelengths : own;\n}\n')
        self.write('spectro/dek_sets.cpp',
                   'DekControl& DekControlState::control() { return p ? gDekControl : own; }\n')
        self.write('spectro/zel450_panel.cpp', '// not gCurrentWavelengths: the drive\'s position\n')
        self.assertNotIn('names g', self.run_check().stdout)

    def test_the_program_drives_position_or_dek_state_named_outside_its_record_fails(self):
        self.write_drive_records()
        position, dek = 'SpectrometerServices::position', 'SpectrometerServices::dekControl'
        motion = open(os.path.join(self.root, 'spectro/monochromator_motion.cpp')).read()
        cases = [
            ('spectro/zel450_panel.cpp', 'float f() { return spectro::gCurrentWavelengths[0]; }\n',
             'spectro/zel450_panel.cpp:1: names gCurrentWavelengths', position),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'bool r() { return gMonochromatorsReady != 0; }\n',
             'graph/graph_state.cpp:2: names gMonochromatorsReady', position),
            # The position's record is no owner of the DEK state, nor the DEK record of the
            # position.
            ('spectro/monochromator_motion.cpp',
             motion + 'short DekControlState::s() { return gDekControl.PMx10; }\n',
             'spectro/monochromator_motion.cpp:4: names gDekControl', dek),
            ('spectro/dek_sets.cpp', 'float MonochromatorPosition::n() { return '
             'gCurrentWavelengths[0]; }\n',
             'spectro/dek_sets.cpp:1: names gCurrentWavelengths', position),
            ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
             'void c() { spectro::gDekControl.ShutterClosed = 1; }\n',
             'graph/graph_state.cpp:2: names gDekControl', dek),
        ]
        for path, text, fault, advice in cases:
            with self.subTest(path=path, fault=fault):
                before = open(os.path.join(self.root, path)).read()
                self.write(path, text)
                self.assertFails(fault, advice)
                self.write(path, before)

    def test_another_door_to_the_program_drives_storage_in_its_own_files_fails(self):
        self.write_drive_records()
        state = open(os.path.join(self.root, 'spectro/spectro_state.h')).read()
        reset = open(os.path.join(self.root, 'spectro/spectro_state.cpp')).read()
        motion = open(os.path.join(self.root, 'spectro/monochromator_motion.cpp')).read()
        tail = 'void ResetSpectroState();\n}\n'
        cases = [
            ('an inline accessor', 'spectro/spectro_state.h', state.replace(
                tail, 'inline float& Wl() { return gCurrentWavelengths[0]; }\n' + tail),
             'spectro/spectro_state.h:5: names gCurrentWavelengths'),
            ('a reference exported', 'spectro/spectro_state.h', state.replace(
                tail, 'inline auto& gWavelengths = gCurrentWavelengths;\n' + tail),
             'spectro/spectro_state.h:5: names gCurrentWavelengths'),
            ('a pointer exported', 'spectro/spectro_state.h', state.replace(
                tail, 'inline DekControl* gDek = &gDekControl;\n' + tail),
             'spectro/spectro_state.h:5: names gDekControl'),
            ('a reference declared as the storage', 'spectro/spectro_state.h', state.replace(
                'inline short gMonochromatorsReady = 0;',
                'inline short& gMonochromatorsReady = other;'),
             'spectro/spectro_state.h:3: names gMonochromatorsReady'),
            ('a second header exporting it', 'spectro/spectro_storage.h',
             'extern std::array<float, 2>& gCurrentWavelengths;\n',
             'spectro/spectro_storage.h:1: names gCurrentWavelengths'),
            ('a door in the reset file', 'spectro/spectro_state.cpp',
             reset + 'DekControl& Dek() { return gDekControl; }\n',
             'spectro/spectro_state.cpp:8: names gDekControl'),
            ('a reference taken in the reset', 'spectro/spectro_state.cpp', reset.replace(
                '  gMonochromatorsReady = 0;\n', '  gLeaked = &gMonochromatorsReady;\n'),
             'spectro/spectro_state.cpp:4: names gMonochromatorsReady'),
            ('a free function beside the record', 'spectro/monochromator_motion.cpp',
             motion + 'float& ProgramWavelength() { return gCurrentWavelengths[0]; }\n',
             'spectro/monochromator_motion.cpp:4: names gCurrentWavelengths'),
            ('a pointer kept by the record', 'spectro/monochromator_motion.cpp',
             motion + 'void MonochromatorPosition::keep() { gKept = &gCurrentWavelengths; }\n',
             'spectro/monochromator_motion.cpp:4: names gCurrentWavelengths'),
        ]
        for what, path, text, fault in cases:
            with self.subTest(what):
                full = os.path.join(self.root, path)
                before = open(full).read() if os.path.exists(full) else None
                self.write(path, text)
                try:
                    self.assertFails(fault)
                finally:
                    if before is None:
                        os.remove(full)
                    else:
                        self.write(path, before)

    # Doors that reach the program's drive storage although no line outside its three places
    # names it as such: a name built by the preprocessor, a macro or wrapper made inside the
    # record and used outside it, a reference kept in a member of a struct, a reference_wrapper,
    # a lambda capturing by reference, an accessor that is a member of the record yet ignores
    # whose drive it is, a symbol alias, and a file the check does not read.
    def test_a_door_to_the_drive_storage_its_name_does_not_show_fails(self):
        self.write_drive_records()
        motion = open(os.path.join(self.root, 'spectro/monochromator_motion.cpp')).read()
        panel = 'spectro/zel450_panel.cpp'
        cases = [
            ('a macro naming it', panel,
             '#define FX_WAVES spectro::gCurrentWavelengths\n'
             'float f() { return FX_WAVES[0]; }\n', {}),
            ('a name pasted by a macro', panel,
             '#define FX_DRIVE(n) spectro::g##n\n'
             'float f() { return FX_DRIVE(CurrentWavelengths)[0]; }\n', {}),
            ('a macro defined inside a member of the record', 'spectro/monochromator_motion.cpp',
             motion + 'void MonochromatorPosition::keep() {\n#define FX_WAVES gCurrentWavelengths\n}\n'
             'float& ProgramWavelength() { return FX_WAVES[0]; }\n', {}),
            ('std::ref kept by a member of the record', 'spectro/monochromator_motion.cpp',
             motion + 'void MonochromatorPosition::keep() { gKept = std::ref(gCurrentWavelengths); }\n',
             {}),
            ('std::ref kept by a member of the DEK record', 'spectro/dek_sets.cpp',
             open(os.path.join(self.root, 'spectro/dek_sets.cpp')).read() +
             'void DekControlState::keep() { gKept = std::ref(gDekControl); }\n', {}),
            ('a lambda capturing it by reference', 'spectro/monochromator_motion.cpp',
             motion + 'void MonochromatorPosition::keep() {\n'
             '  gHook = [&w = gCurrentWavelengths]() -> float& { return w[0]; };\n}\n', {}),
            ('a lambda capturing everything by reference', 'spectro/monochromator_motion.cpp',
             motion + 'void MonochromatorPosition::keep() {\n'
             '  gHook = [&]() -> float& { return gCurrentWavelengths[0]; };\n}\n', {}),
            ('a lambda capturing it by name', 'spectro/dek_sets.cpp',
             open(os.path.join(self.root, 'spectro/dek_sets.cpp')).read() +
             'void DekControlState::keep() { gHook = [&gDekControl] { return 1; }; }\n', {}),
            ('a reference member bound in a member initialiser', 'spectro/monochromator_motion.cpp',
             motion + 'void MonochromatorPosition::keep() {\n'
             '  struct Door { std::array<float, 2>& w = gCurrentWavelengths; };\n'
             '  gDoor = new Door;\n}\n', {}),
            ("a reference member bound in the record's constructor", 'spectro/monochromator_motion.cpp',
             motion + 'MonochromatorPosition::MonochromatorPosition() : kept_(gCurrentWavelengths) {}\n',
             {}),
            ('a reference bound in a member', 'spectro/monochromator_motion.cpp',
             motion + 'void MonochromatorPosition::keep() {\n'
             '  auto& w = gCurrentWavelengths;\n  gKept = &w;\n}\n', {}),
            ('a name spelled with a universal escape', panel,
             'float f() { return spectro::g\\u0043urrentWavelengths[0]; }\n', {}),
            ('a name pasted from two names', panel,
             '#define FX_WAVES spectro::gCurrent ## Wavelengths\n'
             'float f() { return FX_WAVES[0]; }\n', {}),
            ('a name pasted by a macro of an included header', panel,
             '#include "spectro/paste.h"\nfloat f() { return FX_CAT(spectro::gCurrent, '
             'Wavelengths)[0]; }\n', {'spectro/paste.h': '#define FX_CAT(a, b) a##b\n'}),
            ('a symbol named in pieces of a string', panel,
             'auto* w = (float*)dlsym(h, "_ZN7spectro11gDek" "ControlE");\n', {}),
            ('a struct whose member is a reference to it', 'spectro/monochromator_motion.cpp',
             motion + 'void MonochromatorPosition::keep() {\n'
             '  static struct { std::array<float, 2>& w; } door{gCurrentWavelengths};\n'
             '  gDoor = &door;\n}\n', {}),
            ('a member accessor that ignores whose drive it is',
             'spectro/monochromator_motion.cpp',
             motion + 'std::array<float, 2>& MonochromatorPosition::programWavelengths() {\n'
             '  return gCurrentWavelengths;\n}\n', {}),
            ('a symbol alias', panel,
             'extern std::array<float, 2> gWaves __asm__("_ZN7spectro19gCurrentWavelengthsE");\n'
             'float f() { return gWaves[0]; }\n', {}),
            ('a file without a code extension, included', 'spectro/drive_storage.def',
             'inline float& ProgramWavelength() { return spectro::gCurrentWavelengths[0]; }\n',
             {panel: '#include "spectro/drive_storage.def"\n'}),
        ]
        for what, path, text, others in cases:
            with self.subTest(what):
                written = {path: text, **others}
                kept = {}
                for p, t in written.items():
                    full = os.path.join(self.root, p)
                    kept[p] = open(full).read() if os.path.exists(full) else None
                    self.write(p, t)
                try:
                    self.assertRegex(self.run_check().stdout,
                                     r'names (gCurrentWavelengths|gMonochromatorsReady|gDekControl)',
                                     'not refused:\n' + text)
                finally:
                    for p, t in kept.items():
                        if t is None:
                            os.remove(os.path.join(self.root, p))
                        else:
                            self.write(p, t)

    def test_the_records_own_reads_writes_and_choice_pass(self):
        self.write_drive_records()
        self.write('spectro/monochromator_motion.cpp',
                   'std::array<float, 2>& MonochromatorPosition::wavelengths() {\n'
                   '  return program ? gCurrentWavelengths : own;\n}\n'
                   'void MonochromatorPosition::becomeProgramDrive() {\n'
                   '  if (program) return;\n  gCurrentWavelengths = own;\n'
                   '  gMonochromatorsReady = ownReady;\n  program = true;\n}\n'
                   'void MonochromatorPosition::leaveProgramDrive() {\n'
                   '  own = gCurrentWavelengths;\n  first = gCurrentWavelengths[0];\n'
                   '  auto done = [this] { program = false; };\n  done();\n}\n')
        self.write('spectro/dek_sets.cpp',
                   'DekControl& DekControlState::control() { return program ? own : gDekControl; }\n'
                   'void DekControlState::shut() { gDekControl.ShutterClosed = 1; }\n')
        self.write('spectro/zel450_panel.cpp', 'const char* t = "the drive\'s wavelengths";\n')
        self.assertNotIn('names g', self.run_check().stdout)

    def test_a_channel_stop_or_disconnect_outside_their_road_fails(self):
        self.write('cond/CMakeLists.txt', 'fluxora_subsystem(cond LIBS core)\n')
        self.write('cond/cond_settings.cpp', 'void d() { DisconnectWhenFree(); }\n')
        self.write('cond/ptx2lib_link.cpp', 'void s() { Ptx2_StopChannel(c); }\n')
        self.write('cond/ui/panel.cpp', '// Ptx2_Disconnect() is the road\'s\nvoid p() { DisconnectPotentiostat(); }\n')
        self.assertNotIn('itself: go through', self.run_check().stdout)
        for path, text, fault in [
                ('cond/ui/panel.cpp', 'void p() { cond::Ptx2_Disconnect(); }\n',
                 'cond/ui/panel.cpp:1: calls Ptx2_Disconnect() itself'),
                ('cond/cond_settings.cpp', 'void d() { SendDueChannelStop(); Ptx2_Disconnect(); }\n',
                 'cond/cond_settings.cpp:1: calls Ptx2_Disconnect() itself'),
                ('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                 'void f() { Ptx2_StopChannel (1); }\n',
                 'graph/graph_state.cpp:2: calls Ptx2_StopChannel() itself')]:
            with self.subTest(path=path):
                before = open(os.path.join(self.root, path)).read()
                self.write(path, text)
                self.assertFails(fault, 'cond::DisconnectPotentiostat')
                self.write(path, before)

    def test_a_channel_stop_or_disconnect_reached_without_a_call_by_name_fails(self):
        self.write('cond/CMakeLists.txt', 'fluxora_subsystem(cond LIBS core)\n')
        self.write('cond/ptx2lib_link.cpp',
                   'void s() { Ptx2_StopChannel(c); }\nvoid d() { Ptx2_Disconnect(); }\n')
        self.write('cond/ui/panel.cpp', 'void p() { DisconnectPotentiostat(); }\n')
        self.assertNotIn('itself: go through', self.run_check().stdout)
        for text, name in [
                ('void p() { auto off = &cond::Ptx2_Disconnect; off(); }\n', 'Ptx2_Disconnect'),
                ('void p() { auto off = Ptx2_Disconnect; off(); }\n', 'Ptx2_Disconnect'),
                ('void p() { std::function<int(unsigned char)> f = cond::Ptx2_StopChannel; }\n',
                 'Ptx2_StopChannel'),
                ('void p() { auto f = (int (*)())lib.resolve("Ptx2_Disconnect"); f(); }\n',
                 'Ptx2_Disconnect'),
                ('void p() { auto f = (int (*)())dlsym(h, "Ptx_Disconnect"); f(); }\n',
                 'Ptx_Disconnect'),
                ('void p() { Ptx2_StopChannels(sel, res, 1); }\n', 'Ptx2_StopChannels')]:
            with self.subTest(text=text):
                self.write('cond/ui/panel.cpp', text)
                self.assertFails(f'cond/ui/panel.cpp:1: calls {name}() itself',
                                 'cond::DisconnectPotentiostat')
        self.write('cond/ui/panel.cpp', 'void p() { DisconnectPotentiostat(); }\n')

    def test_a_fit_blocks_squares_outside_their_one_road_fail(self):
        engine = ('#include "fit/simplex.h"\n'
                  'bool exponentialSquares(const double* x, double* sq, OrderedSum& pending) {\n'
                  '  return AddExponentialsAndSquares(x, y, n, c, k, t, s, m, sq, pending);\n}\n'
                  'void modelSquares(FormulaCode& code, double* sq, OrderedSum& pending) {\n'
                  '  if (custom) {\n'
                  '    if (!EvaluateFormulaPoints(code, x, n, values, index, m, &pending)) {}\n'
                  '  } else if (exponentialSquares(x, sq, pending)) {\n    return;\n  }\n}\n'
                  'double curve(const double* x, double* out) {\n'
                  '  return EvaluateFormulaPoints(gFormulaCode, x, std::min(n, 4), values, index, out);\n}\n')
        self.write('fit/simplex_engine.cpp', engine)
        self.write('fit/block_exp.h',
                   '#pragma once\nbool AddExponentialsAndSquares(const double* x, double* sq);\n')
        formula = ('#define CLONES __attribute__((target_clones("default")))\n'
                   'CLONES bool fit::EvaluateFormulaPoints(FormulaCode& code, const double* x,\n'
                   '    std::size_t count, V values, I index, double* out, OrderedSum* beside) {\n'
                   '  ScaledExpInto(x, n, c, k, negate, divide, out, share ? beside : nullptr, 4);\n}\n')
        self.write('fit/formula_compiler.cpp', formula)
        self.write('fit/block_exp.cpp',
                   'CLONES bool ScaledExpInto(const double* x, std::size_t n, double c, double k,\n'
                   '    bool negate, bool divide, double* out, OrderedSum* beside, std::size_t adds) {}\n')
        # the formula's values or an exponential's alone, with no running sum handed on
        self.write('fit/start_values.cpp',
                   'void guess() {\n'
                   '  EvaluateFormulaPoints(gFormulaCode, x, 1, values, index, out, nullptr);\n'
                   '  ScaledExpInto(x, n, c, k, true, false, out);\n'
                   '  ScaledExpInto(x, n, c, k, true, false, out, nullptr, 0, big);\n}\n')
        self.assertNotIn('squares with', self.run_check().stdout)
        for path, text, fault in [
                # the serial loop's own copy of the formula's block, beside the road
                ('fit/simplex_engine.cpp', engine +
                 'void objective() {\n  EvaluateFormulaPoints(gFormulaCode, x, len, values, index,\n'
                 '      m, &sum);\n}\n',
                 'fit/simplex_engine.cpp:16: works out a block\'s squares with EvaluateFormulaPoints()'),
                ('fit/simplex_engine.cpp', engine +
                 'void blockSquares(const SquaresJob& job) {\n'
                 '  if (exponentialSquares(x, sq, pending)) return;\n}\n',
                 'fit/simplex_engine.cpp:16: works out a block\'s squares with exponentialSquares()'),
                # the road's name in another file is no road
                ('fit/fit_run.cpp', 'void modelSquares() {\n'
                 '  fit::AddExponentialsAndSquares(x, y, n, c, k, t, s, m, sq, sum);\n}\n',
                 'fit/fit_run.cpp:2: works out a block\'s squares with AddExponentialsAndSquares()'),
                ('fit/fit_run.cpp', 'auto squares = &AddExponentialsAndSquares;\n',
                 'fit/fit_run.cpp:1: works out a block\'s squares with AddExponentialsAndSquares()'),
                # the formula's block through another name for it, then handed the running sum
                ('fit/fit_run.cpp', 'auto evaluate = &fit::EvaluateFormulaPoints;\n'
                 'void b() { evaluate(code, x, n, values, index, m, &pending); }\n',
                 'fit/fit_run.cpp:1: works out a block\'s squares with EvaluateFormulaPoints()'),
                ('fit/fit_run.cpp', 'constexpr auto* evaluate = EvaluateFormulaPoints;\n',
                 'fit/fit_run.cpp:1: works out a block\'s squares with EvaluateFormulaPoints()'),
                # the formula's exponentials with the running sum beside, restated outside it
                ('fit/fit_run.cpp', 'void b() {\n'
                 '  ScaledExpInto(x, n, c, k, true, false, m, &pending, 4);\n}\n',
                 'fit/fit_run.cpp:2: works out a block\'s squares with ScaledExpInto()'),
                ('fit/formula_compiler.cpp', 'bool rows(OrderedSum* beside) {\n'
                 '  return ScaledExpInto(x, n, c, k, true, false, m, beside, 4);\n}\n',
                 'fit/formula_compiler.cpp:2: works out a block\'s squares with ScaledExpInto()')]:
            with self.subTest(path=path, text=text):
                self.write(path, text)
                self.assertFails(fault, 'go through modelSquares in fit/simplex_engine.cpp')
                kept = {'fit/simplex_engine.cpp': engine, 'fit/formula_compiler.cpp': formula}
                if path in kept:
                    self.write(path, kept[path])
                else:
                    os.remove(os.path.join(self.root, path))

    def test_a_window_width_measured_from_a_text_outside_the_one_road_fails(self):
        controls = TREE['data/ui/controls.cpp']
        for text, line in [
                ('void f(QLineEdit* b) {\n  b->setFixedWidth(b->fontMetrics().horizontalAdvance("00") + 16);\n}\n', 4),
                ('void f(QPushButton& b) {\n  const QFontMetrics fm(b.font());\n'
                 '  const int text = fm.horizontalAdvance(b.text());\n'
                 '  b.setMaximumWidth(\n      std::max(text + 8, 40));\n}\n', 6),
                ('void f(QLineEdit* b) {\n  b->setMinimumSize(b->fontMetrics().horizontalAdvance("0"), 9);\n}\n', 4)]:
            with self.subTest(text=text):
                self.write('data/ui/controls.cpp', controls + text)
                self.assertFails(f'data/ui/controls.cpp:{line}: ', "from a text's width",
                                 'platform::WideEnoughFor')
        # The road itself, a width of a design, a height from the lines, a text measured for a
        # painter and the same in logic or in a comment pass.
        self.write('data/ui/controls.cpp', controls +
                   'void f(QLineEdit* b, QPainter& p) {\n  b->setFixedWidth(40);\n'
                   '  b->setFixedHeight(3 * b->fontMetrics().lineSpacing());\n'
                   '  // b->setFixedWidth(b->fontMetrics().horizontalAdvance("0"));\n'
                   '  p.drawText(p.fontMetrics().horizontalAdvance("0"), 0, "x");\n}\n')
        self.write('platform/ui/screen_fit.cpp',
                   'void W(QLineEdit& b) { b.setFixedWidth(b.fontMetrics().horizontalAdvance("0")); }\n')
        self.write('data/plot_set.cpp', TREE['data/plot_set.cpp'] +
                   'void g(W& w) { w.setFixedWidth(m.horizontalAdvance("0")); }\n')
        self.assertNotIn("from a text's width", self.run_check().stdout)

    def test_a_window_placed_by_hand_outside_the_one_road_fails(self):
        controls = TREE['data/ui/controls.cpp']
        self.write('data/ui/setup.h', '#pragma once\nclass Setup : public QDialog {\n public:\n'
                   '  void open();\n};\nclass Panel : public QFrame {};\n')
        head = controls + '#include "data/ui/setup.h"\n'
        for text, line in [
                ('void Setup::open() {\n  move(10, 20);\n}\n', 5),
                ('void Setup::open() {\n  this->QDialog::setGeometry(0, 0, 9, 9);\n}\n', 5),
                ('void f(QWidget* w) {\n  w->window()->move(\n      w->pos());\n}\n', 5),
                ('void f(QWidget& w) {\n  w.windowHandle()->setPosition(0, 0);\n}\n', 5),
                ('void f() {\n  QDialog d;\n  d.move(1, 2);\n}\n', 6),
                ('void f() {\n  auto* s = new Setup();\n  s->setFramePosition({1, 2});\n}\n', 6),
                ('void f() {\n  auto* t = new QWidget(nullptr, Qt::Tool);\n  t->move(3, 4);\n}\n', 6),
                ('void f(QWidget* c) {\n  core::SetWindowTopmost(true, c);\n  c->move(5, 5);\n}\n', 6),
                ('void f() {\n  QWidget* c = LoadCommentsWindow();\n  c->move(5, 5);\n}\n', 6),
                ('void f(QWidget* form) {\n  form->move(form->x(), 0);\n}\n', 5),
                ('#define AT(x, y) move(x, y)\nvoid Setup::open() {\n  AT(1, 2);\n}\n', 6)]:
            with self.subTest(text=text):
                self.write('data/ui/controls.cpp', head + text)
                self.assertFails(f'data/ui/controls.cpp:{line}: places a window by hand',
                                 'core::PlaceClearOfControls')
        # The road itself, child widgets placed by their window, a window of an area, a size
        # alone, std::move, a callable of the file's own named move, logic and comments pass.
        self.write('data/ui/controls.cpp', head +
                   'void Setup::open() {\n  resize(200, 100);\n  label->move(4, 4);\n'
                   '  panel.setGeometry(0, 0, 9, 9);\n  auto p = std::move(q);\n'
                   '  const auto move = [this](int x, int y) { Scroll(x, y); };\n'
                   '  connect(a, &A::b, [move](int x, int y) { move(x, y); });\n'
                   '  // move(0, 0);\n}\n'
                   'void g(QMdiArea* area) {\n  for (QMdiSubWindow* sub : area->subWindowList())\n'
                   '    sub->setGeometry(0, 0, 9, 9);\n'
                   '  auto* subWindow = area->addSubWindow(new QWidget);\n'
                   '  subWindow->move(0, 0);\n}\n')
        self.write('core/ui/clear_placement.cpp', 'void P(QWidget* window) { window->move(0, 0); }\n')
        self.write('data/plot_set.cpp', TREE['data/plot_set.cpp'] +
                   'void g(QWidget* window) { window->move(0, 0); }\n')
        result = self.run_check()
        self.assertNotIn('places a window by hand', result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_a_window_placed_by_hand_however_it_is_reached_fails(self):
        # Every one of these moves a top-level window by hand, outside the one road.
        controls = TREE['data/ui/controls.cpp']
        self.write('data/ui/setup.h', '#pragma once\nclass Setup : public QDialog {\n public:\n'
                   '  void open();\n};\nQWidget* OwnerOf(QObject* o);\n')
        head = controls + '#include "data/ui/setup.h"\n'
        for text, line in [
                # a QWidget* that a helper answers
                ('void Setup::open() {\n  QWidget* o = OwnerOf(this);\n  o->move(0, 0);\n}\n', 6),
                # the parent's window
                ('void Setup::open() {\n  parentWidget()->window()->move(0, 0);\n}\n', 5),
                # a handle kept in a variable
                ('void Setup::open() {\n  QWindow* h = windowHandle();\n  h->setPosition(0, 0);\n}\n', 6),
                ('void Setup::open() {\n  QWindow* h = windowHandle();\n  h->setGeometry(0, 0, 9, 9);\n}\n', 6),
                # a rectangle set through a local alias of the window itself
                ('void Setup::open() {\n  const QRect r(0, 0, 9, 9);\n  QWidget& me = *this;\n'
                 '  me.setGeometry(r);\n}\n', 7),
                ('void Setup::open() {\n  auto* self = static_cast<QWidget*>(this);\n'
                 '  self->move(0, 0);\n}\n', 6),
                # a move in a lambda handed the window
                ('void Setup::open() {\n  auto put = [](QWidget* w) { w->move(0, 0); };\n'
                 '  put(this);\n}\n', 5),
                ('void Setup::open() {\n  QTimer::singleShot(0, this, [this] { QWidget::move(0, 0); });\n}\n', 5),
                ('void Setup::open() {\n  QTimer::singleShot(0, [s = this] { s->move(0, 0); });\n}\n', 5)]:
            with self.subTest(text=text):
                self.write('data/ui/controls.cpp', head + text)
                self.assertFails(f'data/ui/controls.cpp:{line}: places a window by hand')
        # The files kept for the main window's first place and for a window shown again where it
        # was keep only those: another window placed there is refused.
        self.write('data/ui/controls.cpp', controls)
        self.write_wiring()
        self.write('app/ui/main_window.cpp',
                   'void MainWindow::showAbout(QDialog* about) {\n  about->setGeometry(0, 0, 9, 9);\n}\n')
        self.assertFails('app/ui/main_window.cpp:2: places a window by hand')

    def test_a_channel_stop_or_disconnect_spelled_without_its_whole_name_fails(self):
        # The name assembled by the preprocessor, or by the compiler from pieces of a string,
        # reaches the same library function as a call by name.
        self.write('cond/CMakeLists.txt', 'fluxora_subsystem(cond LIBS core)\n')
        self.write('cond/ptx2lib_link.cpp',
                   'void s() { Ptx2_StopChannel(c); }\nvoid d() { Ptx2_Disconnect(); }\n')
        for text in [
                'void p() { Ptx2_Disconnect(); }\n',  # the name whole, refused today
                '#define PTX(name) Ptx2_##name\nvoid p() { PTX(Disconnect)(); }\n',
                '#define PTX(name) Ptx2_##name\nvoid p() { decltype(&PTX(StopChannel)) f = '
                '&PTX(StopChannel); f(1); }\n',
                '#define PTX(name) Ptx2_##name\nusing Off = decltype(&PTX(Disconnect));\n'
                'void p() { Off off = PTX(Disconnect); off(); }\n',
                'void p() { auto f = (int (*)())lib.resolve("Ptx2_" "Disconnect"); f(); }\n',
                'void p() { auto f = (int (*)())lib.resolve("Ptx2_\\x44isconnect"); f(); }\n',
                'void p() { auto f = (int (*)())lib.resolve("Ptx2_\\104isconnect"); f(); }\n',
                'void p() { auto f = (int (*)())dlsym(h,\n    "Ptx2_Stop"\n    L"Channel"); }\n',
                '#define OFF Ptx2_ ## Disconnect\nvoid p() { OFF(); }\n',
                '#include "cond/cat.h"\nvoid p() { CAT(Ptx2_, Disconnect)(); }\n',
                'void p() { Ptx2_\\u0044isconnect(); }\n',
                '#include "cond/ui/off.inc.txt"\n']:
            with self.subTest(text=text):
                self.write('cond/cat.h', '#pragma once\n#define CAT(a, b) a##b\n')
                self.write('cond/ui/off.inc.txt', 'inline void off() { Ptx2_Disconnect(); }\n')
                self.write('cond/ui/panel.cpp', text)
                result = self.run_check()
                self.assertNotEqual(result.returncode, 0)
                self.assertRegex(result.stdout, r'cond/ui/(panel\.cpp|off\.inc\.txt):\d+: calls '
                                 r'Ptx2_(Disconnect|StopChannel)\(\) itself: go through')
        # The pieces alone, and a header of the tree's macros, are no call.
        self.write('cond/ui/panel.cpp', '#include "cond/cat.h"\nvoid p() { DisconnectPotentiostat(); '
                   'Log("Ptx2_"); Log(CAT(Stop, Channel)); }\n')
        self.assertNotIn('itself: go through', self.run_check().stdout)

    def test_a_window_told_by_its_object_name_fails(self):
        # Its kind tells it; a window's own name, and other names a window library compares, pass.
        self.write('graph/ui/graph_widget.cpp', TREE['graph/ui/graph_widget.cpp'] +
                   'void n(QWidget* w) {\n  w->setObjectName("Graph1");\n'
                   '  if (w->objectName() == QLatin1String("startMDI")) return;\n}\n')
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                   'bool a(QObject* o) { return WindowKindOf(o) == kAnalysisWindow; }\n')
        self.assertNotIn('by its object name', self.run_check().stdout)
        for path, text, line in [
                ('graph/graph_state.cpp', 'bool a(QObject* o) {\n  return o &&\n'
                 '      o->objectName() == QLatin1String(name);\n}\n', 4),
                ('graph/ui/graph_widget.cpp', 'bool s(QObject* caller) {\n'
                 '  return caller->objectName () == "Graph" "SP";\n}\n', 5),
                ('graph/ui/graph_widget.cpp', '#define FORM "Graph1"\nbool s(QObject* c) {\n'
                 '  return c->objectName().compare(FORM) == 0;\n}\n', 6)]:
            with self.subTest(text=text):
                self.write(path, TREE[path] + text)
                self.assertFails(f'{path}:{line}: tells a window by its object name',
                                 'graph::WindowKindOf')
                self.write(path, TREE[path])

    def write_wiring(self):
        """app/ over graph, with a main window whose strip names itself and whose menu is named by
        the window that makes it."""
        self.write('app/CMakeLists.txt',
                   'fluxora_subsystem(app LAYER 5 UI_LAYER 6 LIBS graph UI_LIBS graph_ui)\n')
        self.write('README.md', TREE['README.md'].replace(
            '| 4 | `graph/` | 5 | windows |', '| 4 | `graph/` | 5 | windows |\n'
            '| 5 | `app/` | 6 | wiring |'))
        self.write('app/wiring.cpp', '#include "graph/graph_window.h"\n')
        self.write('app/ui/strip.h', '#pragma once\nclass Strip : public QFrame {\n public:\n'
                   '  Strip();\n};\nstruct Area {\n  QWidget* window;\n  Strip* strip;\n};\n')
        self.write('app/ui/strip.cpp', '#include "app/ui/strip.h"\n'
                   'Strip::Strip() {\n  setObjectName(QStringLiteral("Panel3D1"));\n}\n')
        self.write('app/ui/main.cpp', '#include "app/ui/strip.h"\n'
                   'void build(QMainWindow* w) {\n  QMenu* m = w->menuBar()->addMenu("&Device");\n'
                   '  m->setObjectName("mDevice");\n}\n')

    def test_a_window_or_area_that_app_picks_instead_of_being_handed_fails(self):
        # Handed parts, a control found by the name its maker gave it and a window naming itself
        # pass; so does an object name read in a window library outside app/.
        self.write_wiring()
        self.write('app/ui/menus.cpp', '#include "app/ui/strip.h"\n'
                   'void lock(const Area& main) {\n'
                   '  main.window->findChild<QMenu*>("mDevice")->setEnabled(false);\n'
                   '  main.strip->setFocus();\n'
                   '  main.window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);\n'
                   '  main.window->setObjectName("startMDI");\n}\n')
        self.write('graph/ui/graph_widget.cpp', TREE['graph/ui/graph_widget.cpp'] +
                   'bool t(QObject* o) { return o->objectName() == "Toolbar"; }\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        head = '#include "app/ui/strip.h"\n'
        for text, line, how in [
                ('QWidget* w() {\n  for (QWidget* w : QApplication::topLevelWidgets())\n'
                 '    if (w->objectName() == QLatin1String("startMDI")) return w;\n}\n',
                 4, 'by its object name'),
                ('QWidget* w() {\n  for (QWidget* w : QApplication::topLevelWidgets())\n'
                 '    if (w->windowTitle() == "Fluxora") return w;\n}\n', 3, 'among all'),
                ('QString n(QWidget* w) {\n  return w->property("object" "Name").toString();\n}\n',
                 3, 'by its object name'),
                ('void f(QWidget* main) {\n  main->findChild<QWidget*>("Panel3D1")->setFocus();\n}\n',
                 3, 'or an area by its own name ("Panel3D1")'),
                ('#define PART "Panel" "3D1"\nvoid f(QWidget* main) {\n'
                 '  main->findChild<QWidget*>(QString::fromLatin1(PART))->show();\n}\n',
                 4, 'or an area by its own name ("Panel3D1")'),
                ('void f(QWidget* main) {\n  if (auto* s = main->findChild<Strip*>()) s->show();\n}\n',
                 3, 'or an area by its class (Strip)'),
                ('void f(QWidget* main) {\n  main->findChildren<QMdiArea *>().first();\n}\n',
                 3, 'or an area by its class (QMdiArea)'),
                ('void f(QWidget* w) {\n  UpdateMenus(w, w->\n    objectName());\n}\n',
                 4, 'by its object name')]:
            with self.subTest(text=text):
                self.write('app/ui/pick.cpp', head + text)
                self.assertFails(f'app/ui/pick.cpp:{line}: picks a window {how}',
                                 'app::MainWindowArea')
        os.remove(os.path.join(self.root, 'app/ui/pick.cpp'))
        self.write('app/wiring.cpp', '#include "graph/graph_window.h"\n'
                   'bool m(QObject* o) { return o->objectName() == "startMDI"; }\n')
        self.assertFails('app/wiring.cpp:2: picks a window by its object name')

    def test_a_files_times_read_outside_the_one_identity_fail(self):
        self.write('data/plot_set.cpp', TREE['data/plot_set.cpp'] +
                   'bool same(const struct stat& a) { return a.st_mtim.tv_sec == t; }\n')
        self.assertFails('data/plot_set.cpp:2: reads a file\'s times itself')
        self.write('data/plot_set.cpp', TREE['data/plot_set.cpp'] + '// st_ctim, in words\n')
        self.write('platform/file_identity.cpp', 'long t(const struct stat& s) '
                   '{ return s.st_ctim.tv_sec; }\n')
        self.assertNotIn('times itself', self.run_check().stdout)

    def test_a_readers_own_open_error_text_fails(self):
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                   'std::string e(const std::string& p) { return "Error in openning " + p; }\n')
        self.assertFails('graph/graph_state.cpp:2: says itself that a trace\'s file cannot be '
                         'opened', 'data::OpenErrorText')
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                   '// "Error in openning", in words\n')
        self.write('data/huge_trace.cpp', 'std::string O(const std::string& p) '
                   '{ return "Error in openning " + p + " file"; }\n')
        self.assertNotIn('cannot be opened', self.run_check().stdout)

    def test_a_data_set_save_that_never_asks_what_it_may_replace_fails(self):
        save = 'bool s() { return data::Save3DFile(p, d, t, v); }\n'
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] + save)
        self.assertFails('graph/graph_state.cpp:2: calls Save3DFile() without '
                         'data::MayReplaceKnownFile')
        self.write('graph/graph_state.cpp', TREE['graph/graph_state.cpp'] +
                   'bool a() { return data::MayReplaceKnownFile(p, n, k, t, r); }\n' + save)
        self.write('data/plot_set.cpp', TREE['data/plot_set.cpp'] + save)
        self.assertNotIn('MayReplaceKnownFile', self.run_check().stdout)

    def test_a_name_through_the_code_page_conversions_fails(self):
        # The texts of the program and object names go through them; the roads' own file too.
        self.write('graph/ui/labels.cpp',
                   'QString u(const std::string& unit) { return platform::FromCp1252(unit); }\n'
                   'void n(QWidget* w, const char* name) { w->setObjectName(QString::fromLatin1(name)); }\n'
                   'std::string l(QLineEdit* Tpath) { return platform::ToCp1252(Tpath->text()); }\n')
        self.write('platform/text_codec.cpp', 'QString S(std::string_view path) '
                   '{ return FromCp1252(path); }\n')
        # Bytes kept as bytes, a label's letters, a box named for a formula, the optical path of
        # a cell, a conversion that is only a part of what a path is set to, and the Qt road's
        # own file.
        self.write('graph/ui/kept.cpp',
                   'QByteArray k(const std::string& path) { return QByteArray::fromStdString(path); }\n'
                   'void a(QLabel* l, const char* letters[]) { l->setText(QString::fromLatin1(letters[1])); }\n'
                   'std::string f(QLineEdit* tName) { return platform::ToCp1252(tName->text()); }\n'
                   'void c(Form& form, QLineEdit* Tpath) { form.LightPath = platform::ToCp1252(Tpath->text()); }\n'
                   'void p(std::string& path) { path = Pick(q(Filter())); }\n')
        self.write('platform/path_bytes.cpp', 'QString PathText(const std::string& path) '
                   '{ return QFile::decodeName(QByteArray::fromStdString(path)); }\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        cases = [
            ('graph/ui/print.cpp', 'void f(const QString& path) {\n'
             '  MsgBox("Impossible " + platform::ToCp1252(path));\n}\n',
             'graph/ui/print.cpp:2: ToCp1252() of path'),
            ('graph/ui/caption.cpp', 'QString c(const Set& set) {\n'
             '  return platform::FromCp1252(set.FileName);\n}\n',
             'graph/ui/caption.cpp:2: FromCp1252() of FileName'),
            ('graph/ui/gauge.cpp', 'void g(const std::string& fileName) {\n'
             '  t = QString::fromLatin1(fileName.c_str());\n}\n',
             'graph/ui/gauge.cpp:2: fromLatin1() of fileName'),
            ('graph/ui/back.cpp', 'const char* b(const QString& folderPath) {\n'
             '  return folderPath.toLatin1().constData();\n}\n',
             'graph/ui/back.cpp:2: toLatin1() of folderPath'),
            ('libs/ptx2lib/gauge.cpp', 'void s(const std::string& fileName) {\n'
             '  t = "Loading " + QString::fromLatin1(fileName.c_str()).toUpper();\n}\n',
             'libs/ptx2lib/gauge.cpp:2: fromLatin1() of fileName'),
            ('graph/ui/editor.cpp',
             'QString q(const std::string& s) { return platform::FromCp1252(s); }\n'
             'std::string s(const QString& t) { return platform::ToCp1252(t); }\n'
             'std::string f(const std::string& path) {\n'
             '  return s(QFileInfo(q(path)).absolutePath());\n}\n',
             'graph/ui/editor.cpp:4: s() of path', 'graph/ui/editor.cpp:4: q() of path'),
            ('graph/ui/legend.cpp', 'void l(QLabel* label, const std::string& name) {\n'
             '  label->setText(QFile::decodeName(QByteArray::fromStdString(name)));\n}\n',
             'graph/ui/legend.cpp:2: decodeName() is another rule'),
            ('graph/ui/picked.cpp', 'std::string p(const QString& chosen) {\n'
             '  return QFile::encodeName(chosen).toStdString();\n}\n',
             'graph/ui/picked.cpp:2: encodeName() is another rule'),
            ('graph/ui/local.cpp', 'QString l(const char* bytes) {\n'
             '  return QString::fromLocal8Bit(bytes);\n}\n',
             'graph/ui/local.cpp:2: fromLocal8Bit() is another rule'),
            ('graph/bench.cpp', 'void b() {\n'
             '  const QByteArray p = (QCoreApplication::applicationDirPath() + "/l.so").toLocal8Bit();\n}\n',
             'graph/bench.cpp:2: toLocal8Bit() is another rule'),
            ('graph/ui/latin.cpp', 'bool l(const QString& shown, const char* fileName) {\n'
             '  return shown == QLatin1String(fileName);\n}\n',
             'graph/ui/latin.cpp:2: QLatin1String() of fileName'),
            ('graph/ui/channel.cpp', 'void c(QLabel* label, const Slot& slot) {\n'
             '  label->setText(QString::fromStdString(slot.FileName));\n}\n',
             'graph/ui/channel.cpp:2: fromStdString() of FileName'),
            ('graph/ui/typed.cpp', 'void t(QLineEdit* FilesNames) {\n'
             '  const QString typed = FilesNames->text();\n'
             '  MsgBox("Can not load " + platform::ToCp1252(typed) + " file");\n}\n',
             'graph/ui/typed.cpp:3: ToCp1252() of typed'),
            ('data/ui/letters.cpp', 'void l(QLineEdit* tTmp2Letters, QLineEdit* TxtFirst4Char) {\n'
             '  std::string letters = platform::ToCp1252(tTmp2Letters->text());\n'
             '  gSavePlus.Prefix = platform::ToCp1252(TxtFirst4Char->text());\n'
             '  TxtFirst4Char->setText(platform::FromCp1252(gSavePlus.Prefix));\n}\n',
             'data/ui/letters.cpp:2: ToCp1252() of tTmp2Letters',
             'data/ui/letters.cpp:3: ToCp1252() of Prefix',
             'data/ui/letters.cpp:4: FromCp1252() of Prefix'),
        ]
        for path, text, *faults in cases:
            with self.subTest(path=path):
                self.write(path, text)
                self.assertFails(*faults, 'platform::ShownText')
                os.remove(os.path.join(self.root, path))

    def test_a_local_conversion_by_another_spelling_fails(self):
        # The system's 8-bit rule reached without writing QFile::decodeName( at the call: by the
        # function's address, a second name for the class, a macro, the system decoder itself, or
        # a char pointer handed to QString (read as UTF-8 whatever the name's bytes are).
        cases = [
            ('graph/ui/address.cpp', 'QString a(const QByteArray& path) {\n'
             '  auto decode = &QFile::decodeName;\n  return decode(path);\n}\n',
             'graph/ui/address.cpp:2:'),
            ('graph/ui/alias.cpp', 'using NamedFile = QFile;\n'
             'QString a(const QByteArray& path) {\n  return NamedFile::decodeName(path);\n}\n',
             'graph/ui/alias.cpp:3:'),
            ('graph/ui/macro.cpp', '#define DECODED QFile::decodeName\n'
             'QString m(const QByteArray& path) {\n  return DECODED(path);\n}\n',
             'graph/ui/macro.cpp:1:'),
            ('graph/ui/decoder.cpp', 'QString d(const QByteArray& path) {\n'
             '  QStringDecoder toText(QStringConverter::System);\n  return toText(path);\n}\n',
             'graph/ui/decoder.cpp:2:'),
            ('graph/ui/pointer.cpp', 'QString p(const std::string& path) {\n'
             '  return QString(path.c_str());\n}\n',
             'graph/ui/pointer.cpp:2:'),
        ]
        for path, text, *faults in cases:
            with self.subTest(path=path):
                self.write(path, text)
                self.assertFails(*faults, 'platform::ShownText')
                os.remove(os.path.join(self.root, path))

    def test_a_data_file_read_with_a_number_parser_of_its_own_fails(self):
        self.write('data/ascii_text.cpp', 'double R(const char* p) { return std::from_chars(p); }\n')
        self.write('data/typed_number.cpp', 'double T(const char* s) { return ParseDoubleC(s); }\n')
        self.write('graph/axis.cpp', 'double a(const char* s) { return core::ParseDoubleC(s); }\n')
        self.write('graph/import.cpp', 'double i(const Q& q) { return data::TypedNumber(q.step); }\n'
                   'double j(std::string_view l) { return data::ReadDataNumber(l); }\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        cases = [
            ('data/plot_set.cpp', TREE['data/plot_set.cpp'] +
             'double x(const char* s) { return std::strtod(s, nullptr); }\n',
             'data/plot_set.cpp:2: reads a data file\'s numbers with strtod()'),
            ('graph/rewrite.cpp', 'void r(std::string_view line) {\n'
             '  if (StartsWithKey(line, "_DELTAX")) step = core::ParseDoubleC(s);\n}\n',
             'graph/rewrite.cpp:2: reads a data file\'s numbers with ParseDoubleC()'),
            ('graph/import.cpp', 'double i(std::string_view l) {\n'
             '  return data::IsDataLine(a, b) ? std::stod(std::string(l)) : 0;\n}\n',
             'graph/import.cpp:2: reads a data file\'s numbers with stod()'),
        ]
        # Every other parser, however it is spelled, in a logic source of data/.
        plant = TREE['data/plot_set.cpp']
        for call, parser in [('return (std::strtod)(s, nullptr);', 'strtod'),
                             ('return wcstod(w, nullptr);', 'wcstod'),
                             ('return QString(s).toDouble();', 'toDouble'),
                             ('return q->toFloat(&ok);', 'toFloat'),
                             ('std::istringstream in(s); in >> v; return v;', 'istringstream'),
                             ('std::stringstream in(s); in >> v; return v;', 'stringstream'),
                             ('return core::TextToSingle(s);', 'TextToSingle'),
                             ('return core::TypedValue(s);', 'TypedValue'),
                             ('return core::ParseNumberPrefix(s);', 'ParseNumberPrefix'),
                             ('return core::ParseIniNumber(s);', 'ParseIniNumber'),
                             ('return strtod_l(s, nullptr, c);', 'strtod_l'),
                             ('return std::stoi(std::string(s));', 'stoi'),
                             ('return atoi(s);', 'atoi'),
                             ('return std::fscanf(f, "%lf", &v);', 'fscanf'),
                             ('return QString(s).toInt();', 'toInt'),
                             ('std::basic_istringstream<char> in(s); in >> v; return v;',
                              'basic_istringstream'),
                             ('QTextStream in(&f); in >> v; return v;', 'QTextStream')]:
            cases.append(('data/plot_set.cpp', plant + 'double x(const char* s) {\n  ' + call + '\n}\n',
                          'data/plot_set.cpp:3: reads a data file\'s numbers with ' + parser + '()'))
        for path, text, fault in cases:
            with self.subTest(path=path):
                full = os.path.join(self.root, path)
                before = open(full).read() if os.path.exists(full) else None
                self.write(path, text)
                self.assertFails(fault, 'through data::ReadDataNumber')
                if before is None:
                    os.remove(full)
                else:
                    self.write(path, before)

    def test_a_save_view_that_gives_back_a_saved_state_of_its_own_fails(self):
        # A view over a copy through the one give-back, a view over the window's own traces, the
        # blank's own give-back, and a copy of a trace's kind outside a save view all pass.
        self.write('data/ui/views.cpp',
                   'class CopyView : public graph::SlotCopySaveView {\n'
                   '  void showSavedNames() override { legend(); }\n};\n'
                   'class OwnView : public graph::WindowSaveView {\n'
                   '  data::PlotSet& saveTraces() override { return w_.Plots; }\n};\n'
                   'class BlankView : public graph::WindowSaveView {\n'
                   '  void giveBack() { w_.BlankHeader.FileKind = set_.Slot[1].Header.FileKind; }\n'
                   '};\n'
                   'void undo(data::DataSet& s, const data::DataSet& u) {\n'
                   '  s.Header.FileKind = u.Header.FileKind;\n}\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        cases = [
            ('data/ui/chart.cpp',
             'class ChartSave final : public graph::WindowSaveView {\n'
             ' public:\n  ~ChartSave() override {\n'
             '    for (int k = 1; k <= 10; ++k) {\n'
             '      stored.Slot[k].FileName = view_.Slot[k].FileName;\n'
             '      stored.Slot[k].Header.FileKind = view_.Slot[k].Header.FileKind;\n'
             '    }\n  }\n  data::PlotSet view_;\n};\n',
             'data/ui/chart.cpp:5: the save view ChartSave sets a trace\'s FileName itself',
             'data/ui/chart.cpp:6: the save view ChartSave sets a trace\'s FileKind itself'),
            ('data/ui/kinetics.cpp',
             'struct ViewSave : graph::TraceSaveWindow {\n'
             '  void giveBack() {\n    data::DataSet& to = stored.Slot[1];\n'
             '    if (changed) to.Header.FileKind = now.Header.FileKind;\n  }\n};\n',
             'data/ui/kinetics.cpp:4: the save view ViewSave sets a trace\'s FileKind itself'),
        ]
        for path, text, *faults in cases:
            with self.subTest(path=path):
                self.write(path, text)
                self.assertFails(*faults, 'graph::SlotCopySaveView')
                os.remove(os.path.join(self.root, path))

    def test_a_table_that_differs_from_the_declarations_fails(self):
        cases = [
            ('README.md', '| 2 | `sim/` | - |', '| 3 | `sim/` | - |',
             'gives sim/ the layers 3 and -; its declaration gives 2 and -'),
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
        printed = self.run_table()
        self.write('README.md', printed)
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn('| 2 | `sim/` | - |  |\n| 3 | `data/` | 4 |  |\n| 3 | `fit/` | - |  |\n'
                      '| 3 | `ucn/` | - |  |\n| 4 | `graph/` | 5 |  |',
                      printed)

    def test_help_prints_the_use(self):
        result = subprocess.run([sys.executable, CHECK, '--help'], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('usage: scripts/check_layers [-h] [--table] [root]', result.stdout)
        self.assertIn('--table', result.stdout)
        self.assertEqual(result.stderr, '')
        wrong = subprocess.run([sys.executable, CHECK, '--tabel'], capture_output=True, text=True)
        self.assertEqual(wrong.returncode, 2)
        self.assertIn('usage:', wrong.stderr)


if __name__ == '__main__':
    unittest.main()
