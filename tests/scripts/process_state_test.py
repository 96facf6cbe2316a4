#!/usr/bin/env python3
"""Process-wide state keeps to one rule: a library's module state lives in its `*_state.h`, and
every global, hook and kept object of the program's libraries has a reset that a test program
runs before each test (`platform::RegisterResettable`, `RegisterHooks`, `RegisterHookSlot`,
`RegisterHookWithDefault`, from the library's `*_state.cpp` or from the file beside it).

Refused, outside tests, benchmarks and fuzzers:
- a variable a header keeps for the process (at namespace scope, `inline`, `extern`, `static` or
  plain, not constant) that no reset names;
- such a variable outside a `*_state.h` that is neither a hook (registered with
  `RegisterHooks`) nor registered from the header's own source file (a registry kept beside its
  code);
- a variable a source file keeps for the process (at namespace scope, or `static` or
  `thread_local` in a function or a class, `inline static` too) that no reset names, by its own
  name or the name of the function that hands it out.

Each file is read as the compiler reads it (tests/scripts/source_reading.py) and split into
statements, not lines: a declaration over several lines, two on one line, each name of
`int a = 0, b = 0;` and one behind an attribute are each seen.

A reset is the text of a registration and, followed from it, of the functions it names. A
header's state is reset beside it when its own source file registers the reset, or defines a
function that a registration names itself (a reset folded into another one, such as a folder's
state reset, does not count: that state belongs in the `*_state.h`). Kept without a reset:
constants, references, locks, a window's weak pointer to itself (a `QPointer` only ever set to
`this` or null), which forgets the window when it goes; and the places below, each for the reason
beside it. A weak pointer set to anything else (a window chosen, an owner handed in) keeps it
from one test to the next and needs a reset.

Usage: process_state_test.py [source root]   (the repository by default)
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
SKIPPED = ('tests', 'bench', 'fuzz', 'build', 'libs', 'cmake', 'scripts')
HEADERS = source_reading.layers.HEADER_EXTENSIONS
SOURCES = source_reading.layers.SOURCE_EXTENSIONS
# Types whose objects hold nothing a test could leave behind.
STATELESS = re.compile(r'^(?:std::)?(?:mutex|recursive_mutex|shared_mutex|condition_variable\w*|'
                       r'once_flag)\b|^(?:std::)?(?:string_view)\b')
# A window's weak pointer to itself, which it sets to this and which forgets it when it goes.
WEAK_POINTER = re.compile(r'^QPointer\b')
KEPT = {
    # The open window of a kind, set by its constructor and cleared by its destructor.
    ('app/ui/main_window.cpp', 'gInstance'): 'the main window',
    ('programs/ui/program_editor.cpp', 'gOpenPrgstd'): 'the phase-program editor',
    ('programs/ui/program_editor.cpp', 'gOpenPrgk400'): 'the quench-flow editor',
    ('programs/ui/ratio_window.cpp', 'gOpenMix1'): 'the ratio-mixing window',
    ('spectra/ui/spectra_window_menus.cpp', 'gBlankSaver'): "the blank's save dialog",
    ('app/instrument_bench.cpp', 'gProgramBench'): 'the first bench, until it goes',
    # Objects that hold nothing a test can change.
    ('app/ui/ucn_display.cpp', 'gTitratorWindows'): "the titrator windows' adaptor",
    ('diodearray/diode_array_services.cpp', 'defaultServices'): "the program's own services",
    ('platform/clock.cpp', 'clock'): 'the steady clock',
    ('graph/ui/graph3d.cpp', 'known'): 'whether the platform draws surfaces',
    # Reads' buffers and caches, which check the file's identity at every read.
    ('data/text_lines.cpp', 'buffer'): 'the shared read buffer',
    # Scratch space each thread fills afresh at every use.
    ('analysis/temp_results.cpp', 'buffers'): "a smoothing's scratch buffers",
    ('platform/ini_file.cpp', 'gReadCache'): 'the settings files read lately',
    ('platform/ini_file.cpp', 'gBatch'): "a batch of reads, its scope's own",
    # What a call in flight asked for: no call is in flight between tests.
    ('cond/ptx2lib_link.cpp', 'depth'): "the library's waiting calls",
    ('cond/ptx2lib_link.cpp', 'stopDue'): "the library's waiting calls",
    ('cond/ptx2lib_link.cpp', 'stopChannel'): "the library's waiting calls",
    ('cond/ptx2lib_link.cpp', 'disconnectDue'): "the library's waiting calls",
    # The simulated bench, for the program's run: its tests start the program in a process of
    # its own.
    ('app/sim_bench.cpp', 'placed'): 'the simulated board',
    ('app/sim_bench.cpp', 'bench'): 'the simulated spectrometers',
    ('sim/sim_board.cpp', 'board'): 'the simulated board',
}
REGISTER = re.compile(r'\b(?:platform::)?Register(?:Resettable|Hooks|HookSlot|HookWithDefault)\b')
NOT_A_VARIABLE = re.compile(
    r'^(?:namespace|class|struct|union|enum|using|typedef|template|friend|static_assert|return|'
    r'public|private|protected|Q_\w+|emit|case|default|if|for|while|switch|do|else|delete|new|'
    r'extern\s+"C"|explicit|virtual|constexpr|consteval|constinit\s+const|const)\b|.*\boperator\b')
# A declaration of one variable: its type, its name, then its start value or its end.
VARIABLE = re.compile(r'^(?P<type>[A-Za-z_][\w:<>,\s\*&]*?[\w>\*&\s])\s*(?P<name>[A-Za-z_]\w*)'
                      r'\s*(?:\[[^\]]*\]\s*)*(?P<end>=(?!=)|\{|;)')


def library_files(root):
    source_reading.forget(root)
    for dirpath, dirs, files in source_reading.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == '.':
            dirs[:] = [d for d in dirs if not d.startswith('.') and d not in SKIPPED]
            continue
        for name in sorted(files):
            # A program's main file is no library's: no test links it.
            if name.endswith(HEADERS + SOURCES) and not name.endswith('main.cpp'):
                rel = os.path.normpath(os.path.join(rel_dir, name))
                yield rel, source_reading.read_code(root, rel).split('\n')


def closing(text, start, opening, closer):
    """The index past the bracket that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closer:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


