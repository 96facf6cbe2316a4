#!/usr/bin/env python3
"""The kept-threads, process-state and file-identity checks on small trees, each rule broken the
way a developer might break it by accident: another interface to the same thing, another
spelling, a declaration of another form, a call split over lines or taken by address, a file of
another extension or in a new folder. Each plant is what the rule refuses, so its check must
report it."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_identity_check_test as identity  # noqa: E402
import kept_threads_test as threads  # noqa: E402
import process_state_test as state  # noqa: E402


class PlantedTree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)

    def reported(self, check, cases, base=None):
        """Each case's files written over base, the check's escapes read and the files taken
        away; base alone reports nothing."""
        for path, text in (base or {}).items():
            self.write(path, text)
        self.assertEqual(check(self.root), [])
        for name, files, expected in cases:
            with self.subTest(name):
                for path, text in files.items():
                    self.write(path, text)
                found = check(self.root)
                for path in files:
                    if path in (base or {}):
                        self.write(path, base[path])
                    else:
                        os.remove(os.path.join(self.root, path))
                self.assertTrue(any(expected in line for line in found),
                                f'{expected!r} not in {found}')

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


class KeptThreadsEscapes(PlantedTree):
    def pool(self, text, path='data/pool.cpp'):
        return {path: '#include <thread>\n' + text}

    def test_a_thread_started_by_another_interface_or_spelling_is_refused(self):
        starts = 'starts a thread of its own'
        self.reported(threads.escapes, [
            ('QThread::create', self.pool('void f() { QThread::create(work)->start(); }\n'),
             'data/pool.cpp:2: ' + starts),
            ('a using-directive', self.pool('using namespace std;\n'
                                            'void f() { static vector<thread> pool; }\n'),
             'data/pool.cpp:3: ' + starts),
            ('a name split over lines', self.pool('static std::vector<std::\n    thread> pool;\n'),
             'data/pool.cpp:'),
            ('after a string holding //',
             self.pool('void f() { const char* at = "file://tmp"; std::thread t(work); '
                       't.join(); }\n'),
             'data/pool.cpp:2: ' + starts),
            ('a name pasted by a macro',
             self.pool('#define KIND(k) std::k##thread\nstatic std::vector<KIND(j)> pool;\n'),
             'data/pool.cpp:'),
            ('a header of another extension',
             {'data/pool.inc': 'static std::vector<std::thread> pool;\n'},
             os.path.join('data', 'pool.inc') + ':1: ' + starts),
            # A new library folder whose name begins as a skipped one's.
            ('a folder named like a skipped one',
             {'buildinfo/pool.cpp': 'static std::vector<std::thread> pool;\n'},
             os.path.join('buildinfo', 'pool.cpp') + ':1: ' + starts),
        ])

    def test_processors_counted_or_load_read_by_another_interface_are_refused(self):
        self.reported(threads.escapes, [
            ('QThread::idealThreadCount', self.pool('int n = QThread::idealThreadCount();\n'),
             'data/pool.cpp:2: counts the processors'),
            ('get_nprocs_conf', self.pool('int n = get_nprocs_conf();\n'),
             'data/pool.cpp:2: counts the processors'),
            ('the load file\'s name in two literals',
             self.pool('std::FILE* f = std::fopen("/proc/" "loadavg", "re");\n'),
             'data/pool.cpp:2: reads the machine\'s load'),
        ])

    def test_a_priority_set_by_another_interface_is_refused(self):
        fault = 'data/pool.cpp:2: sets a thread\'s priority'
        self.reported(threads.escapes, [
            ('QThread::setPriority',
             self.pool('void f() { QThread::currentThread()->setPriority('
                       'QThread::LowestPriority); }\n'),
             fault),
            ('pthread_setschedprio',
             self.pool('void f() { pthread_setschedprio(pthread_self(), 0); }\n'), fault),
            ('nice', self.pool('void f() { nice(19); }\n'), fault),
        ])


class ProcessStateEscapes(PlantedTree):
    # A source with a registered reset of one variable, calls, that a plant may reuse.
    BASE = {
        'titrator/peltier.cpp': 'namespace titrator {\nnamespace {\nint calls = 0;\n}\n'
                                'void ResetPeltier() { calls = 0; }\n'
                                'const bool r = platform::RegisterResettable(\n'
                                '    "p", 1, &ResetPeltier);\n'
                                '}\n',
    }

    def plant(self, text):
        return {'titrator/peltier.cpp': self.BASE['titrator/peltier.cpp'] + text}

    def test_a_variable_kept_in_a_function_or_a_source_by_another_form_needs_a_reset(self):
        self.reported(state.escapes, [
            ('thread_local in a function',
             self.plant('int Next() {\n  thread_local int seen = 0;\n  return ++seen;\n}\n'),
             'seen has no reset'),
            ('a static with an attribute',
             self.plant('int Next() {\n  [[maybe_unused]] static int seen = 0;\n'
                        '  return ++seen;\n}\n'),
             'seen has no reset'),
            ('a static in a function written on one line',
             self.plant('int Next() { static int seen = 0; return ++seen; }\n'),
             'seen has no reset'),
            ('a static whose type goes on over two lines',
             self.plant('int Next() {\n  static std::map<int,\n                  int> seen;\n'
                        '  return seen.size();\n}\n'), 'seen has no reset'),
            ('the second static of a line whose first is reset',
             self.plant('int Next() {\n  static int calls = 0; static int seen = 0;\n'
                        '  return ++calls + seen;\n}\n'), 'seen has no reset'),
            ('the second name of a declaration whose first is reset',
             self.plant('namespace titrator {\nint calls2 = 0, seen = 0;\n}\n'
                        'void ResetMore() { calls2 = 0; }\n'
                        'const bool r2 = platform::RegisterResettable("q", 1, &ResetMore);\n'),
             'seen has no reset'),
        ], base=self.BASE)

    def test_a_variable_a_header_keeps_in_another_form_needs_a_reset(self):
        self.reported(state.escapes, [
            ('a static member declared inline static',
             {'titrator/peltier.h': '#pragma once\nstruct Law {\n'
                                    '  inline static int made = 0;\n};\n'},
             'made has no reset'),
            ('a static at namespace scope',
             {'titrator/peltier.h': '#pragma once\nnamespace titrator {\n'
                                    'static std::vector<int> gSeen;\n}\n'},
             'gSeen has no reset'),
            ('a variable without inline',
             {'titrator/peltier.h': '#pragma once\nnamespace titrator {\n'
                                    'std::vector<int> gSeen;\n}\n'},
             'gSeen has no reset'),
        ], base=self.BASE)


class FileIdentityEscapes(PlantedTree):
    def test_an_identity_read_again_or_kept_by_name_by_another_spelling_is_refused(self):
        again = 'reads the file again for its identity'
        self.reported(identity.escapes, [
            ('the reading taken by address',
             {'data/reader.cpp': 'void r(const std::string& p) {\n'
                                 '  auto* again = &platform::KeptIdentityOfFile;\n'
                                 '  known = again(p);\n}\n'}, 'data/reader.cpp:2: ' + again),
            ('the call split over lines',
             {'data/reader.cpp': 'void r(const std::string& p) {\n'
                                 '  known = platform::KeptIdentityOfFile\n      (p);\n}\n'},
             'data/reader.cpp:2: ' + again),
            ('the identity kept by name, split over lines',
             {'data/reader.cpp': 'void r(DataSetHeader& h, const std::string& p) {\n'
                                 '  h.Source =\n      platform::IdentityOfFile(p);\n}\n'},
             'data/reader.cpp:2: keeps an identity taken by name'),
        ])


if __name__ == '__main__':
    unittest.main()
