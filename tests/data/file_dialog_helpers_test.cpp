#include "data/file_dialog_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/file_paths.h"
#include "msgbox_answerer.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

struct FakeText : data::TextControl {
  std::string value;
  std::string text() const override { return value; }
  void setText(const std::string& t) override { value = t; }
};

struct FakeTypeList : data::FileTypeListControl {
  std::string value;
  std::string text() const override { return value; }
};

// The error_code overload keeps is_directory from throwing, so a missing folder and a path that
// names a file both come back as kErrPathNotFound.
std::int16_t folderError(const std::string& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) ? data::kFileOk : data::kErrPathNotFound;
}

// The starting pattern "*.dat" appears in none of the file types used here, so a test can tell an
// untouched pattern from one that was set.
struct FakeFileList : data::FileListControl {
  std::string folder, pattern = "*.dat";
  std::string path() const override { return folder; }
  std::int16_t setPath(const std::string& f) override {
    const std::int16_t e = folderError(f);
    if (e == data::kFileOk) folder = f;
    return e;
  }
  void setPattern(const std::string& p) override { pattern = p; }
};

// Wired as the dialogs wire it: the file list follows the folder list.
struct FakeFolderList : data::FolderListControl {
  explicit FakeFolderList(FakeFileList& files) : files(files) {}
  FakeFileList& files;
  std::string folder;
  std::string path() const override { return folder; }
  // Checks before storing: a refused folder leaves this list and the file list where they were.
  // The result of files.setPath can be dropped because it repeats the check that has just passed.
  std::int16_t setPath(const std::string& f) override {
    const std::int16_t e = folderError(f);
    if (e != data::kFileOk) return e;
    folder = f;
    files.setPath(f);
    return e;
  }
};

struct FakeDriveList : data::DriveListControl {
  std::vector<std::string> places;
  std::string current = "/";
  std::vector<std::string> drives() const override { return places; }
  std::string drive() const override { return current; }
  // A place must be listed and must also exist. The fixture's "gone" place passes the first test
  // and fails the second, and the current drive then stays. Tests that assign current directly
  // skip this check, as when the control already shows the new choice.
  std::int16_t setDrive(const std::string& d) override {
    if (std::find(places.begin(), places.end(), d) == places.end() ||
        folderError(d) != data::kFileOk) {
      return data::kErrDeviceUnavailable;
    }
    current = d;
    return data::kFileOk;
  }
};

// A dialog showing <root>/data, which holds Trace.fxw and the folder sub; <root>/other is a
// second place of the drive list and holds x.fxa; <root>/gone is a place whose volume is gone.
class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path().string();
    dataFolder = root + "/data";
    other = root + "/other";
    fs::create_directories(dataFolder + "/sub");
    fs::create_directories(other);
    fxtest::WriteBytes(dataFolder + "/Trace.fxw", "x");
    fxtest::WriteBytes(other + "/x.fxa", "x");
    // The "gone" folder is listed here but never created, which is what makes it fail later.
    // Because other is a place of its own, folders below it belong to it and not to "/".
    drives.places = {"/", other, root + "/gone"};
    types.value = "Trace files (*.fxw;*.fxa)";
    folders.folder = files.folder = dataFolder;
  }

  std::int16_t resolve(const std::string& name) {
    return data::ResolveTypedFileName(name, nameBox, files, folders, drives, types, "Load File");
  }

  fxtest::TempDir dir;
  std::string root, dataFolder, other;
  FakeText nameBox, panel;
  FakeTypeList types;
  FakeFileList files;
  // Keeps a reference to files, so files has to be declared above it.
  FakeFolderList folders{files};
  FakeDriveList drives;
};