CALL = re.compile(r'\b([A-Za-z_]\w*)\s*\(')
AFTER_PARAMETERS = re.compile(r'\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?'
                              r'(?:->\s*[\w:<>&\*\s]+?)?\s*(?::[^;{]*)?\{')
KEYWORDS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'decltype', 'alignof'}


def functions(text):
    """(name, start of body, end of body) of each function defined in the text, in order."""
    found = []
    for m in CALL.finditer(text):
        if m.group(1) in KEYWORDS:
            continue
        close = closing(text, m.end() - 1, '(', ')')
        after = AFTER_PARAMETERS.match(text, close)
        if not after:
            continue
        begin = after.end() - 1
        found.append((m.group(1), begin, closing(text, begin, '{', '}')))
    return found


def function_bodies(files):
    """Each function name defined in the sources: (file, text) of its bodies."""
    bodies = {}
    for rel, lines in files.items():
        text = '\n'.join(lines)
        for name, begin, end in functions(text):
            bodies.setdefault(name, []).append((rel, text[begin:end]))
    return bodies


def registrations(files):
    """(file, text) of each registration: its template arguments and its arguments."""
    found = []
    for rel, lines in files.items():
        text = '\n'.join(lines)
        for m in REGISTER.finditer(text):
            at = m.end()
            while at < len(text) and text[at].isspace():
                at += 1
            begin = at
            if at < len(text) and text[at] == '<':
                at = closing(text, at, '<', '>')
            while at < len(text) and text[at].isspace():
                at += 1
            if at < len(text) and text[at] == '(':
                at = closing(text, at, '(', ')')
            found.append((rel, text[begin:at]))
    return found


WORD = re.compile(r'[A-Za-z_]\w*')
# A name that is not a member's (after "." or "->").
NAME = re.compile(r'(?<![\w.>])(?<!->)\s*([A-Za-z_]\w*)')


