/*
 * Checks the helpers that take paths apart, join, shorten and classify them, and those that ask
 * the file system about a path. The text helpers run over tables of inputs and expected results
 * and touch no file. The FileChecks tests work on a real file, folder and FIFO that their fixture
 * makes anew in a temporary directory for each test. Output arguments are usually filled with a
 * stale value first, so a helper that forgets to write them is noticed. Two small checks, of the
 * home folder and of an array of values, close the list.
 */
#include "data/file_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/value_checks.h"
#include "plain_user.h"
#include "test_paths.h"

namespace {

using data::ClassifyFileName;
using data::JoinPath;
using data::ShortenPath;
using data::ShortenPathToFit;
using data::SplitPath;
using data::SplitPatternPath;

// A slash is added only where the folder does not already end in one, and an empty folder is
// treated as the root.
TEST(JoinPath, KeepsCaseAndPutsOneSlash) {
  struct Case {
    const char* folder;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"/Data", "Trace.FXW", "/Data/Trace.FXW"},
      {"/", "a.fxw", "/a.fxw"},
      {"/data/", "a.fxw", "/data/a.fxw"},
      {"", "a.fxw", "/a.fxw"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
  }
}

// The folder loses its closing slash except when it is the root itself. A path ending in a slash
// has an empty name and still succeeds, while a path without any slash fails and clears both
// outputs.
TEST(SplitPath, SplitsAtLastSlashAndKeepsTheRoot) {
  struct Case {
    const char* path;
    bool ok;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"/a.fxw", true, "/", "a.fxw"},
      {"/data/a.fxw", true, "/data", "a.fxw"},
      {"/data/sub/", true, "/data/sub", ""},
      {"a.fxw", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string folder = "stale", name = "stale";
    EXPECT_EQ(SplitPath(c.path, folder, name), c.ok) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(SplitPath, JoinPathUndoesIt) {
  for (const char* path : {"/a.fxw", "/data/Run 1/trace.fxw"}) {
    std::string folder, name;
    ASSERT_TRUE(SplitPath(path, folder, name));
    EXPECT_EQ(JoinPath(folder, name), path);
  }
}

TEST(ShortenPath, Forms) {
  const std::string name20 = "abcdefghijklmno.fxw_";  // 20 characters
  const std::string folders = "/experiments/2024/march/kinetics/run-long-name-";
  // The 21 is the slash plus the 20 characters of name20, so the fill brings the path to 70
  // however long folders is. The sizes are unsigned: folders must stay within 49 characters, or
  // the subtraction wraps round.
  const std::string path70 = folders + std::string(70 - folders.size() - 21, 'x') + "/" + name20;
  ASSERT_EQ(path70.size(), 70u);
  // With "/.../" in front this name would be exactly 55 characters, and the table still expects it
  // bare.
  const std::string name50 = std::string(46, 'n') + ".fxw";
  // 60 characters, 5 too many. After the three dots 52 are left to share: 17 go to the start and
  // 35 to the end, extension included.
  const std::string name60 = "trace.of.a.very.long.run" + std::string(32, 'z') + ".fxw";
  const std::string exact55 = "/data/" + std::string(45, 'p') + ".fxw";
  ASSERT_EQ(exact55.size(), 55u);
  // A relative path whose first folder is too long for the "first folder/.../name" form.
  const std::string name44 = std::string(40, 'm') + ".fxw";
  // "projects/.../" and the 44 characters of the name would take 57, so the first folder is
  // dropped as well and ".../" with the name takes 48.
  const std::string relative = "projects/" + std::string(20, 'q') + "/" + name44;

  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {exact55, exact55},
      {path70, "/.../" + name20},
      {"/data/" + std::string(20, 'f') + "/" + name50, name50},
      // A name longer than the room keeps its end and its extension, and the start it has room
      // for.
      {"/data/" + name60, "trace.of.a.very.l..." + std::string(31, 'z') + ".fxw"},
      {std::string(60, 'w') + ".fxw", std::string(17, 'w') + "..." + std::string(31, 'w') + ".fxw"},
      {relative, ".../" + name44},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenPath(c.path, 55), c.expected) << c.path;
    EXPECT_LE(ShortenPath(c.path, 55).size(), 55u) << c.path;
  }
  // "/.../trace.fxw" has 14 characters. It is shown in a room of 16 but gives way to the bare name
  // in 15, so this form needs more room than its own length.
  EXPECT_EQ(ShortenPath("/data/run1/trace.fxw", 16), "/.../trace.fxw");
  EXPECT_EQ(ShortenPath("/data/run1/trace.fxw", 15), "trace.fxw");
  EXPECT_EQ(ShortenPath("", 55), "");
}

// A folder written with its closing "/" (a Save + folder or a file path typed into the profile)
// is named by its last folder, as a file is by its name, never by an empty one.
TEST(ShortenPath, AFolderWithItsClosingSlashKeepsItsLastName) {
  const std::string days = "/experiments/2026/december/kinetics/";
  // The closing slashes count as part of the last name, and a doubled one is kept. In 8 characters
  // the 10 of "/.../plus/" do not fit, so the folder stands alone. A path of slashes only has no
  // name to cut and comes back whole, even though it is longer than the room.
  const struct {
    std::string path;
    int width;
    std::string shown;
  } cases[] = {
      {days + "plus/", 25, "/.../plus/"},
      {days + "plus2/", 25, "/.../plus2/"},
      {days + "plus//", 25, "/.../plus//"},
      {days + "plus/", 8, "plus/"},
      {days + "a_long_folder_of_the_run_that_goes_on/", 25, "a_long_...n_that_goes_on/"},
      {"//", 1, "//"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortenPath(c.path, c.width), c.shown) << c.path << " in " << c.width;
  }
}

// Names that differ only past their first dot, as dated runs do, stay apart however little room
// they are shown in: the legend's 16 characters, a list's 25, a message's 55.
TEST(ShortenPath, NamesThatDifferPastTheirFirstDotStayApart) {
  const std::string longRun = "2026.12.17_a_long_description_of_the_run_that_goes_on";
  // In 16 characters the dots leave 13: 4 for the start and 9 for the end. The larger share goes
  // to the end, where these names differ, so "_run2.fxw" survives complete.
  const struct {
    std::string a, b;
    int width;
    std::string shownA;
  } cases[] = {
      {"/d/2026.12.17_run2.fxw", "/d/2026.12.17_run3.fxw", 16, "2026..._run2.fxw"},
      {"/d/2026.12.17_run2.fxw", "/d/2026.12.17_run2.fxa", 16, "2026..._run2.fxw"},
      {"/d/" + longRun + ".fxw", "/d/" + longRun + "_2.fxw", 25, "2026.12...hat_goes_on.fxw"},
      {"/d/" + longRun + ".fxw", "/d/" + longRun + "2.fxw", 55,
       "2026.12.17_a_long...ription_of_the_run_that_goes_on.fxw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const std::string a = ShortenPath(c.a, c.width), b = ShortenPath(c.b, c.width);
    EXPECT_EQ(a, c.shownA);
    EXPECT_NE(a, b);
    EXPECT_LE(a.size(), static_cast<std::size_t>(c.width));
    // The last four characters are the dot and the extension, which have to outlast any cut.
    EXPECT_EQ(a.substr(a.size() - 4), c.a.substr(c.a.size() - 4));
  }
}

// A cut never falls inside a character of a UTF-8 name; and measured in a font's widths, a name
// is shortened the same way to what the room holds.
TEST(ShortenPath, CutsBetweenCharactersAndFitsAMeasuredRoom) {
  // "é" is two bytes: a start of three bytes would end inside one.
  const std::string name = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9_run.fxw";
  // Of 13 bytes the dots take 3. A start of 3 bytes would split the second letter, so it shrinks
  // to 2 and the byte set free goes to the end, which gets the 8 of "_run.fxw".
  EXPECT_EQ(ShortenPath("/d/" + name, 13), "\xC3\xA9..._run.fxw");
  // The whole path has 21 bytes, so it has to be shortened at each of these widths. Looking for
  // both halves of the letter catches a cut on either side of the dots.
  for (int width = 4; width <= 20; ++width) {
    const std::string shown = ShortenPath("/d/" + name, width);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == '\xC3') {
        // If the first byte came last in the text, i + 1 would be the string's size; reading there
        // is allowed and gives a zero character, so the comparison fails cleanly.
        EXPECT_EQ(shown[i + 1], '\xA9') << width << ": " << shown;
      }
      if (shown[i] == '\xA9') {
        EXPECT_TRUE(i > 0 && shown[i - 1] == '\xC3') << width << ": " << shown;
      }
    }
  }
  // Capitals twice as wide as the rest.
  const data::TextMeasure measure = [](std::string_view text) {
    double w = 0;
    for (const char c : text) w += (c >= 'A' && c <= 'Z') ? 2 : 1;
    return w;
  };
  // 19 characters, three of them capitals, measure 22: the path just fits here and no longer fits
  // in the 21 of the next line.
  EXPECT_EQ(ShortenPathToFit("/data/RUN/trace.fxw", 22, measure), "/data/RUN/trace.fxw");
  EXPECT_EQ(ShortenPathToFit("/data/RUN/trace.fxw", 21, measure), "/.../trace.fxw");
  // "ABC" measures 6, the dots 3 and "run.fxw" 7, which fills the 16 exactly.
  EXPECT_EQ(ShortenPathToFit("/d/ABCDEFGH_run.fxw", 16, measure), "ABC...run.fxw");
}