TEST_F(FileDialog, ResolveTypedFileName) {
  struct Case {
    std::string name;
    // In the rows below, 2 goes with a full path to an existing file, 1 with a bare name found in
    // the current folder, and 0 with everything else: an error, a pattern or a change of folder.
    int result;
    std::string message;  // empty: no message
    std::string folder;   // the folder and file lists' folder afterwards
    std::string pattern;  // the file list's pattern afterwards
    std::string drive;
  };
  // File names are matched with their case, so "trace.fxw" does not find Trace.fxw. The bare name
  // "sub" is refused, while a full folder path is entered. A pattern typed with a missing folder
  // is still applied, without a message, and the folder stays. For the root row the closing slash
  // is dropped and the drive is "/", since the other two places lie below root and do not hold it.
  const std::vector<Case> cases = {
      {"", 0, "No file name", dataFolder, "*.dat", "/"},
      {dataFolder + "/Trace.fxw", 2, "", dataFolder, "*.dat", "/"},
      {"Trace.fxw", 1, "", dataFolder, "*.dat", "/"},
      {"trace.fxw", 0, "File not found", dataFolder, "*.dat", "/"},
      {"sub", 0, "Path/File access error", dataFolder, "*.dat", "/"},
      {dataFolder + "/none.fxw", 0, "File not found", dataFolder, "*.dat", "/"},
      {root + "/nowhere/none.fxw", 0, "Path not found", dataFolder, "*.dat", "/"},
      // A pattern with a folder moves there, on its own place of the drive list.
      {other + "/*.fxa", 0, "", other, "*.fxa", other},
      {"*.fxa", 0, "", dataFolder, "*.fxa", "/"},
      {root + "/nowhere/*.fxa", 0, "", dataFolder, "*.fxa", "/"},
      // A folder moves there and takes the chosen file type's pattern back.
      {other, 0, "", other, "*.fxw;*.fxa", other},
      {root + "/", 0, "", root, "*.fxw;*.fxa", "/"},
  };
  for (const Case& c : cases) {
    // Rows that succeed move the lists, so the state is put back before each one; otherwise the
    // row after a move to other would start there.
    folders.folder = files.folder = dataFolder;
    files.pattern = "*.dat";
    drives.current = "/";
    nameBox.value = c.name;
    // Created anew for each row, so texts() holds only what this row showed.
    fxtest::MsgBoxAnswerer answerer;
    EXPECT_EQ(resolve(c.name), c.result) << c.name;
    // Comparing whole lists also checks the number of boxes: an empty message demands none, any
    // other text exactly one.
    const std::vector<std::string> expected =
        c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message};
    EXPECT_EQ(answerer.texts(), expected) << c.name;
    EXPECT_EQ(folders.folder, c.folder) << c.name;
    EXPECT_EQ(files.folder, c.folder) << c.name;
    EXPECT_EQ(files.pattern, c.pattern) << c.name;
    EXPECT_EQ(drives.current, c.drive) << c.name;
  }
}

