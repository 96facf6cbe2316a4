/*
 * Checks the handling of user profiles against real files in a temporary folder: which names are
 * accepted, how the list is cut over numbered keys and joined again, and what choosing, creating
 * or deleting a profile changes. The state is global: the current profile's name and path, and a
 * list of the other profiles with its count. A typical test fills the list, calls one operation,
 * then looks at the globals, the keys in the system settings file and the message boxes shown. The
 * fixture points the paths into a fresh folder before each test, so a missing file there means
 * that nothing was written.
 */
#include "app/profiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_state.h"
#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/beep.h"
#include "platform/ini_file.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace {

using namespace app;
using platform::MsgResult;
using ::testing::ElementsAre;

class ProfilesTest : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
  int beeps = 0;
  std::function<void()> previousBeep;

  // Only names and paths are set here. No file is created, so a test that needs one writes it
  // itself.
  void SetUp() override {
    core::gSettingsFolder = dir.path().string();
    core::gSystemSettingsPath = core::gSettingsFolder + "/fxsys.ini";
    core::gProfileName = "fluxora.ini";
    core::gProfilePath = core::gSettingsFolder + "/fluxora.ini";
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
  }
  // The handler set above captures this fixture, so it must be replaced before the fixture is
  // destroyed; a later beep would otherwise write to a dead object.
  void TearDown() override { platform::SetBeepHandler(previousBeep); }

  void writeSystem(const std::string& body) { fxtest::WriteBytes(core::gSystemSettingsPath, body); }
  // Reads the key from the file rather than from the globals, so a test sees what was really
  // saved. An absent key gives "<missing>".
  std::string key(const std::string& k) {
    std::string out;
    platform::GetPrivateProfileString("Fluxora", k, "<missing>", out, core::gSystemSettingsPath);
    return out;
  }
  // Names start at index 1 and slot 0 is a placeholder, so the global list must hold at least that
  // one element when this is called.
  std::vector<std::string> list() {
    return std::vector<std::string>(core::gProfileList.begin() + 1, core::gProfileList.end());
  }
  // Keeps slot 0 filled and sets the count without it: two names give a list of three elements and
  // a count of 2. The list and the count must be changed together.
  void setList(std::vector<std::string> names) {
    core::gProfileList.assign(1, "");
    core::gProfileList.insert(core::gProfileList.end(), names.begin(), names.end());
    core::gProfileCount = static_cast<std::int16_t>(names.size());
  }
};

TEST_F(ProfilesTest, NameRules) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"abc.ini", true},          {"a-b_C9.ini", true}, {".ini", false},
               {"abc.INI", false},         {"abc", false},       {"../x.ini", false},
               {"sub/x.ini", false},       {"..ini", false},     {"a b.ini", false},
               {"/etc/passwd.ini", false}, {"x.ini.ini", false}, {"abc.ini ", false}};
  // The part before the extension must be non-empty and free of dots, blanks and slashes, which is
  // why "x.ini.ini" and "..ini" fail. The extension is compared with its case.
  for (const Case& c : cases) EXPECT_EQ(IsValidProfileFileName(c.name), c.valid) << c.name;
  // The limit of eight characters belongs to this check alone. The list reader takes longer names:
  // a test below reads back file names with nine characters before the extension.
  EXPECT_TRUE(IsValidProfileBaseName("12345678"));
  EXPECT_FALSE(IsValidProfileBaseName("123456789"));
  EXPECT_FALSE(IsValidProfileBaseName(""));
  EXPECT_EQ(ProfileItemOf("lab.ini"), "lab");
  // With nothing before the extension there is nothing to show, so the name is left whole.
  EXPECT_EQ(ProfileItemOf(".ini"), ".ini");
}

TEST_F(ProfilesTest, ReadKeepsOnlyUsableEntries) {
  // Too short, wrong case of extension, the current profile, a repeat, and names that would
  // leave the settings folder are all dropped.
  writeSystem(
      "[Fluxora]\r\nLastIniFiles0=abc.ini, .ini, x.INI, fluxora.ini, abc.ini, "
      "../../evil.ini, sub/p.ini, lab-2.ini\r\n");
  // fluxora.ini is dropped because SetUp made it the current profile. Of the eight entries two
  // remain, and the count must follow.
  ReadProfileList();
  EXPECT_THAT(list(), ElementsAre("abc.ini", "lab-2.ini"));
  EXPECT_EQ(core::gProfileCount, 2);
}

