#!/usr/bin/env python3
"""DESIGN.md names only what exists: every path, class, function, option and command it puts in
backticks or in a code block is looked for in the tree.

- a path (with "/" or a file extension) exists; one with "*" matches a file; a part in <...> or
  {...} stands for any name, and the part before it exists;
- a qualified name (`daq::AcquisitionRight::take`) has each part declared inside the one before
  it, when that one is a namespace or a class of ours (the body of a `namespace daq` or a `class
  AcquisitionRight` names the next part, or a definition `AcquisitionRight::take` does), and every
  part is a word of the code; the sources are read as the compiler reads them
  (tests/scripts/source_reading.py), so a name only a comment holds is not declared;
- a command's program exists (a script, a test program, a fuzz target), its "--" options appear
  in the tree, and the suite a CTest pattern or a test filter names is a suite of that program;
- any other word of a code span appears in the code.

Usage: design_names_test.py [source root]   (the repository by default)
"""
import glob
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_reading  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
SOURCE_SUFFIXES = source_reading.CODE_EXTENSIONS + ('.py', '.cmake', '.txt', '.json', '.supp')
WORD = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')
# Programs that are not ours: their options are not looked for in the tree.
FOREIGN_PROGRAMS = {'cmake', 'ctest', 'xvfb-run', 'python3'}
PLACEHOLDER = re.compile(r'<[^>]*>|\{[^}]*\}')


def spans(text):
    """The backticked spans of the prose and the lines of the code blocks."""
    found, fenced = [], False
    for line in text.splitlines():
        if line.startswith('```'):
            fenced = not fenced
            continue
        if fenced:
            if line.strip():
                found.append(line.strip())
        else:
            found.extend(re.findall(r'`([^`]+)`', line))
    return found


class Tree:
    """The source files of a root, read once."""

    def __init__(self, root):
        self.root = root
        self.texts = {}
        source_reading.forget(root)
        for dirpath, dirs, files in source_reading.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith('.') and not d.startswith('build')
                       and d not in ('seeds', 'fixtures')]
            for name in files:
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                if name.endswith(source_reading.CODE_EXTENSIONS):
                    # The code as the compiler reads it: a name only a comment holds is gone.
                    self.texts[rel] = source_reading.read_code(root, rel, keep_strings=True)
                elif name.endswith(SOURCE_SUFFIXES) or rel.startswith('scripts' + os.sep):
                    with open(path, encoding='latin-1') as f:
                        self.texts[rel] = f.read()
        self.words = set()
        for text in self.texts.values():
            self.words.update(WORD.findall(text))
        self.namespaces = {m for t in self.texts.values()
                           for m in re.findall(r'\bnamespace\s+(\w+)\s*\{', t)}
        self.classes = {m for t in self.texts.values()
                        for m in re.findall(r'\b(?:class|struct)\s+(\w+)\s*[:{]', t)}

    def exists(self, path):
        return os.path.exists(os.path.join(self.root, path))

    def declared_in(self, outer, inner):
        """The body of some namespace `outer` or class `outer` names `inner`, or a definition
        names it as outer::inner."""
        opener = re.compile(r'\bnamespace\s+' + re.escape(outer) + r'\s*\{|\b(?:class|struct)\s+'
                            + re.escape(outer) + r'\b[^;{]*\{')
        word = re.compile(r'\b' + re.escape(inner) + r'\b')
        qualified = re.compile(r'\b' + re.escape(outer) + r'\s*::\s*' + re.escape(inner) + r'\b')
        for rel, text in self.texts.items():
            if not rel.endswith(source_reading.CODE_EXTENSIONS):
                continue
            if qualified.search(text):
                return True
            for m in opener.finditer(text):
                depth, end = 0, len(text)
                for i in range(m.end() - 1, len(text)):
                    depth += {'{': 1, '}': -1}.get(text[i], 0)
                    if depth == 0:
                        end = i
                        break
                if word.search(text, m.end(), end):
                    return True
        return False

    def suites(self, program):
        """The test suites of a test program (test_<folder> or test_<folder>_ui)."""
        folder = program[len('test_'):]
        ui = folder.endswith('_ui') and self.exists(os.path.join('tests', folder[:-3], 'ui'))
        where = os.path.join('tests', folder[:-3], 'ui') if ui else os.path.join('tests', folder)
        found = set()
        for rel, text in self.texts.items():
            if os.path.dirname(rel) == where:
                found.update(re.findall(r'\bTEST(?:_F|_P)?\(\s*(\w+)', text))
        return found


