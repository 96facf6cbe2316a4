#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace {

using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;

class IniFileTest : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
  std::string path = dir.file("test.ini");

  std::string get(std::string_view section, std::string_view key, std::string_view def = "dflt") {
    std::string out;
    GetPrivateProfileString(section, key, def, out, path);
    return out;
  }
};

TEST_F(IniFileTest, ReadsWithoutRegardToCaseAndTrims) {
  fxtest::WriteBytes(path,
                     "; a comment\r\n[Files]\r\n  Data Path  =  /home/x  \r\n"
                     "Quoted=\"  a b \"\r\n[other]\nkey=lf only\n");
  EXPECT_EQ(get("FILES", "data path"), "/home/x");
  EXPECT_EQ(get("files", "QUOTED"), "  a b ");
  EXPECT_EQ(get("Other", "Key"), "lf only");
  EXPECT_EQ(get("Other", "missing"), "dflt");
  EXPECT_EQ(get("Nosection", "key"), "dflt");
}

// A file whose lines end in CR alone (an editor that ends lines the old way) is read line by
// line as with CR LF, and a write changes only the key's line: never the whole file one line.
TEST_F(IniFileTest, LinesEndingInCrAloneAreLinesAsWithCrLf) {
  std::string cr = "; c\r\n[Files]\r\nDataPath=/old\r\nFormat=1\r\n\r\n[B]\r\nk=2\r\n";
  std::erase(cr, '\n');
  fxtest::WriteBytes(path, cr);
  EXPECT_EQ(get("files", "datapath"), "/old");
  EXPECT_EQ(get("files", "format"), "1");
  EXPECT_EQ(get("b", "k"), "2");
  EXPECT_EQ(platform::CheckIniFile(path).state, platform::IniFileCheck::State::Fine);
  ASSERT_TRUE(WritePrivateProfileString("files", "datapath", "/new", path));
  std::string expected = cr;
  expected.replace(expected.find("/old"), 4, "/new");
  EXPECT_EQ(fxtest::ReadBytes(path), expected);
  EXPECT_EQ(get("b", "k"), "2");
}

TEST_F(IniFileTest, MissingFileGivesDefault) {
  EXPECT_EQ(get("a", "b", "x"), "x");
}

TEST_F(IniFileTest, ReadIsCutAt254Characters) {
  std::string longValue(300, 'v');
  fxtest::WriteBytes(path, "[s]\r\nk=" + longValue + "\r\n");
  std::string out;
  EXPECT_EQ(GetPrivateProfileString("s", "k", "", out, path), 254u);
  EXPECT_EQ(out, std::string(254, 'v'));
}

TEST_F(IniFileTest, EmptyValueIsNotTheDefault) {
  fxtest::WriteBytes(path, "[s]\r\nk=\r\n");
  std::string out;
  EXPECT_EQ(GetPrivateProfileString("s", "k", "10", out, path), 0u);
  EXPECT_EQ(out, "");
}

TEST_F(IniFileTest, WriteChangesOnlyTheKeysLine) {
  const std::string before =
      "; kept comment\r\n[Files]\r\nDataPath=/old\r\nFormat=n\xB0"
      "1\r\n\r\n"
      "[Foreign]\r\nx = 1 ; odd\r\n";
  fxtest::WriteBytes(path, before);
  ASSERT_TRUE(WritePrivateProfileString("files", "datapath", "/new", path));
  std::string expected = before;
  expected.replace(expected.find("DataPath=/old"), 13, "DataPath=/new");
  EXPECT_EQ(fxtest::ReadBytes(path), expected);
}

TEST_F(IniFileTest, WriteAppendsKeyToItsSectionAndSectionToTheFile) {
  fxtest::WriteBytes(path, "[A]\r\nk1=1\r\n\r\n[B]\r\nk=2");
  ASSERT_TRUE(WritePrivateProfileString("A", "k2", "x", path));
  ASSERT_TRUE(WritePrivateProfileString("C", "k", "y", path));
  EXPECT_EQ(fxtest::ReadBytes(path), "[A]\r\nk1=1\r\nk2=x\r\n\r\n[B]\r\nk=2\r\n[C]\r\nk=y\r\n");
}

