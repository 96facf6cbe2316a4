#!/usr/bin/env python3
"""The layer check on a small tree built with the project's own cmake/fluxora.cmake and Ninja:
platform <- core <- data, with spectro beside data; platform keeps a door (board_in_use.h, its
source defining BoardInUse) that only app/ may reach. The tree as written configures, builds and
passes; each plant, the way a developer might write it, fails the configuration or the check."""
import contextlib
import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'scripts', 'check_layers')

TOP = """cmake_minimum_required(VERSION 3.25)
project(Small LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
foreach(qt Core SerialPort Network Gui Widgets PrintSupport Svg)
  add_library(Qt6::${qt} INTERFACE IMPORTED)
endforeach()
include(cmake/fluxora.cmake)
foreach(sub platform core data spectro app)
  add_subdirectory(${sub})
endforeach()
fluxora_check_layers()
"""
TREE = {
    'platform/CMakeLists.txt': 'fluxora_subsystem(platform LAYER 1)\n'
                               'fluxora_private_header(board_in_use.h ALSO app)\n',
    'platform/board.h': '#pragma once\nnamespace platform {\nstruct Board { int id = 0; };\n}\n',
    'platform/board.cpp': '#include "platform/board.h"\n',
    'platform/board_in_use.h': '#pragma once\n#include "platform/board.h"\n'
                               'namespace platform {\nBoard& BoardInUse();\n}\n',
    'platform/board_in_use.cpp': '#include "platform/board_in_use.h"\nnamespace platform {\n'
                                 'Board& BoardInUse() { static Board b; return b; }\n}\n',
    'core/CMakeLists.txt': 'fluxora_subsystem(core LAYER 2 LIBS platform)\n',
    'core/numbers.h': '#pragma once\n#include "platform/board.h"\ninline int Twice(int n) '
                      '{ return 2 * n; }\n',
    'core/numbers.cpp': '#include "core/numbers.h"\n',
    'data/CMakeLists.txt': 'fluxora_subsystem(data LAYER 3 LIBS core platform)\n',
    'data/trace.h': '#pragma once\n#include "core/numbers.h"\nint TraceLength();\n',
    'data/trace.cpp': '#include "data/trace.h"\nint TraceLength() { return Twice(2); }\n',
    'spectro/CMakeLists.txt': 'fluxora_subsystem(spectro LAYER 3 LIBS core platform)\n',
    'spectro/drive.h': '#pragma once\n#include "platform/board.h"\n'
                       'int DriveOf(platform::Board& board);\n',
    'spectro/drive.cpp': '#include "spectro/drive.h"\n'
                         'int DriveOf(platform::Board& board) { return board.id; }\n',
    'app/CMakeLists.txt': 'fluxora_subsystem(app LAYER 4 LIBS data spectro core platform)\n',
    'app/wiring.cpp': '#include "data/trace.h"\n#include "platform/board_in_use.h"\n'
                      '#include "spectro/drive.h"\n'
                      'int Wire() { return DriveOf(platform::BoardInUse()) + TraceLength(); }\n',
    'README.md': '| layer | folder | ui/ layer | what it holds |\n|---|---|---|---|\n'
                 '| 1 | `platform/` | - | a |\n| 2 | `core/` | - | b |\n'
                 '| 3 | `data/` | - | c |\n| 3 | `spectro/` | - | d |\n| 4 | `app/` | - | e |\n',
}
# A door to the board outside app/: a wrapper with a defaulted argument, the door declared anew.
SPECTRO_DOOR = ('#include "platform/board.h"\nnamespace platform { Board& BoardInUse(); }\n'
                'platform::Board& BoardOr(platform::Board* b = nullptr) '
                '{ return b ? *b : platform::BoardInUse(); }\n')


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='check layers ')  # a space, as a clone's path may hold
        self.addCleanup(shutil.rmtree, self.root)
        self.write({'CMakeLists.txt': TOP, **TREE})
        os.makedirs(os.path.join(self.root, 'cmake'))
        shutil.copy(os.path.join(ROOT, 'cmake', 'fluxora.cmake'), os.path.join(self.root, 'cmake'))
        subprocess.run(['git', 'init', '-q', self.root], check=True)
        subprocess.run(['git', '-C', self.root, 'add', '-A'], check=True)
        self.build = os.path.join(self.root, 'build')

    def write(self, files):
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)

    @contextlib.contextmanager
    def planted(self, files):
        """The files written over the tree for a case, and the tree put back as it was after it,
        whatever the case's outcome, so that the next case starts from the tree as written."""
        made = []
        for path in files:
            folder = os.path.dirname(os.path.join(self.root, path))
            while not os.path.isdir(folder):
                made.append(folder)
                folder = os.path.dirname(folder)
        self.write(files)
        try:
            yield
        finally:
            for path in files:
                if path in TREE:
                    self.write({path: TREE[path]})
                else:
                    os.remove(os.path.join(self.root, path))
            for folder in made:
                os.rmdir(folder)

    def configure_and_build(self):
        """The configuration's and the build's failure output, or None when both pass."""
        for command in (['cmake', '-S', self.root, '-B', self.build, '-G', 'Ninja'],
                        ['cmake', '--build', self.build]):
            result = subprocess.run(command, capture_output=True, text=True)
            if result.returncode:
                return result.stdout + result.stderr
        return None

    def check(self):
        result = subprocess.run([CHECK, self.build], capture_output=True, text=True)
        return result.returncode, result.stdout

    def test_the_tree_as_written_passes(self):
        self.assertIsNone(self.configure_and_build())
        self.assertEqual(self.check(), (0, ''))

    def test_each_plant_fails_the_check(self):
        cases = [
            ('a header of an undeclared peer',
             {'data/trace.cpp': '#include "data/trace.h"\n#include "spectro/drive.h"\n'
                                'int TraceLength() { return Twice(2); }\n'},
             'data/trace.cpp: data reads spectro/drive.h of spectro, which it does not declare'),
            ('a header reached only through a declared library\'s header',
             {'data/CMakeLists.txt': 'fluxora_subsystem(data LAYER 3 LIBS core)\n'},
             'data/trace.cpp: data reads platform/board.h of platform, which it does not declare'),
            ('the door\'s header outside app/',
             {'spectro/drive.cpp': '#include "spectro/drive.h"\n'
                                   '#include "platform/board_in_use.h"\n'
                                   'int DriveOf(platform::Board& b) { return b.id; }\n'},
             'spectro/drive.cpp: reads platform/board_in_use.h, which only '
             'platform/board_in_use.cpp and app/ may read'),
            ('a door with a defaulted argument, the door declared anew',
             {'spectro/door.cpp': SPECTRO_DOOR},
             'spectro/door.cpp: calls platform::BoardInUse() (platform/board_in_use.cpp), which '
             'only app/ may call'),
            ('a second door beside the first, called from outside app/',
             {'platform/board.cpp': '#include "platform/board_in_use.h"\nnamespace platform {\n'
                                    'Board& BoardOr(Board* b = nullptr) '
                                    '{ return b ? *b : BoardInUse(); }\n}\n'},
             'platform/board.cpp: reads platform/board_in_use.h, which only '
             'platform/board_in_use.cpp and app/ may read'),
            ('a peer\'s function declared anew and called',
             {'spectro/drive.cpp': '#include "spectro/drive.h"\nint TraceLength();\n'
                                   'int DriveOf(platform::Board& b) { return TraceLength(); }\n'},
             'spectro/drive.cpp: spectro calls TraceLength(), defined in data, which it does not '
             'declare'),
            ('a peer\'s function declared weak and called',
             {'spectro/drive.cpp': '#include "spectro/drive.h"\n[[gnu::weak]] int TraceLength();\n'
                                   'int DriveOf(platform::Board& b) { return TraceLength(); }\n'},
             'spectro/drive.cpp: spectro calls TraceLength(), defined in data, which it does not '
             'declare'),
            ('a template instance of a peer\'s',
             {'data/twice.cpp': 'template <typename T> T Again(T v) { return v + v; }\n'
                                'template int Again<int>(int);\n',
              'spectro/drive.cpp': '#include "spectro/drive.h"\n'
                                   'template <typename T> T Again(T v);\n'
                                   'extern template int Again<int>(int);\n'
                                   'int DriveOf(platform::Board& b) { return Again(b.id); }\n'},
             'spectro/drive.cpp: spectro calls int Again<int>(int), defined in data, which it does '
             'not declare'),
            ('a source of another folder compiled into a library',
             {'spectro/CMakeLists.txt': 'fluxora_subsystem(spectro LAYER 3 LIBS core platform)\n'
                                        'target_sources(spectro PRIVATE ../data/trace.cpp)\n'},
             'data/trace.cpp: a source of data compiled into spectro'),
            ('a layer table that differs from the declarations',
             {'README.md': TREE['README.md'].replace('| 3 | `data/`', '| 2 | `data/`')},
             'README.md: the layer table gives data/ the layers 2 and -; its declaration gives '
             '3 and -'),
        ]
        for name, files, fault in cases:
            with self.subTest(name), self.planted(files):
                self.assertIsNone(self.configure_and_build())
                code, out = self.check()
                self.assertEqual(code, 1, out)
                self.assertIn(fault, out)

    def test_a_declaration_the_build_contradicts_stops_the_configuration(self):
        cases = [
            ('a peer linked beside the declaration, reached by a forward declaration',
             {'spectro/CMakeLists.txt': 'fluxora_subsystem(spectro LAYER 3 LIBS core platform)\n'
                                        'target_link_libraries(spectro PUBLIC data)\n',
              'spectro/drive.cpp': 'int TraceLength();\nint Drive() { return TraceLength(); }\n'},
             'spectro links what its fluxora_subsystem does not declare'),
            ('a use of a peer',
             {'spectro/CMakeLists.txt': 'fluxora_subsystem(spectro LAYER 3 LIBS data core '
                                        'platform)\n'},
             'spectro (layer 3) uses data (layer 3)'),
            ('logic that declares a library of windows',
             {'platform/CMakeLists.txt': 'fluxora_subsystem(platform LAYER 1 UI_LAYER 2)\n'
                                         'fluxora_private_header(board_in_use.h ALSO app)\n',
              'platform/ui/box.cpp': 'int Box() { return 1; }\n',
              'core/CMakeLists.txt': 'fluxora_subsystem(core LAYER 3 LIBS platform_ui platform)\n'},
             'core (logic) uses platform_ui, a library of windows: logic declares none'),
            ('a library of windows named among logic\'s system libraries',
             {'data/CMakeLists.txt': 'fluxora_subsystem(data LAYER 3 LIBS core platform '
                                     'SYSTEM_LIBS Qt6::Widgets)\n'},
             'data names Qt6::Widgets among its SYSTEM_LIBS'),
            ('a library of windows named by its file among logic\'s system libraries',
             {'data/CMakeLists.txt': 'fluxora_subsystem(data LAYER 3 LIBS core platform '
                                     'SYSTEM_LIBS Qt6Widgets)\n'},
             'data names Qt6Widgets among its SYSTEM_LIBS'),
            ('a peer named among the system libraries',
             {'spectro/CMakeLists.txt': 'fluxora_subsystem(spectro LAYER 3 LIBS core platform '
                                        'SYSTEM_LIBS data)\n'},
             'spectro names data among its SYSTEM_LIBS'),
            ('a library of objects beside the declared ones, carrying a peer\'s objects',
             {'spectro/CMakeLists.txt': 'fluxora_subsystem(spectro LAYER 3 LIBS core platform)\n'
                                        'add_library(spectro_extra OBJECT ../data/trace.cpp)\n'
                                        'target_include_directories(spectro_extra PRIVATE '
                                        '${CMAKE_SOURCE_DIR})\n'
                                        'target_sources(spectro PRIVATE '
                                        '$<TARGET_OBJECTS:spectro_extra>)\n'},
             'spectro/ builds spectro_extra (OBJECT_LIBRARY), which no fluxora_subsystem declares'),
            ('a layer its uses do not give',
             {'app/CMakeLists.txt': 'fluxora_subsystem(app LAYER 5 LIBS data spectro core '
                                    'platform)\n'},
             'app is declared on layer 5, but what it uses puts it on layer 4'),
        ]
        for name, files, fault in cases:
            with self.subTest(name), self.planted(files):
                out = self.configure_and_build()
                self.assertIsNotNone(out)
                self.assertIn(fault, ' '.join(out.split()))

    def test_a_build_not_up_to_date_is_not_checked(self):
        self.assertIsNone(self.configure_and_build())
        self.write({'data/trace.cpp': '#include "data/trace.h"\n#include "spectro/drive.h"\n'
                                      'int TraceLength() { return 4; }\n'})
        code, out = self.check()
        self.assertEqual(code, 1)
        self.assertIn('the build is not up to date: build first', out)


if __name__ == '__main__':
    unittest.main()