RESET_FUNCTION = re.compile(r'^(?:Reset|Forget|Clear)[A-Z]\w*$')


def reset_words(texts, bodies):
    """Every name a reset reaches: the names in the registrations and the resets (Reset...,
    Forget..., Clear...) they reach, and in the functions those call, two calls deep."""
    words = set()
    todo = [(text, 0) for text in texts]
    while todo:
        text, depth = todo.pop()
        for word in set(NAME.findall(text)) - words:
            words.add(word)
            reset = RESET_FUNCTION.match(word)
            if reset or depth < 2:
                todo.extend((body, 0 if reset else depth + 1) for _, body in bodies.get(word, []))
    return words


def statements(lines):
    """(line, text, scopes) of each statement of the text outside parentheses, as the compiler
    splits them: at each ';', '{' and '}', a brace that starts a variable's value excepted, with
    the scopes around it ('namespace', 'class', 'function' or 'other', outermost first); a
    statement over several lines is one, at the line it begins on."""
    found, scopes, pending, start, parens, number = [], [], [], None, 0, 1
    text = '\n'.join('' if re.match(r'\s*(?:#|%:)', line) else line for line in lines)
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\n':
            number += 1
        if parens > 0 or c not in ';{}':
            if c == '(':
                parens += 1
            elif c == ')':
                parens = max(0, parens - 1)
            if start is None and not c.isspace():
                start = number
            pending.append(c)
            i += 1
            continue
        head = ''.join(pending).strip()
        if c == '{' and INITIALIZER.search(head) and not NOT_AN_INITIALIZER.search(head):
            end = closing(text, i, '{', '}')
            number += text.count('\n', i, end)
            pending.append(text[i:end])
            i = end
            continue
        if c == ';':
            if head:
                found.append((start, head, tuple(scopes)))
        elif c == '{':
            if re.search(r'\bnamespace\b[^;]*$', head) or re.search(r'\bextern\s*""\s*$', head):
                scopes.append('namespace')
            elif re.search(r'\b(?:class|struct|union)\b[^;()]*$', head) and \
                    not re.search(r'\)\s*$', head):
                scopes.append('class')
            elif re.search(r'\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?'
                           r'(?:->\s*[\w:<>&*\s]+)?$', head) or \
                    re.search(r'\)\s*:[^;]*$', head) or (scopes and scopes[-1] == 'function'):
                scopes.append('function')
            else:
                scopes.append('other')
        elif c == '}':
            if scopes:
                scopes.pop()
        pending, start = [], None
        i += 1
    return found


# A brace after a name or an = holds a variable's value, not a block.
INITIALIZER = re.compile(r'(?:[\w\]>]|=)\s*$')
NOT_AN_INITIALIZER = re.compile(r'\b(?:namespace|class|struct|union|enum|else|do|try|extern)\b'
                                r'[^;()]*$|->|^(?:public|private|protected)\s*:|\)\s*'
                                r'(?:const|noexcept|override|final|mutable)\s*$')
ATTRIBUTE = re.compile(r'\[\[[^\]]*\]\]\s*|\balignas\s*\([^()]*\)\s*')
STORAGE_WORDS = re.compile(r'^(?:(?:static|inline|extern|thread_local|mutable)\s+)+')


def declarators(rest):
    """The names a declaration goes on to declare after its first: `int a = 0, b = 0;`."""
    names, depth, part = [], 0, ''
    for c in rest + ',':
        if c in '([{<':
            depth += 1
        elif c in ')]}>':
            depth = max(0, depth - 1)
        if c == ',' and depth == 0:
            m = re.match(r'\s*[*&]*\s*([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?:=|\{|$)', part)
            if m and part is not None:
                names.append(m.group(1))
            part = ''
            continue
        part += c
    return names[1:] if names else []


