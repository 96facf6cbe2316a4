// The two settings files of a first start, against files written by hand, and read back.

#include <QDir>

#include "catalogue_fixture.h"

namespace {

using fxtest::CatalogueTest;
using fxtest::FileLines;

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty: an empty string is found at
// every position and the loop would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// Only the written file is split at CR LF; the golden one is split at plain LF, so fixtures can be
// kept with ordinary line ends.
void expectSameLines(const std::string& written, const std::string& golden) {
  const auto got = FileLines(written, "\r\n");
  const auto want = FileLines(golden, "\n");
  // Running to the longer of the two lengths reports lines that one side lacks. With 3 lines
  // written and 4 wanted, the fourth comparison is "<missing>" against the wanted text.
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "<missing>", i < want.size() ? want[i] : "<missing>")
        << "line " << i + 1;
  }
}

class FirstStartTest : public CatalogueTest {};

TEST_F(FirstStartTest, WritesEveryDefaultInOrder) {
  fxtest::LoadAllSettingsInOrder();
  fxtest::SaveFirstStartSettingsInOrder();

  const std::string home = QDir::homePath().toStdString();
  // Comparing line by line also checks the order of sections and keys, because a moved key no
  // longer meets its counterpart at the same index.
  expectSameLines(fxtest::ReadBytes(sys),
                  fxtest::ReadBytes(fxtest::FixturePath("first_start_fxsys.ini")));
  // The profile contains the home folder of whoever runs the test, so the fixture holds @HOME@ in
  // its place and is filled in before the comparison.
  expectSameLines(fxtest::ReadBytes(prof),
                  replaceAll(fxtest::ReadBytes(fxtest::FixturePath("first_start_fluxora.ini")),
                             "@HOME@", home));
}

TEST_F(FirstStartTest, ReadingBackGivesTheSameValues) {
  fxtest::LoadAllSettingsInOrder();
  fxtest::SaveFirstStartSettingsInOrder();
  const std::string firstSys = fxtest::ReadBytes(sys);
  const std::string firstProf = fxtest::ReadBytes(prof);

  // A second run reads the files just written, then writes its own copies elsewhere.
  restart();
  fxtest::LoadAllSettingsInOrder();
  // These few values show that the load parsed the files into memory; the byte comparison at the
  // end covers the remaining keys.
  EXPECT_DOUBLE_EQ(daq::gAnisotropyCalibration.m, 0.25);
  EXPECT_FLOAT_EQ(daq::gScopeSettings.Period[1], 0.01f);
  EXPECT_EQ(fit::gCurrentFormula, 1);
  EXPECT_EQ(data::gTempFiles.ClearAtExit, -1);

  // The second save goes to a fresh folder, so the bytes compared can only come from that save. At
  // the old paths, a save that wrote nothing would still match.
  fxtest::TempDir other;
  core::gSystemSettingsPath = other.file("fxsys.ini");
  core::gProfilePath = other.file("fluxora.ini");
  fxtest::SaveFirstStartSettingsInOrder();
  EXPECT_EQ(fxtest::ReadBytes(core::gSystemSettingsPath), firstSys);
  EXPECT_EQ(fxtest::ReadBytes(core::gProfilePath), firstProf);
}