// Class 0 is a plain name of at most eight characters with an extension of at most three, which
// may be missing or empty. Class 1 is the same shape with wildcards in it. Class 2 is the rest: a
// blank, a slash, a second dot, a letter outside ASCII, an empty base name. The shape outranks the
// wildcard, so "*.a.b" is 2.
TEST(ClassifyFileName, Classes) {
  struct Case {
    const char* name;
    int cls;
  };
  const Case cases[] = {
      {"trace_01.fxw", 0}, {"TRACE", 0},
      {"trace.fxwx", 2},   {"*.fxw", 1},
      {"a?.fx*", 1},       {"a.b.c", 2},
      {"*.a.b", 2},        {"verylongname.fxw", 2},
      {"my data.fxw", 2},  {"", 2},
      {".fxw", 2},         {"caf\xE9.fxw", 2},
      {"a/b.fxw", 2},      {"abcdefgh.fxa", 0},
      {"a.", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyFileName(c.name), c.cls) << c.name;
}

// The text is input and output: on success it keeps only the pattern. Success means that a
// wildcard was found, not that a folder was given, so "*.fxw" succeeds with an empty folder.
// Without a wildcard the text stays as it was and the folder is cleared.
TEST(SplitPatternPath, SplitsFolderFromPattern) {
  struct Case {
    const char* text;
    bool ok;
    const char* folder;
    const char* pattern;
  };
  const Case cases[] = {
      {"/data/*.fxw", true, "/data", "*.fxw"},
      {"/*.fxw", true, "/", "*.fxw"},
      {"*.fxw", true, "", "*.fxw"},
      {"/data/sub/a?.fxw;*.fxa", true, "/data/sub", "a?.fxw;*.fxa"},
      {"/data/trace.fxw", false, "", "/data/trace.fxw"},
  };
  for (const Case& c : cases) {
    std::string text = c.text, folder = "stale";
    EXPECT_EQ(SplitPatternPath(text, folder), c.ok) << c.text;
    EXPECT_EQ(folder, c.folder) << c.text;
    EXPECT_EQ(text, c.pattern) << c.text;
  }
}

TEST(Extensions, CompareWithoutCase) {
  EXPECT_EQ(data::FileExtension("/d.x/trace.FXW"), "FXW");
  EXPECT_EQ(data::FileExtension("/d.x/trace"), "");
  struct Case {
    const char* path;
    const char* ext;
    bool has;
  };
  // The extension may be given with or without its dot and has to match as a whole. Only a dot in
  // the last part of the path counts, so the one in "/a.fxw/t" does not.
  const Case cases[] = {
      {"/a/t.FXW", "fxw", true},   {"/a/t.fxw", ".FxW", true},  {"/a/fxw", "fxw", false},
      {"/a.fxw/t", "fxw", false},  {"/a/t.fxwx", "fxw", false}, {"/a/t.xfxw", "fxw", false},
      {"/a/t.fx3a", "FX3A", true},
  };
  for (const Case& c : cases) EXPECT_EQ(data::HasExtension(c.path, c.ext), c.has) << c.path;
}

// A folder with a readable file, a sub-folder and a FIFO.
class FileChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.file("Trace.FXW");
    fxtest::WriteBytes(file, "data");
    folder = dir.file("sub");
    std::filesystem::create_directory(folder);
    fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
  fxtest::TempDir dir;
  std::string file, folder, fifo;
};