TEST_F(ProfilesTest, PiecesJoinWithoutSeparatorAndStopAtTheFirstEmptyKey) {
  // The first two keys join to "alpha.ini, beta.ini", a name having been cut after "be". The third
  // key is empty and ends the reading, so gamma.ini in the fourth is not reached.
  writeSystem(
      "[Fluxora]\r\nLastIniFiles0=alpha.ini, be\r\nLastIniFiles1=ta.ini\r\nLastIniFiles2=\r\n"
      "LastIniFiles3=gamma.ini\r\n");
  ReadProfileList();
  EXPECT_THAT(list(), ElementsAre("alpha.ini", "beta.ini"));
}

TEST_F(ProfilesTest, CurrentProfileNameFallsBackToTheDefault) {
  // Each stored value fails for its own reason: a path out of the folder, an absolute path, an
  // empty value and a wrong extension.
  for (const char* stored : {"../outside.ini", "/tmp/x.ini", "", "notes.txt"}) {
    writeSystem(std::string("[Fluxora]\r\nIniFile=") + stored + "\r\n");
    EXPECT_EQ(ReadCurrentProfileName(), "fluxora.ini") << stored;
  }
  writeSystem("[Fluxora]\r\nIniFile=lab.ini\r\n");
  EXPECT_EQ(ReadCurrentProfileName(), "lab.ini");
}

// Distinct names of `length` characters.
std::vector<std::string> namesOfLength(int count, int length) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // Two letters number the names: 0 gives "aa" and 27 gives "bb". They stay distinct letters up
    // to 676 names.
    std::string base{char('a' + i / 26), char('a' + i % 26)};
    // Pads the base so that it fills the length together with the four characters of ".ini". The
    // length must be at least 6, since a shorter one would cut off the numbering letters and
    // repeat names.
    base.resize(length - 4, 'p');
    names.push_back(base + ".ini");
  }
  return names;
}

TEST_F(ProfilesTest, WriteCutsAt254AndRoundTrips) {
  // 32 names of 6 characters: 32 * 6 + 31 * 2 = 254; one more character gives a second key.
  auto names = namesOfLength(32, 6);
  setList(names);
  WriteProfileList();
  EXPECT_EQ(key("LastIniFiles0").size(), 254u);
  EXPECT_EQ(key("LastIniFiles1"), "<missing>");
  names.back() = "zzz.ini";  // 7 characters: 255 in all
  setList(names);
  WriteProfileList();
  EXPECT_EQ(key("LastIniFiles0").size(), 254u);
  // The cut may fall inside a name: "zzz.in" ends the first key and "i" alone makes the second.
  // Reading joins them again.
  EXPECT_EQ(key("LastIniFiles1"), "i");
  EXPECT_EQ(key("IniFile"), "fluxora.ini");
  ReadProfileList();
  EXPECT_EQ(list(), names);
}

TEST_F(ProfilesTest, EveryNameComesBackWhereverTheListIsCut) {
  // 23 names of 13 characters: the first cut falls just after a comma.
  const auto names = namesOfLength(23, 13);
  setList(names);
  WriteProfileList();
  // Sixteen names with their separators take 240 characters, the seventeenth ends at 253 and its
  // comma is the 254th. A cut there would start the next key with the blank, which reading trims
  // away, so no piece may begin or end with one.
  for (const char* k : {"LastIniFiles0", "LastIniFiles1"}) {
    const std::string piece = key(k);
    EXPECT_NE(piece.front(), ' ') << k;
    EXPECT_NE(piece.back(), ' ') << k;
  }
  ReadProfileList();
  EXPECT_EQ(list(), names);

  // Lists written by a cut next to the blank, which the reader's trimming took away.
  for (const char* stored : {"LastIniFiles0=aa.ini, bb.ini,\r\nLastIniFiles1=cc.ini\r\n",
                             "LastIniFiles0=aa.ini, bb.ini, \r\nLastIniFiles1=cc.ini\r\n"}) {
    // Once trimmed and joined, both forms give "bb.ini,cc.ini", so a comma without a blank must be
    // enough to separate two names.
    writeSystem(std::string("[Fluxora]\r\n") + stored);
    ReadProfileList();
    EXPECT_THAT(list(), ElementsAre("aa.ini", "bb.ini", "cc.ini")) << stored;
  }
}