def path_problem(tree, token):
    token = token.rstrip('/').rstrip('.,;')
    if token.startswith('./'):
        token = token[2:]
    program = test_program(token)
    if program:
        return None if tree.exists(os.path.join('tests', program_folder(program))) else \
            f'{token}: no test program {program}'
    match = re.match(r'build/fuzz/bin/(fuzz_\w+)$', token)
    if match:
        return None if tree.exists(f'fuzz/{match.group(1)}.cpp') else f'{token}: no fuzz target'
    placeholder = PLACEHOLDER.search(token)
    if placeholder:
        before = os.path.dirname(token[:placeholder.start()] + 'x')
        return None if not before or tree.exists(before) else f'{token}: no {before}'
    if '*' in token:
        pattern = os.path.join(tree.root, token) if '/' in token else \
            os.path.join(tree.root, '**', token)
        return None if glob.glob(pattern, recursive=True) else f'{token}: matches no file'
    return None if tree.exists(token) else f'{token}: no such file or folder'


def test_program(token):
    match = re.match(r'(?:build/\w+/bin/)?(test_\w+)$', token)
    return match.group(1) if match else None


def program_folder(program):
    folder = program[len('test_'):]
    return folder[:-3] + '/ui' if folder.endswith('_ui') else folder


def name_problem(tree, token):
    token = re.sub(r'\(\)$', '', token)
    parts = [p for p in token.split('::') if p]
    for part in parts:
        if part not in tree.words and not (part.endswith('_ui') and tree.exists(
                os.path.join(part[:-3], 'ui'))):
            return f'{token}: no {part} in the code'
    for outer, inner in zip(parts, parts[1:]):
        if (outer in tree.namespaces or outer in tree.classes) and outer != 'std' \
                and not tree.declared_in(outer, inner):
            return f'{token}: {inner} is not declared in {outer}'
    return None


def option_problem(tree, option):
    option = option.split('=')[0]
    return None if any(option in t for t in tree.texts.values()) else \
        f'{option}: no such option in the tree'


def command_problems(tree, line):
    """The problems of a command line: its program, its options, the suites it names."""
    words = [w.strip("'\"") for w in line.split()]
    while words and re.match(r'[A-Z_]+=', words[0]):
        words.pop(0)
    if not words:
        return []
    program, problems = words[0], []
    foreign = program in FOREIGN_PROGRAMS
    if '/' in program:
        problem = path_problem(tree, program)
        if problem:
            return [problem]
    elif not foreign and program not in tree.words:
        return [f'{line}: no program {program}']
    tested = test_program(program.lstrip('./'))
    for i, word in enumerate(words[1:], 1):
        before = words[i - 1]
        if before == '--target':
            if word.startswith('test_') and not tree.exists(
                    os.path.join('tests', program_folder(word))):
                problems.append(f'{line}: no test program {word}')
            tested = word if word.startswith('test_') else tested
        elif before == '-R':
            match = re.match(r'\^(\w+)\\\.(\w+)', word)
            if match:
                program_name = 'test_' + match.group(1)
                if match.group(2) not in tree.suites(program_name):
                    problems.append(f'{line}: no suite {match.group(2)} in {program_name}')
        elif word.startswith('--gtest_filter='):
            suite = word.split('=', 1)[1].strip("'\"").split('.')[0]
            if tested and suite not in tree.suites(tested):
                problems.append(f'{line}: no suite {suite} in {tested}')
        elif word.startswith('--') and not foreign:
            problem = option_problem(tree, word)
            if problem:
                problems.append(f'{line}: {problem}')
        elif '/' in word and not word.startswith('-') and not foreign:
            problem = path_problem(tree, word)
            if problem:
                problems.append(problem)
    return problems


def code_problems(tree, span):
    """A span of code: every word of it appears in the code."""
    missing = [w for w in WORD.findall(span) if w not in tree.words]
    return [f'{span}: no {", ".join(missing)} in the code'] if missing else []