TEST_F(FileChecks, CanOpenForInput) {
  struct Case {
    std::string path;
    bool ok;
    std::int16_t error;
  };
  // A wildcard is reported as a bad name before any file is looked for. The embedded zero is built
  // as a string of its own because a literal would end there; a C call given this path would see
  // only the existing file's name and open it. A path that goes on below a file counts as a
  // missing folder.
  const Case cases[] = {
      {file, true, data::kFileOk},
      {"Trace.FXW", false, data::kErrNotFullPath},
      {"", false, data::kErrNotFullPath},
      {dir.file("trace.fxw"), false, data::kErrFileNotFound},  // case matters
      {dir.file("nowhere/trace.fxw"), false, data::kErrPathNotFound},
      {file + "/x", false, data::kErrPathNotFound},
      {dir.file("*.fxw"), false, data::kErrBadFileName},
      {file + std::string(1, '\0') + "x", false, data::kErrBadFileName},
      {folder, false, data::kErrPathFileAccess},
      {fifo, false, data::kErrPathFileAccess},  // must not block
  };
  for (const Case& c : cases) {
    // Starts at a value that no row expects, so success has to write kFileOk too.
    std::int16_t error = -1;
    EXPECT_EQ(data::CanOpenForInput(c.path, error), c.ok) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST_F(FileChecks, CanOpenForInputReportsNoRight) {
  // As a plain user: root reads every file.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  // Done before the change of user, with the folder opened to everyone above: the refusal then
  // comes from the file's own mode, and FileExists can still reach the file through its folder.
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  fxtest::AsPlainUser user;
  std::int16_t error = 0;
  EXPECT_FALSE(data::CanOpenForInput(file, error));
  EXPECT_EQ(error, data::kErrPermissionDenied);
  EXPECT_TRUE(data::FileExists(file));  // a file we may not read still exists
}

// Folders count as existing too. A missing parent, a file used as a folder and an empty path give
// false, not an error.
TEST_F(FileChecks, FileExists) {
  EXPECT_TRUE(data::FileExists(file));
  EXPECT_TRUE(data::FileExists(folder));
  EXPECT_FALSE(data::FileExists(dir.file("missing.fxw")));
  EXPECT_FALSE(data::FileExists(dir.file("nowhere/missing.fxw")));
  EXPECT_FALSE(data::FileExists(file + "/x"));
  EXPECT_FALSE(data::FileExists(""));
}

// Links are followed and ".." is resolved, and two spellings of a file that does not exist yet
// still compare equal. A name that differs only in case is another file.
TEST_F(FileChecks, SameFile) {
  const std::string link = dir.file("link.fxw");
  std::filesystem::create_symlink(file, link);
  EXPECT_TRUE(data::SameFile(file, link));
  EXPECT_TRUE(data::SameFile(file, folder + "/../Trace.FXW"));
  EXPECT_TRUE(data::SameFile(dir.file("new.fxw"), dir.file("sub/../new.fxw")));
  EXPECT_FALSE(data::SameFile(file, dir.file("trace.fxw")));
  EXPECT_FALSE(data::SameFile(file, folder));
}

TEST(HomeFolder, IsAnAbsoluteFolderWithoutTrailingSlash) {
  const std::string home = data::HomeFolder();
  // Stops the test on a path that is not absolute, so back() below is not called on an empty text.
  ASSERT_TRUE(data::IsAbsolutePath(home));
  EXPECT_TRUE(home == "/" || home.back() != '/');
}

// Values count from index 1, so the 0 at index 0 is never looked at. With n = 2 the check sees 1
// and 2; with n = 3 it reaches the closing 0 and answers true. Zero and even a tiny negative value
// count as non-positive.
TEST(HasNonPositiveValue, StopsAtN) {
  const std::vector<double> v = {0, 1, 2, 0};  // values 1..3
  EXPECT_FALSE(data::HasNonPositiveValue(v, 2));
  EXPECT_TRUE(data::HasNonPositiveValue(v, 3));
  EXPECT_FALSE(data::HasNonPositiveValue(v, 0));
  EXPECT_TRUE(data::HasNonPositiveValue({0, 5, -1e-300}, 2));
  // A count beyond the array reads only what is there.
  EXPECT_FALSE(data::HasNonPositiveValue({0, 1, 2}, 1000));
  EXPECT_FALSE(data::HasNonPositiveValue({}, 3));
}

}  // namespace