// Values other than the defaults, in every section, survive a save and a new start.
TEST_F(FirstStartTest, ChangedValuesRoundTrip) {
  fxtest::LoadAllSettingsInOrder();
  core::SetInstalledDevices(core::kZel250Device | core::kStoppedFlowDevice);
  core::gUseBoard = -1;
  core::gBoardPresent = -1;
  data::gFilePath = "/data/run 1";
  data::gSavePlus.Counter = 12;
  data::gLastFiles[1] = "/data/run 1/a.fxa";
  data::gSaveOptions.SaveAsAscii = 0;
  graph::gTraceColors[3] = 42;
  graph::gGridColor = 7;
  spectro::gCurrentWavelengths = {350.5f, 420};
  spectro::gScanSettings.ExcitationSlit = 3;
  spectro::gScanSettings.UpperEnd[1] = 650;
  spectro::gScanSettings.Mode = 2;
  spectro::gCalibrationOffset = {2, -1};
  daq::gScopeSettings.TimeBasesNb = 2;
  daq::gScopeSettings.Points[2] = 400;
  daq::gScopeSettings.ChCount = 2;
  daq::gScopeSettings.Ch = {0, 1, 2};
  daq::gZel250Settings.Offset10VKinetics = -1;
  daq::gOffset10V = -1;
  chart::gChartSettings.RunTime = 3600;
  io::gTramselImportSettings.WaveStart = 280;
  fit::gSimulationParams.Model = 'o';
  fit::gSimulationParams.Order2C = 2.5f;
  core::gAutorunRepeat = 3;
  fxtest::SaveFirstStartSettingsInOrder();
  const std::string firstSys = fxtest::ReadBytes(sys);
  const std::string firstProf = fxtest::ReadBytes(prof);

  restart();
  fxtest::LoadAllSettingsInOrder();
  // The device was chosen through the mask, and comes back as its own flag, where -1 stands for
  // true.
  EXPECT_EQ(core::gZel250Installed, -1);
  EXPECT_EQ(data::gFilePath, "/data/run 1");
  EXPECT_EQ(data::gSavePlus.Counter, 12);
  EXPECT_EQ(graph::gTraceColors[3], 42);
  EXPECT_FLOAT_EQ(spectro::gCurrentWavelengths[0], 350.5f);
  EXPECT_EQ(spectro::gScanSettings.ExcitationSlit, 3);
  EXPECT_EQ(spectro::gScanSettings.Mode, 0);  // read by the instruments' own start-up
  EXPECT_FLOAT_EQ(spectro::gCalibrationOffset[1], -1);
  EXPECT_EQ(daq::gScopeSettings.Points[2], 400);
  EXPECT_EQ(daq::gScopeSettings.Ch[2], 2);
  EXPECT_EQ(daq::gZel250Settings.Offset10VKinetics, -1);
  EXPECT_EQ(chart::gChartSettings.RunTime, 3600);
  EXPECT_EQ(fit::gSimulationParams.Model, 'o');
  EXPECT_FLOAT_EQ(fit::gSimulationParams.Order2C, 2.5f);
  EXPECT_EQ(core::gAutorunRepeat, 3);

  // The load leaves Mode at 0, as checked above, so it is set to 2 again before saving, and the
  // board flag is set again with it. Otherwise the second files need not match the first.
  spectro::gScanSettings.Mode = 2;
  core::gBoardPresent = -1;
  fxtest::TempDir other;
  core::gSystemSettingsPath = other.file("fxsys.ini");
  core::gProfilePath = other.file("fluxora.ini");
  fxtest::SaveFirstStartSettingsInOrder();
  EXPECT_EQ(fxtest::ReadBytes(core::gSystemSettingsPath), firstSys);
  EXPECT_EQ(fxtest::ReadBytes(core::gProfilePath), firstProf);
}

// Numbers follow the locale's decimal mark, except the Simulation lists, and read back under
// any locale.
TEST_F(FirstStartTest, DecimalCommaLocale) {
  // The locale is set before the load, which is then expected to leave a comma as the decimal
  // separator.
  app::SetSettingsLocale(QLocale(QLocale::French, QLocale::France));
  fxtest::LoadAllSettingsInOrder();
  EXPECT_EQ(core::gDecimalSeparator, ",");
  fxtest::SaveFirstStartSettingsInOrder();

  const std::string s = fxtest::ReadBytes(sys);
  const std::string p = fxtest::ReadBytes(prof);
  // Including the line end in the searched text pins the whole value: "m=0,25" followed by further
  // digits would not match.
  EXPECT_NE(s.find("m=0,25\r\n"), std::string::npos);
  EXPECT_NE(p.find("Period1=0,01\r\n"), std::string::npos);
  // The list separates its items with commas, so it keeps the decimal point. With a decimal comma,
  // "0, 100, 0,1, 0" would hold five items instead of four.
  EXPECT_NE(p.find("SamplingParam=0, 100, 0.1, 0\r\n"), std::string::npos);

  restart();
  fxtest::LoadAllSettingsInOrder();
  EXPECT_DOUBLE_EQ(daq::gAnisotropyCalibration.m, 0.25);
  EXPECT_FLOAT_EQ(daq::gScopeSettings.Period[1], 0.01f);
  EXPECT_FLOAT_EQ(chart::gChartSettings.Period, 0.1f);
  EXPECT_FLOAT_EQ(fit::gSimulationParams.XStep, 0.1f);
}

}  // namespace
