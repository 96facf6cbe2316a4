#!/usr/bin/env python3
"""Each check on its small tree with a rule broken by one more spelling beside the ones its
escape tests plant. Each plant is what the compiler reads as the thing the rule refuses."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers_escapes_test as layers  # noqa: E402
import check_layers_test  # noqa: E402
import kept_state_escapes_test as kept  # noqa: E402
import kept_threads_test as threads  # noqa: E402
import process_state_test as state  # noqa: E402
from check_layers_test import TREE  # noqa: E402

RUN = {'graph/run.h': layers.RUN_HEADER}
OUTSIDE = 'emit message outside the run\'s RunLife'


class LayerCheckFurther(unittest.TestCase):
    setUp = layers.LayerCheckEscapes.setUp
    write = layers.LayerCheckEscapes.write
    run_check = layers.LayerCheckEscapes.run_check
    refused = layers.LayerCheckEscapes.refused

    def test_a_runs_signal_by_one_more_spelling_fails(self):
        self.refused([
            ('emit through a parenthesised this',
             {'graph/run.cpp': layers.RUN_SOURCE % '  emit (this)->message("a");\n'},
             ['graph/run.cpp:3:']),
            ('Q_EMIT through this',
             {'graph/run.cpp': layers.RUN_SOURCE % '  Q_EMIT this->message("a");\n'},
             ['graph/run.cpp:3:']),
            ('invokeMethod with the signal bound by its address',
             {'graph/run.cpp': layers.RUN_SOURCE % ('  QMetaObject::invokeMethod(this, std::bind('
                                                    '&Run::message, this, std::string("a")));\n')},
             ['graph/run.cpp:3:']),
        ], base=RUN)
        # A signal that takes nothing, invoked by its address.
        self.refused([
            ('invokeMethod by the signal\'s address',
             {'graph/run.h': layers.RUN_HEADER.replace(' private:', '  void finished();\n private:'),
              'graph/run.cpp': layers.RUN_SOURCE % '  QMetaObject::invokeMethod(this, &Run::finished);\n'},
             ['graph/run.cpp:3:']),
        ])

    def test_an_include_through_a_macro_of_an_included_header_fails(self):
        self.refused([
            ('a macro defined in a header of the library',
             {'graph/headers.h': '#pragma once\n#define FIT_HEADER "fit/simplex.h"\n',
              'graph/graph_state.cpp': TREE['graph/graph_state.cpp'] +
              '#include "graph/headers.h"\n#include FIT_HEADER\n'},
             ['graph/graph_state.cpp:3: graph does not declare fit']),
        ])

    def test_the_door_by_one_more_road_fails(self):
        call = layers.graph_source('void f() { platform::CurrentBoard().self(); }\n')
        self.refused([
            ('a using-declaration in a source',
             layers.graph_source('using platform::BoardInUse;\n'
                                 'void f() { BoardInUse().self(); }\n'),
             ['graph reaches the board in use']),
            ('a trailing return through a template alias',
             dict(layers.in_board_header('template <class T> using Ref = T&;\n'
                                         'auto CurrentBoard() -> Ref<Board>;\n'), **call),
             ['platform/ opens 2 doors to the board in use',
              'graph reaches the board in use through platform::CurrentBoard()']),
        ])

    def wiring(self):
        check_layers_test.CheckLayers.write_wiring(self)
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_a_window_picked_by_one_more_road_fails(self):
        self.wiring()
        head = '#include "app/ui/strip.h"\n'
        self.refused([
            (name, {'app/ui/pick.cpp': head + text}, ['app/ui/pick.cpp:', 'picks a window'])
            for name, text in [
                ('findChild with a template alias of an area class',
                 'template <class = void> using Area = QMdiArea;\n'
                 'void f(QWidget* main) {\n  main->findChild<Area<>*>()->show();\n}\n'),
                ('findChild with an alias of an area class',
                 'using Area = QMdiArea;\n'
                 'void f(QWidget* main) {\n  main->findChild<Area*>()->show();\n}\n'),
                ('the active window',
                 'void f() {\n  QApplication::activeWindow()->setEnabled(false);\n}\n'),
                ('the window of the focused widget',
                 'void f() {\n  QApplication::focusWidget()->window()->setEnabled(false);\n}\n'),
            ]])

    def test_a_name_given_through_the_object_itself_is_its_own(self):
        self.wiring()
        self.refused([
            ('the strip naming itself through (*this)',
             {'app/ui/strip.cpp': '#include "app/ui/strip.h"\nStrip::Strip() {\n'
                                  '  (*this).setObjectName(QStringLiteral("Strip9"));\n}\n',
              'app/ui/pick.cpp': '#include "app/ui/strip.h"\nvoid f(QWidget* main) {\n'
                                 '  main->findChild<QWidget*>("Strip9")->setFocus();\n}\n'},
             ['app/ui/pick.cpp:3: picks a window or an area by its own name ("Strip9")']),
        ])

    def test_what_only_looks_like_an_escape_passes(self):
        # A run connecting its own signal sends nothing; a member named activeWindow is what its
        # owner handed; an alias of a control's class picks no window.
        self.wiring()
        cases = [
            ('a run connecting its signal', dict(RUN, **{
                'graph/run.cpp': layers.RUN_SOURCE % ('  QObject::connect(this, &Run::message, '
                                                      'this, &Run::f);\n')})),
            ('a handed function named activeWindow', {
                'app/ui/pick.cpp': '#include "app/ui/strip.h"\n'
                                   'void f(const Hooks& hooks) {\n  hooks.activeWindow()->show();\n}\n'}),
            ('findChild with an alias of a control class', {
                'app/ui/pick.cpp': '#include "app/ui/strip.h"\nusing Menu = QMenu;\n'
                                   'void f(const Area& main) {\n'
                                   '  main.window->findChild<Menu*>("mDevice")->show();\n}\n'}),
        ]
        for name, files in cases:
            with self.subTest(name):
                for path, text in files.items():
                    self.write(path, text)
                result = self.run_check()
                for path in files:
                    if path in check_layers_test.TREE:
                        self.write(path, check_layers_test.TREE[path])
                    else:
                        os.remove(os.path.join(self.root, path))
                self.assertEqual(result.returncode, 0, result.stdout)


class KeptFurther(kept.PlantedTree):
    def test_a_thread_started_in_a_lambda_is_refused(self):
        self.reported(threads.escapes, [
            ('QThread::create in a lambda',
             {'data/pool.cpp': '#include <thread>\n'
              'void f() { auto go = [] { QThread::create(work)->start(); }; go(); }\n'},
             'data/pool.cpp:2: starts a thread of its own'),
        ])

    def test_a_static_in_a_function_template_needs_a_reset(self):
        base = kept.ProcessStateEscapes.BASE
        self.reported(state.escapes, [
            ('a static in a function template',
             {'titrator/peltier.cpp': base['titrator/peltier.cpp'] +
              'template <class T>\nint Next() {\n  static int seen = 0;\n  return ++seen;\n}\n'},
             'seen has no reset'),
        ], base=base)


if __name__ == '__main__':
    unittest.main()