def declarations(rel, lines):
    """(line, name, place, type) of each variable the file keeps for the process: place is
    'header', 'namespace' or 'static' (a static or thread_local in a function or a class)."""
    found = []
    header = rel.endswith(HEADERS)
    for number, statement, scopes in statements(lines):
        stripped = ATTRIBUTE.sub('', ' '.join(statement.split()))
        if not stripped or NOT_A_VARIABLE.match(stripped):
            continue
        in_function = 'function' in scopes
        at_namespace = all(s == 'namespace' for s in scopes)
        words = STORAGE_WORDS.match(stripped + ' ')
        words = words.group(0).split() if words else []
        decl = stripped[len(' '.join(words)):].lstrip() if words else stripped
        is_static = 'static' in words or 'thread_local' in words
        m = VARIABLE.match(decl + ';')
        constant = re.match(r'(?:constexpr|const|constinit\s+const)\b', decl) or \
            re.search(r'\bconst\s*(?:[*&]\s*)?$', m.group('type')) if m else True
        if not m or constant or '(' in m.group('type') or \
                m.group('type').rstrip().endswith('&') or \
                re.match(r'(?:return|else|throw|goto|co_return)\b', m.group('type')) or \
                STATELESS.match(m.group('type').strip()):
            continue
        kind = m.group('type').strip()
        if at_namespace and not in_function and header and 'static' not in words and \
                'extern' not in words and 'inline' not in words:
            place = 'header'   # a variable a header defines, kept whatever its form
        elif at_namespace and not in_function and header:
            place = 'header'
        elif at_namespace and not header and 'extern' not in words:
            place = 'namespace'
        elif is_static and not at_namespace:
            place = 'static'
        else:
            continue
        rest = decl[m.start('name'):]
        for name in [m.group('name')] + declarators(rest):
            found.append((number, name, place, kind))
    return found


def enclosing_function(lines, number):
    """The name of the innermost function whose body holds the line."""
    text = '\n'.join(lines)
    at = len('\n'.join(lines[:number - 1]))
    inner = None
    for name, begin, end in functions(text):
        if begin < at < end and (inner is None or begin > inner[1]):
            inner = (name, begin)
    return inner[0] if inner else None


def own_pointer(name, files):
    """Whether the files set the weak pointer to nothing but this or null."""
    assigned = re.compile(r'(?<![\w.>])' + re.escape(name) + r'\s*=(?!=)\s*([^;]*);')
    values = [m.group(1).strip() for lines in files.values()
              for m in assigned.finditer('\n'.join(lines))]
    return all(v in ('this', 'nullptr', '{}', 'NULL') for v in values)


def escapes(root):
    """"path:line: what" for each variable kept for the process against the rule."""
    files = dict(library_files(root))
    sources = {rel: lines for rel, lines in files.items() if rel.endswith(SOURCES)}
    bodies = function_bodies(sources)
    regs = registrations(sources)
    reset = reset_words([text for _, text in regs], bodies)
    # The functions a registration names itself.
    registered = {word for _, text in regs for word in WORD.findall(text)}
    hooks = set()
    for _, text in regs:
        if text.startswith('<'):
            hooks.update(WORD.findall(text[:closing(text, 0, '<', '>')]))
    found = []
    for rel, lines in sorted(files.items()):
        stem = os.path.splitext(rel)[0]
        # What the registrations of the header's own source file, and the resets defined there
        # that a registration reaches, name.
        beside = reset_words([text for where, text in regs
                              if os.path.splitext(where)[0] == stem] +
                             [body for name, defined in bodies.items() if name in registered
                              for where, body in defined
                              if os.path.splitext(where)[0] == stem], bodies)
        for number, name, place, kind in declarations(rel, lines):
            if (rel.replace(os.sep, '/'), name) in KEPT:
                continue
            if WEAK_POINTER.match(kind) and name not in reset and \
                    own_pointer(name, files if place == 'header' else {rel: lines}):
                continue
            if place == 'header':
                if name not in reset:
                    found.append(f'{rel}:{number}: {name} has no reset')
                elif not os.path.basename(stem).endswith('_state') and name not in hooks and \
                        name not in beside:
                    found.append(f'{rel}:{number}: {name} is module state outside a *_state.h')
            elif name not in reset:
                owner = enclosing_function(lines, number) if place == 'static' else None
                if owner is None or owner not in reset:
                    found.append(f'{rel}:{number}: {name} has no reset')
    return found


