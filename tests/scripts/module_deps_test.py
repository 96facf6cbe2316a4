#!/usr/bin/env python3
"""Every program of the build that links a library loading a module by name at run time has that
module among what building it builds: `cmake --build --target test_acq` alone gives the test
program the libptx2lib.so its potentiostat runs load from bin/. The potentiostat link (cond)
loads libptx2lib.so, the diode-array driver (diodearray) liborvex.so, which brings liblink.so.

Usage: module_deps_test.py <build-dir> <ninja>"""
import subprocess
import sys

# The static library whose code loads a module, and the module it loads.
LOADERS = {
    'cond/libcond.a': 'bin/libptx2lib.so',
    'diodearray/libdiodearray.a': 'bin/liborvex.so',
}


def ninja(build, tool, *args):
    return subprocess.run([NINJA, '-C', build, '-t', tool, *args], check=True,
                          capture_output=True, text=True, errors='replace').stdout


def programs(build):
    """The programs the build makes in bin/."""
    found = []
    for line in ninja(build, 'targets', 'all').splitlines():
        name, _, rule = line.partition(': ')
        if name.startswith('bin/') and rule.startswith('CXX_EXECUTABLE_LINKER'):
            found.append(name)
    return found


def needs(build, program):
    """What building the program builds first: its libraries and its other dependencies."""
    inputs = set()
    section = None
    for line in ninja(build, 'query', program).splitlines():
        if not line.startswith(' '):
            continue
        if line.strip().startswith('input:'):
            section = 'input'
            continue
        if line.strip().startswith('outputs:'):
            section = 'outputs'
            continue
        if section == 'input':
            inputs.add(line.strip().lstrip('|').strip())
    return inputs


def problems(build):
    found = []
    listed = programs(build)
    if not listed:
        found.append('no program found in ' + build)
    for program in listed:
        inputs = needs(build, program)
        for library, module in LOADERS.items():
            if library in inputs and module not in inputs:
                found.append(f'{program} links {library}, which loads {module}, '
                             f'but does not depend on it')
    return found


if __name__ == '__main__':
    NINJA = sys.argv[2]
    found = problems(sys.argv[1])
    for p in found:
        print(p)
    sys.exit(1 if found else 0)