TEST_F(ProfilesTest, AShorterListLeavesNoStaleKeys) {
  setList(namesOfLength(80, 9));  // three pieces
  WriteProfileList();
  // Eighty names of 9 characters and 79 separators make 878 characters, well past two keys of 254.
  // The third key must exist first, or finding it absent later would prove nothing.
  ASSERT_NE(key("LastIniFiles2"), "<missing>");
  setList({"short.ini"});
  WriteProfileList();
  // The reader goes on until it meets an empty key, so a leftover second key would be joined to
  // "short.ini".
  EXPECT_EQ(key("LastIniFiles1"), "<missing>");
  EXPECT_EQ(key("LastIniFiles2"), "<missing>");
  ReadProfileList();
  EXPECT_THAT(list(), ElementsAre("short.ini"));
}

TEST_F(ProfilesTest, ChoosingAnotherProfileSwapsItWithTheCurrentOne) {
  setList({"anna.ini", "bob.ini"});
  EXPECT_THAT(ProfileChooserItems(), ElementsAre("fluxora", "anna", "bob"));
  // The chosen name leaves the list and the former current one enters it. The current profile is
  // thus not in its own list, and no profile is lost.
  AcceptChosenProfile("bob");
  EXPECT_EQ(core::gProfileName, "bob.ini");
  EXPECT_EQ(core::gProfilePath, core::gSettingsFolder + "/bob.ini");
  EXPECT_THAT(list(), ElementsAre("anna.ini", "fluxora.ini"));
  EXPECT_EQ(key("IniFile"), "bob.ini");
  EXPECT_EQ(key("LastIniFiles0"), "anna.ini, fluxora.ini");
}

TEST_F(ProfilesTest, KeepingTheCurrentProfileWritesNothing) {
  setList({"anna.ini"});
  AcceptChosenProfile("fluxora");
  EXPECT_EQ(core::gProfilePath, core::gSettingsFolder + "/fluxora.ini");
  // SetUp creates no system file, so its absence shows that nothing was saved.
  EXPECT_FALSE(std::filesystem::exists(core::gSystemSettingsPath));
}

TEST_F(ProfilesTest, DeleteRules) {
  fxtest::WriteBytes(core::gSettingsFolder + "/anna.ini", "[Files]\r\n");
  fxtest::WriteBytes(core::gSettingsFolder + "/bob.ini", "[Files]\r\n");
  setList({"anna.ini", "bob.ini"});
  {
    fxtest::MsgBoxAnswerer answers;
    // The refusal goes by the name fluxora, not by its being current: the next test deletes a
    // current profile called anna.
    EXPECT_FALSE(DeleteProfile("fluxora"));
    EXPECT_THAT(answers.texts(), ElementsAre("fluxora  profile cannot be deleted"));
  }
  {
    // Answering No must leave the file in place; only the Yes below removes the file, the list
    // entry and the saved name.
    fxtest::MsgBoxAnswerer answers({MsgResult::No});
    EXPECT_FALSE(DeleteProfile("anna"));
    EXPECT_THAT(answers.texts(), ElementsAre("Do you really want to delete  anna  profile ?"));
    EXPECT_TRUE(std::filesystem::exists(core::gSettingsFolder + "/anna.ini"));
  }
  {
    fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
    EXPECT_TRUE(DeleteProfile("anna"));
    EXPECT_FALSE(std::filesystem::exists(core::gSettingsFolder + "/anna.ini"));
    EXPECT_THAT(list(), ElementsAre("bob.ini"));
    EXPECT_EQ(key("LastIniFiles0"), "bob.ini");
  }
}

