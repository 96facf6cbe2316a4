#!/usr/bin/env python3
"""Every CTest entry of a test program is named <folder>.<what it runs>, where <what it runs> is
a test suite or a test of that program as --gtest_filter takes it: a failure's name is all one
needs to run it again (bin/test_<folder> --gtest_filter=<what it runs>, with .* after a suite).
And every suite of such a program (a parameterised or typed one too) has its entry, or each of
its tests has one: a suite left out of CTest would never run.

Usage: ctest_names_test.py <build-dir>"""
import json
import os
import re
import subprocess
import sys


def listed_tests(program):
    """Suite and full test names of a program, as its listing gives them."""
    out = subprocess.run([program, '--gtest_list_tests'], check=True, capture_output=True,
                         text=True, errors='replace').stdout
    suites, tests, suite = set(), set(), None
    for line in out.splitlines():
        line = re.sub(r'  #.*', '', line)
        if not line.strip():
            continue
        if not line.startswith(' '):
            suite = line.rstrip('.')
            suites.add(suite)
        elif suite is not None:
            tests.add(suite + '.' + line.strip())
    return suites, tests


def problems(build):
    shown = subprocess.run(['ctest', '--test-dir', build, '--show-only=json-v1'], check=True,
                           capture_output=True, text=True, errors='replace').stdout
    found = []
    listings = {}
    entries = {}  # program -> what its entries run
    for test in json.loads(shown)['tests']:
        command = test.get('command') or []
        if not command:
            continue
        program = command[0]
        base = os.path.basename(program)
        if not base.startswith('test_'):
            continue
        folder = base[len('test_'):]
        name = test['name']
        if not name.startswith(folder + '.'):
            continue  # an entry of its own making (a run under a real display)
        what = name[len(folder) + 1:]
        if program not in listings:
            listings[program] = listed_tests(program)
        suites, tests = listings[program]
        entries.setdefault(program, set()).add(what)
        if what not in suites and what not in tests:
            found.append(f'{name}: no suite or test of {base} is named {what!r}')
    for program, run in sorted(entries.items()):
        suites, tests = listings[program]
        base = os.path.basename(program)
        for suite in sorted(suites):
            if suite in run:
                continue
            own = [t for t in tests if t.rsplit('.', 1)[0] == suite]
            if not own or any(t not in run for t in own):
                found.append(f'{base}: the suite {suite} has no CTest entry')
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = problems(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