TEST_F(FileDialog, ResolveTypedFileNameWarnsWithTheDialogTitle) {
  fxtest::MsgBoxAnswerer answerer;
  resolve("");
  // Asserted, not just expected, because the lines below index the first box.
  ASSERT_EQ(answerer.shown().size(), 1u);
  EXPECT_EQ(answerer.shown()[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(answerer.shown()[0].title, "Load File");
  EXPECT_EQ(answerer.shown()[0].buttons, platform::MsgButtons::Ok);
}

TEST_F(FileDialog, FolderShowsItsPatternInTheNameBox) {
  fxtest::MsgBoxAnswerer answerer;
  resolve(other);
  EXPECT_EQ(nameBox.value, "*.fxw;*.fxa");
}

// Covers a drive change that works and one that fails, in that order: the first sets lastDrive to
// other, and the second needs that value to go back to. One answerer serves both, so the single
// text expected at the end also shows that the first change was silent.
TEST_F(FileDialog, ChangeDialogDrive) {
  fxtest::MsgBoxAnswerer answerer;
  std::string lastDrive = "/";
  drives.current = other;
  data::ChangeDialogDrive(folders, drives, lastDrive, "Save");
  EXPECT_EQ(folders.folder, other);
  EXPECT_EQ(files.folder, other);
  EXPECT_EQ(lastDrive, other);
  EXPECT_TRUE(answerer.shown().empty());

  // A place whose volume is gone: the message, and the previous place comes back.
  drives.current = root + "/gone";
  data::ChangeDialogDrive(folders, drives, lastDrive, "Save");
  EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Path not found"});
  EXPECT_EQ(answerer.shown()[0].title, "Save");
  EXPECT_EQ(drives.current, other);
  EXPECT_EQ(lastDrive, other);
  EXPECT_EQ(folders.folder, other);
}

// The folder goes in as a wish and comes out as the folder really shown. A usable one moves both
// lists and sets lastDrive to its place; an unusable one is replaced by the folder list's own
// folder, leaves lastDrive alone and shows no message.
TEST_F(FileDialog, InitDialogFolder) {
  const std::string deep =
      other + "/a-rather-long-folder-name/with-more-levels/below-it/and-one-more";
  fs::create_directories(deep);
  struct Case {
    std::string folder;
    std::string shown;  // the folder afterwards, shown in the panel
    std::string lastDrive;
  };
  const std::vector<Case> cases = {
      {dataFolder, dataFolder, "/"},       {deep, deep, other},
      {root + "/gone", root, "unchanged"},  // no longer there: the folder list's own folder
      {"c:\\", root, "unchanged"},         {"data", root, "unchanged"},
  };
  for (const Case& c : cases) {
    folders.folder = files.folder = root;
    drives.current = "/";
    fxtest::MsgBoxAnswerer answerer;
    // "unchanged" is no place of the drive list, so finding it afterwards means that lastDrive was
    // not written.
    std::string folder = c.folder, lastDrive = "unchanged";
    data::InitDialogFolder(files, folders, drives, panel, folder, lastDrive);
    EXPECT_EQ(folder, c.shown) << c.folder;
    EXPECT_EQ(folders.folder, c.shown) << c.folder;
    EXPECT_EQ(files.folder, c.shown) << c.folder;
    EXPECT_EQ(panel.value, data::ShortenPath(c.shown, 55)) << c.folder;
    EXPECT_EQ(lastDrive, c.lastDrive) << c.folder;
    EXPECT_TRUE(answerer.shown().empty()) << c.folder;
  }
  // Guards the test's own data: only a path of more than 55 characters makes the panel show a
  // shortened form.
  EXPECT_GT(deep.size(), 55u);
}

// The pattern runs from the first "(" to a ")" that ends the text, which is why "3-D files
// (*.fx3a) (text)" yields "*.fx3a) (text". With no closing parenthesis, or nothing between the
// two, both the name box and the file list keep what they had.
TEST(ApplyFileTypePattern, TakesTheTextBetweenTheParentheses) {
  struct Case {
    const char* type;
    const char* pattern;  // nullptr: nothing changes
  };
  const Case cases[] = {
      {"Trace files (*.fxw;*.fxa)", "*.fxw;*.fxa"},
      {"(*)", "*"},
      {"3-D files (*.fx3a) (text)", "*.fx3a) (text"},
      {"All files", nullptr},
      {"Empty ()", nullptr},
      {"Open (*.fxw", nullptr},
      {"ab(", nullptr},
  };
  for (const Case& c : cases) {
    FakeTypeList types;
    types.value = c.type;
    FakeText nameBox;
    nameBox.value = "typed";
    FakeFileList files;
    data::ApplyFileTypePattern(types, nameBox, files);
    EXPECT_EQ(nameBox.value, c.pattern ? c.pattern : "typed") << c.type;
    EXPECT_EQ(files.pattern, c.pattern ? c.pattern : "*.dat") << c.type;
  }
}

// A place counts only up to a whole folder name: "/home/anabel" starts with the letters of the
// second place but lies outside it and falls to "/". Paths that do not start at the root belong to
// no place and give an empty text.
TEST(DriveOfFolder, LongestPlaceHoldingTheFolder) {
  const std::vector<std::string> drives = {"/", "/home/ana", "/media/ana/USB KEY"};
  struct Case {
    const char* folder;
    const char* drive;
  };
  const Case cases[] = {
      {"/home/ana/data", "/home/ana"},
      {"/home/ana", "/home/ana"},
      {"/home/anabel", "/"},
      {"/media/ana/USB KEY/runs/", "/media/ana/USB KEY"},
      {"/", "/"},
      {"data", ""},
      {"c:\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(data::DriveOfFolder(c.folder, drives), c.drive) << c.folder;
}

// Root and home come first, then the other volumes sorted by path, though the table lists them in
// another order. The proc and tmpfs lines and the malformed one are dropped, a volume mounted
// twice or equal to home appears once, and the table's \040 is turned back into a blank.
TEST(DialogDrives, RootHomeAndMountedVolumes) {
  const char* mounts =
      "/dev/sda2 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n"
      "/dev/sdb1 /media/ana/USB\\040KEY vfat rw 0 0\n"
      "/dev/sdc1 /mnt/archive ext4 rw 0 0\n"
      "server:/lab /lab nfs4 rw 0 0\n"
      "/dev/sda3 /home/ana ext4 rw 0 0\n"
      "/dev/sdb1 /media/ana/USB\\040KEY vfat rw 0 0\n"
      "garbage\n";
  EXPECT_EQ(
      data::DialogDrivesFrom(mounts, "/home/ana"),
      (std::vector<std::string>{"/", "/home/ana", "/lab", "/media/ana/USB KEY", "/mnt/archive"}));
  // What is mounted depends on the machine, so only the leading "/" can be checked here.
  const std::vector<std::string> real = data::DialogDrives();
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.front(), "/");
}

}  // namespace