class ProcessStateTest(unittest.TestCase):
    def test_the_tree_keeps_to_the_rule(self):
        self.assertEqual(escapes(SOURCE), [])

    def test_each_escape_is_refused(self):
        tree = tempfile.mkdtemp()
        files = {
            'titrator/titrator_state.h': 'inline float gSlope = 0;\ninline float gLeft = 0;\n'
                                         'inline constexpr float kLaw = 1;\n',
            'titrator/titrator_state.cpp': 'void ResetTitratorState() { gSlope = 0; ResetLine(); }\n'
                                           'const bool r = platform::RegisterResettable(\n'
                                           '    "t", 1, &ResetTitratorState);\n',
            'titrator/peltier.h': '#pragma once\ninline float gSetPoint = 20;\n'
                                  'inline std::string gFolder;  // reset, but not beside\n'
                                  'extern Seams gSeams;\ninline const int kOne = 1;\n'
                                  'struct Law {\n  static inline int made = 0;\n'
                                  '  float slope = 0;\n};\n'
                                  'inline Boxes gBoxes;\n',
            'titrator/peltier.cpp': 'namespace titrator {\nnamespace {\n'
                                    'int calls = 0;\nstd::mutex lock;\n'
                                    'QPointer<QWidget> window;\n}\n'
                                    'Seams gSeams;\n'
                                    'Blocks& blocks() {\n  static Blocks list{};\n'
                                    '  return list;\n}\n'
                                    'Clock& clock() {\n  static Clock c;\n  return c;\n}\n'
                                    'void wait(int ms) {\n  static bool waiting = false;\n'
                                    '  const int n = ms;\n  if (waiting) return;\n}\n'
                                    'void again() { gSetPoint = 20; }\n'
                                    'const bool k = platform::RegisterHooks<gSeams>("s", 1) &&\n'
                                    '  platform::RegisterHookSlot<clock>("c", 1);\n}\n',
            # Reset by a function beside it that only the folder's state reset calls: state of
            # the folder kept outside its state file.
            'titrator/line.h': 'inline int gLine = 0;\nvoid ResetLine();\n',
            'titrator/line.cpp': 'void ResetLine() { gLine = 0; }\n',
            # A window's pointer to itself, and one to a window handed in.
            'titrator/ui/window.cpp': 'namespace {\nQPointer<W> gSelf;\nQPointer<W> gOwner;\n'
                                      'QPointer<W> gChosen;\n}\n'
                                      'W::W() { gSelf = this; }\nW::~W() { gSelf = nullptr; }\n'
                                      'void Own(W* w) { gOwner = w; }\n'
                                      'void Choose(W* w) { gChosen = w; }\n'
                                      'const bool r = platform::RegisterResettable(\n'
                                      '    "w", 6, [] { gChosen = nullptr; });\n',
            'graph/registry.h': 'inline std::vector<int*> gOpen;\n',
            'graph/registry.cpp': 'void forget() { gOpen.clear(); }\n'
                                  'const bool k = platform::RegisterResettable("r", 1, forget);\n',
            'graph/graph_state.cpp': 'const bool k = platform::RegisterResettable("g", 1, [] {\n'
                                     '  gBoxes = {};\n  titrator::gFolder.clear();\n});\n',
        }
        try:
            for path, text in files.items():
                os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(tree, path), 'w') as f:
                    f.write(text)
            self.assertEqual(escapes(tree), [
                'titrator/line.h:1: gLine is module state outside a *_state.h',
                'titrator/peltier.cpp:3: calls has no reset',
                'titrator/peltier.cpp:9: list has no reset',
                'titrator/peltier.cpp:17: waiting has no reset',
                'titrator/peltier.h:2: gSetPoint has no reset',
                'titrator/peltier.h:3: gFolder is module state outside a *_state.h',
                'titrator/peltier.h:7: made has no reset',
                'titrator/peltier.h:10: gBoxes is module state outside a *_state.h',
                'titrator/titrator_state.h:2: gLeft has no reset',
                'titrator/ui/window.cpp:3: gOwner has no reset',
            ])
        finally:
            shutil.rmtree(tree)


if __name__ == '__main__':
    SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ROOT
    unittest.main()
