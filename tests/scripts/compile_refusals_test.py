#!/usr/bin/env python3
"""What the types refuse to compile: each case of a source in tests/*/refused/ is compiled with
the flags the build gives the library it stands beside, and must compile (case 0) or fail with
the compiler's own words for the reason. Prints those words.

Usage: compile_refusals_test.py <build-dir>"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, '..', 'platform', 'refused', 'run_emit.cpp'))
# The library whose flags the cases take: the first source of it found in the build.
BESIDE = 'acq/kinetics_run.cpp'

# case: (what it tries, the compiler's words that must say why it fails; None: it compiles)
CASES = {
    0: ("the run's own life sends its own signal", None),
    1: ("a helper's own life sends the kinetics run's signal",
        r"cannot convert 'const platform::RunLife<[^>]*Helper>::Emit' to "
        r"'const platform::RunLife<acq::KineticsRun>::Emit&'"),
    2: ("a helper makes a life of the kinetics run's kind",
        r"RunLife\(\) \[with Run = acq::KineticsRun\]' is private within this context"),
    3: ("a helper derives a life of the kinetics run's kind",
        r"cannot derive from 'final' base 'platform::RunLife<acq::KineticsRun>'"),
    4: ("the run keeps its Emit's address past the call",
        r"use of deleted function 'void platform::RunLife<Run>::Emit::operator&\(\) const"),
    5: ("the run keeps a copy of its Emit",
        r"use of deleted function 'platform::RunLife<Run>::Emit::Emit\(const "
        r"platform::RunLife<Run>::Emit&\)"),
    6: ("a send with an Emit made outside any life",
        r"Emit::Emit\(\) \[with Run = acq::KineticsRun\]' is private within this context"),
}


def compile_command(build):
    with open(os.path.join(build, 'compile_commands.json')) as f:
        entries = json.load(f)
    for entry in entries:
        if entry['file'].replace(os.sep, '/').endswith('/' + BESIDE):
            args = entry.get('arguments') or shlex.split(entry['command'])
            return entry['directory'], args, entry['file']
    sys.exit(f'{BESIDE} is not in {build}/compile_commands.json')


def without_outputs(args, source):
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ('-o', '-MT', '-MF', '-MQ'):
            skip = True
            continue
        if a in ('-c', '-MD', '-MMD') or a == source:
            continue
        out.append(a)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    directory, args, beside = compile_command(sys.argv[1])
    base = without_outputs(args, beside)
    def compile_case(case):
        return subprocess.run(base + ['-fsyntax-only', f'-DRUN_EMIT_CASE={case}', SOURCE],
                              cwd=directory, capture_output=True, text=True,
                              env=dict(os.environ, LC_ALL='C'))

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        runs = dict(zip(CASES, pool.map(compile_case, CASES)))
    failures = 0
    for case, (what, words) in CASES.items():
        run = runs[case]
        said = run.stderr
        first = next((line for line in said.splitlines() if 'error' in line), '')
        if words is None:
            ok = run.returncode == 0
            print(f'case {case}, {what}: {"compiles" if ok else "FAILS TO COMPILE"}')
            if not ok:
                print(said)
        else:
            ok = run.returncode != 0 and re.search(words, said) is not None
            print(f'case {case}, {what}: {"refused" if ok else "NOT REFUSED AS EXPECTED"}')
            print(f'  {first.split(SOURCE)[-1].strip()}' if first else '  (no error)')
            if not ok:
                print(said)
        failures += not ok
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