TEST_F(ProfilesTest, DeletingTheCurrentProfileMakesTheFirstEntryCurrent) {
  core::gProfileName = "anna.ini";
  fxtest::WriteBytes(core::gSettingsFolder + "/anna.ini", "[Files]\r\n");
  // The first entry takes over as current and so leaves the list, which keeps only bob.ini. The
  // test never writes fluxora.ini, so the switch does not depend on that file being there.
  setList({"fluxora.ini", "bob.ini"});
  fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
  EXPECT_TRUE(DeleteProfile("anna"));
  EXPECT_EQ(core::gProfileName, "fluxora.ini");
  EXPECT_THAT(list(), ElementsAre("bob.ini"));
  EXPECT_FALSE(std::filesystem::exists(core::gSettingsFolder + "/anna.ini"));
  EXPECT_EQ(key("IniFile"), "fluxora.ini");
}

TEST_F(ProfilesTest, DeleteWithNoOtherProfileAsksThenDoesNothing) {
  fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
  EXPECT_FALSE(DeleteProfile("anna"));
  EXPECT_EQ(answers.shown().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(core::gSystemSettingsPath));
}

TEST_F(ProfilesTest, NewProfileCopiesTheCurrentOneAndBecomesCurrent) {
  fxtest::WriteBytes(core::gProfilePath, "[Files]\r\nFilePath=/data\r\n");
  setList({"anna.ini"});
  EXPECT_TRUE(CreateProfile("lab2", " Create new user's profile"));
  EXPECT_EQ(core::gProfileName, "lab2.ini");
  EXPECT_EQ(core::gProfilePath, core::gSettingsFolder + "/lab2.ini");
  // The path already points to lab2.ini here, so this reads the copy and not the source.
  EXPECT_EQ(fxtest::ReadBytes(core::gProfilePath), "[Files]\r\nFilePath=/data\r\n");
  EXPECT_THAT(list(), ElementsAre("anna.ini", "fluxora.ini"));
  EXPECT_EQ(key("IniFile"), "lab2.ini");
}

TEST_F(ProfilesTest, NewProfileRefusals) {
  setList({"anna.ini"});
  {
    fxtest::MsgBoxAnswerer answers;
    EXPECT_FALSE(CreateProfile("", " Create new user's profile"));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "Empty file name");
    EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(answers.shown()[0].title, " Create new user's profile");
    EXPECT_EQ(beeps, 1);
  }
  // Neither name has a file in the folder, so this refusal comes from the list and from the
  // current name, not from the disk. Its box has its own title instead of the caller's.
  for (const char* existing : {"anna", "fluxora"}) {
    fxtest::MsgBoxAnswerer answers;
    EXPECT_FALSE(CreateProfile(existing, "t"));
    EXPECT_THAT(answers.texts(), ElementsAre("Profile already exists."));
    EXPECT_EQ(answers.shown()[0].title, " Error");
  }
  {
    // Pasted text that the key filter never saw.
    fxtest::MsgBoxAnswerer answers;
    EXPECT_FALSE(CreateProfile("../x", "t"));
    // A name with a path in it is refused without a message, unlike the empty name above.
    EXPECT_TRUE(answers.shown().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(core::gSystemSettingsPath));
}

// Another program makes the new profile's file while its copy is written, under a name that
// was free: that file stays, and the profile is not made, the current one staying current.
std::string gMadeMeanwhile;
// Acts once, just before the rename: it clears the stored name after writing the file, and an
// empty name makes it do nothing.
void MakeTheFileAtItsRename(platform::SafeWriteStep step) {
  if (step != platform::SafeWriteStep::BeforeRename || gMadeMeanwhile.empty()) return;
  fxtest::WriteBytes(gMadeMeanwhile, "another program's");
  gMadeMeanwhile.clear();
}

