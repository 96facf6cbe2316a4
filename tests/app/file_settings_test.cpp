// Files, colours and version of the profile, and the run-time state set up with them.

#include <sys/stat.h>

#include <QDir>
#include <filesystem>

#include "catalogue_fixture.h"
#include "data/temp_folder.h"

namespace {

using fxtest::CatalogueTest;

// Checks how the file, colour and version settings travel between the profile and the module-level
// values, and how the temporary folder is named and then created. Most tests write a short
// profile, call ReadFileSettings and compare globals; several go on to WriteFileSettings and look
// for single lines in the result. Naming and creating the folder are separate steps: the read just
// sets its path, and EnsureTempFolder makes the directory or refuses the path.
class FileSettingsTest : public CatalogueTest {};

TEST_F(FileSettingsTest, DefaultsOnMissingFile) {
  // Cleared first, so that the -1 expected at the end can only come from the read.
  data::gSavePlus.ConfirmOverwrite = 0;
  app::ReadFileSettings();
  const std::string home = QDir::homePath().toStdString();
  EXPECT_EQ(data::gFilePath, home);
  EXPECT_EQ(data::gSavePlus.Folder, home);
  EXPECT_EQ(data::gSavePlus.Prefix, "fx");
  EXPECT_EQ(data::gSavePlus.Counter, 0);
  EXPECT_EQ(data::gLastFiles[1], "");
  EXPECT_EQ(data::gTempFiles.Letters, "fx");
  EXPECT_EQ(data::gTempFiles.ClearAtExit, -1);
  EXPECT_EQ(data::gSaveOptions.SaveAsAscii, -1);
  EXPECT_EQ(data::gSaveOptions.SaveAsAscii3D, -1);
  EXPECT_EQ(data::gSaveOptions.ForceXYAscii, -1);
  EXPECT_EQ(data::gSaveOptions.SaveGraphArea, 0);
  EXPECT_EQ(data::gLoadPatternIndex, 0);  // "*.fx?": the .fxa files Save writes show too
  EXPECT_EQ(data::gSavePatternIndex, 0);
  EXPECT_EQ(data::gSavePlus.AutoSaveTraces, 0);
  EXPECT_EQ(data::gSavePlus.AutoSaveAverages, 0);
  EXPECT_EQ(graph::gPlotAreaColor, 7231054);
  EXPECT_EQ(graph::gTraceColors[1], 12189695);
  EXPECT_EQ(graph::gTraceColors[10], 12632319);
  EXPECT_EQ(graph::gGraphColor, 16769242);
  EXPECT_EQ(graph::gBaseLineColor, 16777215);
  EXPECT_EQ(graph::gBlankColor, 12);
  EXPECT_EQ(graph::gGridColor, 16744576);
  EXPECT_EQ(data::gSavePlus.ConfirmOverwrite, -1);
}

// The default of the second folder is the data folder just read, not the home folder, so FilePath
// has to be read before it. The temporary file number is kept twice, as the running number and as
// the number the session started with.
TEST_F(FileSettingsTest, SavePlusFolderDefaultsToTheDataFolderRead) {
  writeProfile("[Files]\r\nFilePath=/data/kinetics\r\nTemporaryFileNumber=42\r\n");
  app::ReadFileSettings();
  EXPECT_EQ(data::gFilePath, "/data/kinetics");
  EXPECT_EQ(data::gSavePlus.Folder, "/data/kinetics");
  EXPECT_EQ(data::gTempFiles.Number, 42);
  EXPECT_EQ(data::gTempFiles.StartNumber, 42);
}

// A short colour list leaves the missing colours 0; the cursor colour follows the plot area.
TEST_F(FileSettingsTest, ColourList) {
  // The list holds the plot area, ten traces and the graph colour, in that order. One number sets
  // the plot area alone, and the other eleven become 0 instead of keeping their defaults.
  writeProfile("[Colors]\r\nColors=255\r\n");
  app::ReadFileSettings();
  EXPECT_EQ(graph::gPlotAreaColor, 255);
  for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(graph::gTraceColors[i], 0) << i;
  EXPECT_EQ(graph::gGraphColor, 0);
  EXPECT_EQ(graph::gCursorColor, 15790320);

  // Section and key names are matched without regard to case. The list has thirteen values, one
  // more than there are colours.
  writeProfile(
      "[colors]\r\nColors=16777215, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5, 11, 99\r\nGRIDCOLOR=7\r\n");
  app::ReadFileSettings();
  EXPECT_EQ(graph::gPlotAreaColor, 16777215);
  EXPECT_EQ(graph::gTraceColors[1], 1);
  EXPECT_EQ(graph::gTraceColors[10], 10);  // halves go to the even neighbour
  EXPECT_EQ(graph::gGraphColor, 11);       // a thirteenth value is ignored
  EXPECT_EQ(graph::gGridColor, 7);
  EXPECT_EQ(graph::gCursorColor, 8421504);

  // The list is written from the values in memory: twelve numbers, with 10.5 now stored as 10 and
  // the extra 99 gone.
  app::WriteFileSettings();
  EXPECT_NE(fxtest::ReadBytes(prof).find("Colors=16777215, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11\r\n"),
            std::string::npos);
}

// stored is the number in the profile, traces and averages are the flags it must give, and written
// is the number saved again from those flags.
struct AutoSaveCase {
  const char* stored;
  std::int16_t traces, averages;
  const char* written;
};

class SavePlusAutoBits : public FileSettingsTest,
                         public ::testing::WithParamInterface<AutoSaveCase> {};

// Bit 1 stands for the traces and bit 2 for the averages. 7 is 4 + 2 + 1: both flags are set, the
// 4 is dropped, and the value goes back as 3. Each row needs reset globals, since a clear bit
// leaves an earlier flag standing.
TEST_P(SavePlusAutoBits, ReadAndWrittenBack) {
  const AutoSaveCase& c = GetParam();
  writeProfile(std::string("[Files]\r\nSavePlusAuto=") + c.stored + "\r\n");
  app::ReadFileSettings();
  EXPECT_EQ(data::gSavePlus.AutoSaveTraces, c.traces);
  EXPECT_EQ(data::gSavePlus.AutoSaveAverages, c.averages);
  app::WriteFileSettings();
  EXPECT_NE(fxtest::ReadBytes(prof).find(std::string("SavePlusAuto=") + c.written + "\r\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, SavePlusAutoBits,
                         ::testing::Values(AutoSaveCase{"0", 0, 0, "0"},
                                           AutoSaveCase{"1", -1, 0, "1"},
                                           AutoSaveCase{"2", 0, -1, "2"},
                                           AutoSaveCase{"3", -1, -1, "3"},
                                           AutoSaveCase{"7", -1, -1, "3"}));

// A clear bit does not clear a flag set before the read.
TEST_F(FileSettingsTest, SavePlusAutoClearBitLeavesTheFlag) {
  // The stored 1 has bit 2 clear, so the read has nothing to set for the averages and this -1
  // remains.
  data::gSavePlus.AutoSaveAverages = -1;
  writeProfile("[Files]\r\nSavePlusAuto=1\r\n");
  app::ReadFileSettings();
  EXPECT_EQ(data::gSavePlus.AutoSaveAverages, -1);
}

// Longer text is cut to two characters and shorter text is filled with spaces. An empty value
// therefore gives two spaces, not the default "fx" of a missing key.
TEST_F(FileSettingsTest, TemporaryLettersAreAFieldOfTwo) {
  for (auto [stored, field] : {std::pair{"abc", "ab"}, {"a", "a "}, {"", "  "}}) {
    writeProfile(std::string("[Files]\r\nTemporaryFiles2FirstLetters=") + stored + "\r\n");
    app::ReadFileSettings();
    EXPECT_EQ(data::gTempFiles.Letters, field) << stored;
  }
  // The last pass left two spaces in memory, and both must reach the file before the line break.
  app::WriteFileSettings();
  EXPECT_NE(fxtest::ReadBytes(prof).find("TemporaryFiles2FirstLetters=  \r\n"), std::string::npos);
}

TEST_F(FileSettingsTest, WritesNumberNotStartNumberAndTheVersion) {
  app::ReadFileSettings();
  // Number now differs from StartNumber, which the read set to the same value, so the 17 in the
  // file shows which of the two is written.
  data::gTempFiles.Number = 17;
  data::gLastFiles[2] = "/data/b.fxw";
  app::WriteFileSettings();
  const std::string p = fxtest::ReadBytes(prof);
  EXPECT_NE(p.find("TemporaryFileNumber=17\r\n"), std::string::npos);
  EXPECT_NE(p.find("LastFile2=/data/b.fxw\r\n"), std::string::npos);
  // Position 0 means that the version section opens the profile, ahead of the file and colour
  // settings.
  EXPECT_EQ(p.find("[Version]\r\nPlatform=Windows32\r\nSoftware=1.08\r\n"), 0u);
}

// A line break in a path would start a key of its own.
TEST_F(FileSettingsTest, LineBreakInAPathCannotAddAKey) {
  app::ReadFileSettings();
  data::gFilePath = "/data\r\n[Install]\r\nDevices=255";
  app::WriteFileSettings();
  // The search includes the line feed because the words may remain inside the path value; they
  // must just not begin a line. Reading the devices afterwards confirms it: the mask stays 0.
  EXPECT_EQ(fxtest::ReadBytes(prof).find("\nDevices=255"), std::string::npos);
  app::ReadInstalledDevices();
  EXPECT_EQ(core::gInstalledDevices, 0);
}

TEST_F(FileSettingsTest, DecimalSeparatorOfTheLocale) {
  EXPECT_STREQ(app::DecimalSeparatorOf(QLocale::c()), ".");
  EXPECT_STREQ(app::DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ",");
  EXPECT_STREQ(app::DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), ".");
  // ReadFileSettings takes the separator from the settings locale, so the locale must be set
  // before the read. The fixture removes it again at the end of the test.
  app::SetSettingsLocale(QLocale(QLocale::French, QLocale::France));
  app::ReadFileSettings();
  EXPECT_EQ(core::gDecimalSeparator, ",");
}

TEST_F(FileSettingsTest, TemporaryFolderIsPrivateUnderTheSystemOne) {
  // TMPDIR belongs to the whole process, so it is put back right after the read, before any check
  // can end the test. A null value means that it was not set, which differs from set but empty.
  const QByteArray saved = qgetenv("TMPDIR");
  qputenv("TMPDIR", QByteArray::fromStdString(dir.path().string()));
  app::ReadFileSettings();
  if (saved.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", saved);

  // rfind with start 0 matches at the beginning or not at all, so this tests the prefix: the
  // folder lies directly in the system one and its name goes on after "fluxora-".
  const std::string folder = data::gTempFolder;
  EXPECT_EQ(folder.rfind(dir.path().string() + "/fluxora-", 0), 0u) << folder;
  // Not created when read.
  EXPECT_FALSE(std::filesystem::exists(folder));

  ASSERT_TRUE(data::EnsureTempFolder(folder));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask keeps the nine permission bits: full access for the owner and none for group or
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // An existing folder that others may read is made private again.
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(data::EnsureTempFolder(folder));
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The link is refused although it leads to an existing directory, so the check looks at the path
// itself and not at its target. A plain file under that name is refused as well.
TEST_F(FileSettingsTest, TemporaryFolderRefusesALinkOrAFile) {
  const std::string target = dir.file("elsewhere");
  std::filesystem::create_directory(target);
  const std::string link = dir.file("fluxora-link");
  std::filesystem::create_directory_symlink(target, link);
  EXPECT_FALSE(data::EnsureTempFolder(link));
  const std::string file = dir.file("fluxora-file");
  fxtest::WriteBytes(file, "x");
  EXPECT_FALSE(data::EnsureTempFolder(file));
  // The parent folder does not exist, and EnsureTempFolder fails instead of creating it.
  EXPECT_FALSE(data::EnsureTempFolder(dir.file("missing/fluxora-x")));
}

}  // namespace