TEST_F(IniFileTest, WriteCreatesTheFileButNotItsFolder) {
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", path));
  EXPECT_EQ(fxtest::ReadBytes(path), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", dir.file("nofolder/x.ini")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nofolder"));
}

TEST_F(IniFileTest, LineBreaksInAValueCannotStartAKey) {
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "a\r\nEvil=1\nb", path));
  EXPECT_EQ(fxtest::ReadBytes(path), "[S]\r\nk=a  Evil=1 b\r\n");
  EXPECT_EQ(get("S", "Evil"), "dflt");
}

TEST_F(IniFileTest, DeleteRemovesOnlyThatKey) {
  fxtest::WriteBytes(path, "[A]\r\nk1=1\r\nk2=2\r\n");
  ASSERT_TRUE(platform::DeletePrivateProfileKey("a", "K1", path));
  EXPECT_EQ(fxtest::ReadBytes(path), "[A]\r\nk2=2\r\n");
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeitherReplacedNorReportedWritten) {
  const std::string content = "[S]\r\nk=old\r\nother=1\r\n";
  fxtest::WriteBytes(path, content);
  // The folder is open to anyone: a replacing rename would succeed.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::filesystem::permissions(path, std::filesystem::perms::owner_write);
  {
    fxtest::AsPlainUser user;
    EXPECT_EQ(get("S", "other"), "dflt");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", path));
    EXPECT_FALSE(platform::DeletePrivateProfileKey("S", "other", path));
    platform::IniWriteBatch batch;
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", path));
    // Left as it was, and told among the files not written, with why.
    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(batch.failedPaths(), std::vector<std::string>{path});
    ASSERT_EQ(batch.failedDetails().size(), 1u);
    EXPECT_EQ(batch.failedDetails()[0], "File: " + path +
                                            "\rPermission denied. The file can not be read, so "
                                            "it was left as it is.");
  }
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(fxtest::ReadBytes(path), content);

  // A folder where the file should be.
  const std::string folder = dir.file("folder.ini");
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(IniFileTest, AByteOrderMarkHidesNoSectionAndIsKept) {
  const std::string bom = "\xEF\xBB\xBF";
  fxtest::WriteBytes(path, bom + "[Files]\r\nDataPath=/old\r\n[B]\r\nk=2\r\n");
  EXPECT_EQ(get("Files", "DataPath"), "/old");
  ASSERT_TRUE(WritePrivateProfileString("Files", "DataPath", "/new", path));
  ASSERT_TRUE(WritePrivateProfileString("C", "k", "3", path));
  EXPECT_EQ(fxtest::ReadBytes(path),
            bom + "[Files]\r\nDataPath=/new\r\n[B]\r\nk=2\r\n[C]\r\nk=3\r\n");
  // Only a mark at the very start is one.
  fxtest::WriteBytes(path, "\r\n" + bom + "[Files]\r\nDataPath=/x\r\n");
  EXPECT_EQ(get("Files", "DataPath"), "dflt");
}

// The writes of one save, as the settings writers make them: replacements, new keys, new
// sections, a deletion, in two files.
void writeOneSave(const std::string& a, const std::string& b) {
  WritePrivateProfileString("Files", "DataPath", "/new", a);
  WritePrivateProfileString("Files", "Added", "1", a);
  WritePrivateProfileString("Colors", "Colors", "1, 2, 3", a);
  platform::DeletePrivateProfileKey("Files", "Stale", a);
  WritePrivateProfileString("Files", "DataPath", "/newer", a);
  WritePrivateProfileString("Port", "TimeOutR", "30", b);
}

TEST_F(IniFileTest, ABatchWritesEachFileOnceWithTheBytesOfSingleWrites) {
  const std::string start = "; c\r\n[Files]\r\nDataPath=/old\r\nStale=1\r\n\r\n[B]\nk=2";
  const std::string other = dir.file("other.ini");
  fxtest::WriteBytes(path, start);
  writeOneSave(path, other);
  const std::string expectedA = fxtest::ReadBytes(path), expectedB = fxtest::ReadBytes(other);
  std::filesystem::remove(other);

  fxtest::WriteBytes(path, start);
  {
    platform::IniWriteBatch batch;
    writeOneSave(path, other);
    {
      platform::IniWriteBatch inner;  // joins the outer batch
      WritePrivateProfileString("Files", "Inner", "y", path);
    }
    // Nothing is on disk yet, but reads see the held writes.
    EXPECT_EQ(fxtest::ReadBytes(path), start);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(get("files", "datapath"), "/newer");
    EXPECT_EQ(get("Files", "Stale"), "dflt");
    platform::DeletePrivateProfileKey("Files", "Inner", path);
    EXPECT_TRUE(batch.commit());
  }
  EXPECT_EQ(fxtest::ReadBytes(path), expectedA);
  EXPECT_EQ(fxtest::ReadBytes(other), expectedB);
  // After the batch, writes go straight to the file again.
  ASSERT_TRUE(WritePrivateProfileString("Files", "Added", "2", path));
  EXPECT_EQ(get("Files", "Added"), "2");
}

TEST_F(IniFileTest, ABatchReportsTheFilesItCouldNotWrite) {
  const std::string lost = dir.file("nofolder/x.ini");
  platform::IniWriteBatch batch;
  WritePrivateProfileString("S", "k", "v", path);
  WritePrivateProfileString("S", "k", "v", lost);
  EXPECT_FALSE(batch.commit());
  EXPECT_EQ(batch.failedPaths(), std::vector<std::string>{lost});
  EXPECT_EQ(batch.failedDetails(),
            std::vector<std::string>{"File: " + lost + "\rThe folder does not exist."});
  EXPECT_EQ(fxtest::ReadBytes(path), "[S]\r\nk=v\r\n");
}

// Writes that leave every byte as it was write no file: a settings file with another name (a
// hard link) keeps it, and is left unchanged, whether written in a batch or key by key. A write
// that changes a byte replaces the file under this name, as every save does.
TEST_F(IniFileTest, WritesThatChangeNoByteLeaveTheFileAndItsOtherNames) {
  namespace fs = std::filesystem;
  const std::string start = "[Files]\r\nDataPath=/data\r\nLastFile1=\r\n[Colors]\r\nBack=7\r\n";
  const std::string linked = dir.file("mine.ini");
  fxtest::WriteBytes(path, start);
  fs::create_hard_link(path, linked);
  const auto sameFile = [&] {
    return fs::equivalent(path, linked) && fs::hard_link_count(path) == 2;
  };
  {
    platform::IniWriteBatch batch;
    WritePrivateProfileString("Files", "DataPath", "/data", path);
    WritePrivateProfileString("files", "LastFile1", "", path);
    // Changed and changed back within the batch: no byte differs at the end.
    WritePrivateProfileString("Colors", "Back", "8", path);
    WritePrivateProfileString("Colors", "Back", "7", path);
    EXPECT_TRUE(batch.commit());
  }
  EXPECT_TRUE(sameFile());
  EXPECT_TRUE(WritePrivateProfileString("Colors", "Back", "7", path));
  EXPECT_TRUE(sameFile());
  EXPECT_EQ(fxtest::ReadBytes(path), start);

  {
    fxtest::MsgBoxAnswerer boxes;
    platform::IniWriteBatch batch;
    WritePrivateProfileString("Colors", "Back", "9", path);
    EXPECT_TRUE(batch.commit());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{platform::HardLinksSplitText(path, 1)});
  }
  EXPECT_FALSE(fs::equivalent(path, linked));
  EXPECT_EQ(get("Colors", "Back"), "9");
  EXPECT_EQ(fxtest::ReadBytes(linked), start);
}

