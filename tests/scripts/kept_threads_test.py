#!/usr/bin/env python3
"""One road for the threads the program's libraries keep: platform/kept_threads.cpp.

Outside it, no code of the program (tests, benchmarks and fuzzers aside)
- counts the processors (`hardware_concurrency`, `sched_getaffinity`, `sysconf(_SC_NPROCESSORS_*)`,
  `get_nprocs`, `get_nprocs_conf`, `QThread::idealThreadCount`): `platform::UsableProcessors` is the one count;
- reads the machine's load (`/proc/loadavg`, `getloadavg`): `platform::IdleProcessors` is the one
  reading;
- sets a thread's priority or scheduling (`sched_setscheduler`, `setpriority`,
  `pthread_setschedparam`, `pthread_setschedprio`, `nice`, `QThread::setPriority`, `SCHED_BATCH`,
  `SCHED_IDLE`);
- handles a fork of its own (`pthread_atfork`): a kept thread's absence in a forked child is the
  pool's to handle;
- starts a thread of its own (`std::thread`, `std::jthread`, `std::async`, `pthread_create`,
  `thrd_create`, a `QThread` or `QThread::create`, `QThreadPool` or `QtConcurrent`; `thread` and
  `async` alone where the file takes in namespace std), except the files below, each a
  thread that one object starts and joins: a thread kept for the process's life, a pool among
  them, goes into a `platform::KeptThreads`.

Each file, of any source or header extension, in any folder but tests/, bench/, fuzz/ and build/,
is read as the compiler reads it (tests/scripts/source_reading.py), so a name split over lines,
pasted by a macro or a literal split in two is read whole.

Usage: kept_threads_test.py [source root]   (the repository by default)
"""
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_reading  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
THE_ROAD = os.path.join('platform', 'kept_threads.cpp')
SKIPPED = ('tests', 'bench', 'fuzz', 'build')
SUFFIXES = source_reading.CODE_EXTENSIONS
INCLUDE = re.compile(r'^[ \t]*(?:#|%:)[ \t]*include\b.*$', re.M)
# Threads owned by one object, which joins them before it goes.
OWN_THREADS = {
    os.path.join('analysis', 'trace_math.cpp'),           # a sum's writer
    os.path.join('diodearray', 'diode_array_link.cpp'),   # the device's boot
    os.path.join('diodearray', 'spectra_run.cpp'),        # a run's matrix, made ready beside it
    os.path.join('sim', 'spectrometer_bench.cpp'),        # the simulated instruments' thread
    os.path.join('sim', 'potentiostat_sim.cpp'),          # each simulator's own
    os.path.join('sim', 'potentiostat_sim.h'),
    os.path.join('sim', 'ucn_controller.cpp'),
    os.path.join('sim', 'ucn_controller.h'),
}
STD = r'std\s*::\s*'
RULES = [
    ('counts the processors',
     re.compile(r'hardware_concurrency|sched_getaffinity|_SC_NPROCESSORS|\bget_nprocs(?:_conf)?\b|'
                r'\bidealThreadCount\b')),
    ('reads the machine\'s load', re.compile(r'/proc/loadavg|\bgetloadavg\b')),
    ('sets a thread\'s priority',
     re.compile(r'sched_setscheduler|\bsetpriority\b|pthread_setschedparam|SCHED_BATCH|'
                r'SCHED_IDLE|\bpthread_setschedprio\b|\bsetPriority\s*\(|(?<![\w.>])nice\s*\(')),
    ('handles a fork of its own', re.compile(r'\bpthread_atfork\b')),
    ('starts a thread of its own',
     re.compile(STD + r'j?thread\b|\bpthread_create\b|\bthrd_create\b|' + STD + r'async\b|'
                r'\bQThread\b(?!\s*::)|\bQThread\s*::\s*create\b|\bQThreadPool\b|'
                r'\bQtConcurrent\b')),
]
# With the standard namespace taken in, its names stand alone.
STARTS_UNQUALIFIED = re.compile(r'(?<![\w:])(?:j?thread|async)\b(?!\s*::)')
USING_STD = re.compile(r'\busing\s+namespace\s+(?:::\s*)?std\s*;')


