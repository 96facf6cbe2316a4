#!/usr/bin/env python3
"""scripts/fuzz and scripts/fuzz_minimise on a small tree with stand-in targets and a cmake that
builds nothing: each run takes a new seed, which it prints and which FLUXORA_FUZZ_SEED repeats,
starts from the target's seeds in the repository and grows one corpus kept outside the build
folder, shared by every clone; the minimising folds that corpus into the seeds."""
import hashlib
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))

# A stand-in target: records its arguments, adds an input to its corpus (the first folder).
# With -merge=1 it adds to the first folder, named by its SHA-1, every input of the others
# that the first does not hold yet, except those that reach nothing new (starting "dull").
TARGET = '''#!/usr/bin/env bash
echo "$@" >> "$ARGS_LOG"
# A target that overruns its time (started from a huge corpus, or hung where the per-input
# time-out does not reach).
if [ "$(basename "$0")" = "${OVERRUNS:-}" ]; then sleep 30; fi
folders=()
for a in "$@"; do case "$a" in -*) ;; *) folders+=("$a");; esac; done
if [ "$1" = -merge=1 ]; then
  first=${folders[0]}
  # One path a line: the temporary folder may hold a space.
  while IFS= read -r f; do
    grep -q '^dull' "$f" && continue
    held=no
    while IFS= read -r g; do cmp -s "$f" "$g" && held=yes; done < <(find "$first" -type f)
    [ $held = yes ] || cp "$f" "$first/$(sha1sum < "$f" | cut -c1-40)"
  done < <(find "${folders[@]:1}" -type f | sort)
  exit 0
fi
echo "grown $RANDOM$RANDOM" > "${folders[0]}/input-$RANDOM$RANDOM"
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
        for script in ('fuzz', 'fuzz_minimise'):
            shutil.copy(os.path.join(ROOT, 'scripts', script), os.path.join(self.tree, 'scripts'))
        for name in ('fuzz_a', 'fuzz_b'):
            executable(os.path.join(self.tree, 'build', 'fuzz', 'bin', name), TARGET)
            self.write(os.path.join('fuzz', 'seeds', name, 'crashed-once'), 'x')
        self.write(os.path.join('tests', 'fixtures', 'golden.fxa'), 'golden')
        self.bin = os.path.join(self.tmp, 'bin')
        os.makedirs(self.bin)
        executable(os.path.join(self.bin, 'cmake'), '#!/bin/sh\nexit 0\n')
        self.log = os.path.join(self.tmp, 'args.log')
        self.home = os.path.join(self.tmp, 'home')

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def write(self, relative, text):
        path = os.path.join(self.tree, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)

    def listing(self, relative):
        folder = os.path.join(self.tree, relative)
        files = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name)) as f:
                files[name] = f.read()
        return files

    def script(self, name, *args, **extra):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ['PATH'],
                   ARGS_LOG=self.log, HOME=self.home, FUZZ_SECONDS='1')
        env.pop('XDG_CACHE_HOME', None)
        env.pop('FLUXORA_FUZZ_SEED', None)
        env.pop('FLUXORA_FUZZ_CORPUS', None)
        env.update(extra)
        open(self.log, 'w').close()
        return subprocess.run([os.path.join(self.tree, 'scripts', name), *args], env=env,
                              capture_output=True, text=True)

    def run_fuzz(self, *args, **extra):
        out = self.script('fuzz', *args, **extra)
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

    def test_a_target_that_overruns_its_time_is_stopped_and_fails_the_run(self):
        started = time.monotonic()
        out = self.script('fuzz', OVERRUNS='fuzz_b', FUZZ_GRACE_SECONDS='1')
        self.assertLess(time.monotonic() - started, 20)
        self.assertNotEqual(out.returncode, 0, out.stdout)
        self.assertIn('fuzz_b: did not end within 2 s of its 1 s: stopped', out.stderr)
        self.assertNotIn('fuzz_a:', out.stderr)
        # The run says how long it takes at most: the targets a core at a time.
        self.assertRegex(out.stdout, r'about \d+ s, at most \d+ s')
        self.assertNotEqual(self.script('fuzz', FUZZ_GRACE_SECONDS='soon').returncode, 0)

    def test_each_target_starts_from_its_seeds_and_new_inputs_go_to_the_machine(self):
        seeds = self.listing(os.path.join('fuzz', 'seeds', 'fuzz_a'))
        _, calls = self.run_fuzz()
        for name in ('fuzz_a', 'fuzz_b'):
            runs = [line for line in calls if 'fuzz-corpus/' + name in line]
            self.assertEqual(len(runs), 1, calls)
            self.assertTrue(runs[0].endswith('fuzz-corpus/%s fuzz/seeds/%s tests/fixtures'
                                             % (name, name)), runs[0])
        self.assertEqual(self.listing(os.path.join('fuzz', 'seeds', 'fuzz_a')), seeds)
        self.assertEqual(self.listing(os.path.join('tests', 'fixtures')), {'golden.fxa': 'golden'})

    def test_a_target_without_seeds_fails_the_run_before_any_fuzzing(self):
        shutil.rmtree(os.path.join(self.tree, 'fuzz', 'seeds', 'fuzz_b'))
        os.makedirs(os.path.join(self.tree, 'fuzz', 'seeds', 'fuzz_b'))  # empty is none
        out = self.script('fuzz')
        self.assertNotEqual(out.returncode, 0)
        self.assertIn('fuzz_b', out.stderr)
        self.assertNotIn('fuzz_a', out.stderr)
        with open(self.log) as f:
            self.assertEqual(f.read(), '')

    def test_minimising_folds_the_machines_corpus_into_the_seeds(self):
        def sha(text):
            return hashlib.sha1(text.encode()).hexdigest()
        seeds = os.path.join('fuzz', 'seeds', 'fuzz_a')
        self.write(os.path.join(seeds, sha('old')), 'old')
        self.write(os.path.join(seeds, sha('dull old')), 'dull old')
        machine = os.path.join(self.home, '.cache', 'fluxora', 'fuzz-corpus', 'fuzz_a')
        os.makedirs(machine)
        for text in ('new', 'golden', 'x', 'old', 'dull new'):
            with open(os.path.join(machine, 'grown-' + sha(text)[:8]), 'w') as f:
                f.write(text)
        out = self.script('fuzz_minimise', 'fuzz_a')
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        # Named seeds stay; the fixtures, read by every run, are not copied; what reaches
        # nothing new goes; the rest is named by its SHA-1.
        self.assertEqual(self.listing(seeds),
                         {'crashed-once': 'x', sha('old'): 'old', sha('new'): 'new'})
        self.assertEqual(self.listing(os.path.join('fuzz', 'seeds', 'fuzz_b')),
                         {'crashed-once': 'x'})

    def test_a_new_target_gets_its_first_seeds_by_growing_then_minimising(self):
        seeds = os.path.join('fuzz', 'seeds', 'fuzz_b')
        shutil.rmtree(os.path.join(self.tree, seeds))
        self.assertNotEqual(self.script('fuzz').returncode, 0)
        out = self.script('fuzz_minimise', '--grow', '7', 'fuzz_b')
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        with open(self.log) as f:
            calls = [line for line in f.read().split('\n') if line]
        self.assertIn('-max_total_time=7 ', calls[0])
        self.assertIn('-merge=1', calls[-1])
        grown = [text for text in self.listing(seeds).values() if text.startswith('grown')]
        self.assertEqual(len(grown), 1, self.listing(seeds))
        self.run_fuzz()
        for wrong in (('--grow',), ('--grow', '0'), ('--grow', 'long', 'fuzz_b')):
            self.assertNotEqual(self.script('fuzz_minimise', *wrong).returncode, 0, wrong)


if __name__ == '__main__':
    unittest.main()
