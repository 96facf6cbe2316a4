#!/usr/bin/env python3
"""What the types and the build refuse to compile: each case of a source in
tests/platform/refused/ is compiled with the flags the build gives the library it stands beside,
and must compile (case 0) or fail on a line of its own case, whichever compiler the build uses
(GCC and clang word their reasons apart, so the line is what is judged). Prints the compiler's
words for each refusal.

Usage: compile_refusals_test.py <build-dir> [<compiler>]
A compiler given takes the place of the build's with the build's flags: those of a build made with
a compiler of its kind (a GCC build's warning options are errors to clang)."""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REFUSED = os.path.normpath(os.path.join(HERE, '..', 'platform', 'refused'))

# source in tests/platform/refused: (the macro that names its case, the source of the library
# whose flags it takes, {case: (what it tries, whether it compiles)})
SOURCES = {
    'run_emit.cpp': ('RUN_EMIT_CASE', 'acq/kinetics_run.cpp', {
        0: ("the run's own life sends its own signal", True),
        1: ("a helper's own life sends the kinetics run's signal", False),
        2: ("a helper makes a life of the kinetics run's kind", False),
        3: ("a helper derives a life of the kinetics run's kind", False),
        4: ("the run keeps its Emit's address past the call", False),
        5: ("the run keeps a copy of its Emit", False),
        6: ("a send with an Emit made outside any life", False),
    }),
    'window_deletion.cpp': ('WINDOW_DELETION_CASE', 'platform/ui/msgbox_widget.cpp', {
        0: ("a window handed to DeleteWhenClosed", True),
        1: ("a window Qt deletes on close", False),
        2: ("a window Qt deletes on close, the attribute brought in by name", False),
    }),
}


def case_lines(source, macro):
    """The lines of the source that belong to each case: those of its #if/#elif branch."""
    lines = {}
    case = None
    branch_of = re.compile(r'#(?:el)?if ' + macro + r' == (\d+)')
    with open(source) as f:
        for number, text in enumerate(f, start=1):
            branch = branch_of.match(text)
            if branch:
                case = int(branch.group(1))
                continue
            if text.startswith(('#else', '#endif')):
                case = None
                continue
            if case is not None:
                lines.setdefault(case, set()).add(number)
    return lines


def error_lines(said, source):
    """The lines of the source that the compiler's errors name."""
    where = re.compile(re.escape(source) + r':(\d+):(?:\d+:)? (?:fatal )?error:')
    return [int(m.group(1)) for m in where.finditer(said)]


def compile_command(build, beside):
    with open(os.path.join(build, 'compile_commands.json')) as f:
        entries = json.load(f)
    for entry in entries:
        if entry['file'].replace(os.sep, '/').endswith('/' + beside):
            args = entry.get('arguments') or shlex.split(entry['command'])
            return entry['directory'], args, entry['file']
    sys.exit(f'{beside} is not in {build}/compile_commands.json')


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
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    runs = []
    for name, (macro, beside, cases) in SOURCES.items():
        source = os.path.join(REFUSED, name)
        directory, args, beside_path = compile_command(sys.argv[1], beside)
        base = without_outputs(args, beside_path)
        if len(sys.argv) == 3:
            base[0] = sys.argv[2]
        lines = case_lines(source, macro)
        missing = [case for case in cases if case not in lines]
        if missing:
            sys.exit(f'{source} has no branch for the cases {missing}')
        for case, (what, compiles) in cases.items():
            command = base + ['-fsyntax-only', f'-D{macro}={case}', source]
            runs.append((name, source, case, what, compiles, lines.get(case, set()), directory,
                         command))

    def compile_case(run):
        directory, command = run[6], run[7]
        return subprocess.run(command, cwd=directory, capture_output=True, text=True,
                              env=dict(os.environ, LC_ALL='C'))

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        results = list(pool.map(compile_case, runs))
    failures = 0
    for (name, source, case, what, compiles, own, _, _), run in zip(runs, results):
        said = run.stderr
        if compiles:
            ok = run.returncode == 0
            print(f'{name} case {case}, {what}: {"compiles" if ok else "FAILS TO COMPILE"}')
        else:
            # Refused for what the case shows: the compile fails, and every error in the source
            # lies on a line of the case (a fault elsewhere would fail every case alike).
            at = error_lines(said, source)
            ok = run.returncode != 0 and bool(at) and all(n in own for n in at)
            print(f'{name} case {case}, {what}: '
                  f'{"refused" if ok else "NOT REFUSED ON ITS OWN LINES"}')
            first = next((line for line in said.splitlines() if 'error' in line), '')
            print(f'  {first.split(source)[-1].strip()}' if first else '  (no error)')
        if not ok:
            print(said)
        failures += not ok
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
