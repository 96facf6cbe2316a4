#include "platform/ini_file.h"

#include <gtest/gtest.h>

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

}  // namespace