// Reads keep each file parsed; a file changed on the disk since is read again.
TEST_F(IniFileTest, AFileChangedSinceTheLastReadIsReadAgain) {
  fxtest::WriteBytes(path, "[S]\r\nk=1\r\n");
  EXPECT_EQ(get("S", "k"), "1");
  fxtest::WriteBytes(path, "[S]\r\nk=2\r\n");  // same size, rewritten in place
  EXPECT_EQ(get("S", "k"), "2");
  fxtest::WriteBytes(path, "[s]\r\nK=3\r\n[S]\r\nk=4\r\n");
  EXPECT_EQ(get("S", "k"), "3");  // the first section of the name, the first key in it
  std::filesystem::remove(path);
  EXPECT_EQ(get("S", "k"), "dflt");
}

TEST_F(IniFileTest, DamagedFilesAreToldApartAndCleanedOnRequest) {
  using State = platform::IniFileCheck::State;
  const struct {
    const char* name;
    std::string bytes;
    State state;
    std::size_t badLines;
  } cases[] = {
      {"fine", "; c\r\n[S]\r\nk=v\r\n\r\n", State::Fine, 0},
      {"empty", "", State::Empty, 0},
      {"cut", "[S]\r\nk=v\r\nother=1", State::Truncated, 0},
      {"garbage", std::string("[S]\r\nk=v\r\n\x01\x02junk\r\nno equals sign\r\n", 34),
       State::Garbled, 2},
      // Damage before its end is no cut.
      {"garbage and cut", "[S]\r\n\x01\r\nk=v", State::Garbled, 1},
      // Random bytes: nothing to read, whether or not they end in a line end.
      {"random", std::string("\x8f\x01\xff\x13zz\n\x02\xe9\x7f", 10), State::NoSettings, 2},
      {"random lines", "\x01\x02\r\n\x03\r\n", State::NoSettings, 2},
      // A blank line is no setting.
      {"random and a blank line", "\x01\x02\r\n\r\n\x03\r\n", State::NoSettings, 2},
      // Text another editor saved with its byte-order mark: UTF-8 is read, UTF-16 is no settings'
      // text and is told as what it is.
      {"UTF-8", "\xEF\xBB\xBF[S]\r\nk=v\r\n", State::Fine, 0},
      {"UTF-16", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 22), State::Utf16Text,
       0},
  };
  for (const auto& c : cases) {
    const std::string file = dir.file(std::string(c.name) + ".ini");
    fxtest::WriteBytes(file, c.bytes);
    const platform::IniFileCheck check = platform::CheckIniFile(file);
    EXPECT_EQ(check.state, c.state) << c.name;
    EXPECT_EQ(check.badLines, c.badLines) << c.name;
  }
  EXPECT_EQ(platform::CheckIniFile(dir.file("missing.ini")).state, State::Missing);
  std::filesystem::create_directory(dir.file("folder.ini"));
  EXPECT_EQ(platform::CheckIniFile(dir.file("folder.ini")).state, State::Folder);

  // The damaged file is kept as it was under a free name, then only its readable lines stay.
  const std::string garbage = dir.file("garbage.ini");
  const std::string before = fxtest::ReadBytes(garbage);
  fxtest::WriteBytes(garbage + ".damaged", "an older copy");
  const std::string copy = platform::KeepDamagedIniCopy(garbage);
  EXPECT_EQ(copy, garbage + ".damaged2");
  EXPECT_EQ(fxtest::ReadBytes(copy), before);
  EXPECT_EQ(fxtest::ReadBytes(garbage), before);
  ASSERT_TRUE(platform::RewriteReadableIniLines(garbage));
  EXPECT_EQ(fxtest::ReadBytes(garbage), "[S]\r\nk=v\r\n");
  ASSERT_TRUE(platform::RewriteReadableIniLines(dir.file("cut.ini")));
  EXPECT_EQ(fxtest::ReadBytes(dir.file("cut.ini")), "[S]\r\nk=v\r\nother=1\r\n");
  EXPECT_EQ(platform::CheckIniFile(garbage).state, State::Fine);
}

}  // namespace