TEST_F(ProfilesTest, NewProfileLeavesAFileMadeMeanwhile) {
  fxtest::WriteBytes(core::gProfilePath, "[Files]\r\n");
  setList({"anna.ini"});
  const std::string target = core::gSettingsFolder + "/lab3.ini";
  gMadeMeanwhile = target;
  platform::testing::SetStepFunction(MakeTheFileAtItsRename);
  fxtest::MsgBoxAnswerer answers;
  const bool made = CreateProfile("lab3", " Create new user's profile");
  // The step function is global, so it is removed straight after the call and later writes do not
  // run it.
  platform::testing::SetStepFunction(nullptr);
  EXPECT_FALSE(made);
  EXPECT_THAT(answers.texts(),
              ElementsAre(platform::WriteFailureDetail(target, platform::kErrNameTaken)));
  EXPECT_EQ(fxtest::ReadBytes(target), "another program's");
  EXPECT_EQ(core::gProfileName, "fluxora.ini");
  EXPECT_THAT(list(), ElementsAre("anna.ini"));
}

// A new profile whose copy cannot be written (a settings folder on a read-only disk) says why and
// is not made: the current profile stays current, and the list is as it was. Nothing is asked
// first about a file of that name that no copy could replace.
TEST_F(ProfilesTest, NewProfileThatCannotBeWrittenSaysWhyAndIsNotMade) {
  namespace fs = std::filesystem;
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  const std::string folder = reach.file("settings");
  fs::create_directory(folder);
  core::gSettingsFolder = folder;
  core::gSystemSettingsPath = folder + "/fxsys.ini";
  core::gProfilePath = folder + "/fluxora.ini";
  fxtest::WriteBytes(core::gProfilePath, "[Files]\r\n");
  fxtest::WriteBytes(folder + "/Anna.ini", "Anna's");
  // Others may read the source profile, so the copy fails because of the folder and not because
  // its source cannot be opened.
  fs::permissions(core::gProfilePath, fs::perms::owner_all | fs::perms::others_read);
  // A file anyone may write, in a folder this user may not write in: a read-only disk.
  fxtest::MakeReadOnlyForPlainUser(reach, folder, {folder + "/Anna.ini"});
  setList({"anna.ini"});
  // lab4 is a free name. Anna has a file but differs in case from the listed anna, so it gets past
  // the check for existing profiles.
  for (const char* name : {"lab4", "Anna"}) {
    SCOPED_TRACE(name);
    const std::string target = folder + "/" + name + ".ini";
    // A Yes is ready, but only the failure text may appear, which shows that the overwrite
    // question was not asked.
    fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
    bool made = true;
    {
      // The other identity lasts for this inner block only, so the checks after it run as the
      // original user.
      fxtest::AsPlainUser user;
      if (!user.acting()) GTEST_SKIP() << "needs root to act as another user";
      made = CreateProfile(name, " Create new user's profile");
    }
    EXPECT_FALSE(made);
    EXPECT_THAT(answers.texts(),
                ElementsAre(platform::WriteFailureDetail(target, platform::kErrFolderDenied)));
    EXPECT_EQ(core::gProfileName, "fluxora.ini");
    EXPECT_EQ(core::gProfilePath, folder + "/fluxora.ini");
    EXPECT_THAT(list(), ElementsAre("anna.ini"));
  }
  EXPECT_FALSE(fs::exists(folder + "/lab4.ini"));
  EXPECT_EQ(fxtest::ReadBytes(folder + "/Anna.ini"), "Anna's");
}

TEST_F(ProfilesTest, OverwriteQuestionForAFileThatIsNotListed) {
  fxtest::WriteBytes(core::gProfilePath, "new");
  fxtest::WriteBytes(core::gSettingsFolder + "/Anna.ini", "old");
  // The list is compared with case, so "anna.ini" does not block "Anna"; the file on disk is what
  // brings up the question.
  setList({"anna.ini"});
  {
    fxtest::MsgBoxAnswerer answers({MsgResult::No});
    EXPECT_FALSE(CreateProfile("Anna", "t"));
    EXPECT_THAT(
        answers.texts(),
        ElementsAre("Anna.ini file already exists.\r\nDo you really want to overwrite it ?"));
    EXPECT_EQ(answers.shown()[0].title, " Warning");
    EXPECT_EQ(fxtest::ReadBytes(core::gSettingsFolder + "/Anna.ini"), "old");
  }
  fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
  EXPECT_TRUE(CreateProfile("Anna", "t"));
  EXPECT_EQ(fxtest::ReadBytes(core::gSettingsFolder + "/Anna.ini"), "new");
}

}  // namespace