def escapes(root):
    """"path:line: what" for each place outside the one road, each file read as the compiler
    reads it (comments gone, lines spliced, macros expanded, adjacent literals joined)."""
    found = []
    source_reading.forget(root)
    for dirpath, dirs, files in source_reading.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == '.':
            dirs[:] = [d for d in dirs if not d.startswith('.') and d not in SKIPPED]
        for name in sorted(files):
            if not name.endswith(SUFFIXES):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            if rel == THE_ROAD:
                continue
            texts = [INCLUDE.sub('', source_reading.read_code(root, rel, keep))
                     for keep in (False, True)]
            seen = set()
            for what, pattern in RULES:
                if what.startswith('starts') and rel in OWN_THREADS:
                    continue
                code = texts[1] if what.startswith('reads') else texts[0]
                matches = list(pattern.finditer(code))
                if what.startswith('starts') and USING_STD.search(code):
                    matches += list(STARTS_UNQUALIFIED.finditer(code))
                for match in matches:
                    number = code.count('\n', 0, match.start()) + 1
                    if (number, what) not in seen:
                        seen.add((number, what))
                        found.append((number, f'{rel}:{number}: {what}'))
            found_here = sorted(f for f in found if f[1].startswith(rel + ':'))
            found = [f for f in found if not f[1].startswith(rel + ':')] + found_here
    return [line for _, line in found]


class KeptThreadsTest(unittest.TestCase):
    def test_the_tree_keeps_to_the_one_road(self):
        self.assertEqual(escapes(SOURCE), [])

    def test_each_way_to_a_pool_of_its_own_is_refused(self):
        """A pool kept by a function of its own, whatever starts its threads."""
        cases = [
            ('static std::vector<std::thread> pool;', 'starts a thread of its own'),
            ('static auto f = std::async(std::launch::async, work);', 'starts a thread of its own'),
            ('static QThreadPool pool;', 'starts a thread of its own'),
            ('  auto* t = new QThread(parent);', 'starts a thread of its own'),
            ('QThreadPool::globalInstance()->start(task);', 'starts a thread of its own'),
            ('QtConcurrent::run(read);', 'starts a thread of its own'),
            ('thrd_create(&t, run, nullptr);', 'starts a thread of its own'),
            ('pthread_atfork(nullptr, nullptr, forgetThreads);', 'handles a fork of its own'),
        ]
        kept = [
            '#include <QThread>',
            '  #  include <thread>',
            'QThread::msleep(1);',
            'static platform::KeptThreads helpers(4, platform::KeptPriority::Helping);',
        ]
        tree = tempfile.mkdtemp()
        try:
            os.makedirs(os.path.join(tree, 'data'))
            for line, what in cases:
                for name in ('pool.cpp', 'pool.hxx', 'pool.inl'):
                    with open(os.path.join(tree, 'data', name), 'w') as f:
                        f.write(line + '\n')
                    self.assertEqual(escapes(tree), [os.path.join('data', name) + ':1: ' + what],
                                     line)
                    os.remove(os.path.join(tree, 'data', name))
            with open(os.path.join(tree, 'data', 'pool.cpp'), 'w') as f:
                f.write('\n'.join(kept) + '\n')
            self.assertEqual(escapes(tree), [])
        finally:
            shutil.rmtree(tree)

    def test_each_copy_is_refused(self):
        tree = tempfile.mkdtemp()
        try:
            os.makedirs(os.path.join(tree, 'data'))
            os.makedirs(os.path.join(tree, 'tests', 'data'))
            with open(os.path.join(tree, 'data', 'pool.hpp'), 'w') as f:
                f.write('static std::vector<std::jthread> helpers;\n'
                        'unsigned n = std::thread::hardware_concurrency();\n'
                        '  ::sched_setscheduler(0, SCHED_BATCH, &p);  // below\n'
                        '// std::thread in a comment is no thread\n')
            with open(os.path.join(tree, 'tests', 'data', 'pool_test.cpp'), 'w') as f:
                f.write('std::thread t;\n')
            self.assertEqual(escapes(tree), [
                os.path.join('data', 'pool.hpp') + ':1: starts a thread of its own',
                os.path.join('data', 'pool.hpp') + ':2: counts the processors',
                os.path.join('data', 'pool.hpp') + ':2: starts a thread of its own',
                os.path.join('data', 'pool.hpp') + ':3: sets a thread\'s priority',
            ])
        finally:
            shutil.rmtree(tree)


if __name__ == '__main__':
    SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ROOT
    unittest.main()
