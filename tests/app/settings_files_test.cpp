// Both settings files written in full, with a value other than its default in every key the
// instruments' and windows' writers hold, against the bytes these files have always had.

#include <QDir>

#include "app/instrument_bench.h"
#include "catalogue_fixture.h"
#include "core/installed_devices.h"
#include "spectro/spectrometer_services.h"

namespace {

using fxtest::CatalogueTest;

// Searching goes on behind each insertion. That is what lets "\n" become "\r\n" here without the
// new "\n" being found again.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// A fixture file is kept with plain line ends; the settings files end theirs with CR LF.
std::string expectedBytes(const char* fixture) {
  // The fixture must hold bare line feeds: a CR LF already in it would come out as CR CR LF and
  // match nothing.
  return replaceAll(replaceAll(fxtest::ReadBytes(fxtest::FixturePath(fixture)), "@HOME@",
                               QDir::homePath().toStdString()),
                    "\n", "\r\n");
}

// Gives the fields values that differ from their defaults, so a writer that saves a default or the
// wrong field shows up in the bytes. The two changed_ fixtures hold these same numbers, so a value
// changed here must be changed there too.
void changeEveryWrittenValue() {
  core::SetInstalledDevices(core::kZel250Device | core::kJ810Device | core::kStoppedFlowDevice);
  core::gBoardPresent = -1;

  daq::gAnisotropyCalibration = {0.5, 2};
  daq::gCdCalibration.Tolerance = 7.5f;
  daq::gCdCalibration.VOKmax = 9.25f;
  daq::gCdCalibration.VOKmin = 4.5f;
  daq::gCdCalibration.kDac0 = 0.004f;
  daq::gCdCalibration.V1Offset = {0, 0.1f, -0.2f, 0.3f, 0, 1.5f};
  daq::gCdCalibration.HVCalibration = 1.25f;
  daq::gCdCalibration.HTZEL450 = 6.5;
  daq::gCdCalibration.Etalonnage = 1.125;

  auto& scan = spectro::gScanSettings;
  scan.AnisotropyCalibration = 0.75f;
  scan.UpperEnd = {780, 700.5f};
  scan.LowerEnd = {210, 250};
  scan.AcquisitionDuration = {2, 8};
  scan.ScanRepeat = {2, 3};
  scan.FixedWavelength = {310, 450};
  scan.FixedWavelengthNb = {4, 10};
  scan.FixedWavelengthStep = {5, 2.5f};
  scan.Mode = 2;
  scan.Reference = -1;
  scan.ScannigMonochromator = 1;
  scan.FixedMonochromator = 0;
  scan.Trigger = -1;
  scan.RecordHV = -1;
  scan.ComNumber = 3;
  scan.CDGain = 4;
  spectra::gSpectraFormParam = 576;
  spectro::gZel450ShutterMode = 1;
  spectro::gCalibrationOffset = {2, -1.5f};
  // The findings are not a plain global like the settings around them: they belong to the shared
  // spectrometers object, and the same findings are handed to the motor settings writer below.
  app::Spectrometers().findings().emissionMonoInUse = -1;
  app::Spectrometers().findings().speedFactor() = 12;
  spectro::gWavelengthStep = 0.5f;

  auto& scope = daq::gScopeSettings;
  scope.ChannelCount = 3;
  // Slot 0 is unused, and the count says how many of the following slots are. A count of 3 covers
  // 2, 1 and 4; the chart's channels below are filled the same way.
  scope.Channels = {0, 2, 1, 4, 0};
  scope.ChCount = 4;
  scope.Ch = {0, 1, 2, 5, 6, 0, 0, 0, 0};
  scope.Chsetnb = 3;
  scope.Mode1 = 4;
  scope.Mode2 = 2;
  scope.Displaymode = 2;
  scope.Displaymode2 = 2;
  scope.MeasureMode = 2;
  scope.MeasureMode2 = 2;
  scope.TimeBasesNb = 2;
  scope.Period = {0, 0.002f, 0.25f, 2.5f};
  scope.Points = {0, 500, 400, 300};
  scope.Trigger = -1;
  scope.Reference1 = -1;
  scope.Reference2 = -1;
  daq::gScopeFormParam = 96;

  auto& chart = chart::gChartSettings;
  chart.ChannelsCount = 2;
  chart.Channels = {0, 3, 7, 0, 0, 0, 0, 0};
  chart.ChCount = 3;
  chart.Ch = {0, 2, 3, 4, 0, 0, 0, 0, 0};
  chart.Chsetnb = 2;
  chart.Mode1 = 3;
  chart.Mode2 = 1;
  chart.Displaymode = 2;
  chart.Displaymode2 = 2;
  chart.MeasureMode = 2;
  chart.MeasureMode2 = 2;
  chart.Period = 0.5f;
  chart.UseRunTime = -1;
  chart.RunTime = 3600;
  chart.Points = 250;
  chart.Reference1 = -1;
  chart.Reference2 = -1;
  chart.Trigger = -1;
  chart::gChartFormParam = 5;
  chart::gChartShutterMode = 1;

  auto& g = scankin::gGlobalModeSettings;
  // These seven values are assigned by position, so reordering the members of the struct would
  // move them to other fields without a compile error wherever the types allow it.
  g = {1, 0, 300, 600.5f, 2.5f, 420, 4};
}

// Every writer of the two files, in the order start-up and the windows call them.
void writeEverySection() {
  // The first-start save does not stand for every writer, so the three calls after it add theirs.
  // Whole files are compared, which makes the place of each section count as well as its values.
  fxtest::SaveFirstStartSettingsInOrder();
  daq::WriteGainOffsetCalibration();
  spectro::WriteMotorSettings(app::Spectrometers().findings());
  scankin::WriteGlobalModeSettings();
}

class SettingsFilesTest : public CatalogueTest {};

TEST_F(SettingsFilesTest, EveryChangedKeyKeepsItsBytes) {
  // The load must come before the changes, since it fills the same globals and would overwrite
  // them.
  fxtest::LoadAllSettingsInOrder();
  changeEveryWrittenValue();
  writeEverySection();
  EXPECT_EQ(fxtest::ReadBytes(sys), expectedBytes("changed_fxsys.ini"));
  EXPECT_EQ(fxtest::ReadBytes(prof), expectedBytes("changed_fluxora.ini"));
}

}  // namespace
