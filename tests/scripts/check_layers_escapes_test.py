#!/usr/bin/env python3
"""The layer check on the small tree of check_layers_test.py, with each rule broken the way a
developer might break it by accident: another spelling of the same include, door, emit, step,
time or parser. Each plant is something the compiler reads as the thing the rule refuses, so the
check must refuse it too."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers_test import CHECK, TREE  # noqa: E402

NAMESPACE_END = '}  // namespace platform\n'


def in_board_header(text):
    """platform/board.h with the text at the end of its namespace."""
    return {'platform/board.h': TREE['platform/board.h'].replace(NAMESPACE_END,
                                                                 text + NAMESPACE_END)}


def graph_source(text):
    return {'graph/graph_state.cpp': TREE['graph/graph_state.cpp'] + text}


# A run of graph/: its header holds a RunLife, and its one signal may show a box.
RUN_HEADER = ('#pragma once\nclass Run : public QObject {\n signals:\n'
              '  // The window shows it in a box.\n  void message(const std::string& text);\n'
              ' private:\n  platform::RunLife life_;\n};\n')
RUN_SOURCE = '#include "graph/run.h"\nvoid Run::f() {\n%s}\n'
# The drive of spectro/, beside data/ on layer 3, and a panel of the same library.
DRIVE = {
    'spectro/CMakeLists.txt': 'fluxora_subsystem(spectro LAYER 3 LIBS core)\n',
    'spectro/zel450_drive.h': ('#pragma once\nnamespace spectro {\n'
                               'bool StepMotor(int b, int m, int n);\n}\n'),
    'spectro/zel450_drive.cpp': 'bool m() { return StepMotor(b, 0, 16); }\n',
    'spectro/zel450_panel.cpp': '#include "spectro/zel450_drive.h"\n',
    'README.md': TREE['README.md'].replace('| 3 | `ucn/` | - | the controller |',
                                           '| 3 | `spectro/` | - | the drive |\n'
                                           '| 3 | `ucn/` | - | the controller |'),
}


class LayerCheckEscapes(unittest.TestCase):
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

    def run_check(self):
        return subprocess.run([sys.executable, CHECK, self.root], capture_output=True, text=True)

    def refused(self, cases, base=None):
        """Each case's files planted over the tree (and base), the check run, all put back. The
        tree with the base alone passes."""
        if base:
            for path, text in base.items():
                self.write(path, text)
            result = self.run_check()
            self.assertEqual(result.returncode, 0, result.stdout)
        for name, files, expected in cases:
            with self.subTest(name):
                for path, text in files.items():
                    self.write(path, text)
                result = self.run_check()
                for path in files:
                    before = (base or {}).get(path, TREE.get(path))
                    if before is None:
                        os.remove(os.path.join(self.root, path))
                    else:
                        self.write(path, before)
                self.assertNotEqual(result.returncode, 0, 'the check passed it')
                for text in expected:
                    self.assertIn(text, result.stdout)
        for path in base or {}:
            if path in TREE:
                self.write(path, TREE[path])
            else:
                os.remove(os.path.join(self.root, path))

    def test_an_undeclared_include_however_the_compiler_is_told_to_read_it_fails(self):
        fault = 'graph does not declare fit'
        self.refused([
            ('a digraph for the #', graph_source('%:include "fit/simplex.h"\n'), [fault]),
            ('a macro naming the header',
             graph_source('#define FIT_HEADER "fit/simplex.h"\n#include FIT_HEADER\n'), [fault]),
            ('a directive spliced over two lines',
             graph_source('#include \\\n  "fit/simplex.h"\n'), [fault]),
            # A name the file does not define could be anything: the check says it cannot read it.
            ('a macro the file does not define',
             graph_source('#include FIT_HEADER\n'), ['#include FIT_HEADER names no header']),
            # A folder that declares no library is read by the compiler all the same.
            ('through a header of a folder no library declares',
             dict(graph_source('#include "shared/bridge.h"\n'),
                  **{'shared/bridge.h': '#pragma once\n#include "fit/simplex.h"\n'}),
             ['shared/bridge.h']),
        ])

    def test_a_second_door_to_the_board_of_another_shape_fails(self):
        # Each answers the board in use and takes nothing; graph/ calls it.
        two = 'platform/ opens 2 doors to the board in use'
        reached = 'graph reaches the board in use through platform::CurrentBoard()'
        call = graph_source('void f() { platform::CurrentBoard().self(); }\n')
        self.refused([
            ('a trailing return type',
             dict(in_board_header('auto CurrentBoard() -> Board&;\n'), **call), [two, reached]),
            ('a type alias for the answer',
             dict(in_board_header('using BoardRef = Board&;\nBoardRef CurrentBoard();\n'), **call),
             [two, reached]),
            ('a deduced answer',
             dict(in_board_header('inline decltype(auto) CurrentBoard() '
                                  '{ return (BoardInUse()); }\n'), **call), [two, reached]),
            ('a constant function pointer',
             dict(in_board_header('inline Board& (*const CurrentBoard)() = &BoardInUse;\n'),
                  **call), [two, reached]),
            ('a lambda',
             dict(in_board_header('inline constexpr auto CurrentBoard = []() -> Board& '
                                  '{ return BoardInUse(); };\n'), **call), [two, reached]),
            ('a static member function',
             dict(in_board_header('struct Slots {\n  static Board& board();\n};\n'),
                  **graph_source('void f() { platform::Slots::board().self(); }\n')),
             ['graph reaches the board in use']),
            ('a reference variable',
             dict(in_board_header('extern Board& gBoardNow;\n'),
                  **graph_source('void f() { platform::gBoardNow.self(); }\n')),
             ['graph reaches the board in use']),
            # Declared by the caller itself, defined in the slot's folder.
            ('a door declared in a source',
             {'platform/board.cpp': TREE['platform/board.cpp'] +
              'namespace platform {\nBoard& CurrentBoard() { return BoardInUse(); }\n}\n',
              'graph/graph_state.cpp': TREE['graph/graph_state.cpp'] +
              'namespace platform {\nBoard& CurrentBoard();\n}\n'
              'void f() { platform::CurrentBoard().self(); }\n'},
             ['graph reaches the board in use']),
        ])

    def test_the_one_door_reached_by_another_road_fails(self):
        reached = 'graph reaches the board in use'
        self.refused([
            ('a using-declaration in another namespace of the slot\'s header',
             dict(in_board_header('}\nnamespace hw {\nusing ::platform::BoardInUse;\n}\n'
                                  'namespace platform {\n'),
                  **graph_source('void f() { hw::BoardInUse().self(); }\n')), [reached]),
            ('a using-directive in another namespace of the slot\'s header',
             dict(in_board_header('}\nnamespace hw {\nusing namespace ::platform;\n}\n'
                                  'namespace platform {\n'),
                  **graph_source('void f() { hw::BoardInUse().self(); }\n')), [reached]),
            ('an inline function of a folder no library declares',
             {'shared/board_access.h': '#pragma once\n#include "platform/board.h"\n'
              'inline platform::Board& TheBoard() { return platform::BoardInUse(); }\n',
              'graph/graph_state.cpp': TREE['graph/graph_state.cpp'] +
              '#include "shared/board_access.h"\nvoid f() { TheBoard().self(); }\n'},
             ['shared/board_access.h']),
        ])

    def test_a_runs_signal_sent_outside_its_run_life_by_another_spelling_fails(self):
        outside = 'emit message outside the run\'s RunLife'
        run = {'graph/run.h': RUN_HEADER}
        self.refused([
            ('emit through this', {'graph/run.cpp': RUN_SOURCE % '  emit this->message("a");\n'},
             ['graph/run.cpp:3: ' + outside]),
            ('Q_EMIT', {'graph/run.cpp': RUN_SOURCE % '  Q_EMIT message("a");\n'},
             ['graph/run.cpp:3: ' + outside]),
            ('the signal called without emit',
             {'graph/run.cpp': RUN_SOURCE % '  message("a");\n'}, ['graph/run.cpp:3:']),
            ('the signal invoked by its name',
             {'graph/run.cpp': RUN_SOURCE % ('  QMetaObject::invokeMethod(this, "message", '
                                             'Qt::DirectConnection, Q_ARG(std::string, a));\n')},
             ['graph/run.cpp:3:']),
            # A run split over two sources: the second includes the same header.
            ('a second source of the run',
             {'graph/run.cpp': RUN_SOURCE % '', 'graph/run_steps.cpp':
              RUN_SOURCE % '  emit message("a");\n'}, ['graph/run_steps.cpp:3: ' + outside]),
            ('an Alive token spelled with spaces',
             {'graph/run.cpp': RUN_SOURCE % '  auto keep = life_ . alive();\n'},
             ['graph/run.cpp:3: a RunLife::Alive token kept by hand']),
        ], base=run)
        self.refused([
            ('a run whose header is a .hpp',
             {'graph/run.hpp': RUN_HEADER, 'graph/run.cpp':
              (RUN_SOURCE % '  emit message("a");\n').replace('run.h"', 'run.hpp"')},
             ['graph/run.cpp:3: ' + outside]),
            ('a run whose class declares a struct before its RunLife',
             {'graph/run.h': RUN_HEADER.replace(' private:\n', ' public:\n  struct Plan {\n'
                                                '    int n = 0;\n  };\n private:\n'),
              'graph/run.cpp': RUN_SOURCE % '  emit message("a");\n'},
             ['graph/run.cpp:3: ' + outside]),
            ('a RunLife member given its start value',
             {'graph/run.h': RUN_HEADER.replace('life_;', 'life_{};'),
              'graph/run.cpp': RUN_SOURCE % '  emit message("a");\n'},
             ['graph/run.cpp:3: ' + outside]),
        ])

    def test_a_step_of_a_move_reached_without_a_call_by_name_fails(self):
        outside = 'spectro/zel450_panel.cpp:2: calls StepMotor() outside the drive'
        panel = DRIVE['spectro/zel450_panel.cpp']
        self.refused([
            ('its address', {'spectro/zel450_panel.cpp': panel +
                             'void p() { auto* step = &spectro::StepMotor; step(b, 0, 16); }\n'},
             [outside]),
            ('std::invoke', {'spectro/zel450_panel.cpp': panel +
                             'void p() { std::invoke(spectro::StepMotor, b, 0, 16); }\n'},
             [outside]),
        ], base=DRIVE)

    def test_a_files_times_read_by_another_interface_fail(self):
        fault = 'data/plot_set.cpp:2: reads a file\'s times itself'
        plant = TREE['data/plot_set.cpp']
        self.refused([
            (name, {'data/plot_set.cpp': plant + text}, [fault]) for name, text in [
                ('statx', 'long t(const struct statx& s) { return s.stx_mtime.tv_sec; }\n'),
                ('std::filesystem', 'auto t(const std::filesystem::path& p) '
                                    '{ return std::filesystem::last_write_time(p); }\n'),
                ('QFileInfo', 'QDateTime t(const QString& p) '
                              '{ return QFileInfo(p).lastModified(); }\n'),
                ('QFileDevice', 'QDateTime t(QFile& f) '
                                '{ return f.fileTime(QFileDevice::FileModificationTime); }\n'),
            ]])

    def test_a_data_files_numbers_read_by_a_file_stream_fail(self):
        self.refused([
            ('std::ifstream', {'data/plot_set.cpp': TREE['data/plot_set.cpp'] +
                               'double x(const std::string& p) {\n  std::ifstream in(p);\n'
                               '  double v = 0;\n  in >> v;\n  return v;\n}\n'},
             ['data/plot_set.cpp:', 'through data::ReadDataNumber']),
        ])

    def test_a_window_told_by_its_object_name_by_another_road_fails(self):
        fault = 'tells a window by its object name'
        self.refused([
            ('the name read as a property in logic',
             graph_source('bool a(QObject* o) { return o->property("objectName") == "Graph1"; }\n'),
             ['graph/graph_state.cpp:2: ' + fault]),
            ('the name kept, then compared with a form\'s name',
             {'graph/ui/graph_widget.cpp': TREE['graph/ui/graph_widget.cpp'] +
              'bool s(QObject* caller) {\n  const QString name = caller->objectName();\n'
              '  return name == "GraphSP";\n}\n'}, ['graph/ui/graph_widget.cpp:', fault]),
        ])

    def test_a_width_from_a_texts_measure_by_another_road_fails(self):
        widget = TREE['graph/ui/graph_widget.cpp']
        fault = 'from a text\'s width: size the box to its text with platform::WideEnoughFor'
        self.refused([
            (name, {'graph/ui/graph_widget.cpp': widget + text},
             ['graph/ui/graph_widget.cpp:', fault]) for name, text in [
                ('the text\'s bounding box',
                 'void w(QLineEdit* box, const QString& t) {\n'
                 '  box->setFixedWidth(box->fontMetrics().boundingRect(t).width() + 8);\n}\n'),
                ('a geometry',
                 'void w(QLineEdit* box, const QString& t) {\n'
                 '  box->setGeometry(0, 0, box->fontMetrics().horizontalAdvance(t) + 8, 20);\n}\n'),
                ('a helper that measures',
                 'static int TextWidth(const QWidget* w, const QString& t) {\n'
                 '  return w->fontMetrics().horizontalAdvance(t);\n}\n'
                 'void w(QLineEdit* box, const QString& t) {\n'
                 '  box->setFixedWidth(TextWidth(box, t) + 8);\n}\n'),
            ]])

    def test_a_name_through_a_utf8_conversion_of_another_spelling_fails(self):
        widget = TREE['graph/ui/graph_widget.cpp']
        self.refused([
            (name, {'graph/ui/graph_widget.cpp': widget + text},
             ['graph/ui/graph_widget.cpp:', 'platform::ShownText']) for name, text in [
                ('a UTF-8 string view', 'QString n(const std::string& path) {\n'
                                        '  return QString(QUtf8StringView(path));\n}\n'),
                ('a decoder', 'QString n(const QByteArray& path) {\n'
                              '  QStringDecoder toText(QStringDecoder::Utf8);\n'
                              '  return toText(path);\n}\n'),
                ('QString\'s constructor from bytes', 'QString n(const QByteArray& path) {\n'
                                                      '  return QString(path);\n}\n'),
            ]])

    def test_a_save_or_an_open_error_of_its_own_by_another_spelling_fails(self):
        self.refused([
            ('a data-set writer taken by address',
             graph_source('bool s() {\n  auto* write = &data::Save3DFile;\n'
                          '  return write(p, d, t, v);\n}\n'),
             ['graph/graph_state.cpp:3: calls Save3DFile() without data::MayReplaceKnownFile']),
            ('the open error\'s text spelled right',
             graph_source('std::string e(const std::string& p) '
                          '{ return "Error in opening " + p; }\n'),
             ['graph/graph_state.cpp:2: says itself that a trace\'s file cannot be opened']),
        ])


    def test_a_table_by_a_boards_address_of_another_spelling_fails(self):
        fault = "a container keyed by a board's address"
        self.refused([(name, graph_source(text), [fault]) for name, text in [
            ('an alias of the board class, then its pointer',
             'using Device = sim::SimBoard;\nstd::map<Device*, int> gains;\n'),
            ('an alias of an alias of the pointer',
             'using Key = platform::Board*;\nusing Slot = Key;\nstd::map<Slot, int> gains;\n'),
            ('a macro naming the key',
             '#define BOARD_KEY platform::Board*\nstd::map<BOARD_KEY, int> gains;\n'),
            ('the pointer spelled by a trait',
             'std::map<std::add_pointer_t<platform::Board>, int> gains;\n'),
            ('a list of address and value pairs',
             'std::vector<std::pair<platform::Board*, int>> gains;\n'),
        ]])

    def test_a_move_begun_by_hand_by_another_road_fails(self):
        fault = 'begins a move on the mover by hand'
        self.refused([(name, graph_source(text), [fault]) for name, text in [
            ('through a reference to the mover',
             'void f() {\n  auto& mover = found.motion();\n'
             '  auto m = mover.begin(nullptr, kept);\n}\n'),
            ('through a pointer to the mover',
             'void f() {\n  auto* mover = &found.motion();\n'
             '  auto m = mover->begin(nullptr, kept);\n}\n'),
            ('the mover in parentheses',
             'auto m = (found.motion()).begin(nullptr, kept);\n'),
            ('a macro naming the mover',
             '#define MOVER motion\nauto m = found.MOVER().begin(nullptr, kept);\n'),
            ('the member taken by address',
             'auto go = &spectro::MonochromatorMotion::begin;\n'
             'auto m = (found.motion().*go)(nullptr, kept);\n'),
        ]])

    def test_a_process_wide_copy_of_a_boards_state_by_another_name_fails(self):
        fault = "a process-wide copy of a board's state"
        self.refused([(name, graph_source(text), [fault]) for name, text in [
            ('the high voltages abbreviated', 'inline std::array<double, 2> gHV{};\n'),
            ('the switch abbreviated', 'inline short gHVOn = 0;\n'),
            ('a numbered gain', 'inline short gPM1Gain = 0;\n'),
            ('the photomultiplier spelled out', 'inline double gPhotomultiplierVoltage = 0;\n'),
            ('a static in a function',
             'double& kept() {\n  static double highVoltage = 0;\n  return highVoltage;\n}\n'),
            ('a static member', 'struct Kept {\n  static inline double highVoltage[2]{};\n};\n'),
        ]])

if __name__ == '__main__':
    unittest.main()
