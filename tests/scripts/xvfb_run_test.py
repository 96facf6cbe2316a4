#!/usr/bin/env python3
"""tests/support/xvfb_run <Xvfb>: each run gets a display of its own, that lets in only the
holder of its cookie, even when several start at the same moment; the command's status comes
back; the display ends with the command and nothing is left in the working folder, whose path
may hold a space, as may the temporary folder's. A display that cannot start says so and runs
nothing."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

WRAPPER = sys.argv[1] if len(sys.argv) > 1 else ''
XVFB = sys.argv[2] if len(sys.argv) > 2 else ''

# Run on the display: opens a connection to it with the cookie the authority file holds for it
# (the server refuses any other), prints the display's number, the answer and its socket's
# identity, and ends with the status asked.
CLIENT = r'''
import os, socket, struct, subprocess, sys
number = os.environ["DISPLAY"].lstrip(":")
line = subprocess.run(["xauth", "-f", os.environ["XAUTHORITY"], "list", ":" + number],
                      capture_output=True, text=True, check=True).stdout.split()
name, data = b"MIT-MAGIC-COOKIE-1", bytes.fromhex(line[2]) if line else b""
pad = lambda b: b + b"\0" * (-len(b) % 4)
s = socket.socket(socket.AF_UNIX)
s.connect("/tmp/.X11-unix/X" + number)
s.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, len(name), len(data)) + pad(name) + pad(data))
print(number, "in" if s.recv(1) == b"\1" else "refused",
      "%d.%d" % (lambda st: (st.st_ino, st.st_ctime_ns))(os.stat("/tmp/.X11-unix/X" + number)))
sys.exit(int(sys.argv[1]))
'''


@unittest.skipUnless(WRAPPER and XVFB, 'usage: xvfb_run_test.py <xvfb_run> <Xvfb>')
class XvfbRun(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='xvfb run ')
        self.addCleanup(shutil.rmtree, self.tmp)
        self.work = os.path.join(self.tmp, 'working folder')
        os.mkdir(self.work)
        self.env = dict(os.environ, TMPDIR=os.path.join(self.tmp, 'temporary folder'))
        os.mkdir(self.env['TMPDIR'])
        self.env.pop('DISPLAY', None)
        self.env.pop('XAUTHORITY', None)

    def start(self, *args):
        return subprocess.Popen([WRAPPER, XVFB, *args], cwd=self.work, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def test_runs_started_together_each_have_a_display_of_their_own(self):
        statuses = [0, 3, 0, 0, 5, 0]
        runs = [self.start('-s', '-screen 0 320x200x24', sys.executable, '-c', CLIENT, str(s))
                for s in statuses]
        numbers, sockets = [], []
        for run, status in zip(runs, statuses):
            out, err = run.communicate(timeout=60)
            self.assertEqual(run.returncode, status, err)
            number, answer, socket_id = out.split()
            self.assertEqual(answer, 'in', err)
            numbers.append(number)
            sockets.append(socket_id)
        self.assertEqual(len(set(numbers)), len(numbers), numbers)
        # Each run's own display is gone; a display of another program started meanwhile may
        # have taken its number (the tests run side by side), with a socket of its own.
        for number, socket_id in zip(numbers, sockets):
            path = '/tmp/.X11-unix/X' + number
            try:
                st = os.stat(path)
                now = '%d.%d' % (st.st_ino, st.st_ctime_ns)
            except FileNotFoundError:
                now = None
            self.assertNotEqual(now, socket_id, 'display ' + number)
        self.assertEqual(os.listdir(self.work), [])
        self.assertEqual(os.listdir(self.env['TMPDIR']), [])

    def test_a_display_that_cannot_start_says_so_and_runs_nothing(self):
        marker = os.path.join(self.tmp, 'ran')
        run = self.start('-s', '-no-such-option', 'touch', marker)
        out, err = run.communicate(timeout=60)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn('did not start', err)
        self.assertFalse(os.path.exists(marker))
        self.assertEqual(os.listdir(self.work), [])

    def test_no_command_is_refused(self):
        run = self.start()
        out, err = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 2)
        self.assertIn('no command', err)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
