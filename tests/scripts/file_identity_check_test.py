#!/usr/bin/env python3
"""One road for the identity kept of a file (platform/file_identity.h).

A reader keeps the identity of the file it read from its own bytes (platform::ReadIdentity, the
readers' kept(), platform::ReadWholeFile); a writer from the bytes it wrote
(platform::SafeFileWriter::written). Outside platform/file_identity.{h,cpp} (and the writer,
platform/safe_write.cpp, for the written identity), no code of the program (tests, benchmarks and
fuzzers aside)
- keeps an identity by reading the file once more (`KeptIdentityOfFile`,
  `KeptIdentityOfOpenFile`): that read need not see the bytes the reader saw;
- keeps a written identity of its own (`KeptIdentityOfWritten`);
- takes an identity by name right after a write (`IdentityOfFile`, `IdentityOfOpenFile`,
  `IdentityOfStat` within a few lines after a commit or a whole-file write): another program may
  have written the file in between, and the digest of what was written is lost;
- keeps an identity by name as the one a data set or an editor knows (`Source`, `fileSource`,
  `SequenceSource`, `written`, `known` set from `IdentityOfFile` or `IdentityOfOpenFile`).

Each file is read as the compiler reads it (tests/scripts/source_reading.py): a call split over
lines is one call, and a name taken by address is a use.

Usage: file_identity_check_test.py [source root]   (the repository by default)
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
THE_ROAD = {os.path.join('platform', 'file_identity.h'),
            os.path.join('platform', 'file_identity.cpp')}
THE_WRITER = os.path.join('platform', 'safe_write.cpp')
SKIPPED = ('tests', 'bench', 'fuzz', 'build')
SUFFIXES = source_reading.CODE_EXTENSIONS
# How many lines after a write an identity by name counts as taken right after it.
AFTER_WRITE_LINES = 12

# Any mention: a call, split over lines or not, or its address taken to call it later.
READ_AGAIN = re.compile(r'\bKeptIdentityOf(File|OpenFile)\b')
WRITTEN = re.compile(r'\bKeptIdentityOfWritten\b')
BY_NAME = re.compile(r'\bIdentityOf(File|OpenFile|Stat)\s*\(')
A_WRITE = re.compile(r'\.\s*commit\s*\(|\bWriteFileReplacing\s*\(|\bWriteKnownFile\s*\(|'
                     r'\bWrite\w*(File|Data)\s*\(|\bSave\w*File\s*\(')
KEPT_BY_NAME = re.compile(r'\b(Source|fileSource|SequenceSource|written|known)\s*=\s*[^=;][^;]*'
                          r'\bIdentityOf(File|OpenFile)\s*\(')


def escapes(root):
    """"path:line: what" for each place that keeps an identity off the one road."""
    found = []
    source_reading.forget(root)
    for dirpath, dirs, files in source_reading.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == '.':
            dirs[:] = [d for d in dirs if not d.startswith('.') and d not in SKIPPED]
        for name in sorted(files):
            if not name.endswith(SUFFIXES):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            if rel in THE_ROAD:
                continue
            text = source_reading.read_code(root, rel)
            lines = text.split('\n')

            def lines_of(pattern):
                return {text.count('\n', 0, m.start()) + 1 for m in pattern.finditer(text)}
            again, written, kept = lines_of(READ_AGAIN), lines_of(WRITTEN), lines_of(KEPT_BY_NAME)
            last_write = None
            for number, code in enumerate(lines, 1):
                if number in again:
                    found.append(f'{rel}:{number}: reads the file again for its identity')
                if number in written and rel != THE_WRITER:
                    found.append(f'{rel}:{number}: keeps a written identity of its own')
                if number in kept:
                    found.append(f'{rel}:{number}: keeps an identity taken by name')
                elif (BY_NAME.search(code) and last_write is not None and
                      number - last_write <= AFTER_WRITE_LINES):
                    found.append(f'{rel}:{number}: takes an identity by name after a write')
                if A_WRITE.search(code):
                    last_write = number
                # A function's end ends what its write counts for.
                if code.startswith('}'):
                    last_write = None
    return found


class FileIdentityCheckTest(unittest.TestCase):
    def test_the_tree_keeps_to_the_one_road(self):
        self.assertEqual(escapes(SOURCE), [])

    def check(self, text, rel=os.path.join('data', 'reader.cpp')):
        tree = tempfile.mkdtemp()
        try:
            os.makedirs(os.path.join(tree, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(tree, rel), 'w') as f:
                f.write(text)
            return escapes(tree)
        finally:
            shutil.rmtree(tree)

    def test_the_temporary_folder_inside_the_tree_is_not_read(self):
        # A relative TMPDIR lies inside the tree, where other tests' scratch trees come and go
        # while the check reads it: none of them is the tree's code.
        tree = tempfile.mkdtemp()
        scratch = os.path.join(tree, 'tmp dir with a space')
        kept = tempfile.tempdir
        try:
            os.makedirs(os.path.join(scratch, 'tmpab12', 'data'))
            with open(os.path.join(scratch, 'tmpab12', 'data', 'reader.cpp'), 'w') as f:
                f.write('  const FileIdentity read = platform::KeptIdentityOfFile(path);\n')
            tempfile.tempdir = scratch
            self.assertEqual(escapes(tree), [])
        finally:
            tempfile.tempdir = kept
            shutil.rmtree(tree)

    def test_each_way_off_the_road_is_refused(self):
        at = os.path.join('data', 'reader.cpp') + ':'
        cases = [
            ('  const FileIdentity read = platform::KeptIdentityOfFile(path);\n',
             at + '1: reads the file again for its identity'),
            ('  h.Source = KeptIdentityOfOpenFile(in.descriptor());\n',
             at + '1: reads the file again for its identity'),
            ('  known = platform::KeptIdentityOfWritten(fd, digest);\n',
             at + '1: keeps a written identity of its own'),
            ('  data.Header.Source = data::IdentityOfFile(path);\n',
             at + '1: keeps an identity taken by name'),
            ('  prg().fileSource = platform::IdentityOfOpenFile(fd);\n',
             at + '1: keeps an identity taken by name'),
            ('  if (!(out.open() && out.write(bytes) && out.commit())) return false;\n'
             '  // the file as written\n'
             '  const FileIdentity now = IdentityOfFile(path);\n',
             at + '3: takes an identity by name after a write'),
            ('  ok = WriteBinaryData(path, X, Y, 1, n, h);\n'
             '  struct stat st {};\n'
             '  if (::stat(path.c_str(), &st) == 0) id = IdentityOfStat(st);\n',
             at + '3: takes an identity by name after a write'),
            ('  WriteFileReplacing(path, text);\n  *identity = IdentityOfFile(path);\n',
             at + '2: takes an identity by name after a write'),
        ]
        for text, what in cases:
            self.assertEqual(self.check(text), [what], text)

    def test_what_the_road_allows_passes(self):
        kept = [
            # Checks by name before a read or a write, and the writer's own identity.
            '  const FileIdentity now = IdentityOfFile(target);\n'
            '  if (now == known) return true;\n',
            '  if (!(out.open() && out.write(bytes) && out.commit())) return false;\n'
            '  known = out.written();\n',
            '  h.Source = file.kept();\n',
            '  const platform::WholeFile file = platform::ReadWholeFile(path, kMost);\n',
            # A write in one function, a check by name in the next.
            'bool save() {\n  return out.commit();\n}\n'
            'bool unchanged(int fd) { return IdentityOfOpenFile(fd) == before; }\n',
            '  // KeptIdentityOfFile(path) in a comment is no read\n',
            '  warn("IdentityOfFile(path) after .commit() in a text");\n',
        ]
        for text in kept:
            self.assertEqual(self.check(text), [], text)
        # The road itself, the writer, and the tests are not held.
        self.assertEqual(self.check('x = KeptIdentityOfFile(p);\n',
                                    os.path.join('platform', 'file_identity.cpp')), [])
        self.assertEqual(self.check('written_ = KeptIdentityOfWritten(fd_, digest_);\n',
                                    os.path.join('platform', 'safe_write.cpp')), [])
        self.assertEqual(self.check('x = KeptIdentityOfFile(p);\n',
                                    os.path.join('tests', 'data', 'reader_test.cpp')), [])


if __name__ == '__main__':
    SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ROOT
    unittest.main()
