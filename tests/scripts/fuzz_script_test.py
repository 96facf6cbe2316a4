#!/usr/bin/env python3
"""scripts/fuzz on a small tree with stand-in targets and a cmake that builds nothing: each run
takes a new seed, which it prints and which FLUXORA_FUZZ_SEED repeats, and every run (of any
clone) grows one corpus kept outside the build folder."""
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))

# A stand-in target: records its arguments, adds an input to its corpus (the first folder).
TARGET = '''#!/usr/bin/env bash
echo "$@" >> "$ARGS_LOG"
for a in "$@"; do case "$a" in -*) ;; *) echo x > "$a/input-$RANDOM$RANDOM"; break;; esac; done
echo "Done 5 runs in 1 second(s)"
'''


def executable(path, text):
    with open(path, 'w') as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class FuzzScript(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.tree = os.path.join(self.tmp, 'clone')
        os.makedirs(os.path.join(self.tree, 'scripts'))
        os.makedirs(os.path.join(self.tree, 'tests', 'fixtures'))
        os.makedirs(os.path.join(self.tree, 'build', 'fuzz', 'bin'))
        shutil.copy(os.path.join(ROOT, 'scripts', 'fuzz'), os.path.join(self.tree, 'scripts'))
        for name in ('fuzz_a', 'fuzz_b'):
            executable(os.path.join(self.tree, 'build', 'fuzz', 'bin', name), TARGET)
        self.bin = os.path.join(self.tmp, 'bin')
        os.makedirs(self.bin)
        executable(os.path.join(self.bin, 'cmake'), '#!/bin/sh\nexit 0\n')
        self.log = os.path.join(self.tmp, 'args.log')
        self.home = os.path.join(self.tmp, 'home')

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_fuzz(self, *args, **extra):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ['PATH'],
                   ARGS_LOG=self.log, HOME=self.home, FUZZ_SECONDS='1')
        env.pop('XDG_CACHE_HOME', None)
        env.pop('FLUXORA_FUZZ_SEED', None)
        env.pop('FLUXORA_FUZZ_CORPUS', None)
        env.update(extra)
        open(self.log, 'w').close()
        out = subprocess.run([os.path.join(self.tree, 'scripts', 'fuzz'), *args], env=env,
                             capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        with open(self.log) as f:
            calls = f.read().split('\n')
        seeds = {m.group(1) for line in calls for m in [re.search(r'-seed=(\d+)', line)] if m}
        self.assertEqual(len(seeds), 1, calls)  # every target of a run, one seed
        seed = seeds.pop()
        self.assertIn('seed ' + seed, out.stdout)
        return seed, calls

    def test_each_run_takes_a_new_seed_and_a_given_one_repeats(self):
        seeds = {self.run_fuzz()[0] for _ in range(3)}
        self.assertGreater(len(seeds), 1)
        self.assertEqual(self.run_fuzz(FLUXORA_FUZZ_SEED='4242')[0], '4242')

    def test_runs_grow_one_corpus_outside_the_build_folder(self):
        corpus = os.path.join(self.home, '.cache', 'fluxora', 'fuzz-corpus', 'fuzz_a')
        self.run_fuzz()
        first = len(os.listdir(corpus))
        self.assertGreater(first, 0)
        _, calls = self.run_fuzz()
        self.assertTrue(any(corpus in line for line in calls), calls)
        self.assertGreater(len(os.listdir(corpus)), first)
        chosen = os.path.join(self.tmp, 'kept')
        _, calls = self.run_fuzz(FLUXORA_FUZZ_CORPUS=chosen)
        self.assertTrue(any(os.path.join(chosen, 'fuzz_b') in line for line in calls), calls)

    def test_a_duration_given_sets_the_time_of_every_target(self):
        _, calls = self.run_fuzz()
        self.assertTrue(all('-max_total_time=1 ' in line for line in calls if line), calls)
        _, calls = self.run_fuzz('150')
        runs = [line for line in calls if line]
        self.assertEqual(len(runs), 2, calls)
        self.assertTrue(all('-max_total_time=150 ' in line for line in runs), calls)
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ['PATH'],
                   ARGS_LOG=self.log, HOME=self.home)
        for wrong in ('0', 'long', '-5'):
            out = subprocess.run([os.path.join(self.tree, 'scripts', 'fuzz'), wrong], env=env,
                                 capture_output=True, text=True)
            self.assertNotEqual(out.returncode, 0, wrong)

    def test_each_target_starts_from_the_fixtures_and_its_own_seeds(self):
        seeds = os.path.join(self.tree, 'fuzz', 'seeds', 'fuzz_a')
        os.makedirs(seeds)
        with open(os.path.join(seeds, 'once-crashed'), 'w') as f:
            f.write('x')
        _, calls = self.run_fuzz()
        a = [line for line in calls if 'fuzz-corpus/fuzz_a' in line]
        b = [line for line in calls if 'fuzz-corpus/fuzz_b' in line]
        self.assertEqual(len(a), 1, calls)
        self.assertEqual(len(b), 1, calls)
        self.assertIn(' tests/fixtures fuzz/seeds/fuzz_a', a[0])
        self.assertIn(' tests/fixtures', b[0])
        self.assertNotIn('fuzz/seeds', b[0])

    def test_a_targets_own_seeds_are_among_its_inputs(self):
        seeds = os.path.join(self.tree, 'fuzz', 'seeds', 'fuzz_a')
        os.makedirs(seeds)
        with open(os.path.join(seeds, 'crashed-once'), 'w') as f:
            f.write('x')
        _, calls = self.run_fuzz()
        a = [line for line in calls if 'fuzz_a' in line]
        b = [line for line in calls if 'fuzz_b' in line]
        self.assertTrue(a and all('fuzz/seeds/fuzz_a' in line for line in a), calls)
        self.assertTrue(b and not any('fuzz/seeds' in line for line in b), calls)
        self.assertEqual(os.listdir(seeds), ['crashed-once'])  # new inputs go elsewhere


if __name__ == '__main__':
    unittest.main()