COMMAND_START = re.compile(
    r'^(?:[A-Z_]+=\S+\s+)*(?:\./)?(?:scripts/|build/|(?:cmake|ctest|fxqtr200)(?:\s|$))')


def problems_of(tree, text):
    problems = []
    for span in spans(text):
        span = span.strip()
        if COMMAND_START.match(span):
            problems.extend(command_problems(tree, span))
        elif re.fullmatch(r'--[\w-]+', span):
            problem = option_problem(tree, span)
            if problem:
                problems.append(problem)
        elif re.fullmatch(r'[\w.*<>{}/-]+', span) and ('/' in span or re.search(
                r'\.(h|cpp|md|py|cmake|txt|json)$', span)):
            problem = path_problem(tree, span)
            if problem:
                problems.append(problem)
        elif re.fullmatch(r'[\w:]+(\(\))?', span):
            if re.fullmatch(r'[A-Z0-9_]+_', span):
                if not any(span in t for t in tree.texts.values()):
                    problems.append(f'{span}: no such prefix in the tree')
                continue
            problem = name_problem(tree, span)
            if problem:
                problems.append(problem)
        elif ' ' not in span and (PLACEHOLDER.search(span) or span == 'g...'):
            prefix = PLACEHOLDER.split(span)[0]
            if prefix and not any(prefix in t for t in tree.texts.values()):
                problems.append(f'{span}: no {prefix} in the tree')
        else:
            problems.extend(code_problems(tree, span))
    return problems


class DesignNames(unittest.TestCase):
    root = ROOT

    def test_every_name_of_the_design_exists(self):
        with open(os.path.join(self.root, 'DESIGN.md'), encoding='utf-8') as f:
            text = f.read()
        self.assertEqual(problems_of(Tree(self.root), text), [])

    def test_a_name_that_is_not_there_is_reported(self):
        tree_files = {
            'daq/acquisition_right.h': 'namespace daq {\nclass AcquisitionRight {\n'
                                       '  bool take();\n};\n}\n',
            'daq/acquisition_hold.h': 'namespace daq {\nclass AcquisitionHold {\n'
                                      '  void release();\n};\n}\n',
            'daq/CMakeLists.txt': 'fluxora_subsystem(daq)\n',
            'app/sim_bench.h': 'inline constexpr const char* kOption = "--sim-bench";\n',
            'scripts/check_layers': '# --table prints the table\n',
            'tests/daq/acquisition_right_test.cpp': 'TEST(AcquisitionRightTest, Takes) {}\n',
        }
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for path, text in tree_files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        tree = Tree(root)
        good = ('`daq/acquisition_right.h` `daq::AcquisitionRight::take` `--sim-bench` '
                '`scripts/check_layers --table` `*_right.h` `tests/<folder>/ui`\n'
                "```\nctest --test-dir build/dev -R '^daq\\.AcquisitionRightTest'\n"
                "build/dev/bin/test_daq --gtest_filter='AcquisitionRightTest.*'\n```\n")
        self.assertEqual(problems_of(tree, good), [])
        planted = [
            ('a file', '`daq/acquisition_rights.h`'),
            ('a glob', '`*_wrong.h`'),
            ('a member of the wrong class', '`daq::AcquisitionHold::take`'),
            ('a function', '`daq::AcquisitionRight::give()`'),
            ('an option', '`--sim-benches`'),
            ('a script option', '`scripts/check_layers --tables`'),
            ('a script', '`scripts/check_layer`'),
            ('a suite in a CTest pattern', "```\nctest -R '^daq\\.AcquisitionTest'\n```"),
            ('a suite in a filter', "```\nbuild/dev/bin/test_daq --gtest_filter='Right.*'\n```"),
            ('a test program', '`build/dev/bin/test_acq`'),
            ('a word of code', '`AcquisitionRight right; right.grab();`'),
        ]
        for what, text in planted:
            with self.subTest(what):
                self.assertNotEqual(problems_of(tree, text), [], text)


if __name__ == '__main__':
    if len(sys.argv) > 1 and not sys.argv[1].startswith('-'):
        DesignNames.root = os.path.abspath(sys.argv.pop(1))
    unittest.main()
