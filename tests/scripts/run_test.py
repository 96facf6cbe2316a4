#!/usr/bin/env python3
"""scripts/run in a copy of the tree whose installer, build tool and program are stand-ins that
note their calls: without a display it says so before installing or building anything and prints
a command that, run as printed, starts the program with every argument given; with a display it
installs, builds, puts the diode array's boot files beside it and starts it with the arguments."""
import os
import shlex
import shutil
import stat
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
ARGS = ['--sim-bench', '--sim-qtr200', 'a file.fxw']


class Run(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.log = os.path.join(self.root, 'calls.log')
        os.makedirs(os.path.join(self.root, 'scripts'))
        shutil.copy(os.path.join(ROOT, 'scripts', 'run'), os.path.join(self.root, 'scripts', 'run'))
        os.makedirs(os.path.join(self.root, 'sim', 'diode_array', 'boot'))
        with open(os.path.join(self.root, 'sim', 'diode_array', 'boot', 'pxb4.btl'), 'w') as f:
            f.write('boot')
        # Quoted: the temporary folder may hold a space.
        log = shlex.quote(self.log)
        note = 'printf "%s:%s\\n" "$(basename "$0")" "$*" >> ' + log + '\n'
        self.tool('scripts/deps', note)
        self.tool('bin/cmake', note)
        self.tool('build/release/bin/fxqtr200',
                  'printf "fxqtr200:%s\\n" "$PWD" >> ' + log + '\n' +
                  'for a in "$@"; do printf "arg:%s\\n" "$a" >> ' + log + '; done\n')
        # A virtual display that runs its command with a display set.
        self.tool('bin/xvfb-run', 'while [ "${1#-}" != "$1" ]; do [ "$1" = -s ] && shift; shift; done\n'
                  'DISPLAY=:99 exec "$@"\n')

    def tool(self, path, body):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write('#!/usr/bin/env bash\n' + body)
        os.chmod(full, os.stat(full).st_mode | stat.S_IEXEC)

    def env(self, display):
        env = {k: v for k, v in os.environ.items()
               if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM')}
        env['PATH'] = os.path.join(self.root, 'bin') + os.pathsep + env.get('PATH', '')
        if display:
            env['DISPLAY'] = ':99'
        return env

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def run_script(self, display):
        return subprocess.run([os.path.join(self.root, 'scripts', 'run')] + ARGS,
                              env=self.env(display), capture_output=True, text=True, timeout=60)

    def test_without_a_display_it_says_so_first_with_a_command_that_works(self):
        result = self.run_script(display=False)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(self.calls(), [], 'nothing installed or built')
        self.assertIn('No display found', result.stdout)
        command = [line.strip() for line in result.stdout.splitlines()
                   if line.strip().startswith('xvfb-run')]
        self.assertEqual(len(command), 1, result.stdout)
        # The command as printed, from another folder.
        elsewhere = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, elsewhere)
        again = subprocess.run(['bash', '-c', command[0]], cwd=elsewhere, env=self.env(False),
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        calls = self.calls()
        self.assertIn('fxqtr200:' + os.path.realpath(self.root), calls)
        self.assertEqual([c[4:] for c in calls if c.startswith('arg:')], ARGS)
        self.assertTrue(os.path.exists(os.path.join(self.root, 'pxb4.btl')))

    def test_with_a_display_it_builds_and_starts_the_program_with_its_arguments(self):
        result = self.run_script(display=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        calls = self.calls()
        self.assertEqual(calls[0], 'deps:')
        self.assertIn('cmake:--preset release', calls)
        self.assertEqual([c[4:] for c in calls if c.startswith('arg:')], ARGS)
        self.assertTrue(os.path.exists(os.path.join(self.root, 'pxb4.btl')))


if __name__ == '__main__':
    unittest.main()
