// Installed devices, the instrument and calibration values, and the acquisition set-ups.

#include <QCoreApplication>
#include <optional>
#include <string>

#include "app/instrument_bench.h"
#include "catalogue_fixture.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "platform/missing_seam.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectrometer_services.h"

namespace {

using fxtest::CatalogueTest;

// Feeds small ini texts to the readers of the installed devices, scan, kinetics, chart and
// calibration settings, then checks the module-level values, and sets those values to check what
// the writers put on disk. A typical test writes the profile or fxsys.ini, calls readAll and
// compares globals; the writer tests compare the text from profile() with the expected keys in
// their order. The globals are the shared state: the base fixture resets them around each test,
// but two reads inside one test run on the same values. Tests with a table of cases derive from
// this fixture, so each row starts from reset globals.
class DeviceSettingsTest : public CatalogueTest {
 protected:
  // The installed devices come first because ReadDeviceSettings depends on their flags: with the
  // ZEL-250 installed, kDac0 gets another default and the wavelength offsets are rounded. In the
  // reverse order it would work with the flags of the previous read.
  void readAll() {
    app::ReadInstalledDevices();
    app::ReadDeviceSettings();
  }
  std::string profile() { return fxtest::ReadBytes(prof); }
};

// Neither settings file exists in the new folder, so each value checked here is what the readers
// give for a missing key. Several later tests count on these defaults when they compare written
// text.
TEST_F(DeviceSettingsTest, DefaultsOnMissingFiles) {
  readAll();
  const auto& scan = spectro::gScanSettings;
  const auto& scope = daq::gScopeSettings;
  const auto& cd = daq::gCdCalibration;
  const auto& chart = chart::gChartSettings;
  EXPECT_EQ(core::gUseBoard, 0);
  EXPECT_EQ(core::gInstalledDevices, 0);
  EXPECT_DOUBLE_EQ(daq::gAnisotropyCalibration.m, 0.25);
  EXPECT_DOUBLE_EQ(daq::gAnisotropyCalibration.n, 1);
  EXPECT_FLOAT_EQ(scan.AnisotropyCalibration, 1);
  EXPECT_DOUBLE_EQ(daq::gAnisotropyGFactor, 1);
  EXPECT_EQ(core::gAutorunRepeat, 10);
  EXPECT_EQ(core::gAutorunMode, 0);
  EXPECT_EQ(daq::gOffset10V, 0);
  EXPECT_EQ(cd.GainIndex, 1);
  EXPECT_DOUBLE_EQ(cd.Etalonnage, 1);
  EXPECT_EQ(cd.CdGain[4], 100);
  EXPECT_EQ(cd.CdGainLabel[0], "1000");
  // Kinetics set-up.
  EXPECT_EQ(scope.ChannelCount, 1);
  // The channel and time base arrays are used from index 1, so a count of 1 goes with element 1.
  EXPECT_EQ(scope.Channels[1], 1);
  EXPECT_EQ(scope.ChCount, 1);
  EXPECT_EQ(scope.Ch[1], 1);
  EXPECT_EQ(scope.Chsetnb, 1);
  EXPECT_EQ(scope.TimeBasesNb, 1);
  EXPECT_FLOAT_EQ(scope.Period[1], 0.01f);
  EXPECT_FLOAT_EQ(scope.Period[2], 0.1f);
  EXPECT_FLOAT_EQ(scope.Period[3], 1);
  // With the periods above, 101 points make 100 intervals of 0.01, a span of 1; 90 steps of 0.1
  // span 9 and 90 steps of 1 span 90.
  EXPECT_EQ(scope.Points[1], 101);
  EXPECT_EQ(scope.Points[2], 90);
  EXPECT_EQ(scope.Points[3], 90);
  // Scan set-up: both ranges 200 to 800 nm, an excitation scan with the emission fixed.
  for (std::size_t n = 0; n <= 1; ++n) {
    // Index 0 is the excitation side and index 1 the emission side: the key "Excitation Speed"
    // fills Speed[0], and the first of the two current wavelengths is written as "Excitation
    // wavelength".
    EXPECT_FLOAT_EQ(spectro::gCalibrationOffset[n], 0);
    EXPECT_FLOAT_EQ(scan.UpperEnd[n], 800);
    EXPECT_FLOAT_EQ(scan.LowerEnd[n], 200);
    EXPECT_EQ(scan.AcquisitionDuration[n], 0);
    EXPECT_EQ(scan.ScanRepeat[n], 1);
    EXPECT_FLOAT_EQ(scan.FixedWavelength[n], 300);
    EXPECT_EQ(scan.FixedWavelengthNb[n], 1);
    EXPECT_FLOAT_EQ(scan.FixedWavelengthStep[n], 10);
    EXPECT_FLOAT_EQ(spectro::gCurrentWavelengths[n], 1);
    EXPECT_EQ(scan.Speed[n], 1);
  }
  EXPECT_EQ(app::Spectrometers().findings().speedFactor(), 10);
  EXPECT_EQ(scan.ScannigMonochromator, 0);
  EXPECT_EQ(scan.FixedMonochromator, 1);
  EXPECT_EQ(scan.Reference, 0);
  EXPECT_EQ(scan.Trigger, 0);
  EXPECT_EQ(spectra::gSpectraFormParam, 0);
  EXPECT_EQ(app::Spectrometers().findings().emissionMonoInUse, 0);
  // The stored AcquisitionDuration is a position in this table, not a time: 0 selects 0.05 and 8,
  // the highest value the reader accepts, selects 20.
  EXPECT_FLOAT_EQ(spectro::gAcquisitionDurations[0], 0.05f);
  EXPECT_FLOAT_EQ(spectro::gAcquisitionDurations[8], 20);
  EXPECT_EQ(scan.ComNumber, 1);
  EXPECT_EQ(scan.ExcitationSlit, 1);
  EXPECT_EQ(scan.EmissionSlit, 1);
  EXPECT_EQ(daq::gZel250Settings.PhotodiodeGain, 1);
  EXPECT_EQ(daq::gZel250Settings.Offset10VChart, 0);
  EXPECT_EQ(daq::gZel250Settings.Offset10VKinetics, 0);
  // Adaptor calibration.
  EXPECT_FLOAT_EQ(cd.Tolerance, 9);
  EXPECT_FLOAT_EQ(cd.VOKmax, 8);
  EXPECT_FLOAT_EQ(cd.VOKmin, 5);
  EXPECT_FLOAT_EQ(cd.kDac0, 0.005f);
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(cd.V1Offset[i], 0);
  EXPECT_FLOAT_EQ(cd.HVCalibration, 1);
  EXPECT_DOUBLE_EQ(cd.HTZEL450, 5);
  // Chart recorder.
  EXPECT_EQ(chart.ChannelsCount, 1);
  EXPECT_EQ(chart.Channels[1], 1);
  EXPECT_EQ(chart.ChCount, 1);
  EXPECT_EQ(chart.Chsetnb, 1);
  EXPECT_FLOAT_EQ(chart.Period, 0.1f);
  EXPECT_EQ(chart.UseRunTime, 0);
  EXPECT_EQ(chart.RunTime, 60);
  EXPECT_EQ(chart.Points, 101);
  EXPECT_EQ(chart::gChartFormParam, 0);
  EXPECT_EQ(chart::gChartShutterMode, 0);
}

// Devices is a sum of bits, one for each instrument: 36 is 4 + 32 and sets just the ZEL-200 and
// external device flags. Flags are -1 when set and 0 when clear, and composing them again must
// give the same 36.
TEST_F(DeviceSettingsTest, InstalledDevicesMask) {
  writeProfile("[Install]\r\nUseBoard=-1\r\nDevices=36\r\n");
  app::ReadInstalledDevices();
  EXPECT_EQ(core::gUseBoard, -1);
  EXPECT_EQ(core::gZel200Installed, -1);
  EXPECT_EQ(core::gExternalDeviceInstalled, -1);
  EXPECT_EQ(core::gZel450Installed, 0);
  EXPECT_EQ(core::gZel250Installed, 0);
  EXPECT_EQ(core::gConductimeterInstalled, 0);
  EXPECT_EQ(core::InstalledDevicesFromFlags(), 36);

  // Every bit decodes to its own flag and composes back.
  for (std::int32_t bit = 1; bit <= 256; bit <<= 1) {
    // SetInstalledDevices replaces the whole set of flags. If it only added to them, the second
    // pass would compose 1 + 2 = 3 instead of 2.
    core::SetInstalledDevices(bit);
    EXPECT_EQ(core::InstalledDevicesFromFlags(), bit);
  }
  core::SetInstalledDevices(64 | 128 | 256);
  EXPECT_EQ(core::gZel250Installed, -1);
  EXPECT_EQ(core::gJ810Installed, -1);
  EXPECT_EQ(core::gConductimeterInstalled, -1);
  EXPECT_EQ(core::gPeltierInstalled, 0);

  // The new mask 64 + 128 + 256 = 448 takes the place of 36 under the existing key, and UseBoard
  // keeps the -1 read earlier. Comparing the whole file also shows that no second [Install]
  // section is added.
  app::WriteInstalledDevices();
  EXPECT_EQ(profile(), "[Install]\r\nUseBoard=-1\r\nDevices=448\r\n");
}

// keys holds complete key lines, each with its own CR LF, because the test puts them straight
// after the section header. s and f are the scanning and fixed monochromators expected after the
// read.
struct PairCase {
  const char* keys;
  std::int16_t s, f;
};

class MonochromatorPairRule : public DeviceSettingsTest,
                              public ::testing::WithParamInterface<PairCase> {};

// The scanning and fixed monochromators must be the two different ones, 0 and 1. A valid scanning
// value decides and the fixed one becomes the other, so 1 and 1 read as 1 and 0. When the scanning
// value is out of range, a valid fixed value decides: 5 and 0 give 1 and 0. With neither valid, as
// in 2 and 2, the default pair 0 and 1 is used.
TEST_P(MonochromatorPairRule, MadeConsistent) {
  writeProfile(std::string("[Spectrometer]\r\n") + GetParam().keys);
  readAll();
  EXPECT_EQ(spectro::gScanSettings.ScannigMonochromator, GetParam().s) << GetParam().keys;
  EXPECT_EQ(spectro::gScanSettings.FixedMonochromator, GetParam().f) << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MonochromatorPairRule,
    ::testing::Values(PairCase{"", 0, 1},
                      PairCase{"ScannigMonochromator=1\r\nFixedMonochromator=0\r\n", 1, 0},
                      PairCase{"ScannigMonochromator=1\r\n", 1, 0},
                      PairCase{"ScannigMonochromator=1\r\nFixedMonochromator=1\r\n", 1, 0},
                      PairCase{"ScannigMonochromator=0\r\nFixedMonochromator=0\r\n", 0, 1},
                      PairCase{"ScannigMonochromator=2\r\nFixedMonochromator=2\r\n", 0, 1},
                      PairCase{"ScannigMonochromator=5\r\nFixedMonochromator=1\r\n", 0, 1},
                      PairCase{"ScannigMonochromator=5\r\nFixedMonochromator=0\r\n", 1, 0}));

// The narrowest slit is 1, so a stored 0 is raised to 1 while 3 passes unchanged. Speed has no
// such lower limit: 0 is a valid speed and stays.
TEST_F(DeviceSettingsTest, ClosedSlitReadsAsTheNarrowest) {
  writeProfile("[ZEL-250]\r\nExcitation slit=0\r\nEmission slit=3\r\nExcitation Speed=\r\n");
  readAll();
  EXPECT_EQ(spectro::gScanSettings.ExcitationSlit, 1);
  EXPECT_EQ(spectro::gScanSettings.EmissionSlit, 3);
  EXPECT_EQ(spectro::gScanSettings.Speed[0], 0);  // an empty value is 0, not the default

  // Empty text counts as the number 0, which is then raised to 1 in the same way as a stored 0.
  writeProfile("[ZEL-250]\r\nExcitation slit=\r\n");
  readAll();
  EXPECT_EQ(spectro::gScanSettings.ExcitationSlit, 1);
}

// The default of kDac0 is 0.005 without the ZEL-250 and 0.002 with it. The second read must assign
// the default again, not keep the 0.005 left by the first one. A value stored in fxsys.ini wins
// over both.
TEST_F(DeviceSettingsTest, DacDefaultFollowsTheZel250) {
  readAll();
  EXPECT_FLOAT_EQ(daq::gCdCalibration.kDac0, 0.005f);
  writeProfile("[Install]\r\nDevices=64\r\n");
  readAll();
  EXPECT_FLOAT_EQ(daq::gCdCalibration.kDac0, 0.002f);
  // List items are separated by a comma and a space, so the comma in "0,5" stays a decimal sign
  // and the line holds five numbers, not six. They fill V1Offset from index 1.
  writeSystem("[GainOffset]\r\nkDac0=0,004\r\nV1Offset=0,5, 1.5, -2, 3, 4\r\n");
  readAll();
  EXPECT_FLOAT_EQ(daq::gCdCalibration.kDac0, 0.004f);
  EXPECT_FLOAT_EQ(daq::gCdCalibration.V1Offset[1], 0.5f);
  EXPECT_FLOAT_EQ(daq::gCdCalibration.V1Offset[3], -2);
  EXPECT_FLOAT_EQ(daq::gCdCalibration.V1Offset[5], 4);
}

// One stored text serves both offsets. zel250 tells whether the device is installed through the
// profile before the read, and expected is the value both offsets must have afterwards.
struct DeltaCase {
  const char* stored;
  bool zel250;
  float expected;
};

class DeltaStepsRounding : public DeviceSettingsTest,
                           public ::testing::WithParamInterface<DeltaCase> {};

// With the ZEL-250 the offsets become whole numbers and halves go to the even neighbour: 2.5 gives
// 2, 3.5 gives 4 and -0.5 gives 0. Without it 1.6 stays 1.6. Decimal point and decimal comma are
// both accepted in either case.
TEST_P(DeltaStepsRounding, WholeNanometresWithTheZel250) {
  const DeltaCase& c = GetParam();
  if (c.zel250) writeProfile("[Install]\r\nDevices=64\r\n");
  // The section and the first key are in lower case on purpose of the lookup, which ignores case;
  // both offsets must still be found.
  writeSystem(std::string("[spectrometer]\r\ndeltasteps0=") + c.stored +
              "\r\nDeltaSteps1=" + c.stored + "\r\n");
  readAll();
  EXPECT_FLOAT_EQ(spectro::gCalibrationOffset[0], c.expected) << c.stored;
  EXPECT_FLOAT_EQ(spectro::gCalibrationOffset[1], c.expected) << c.stored;
}

INSTANTIATE_TEST_SUITE_P(Table, DeltaStepsRounding,
                         ::testing::Values(DeltaCase{"1.6", true, 2}, DeltaCase{"1.6", false, 1.6f},
                                           DeltaCase{"2.5", true, 2}, DeltaCase{"3,5", true, 4},
                                           DeltaCase{"-0.5", true, 0},
                                           DeltaCase{"2,5", false, 2.5f}));

// The word true in either spelling and a non-zero number give -1; an empty value, 0 and other
// words give 0. The globals are not reset between the passes, so the rows expecting 0 after those
// expecting -1 also show that the reader clears a flag and does not merely set it.
TEST_F(DeviceSettingsTest, AdaptorOffsetsAreWordsOrNumbers) {
  // The first pair is spelled out because auto needs one element with a known type; the bare
  // braces after it are converted to that type.
  for (auto [stored, flag] : {std::pair{"True", -1},
                              {"true", -1},
                              {"-1", -1},
                              {"1", -1},
                              {"False", 0},
                              {"0", 0},
                              {"", 0},
                              {"yes", 0}}) {
    writeProfile(std::string("[Adaptor ZEL-250]\r\nOffset10VChart=") + stored +
                 "\r\nOffset10VKinetics=" + stored + "\r\n");
    readAll();
    EXPECT_EQ(daq::gZel250Settings.Offset10VChart, flag) << stored;
    EXPECT_EQ(daq::gZel250Settings.Offset10VKinetics, flag) << stored;
  }
}

// Without a ZEL-250 or J-810 the exit writes only the wavelengths and AutoRun (and the 10 V
// offset with the board): the slit, speed and adaptor keys already in the file stay.
TEST_F(DeviceSettingsTest, WriterFollowsTheInstalledInstruments) {
  writeProfile("[ZEL-250]\r\nExcitation slit=3\r\n");
  readAll();
  // The value in memory now differs from the 3 in the file, so a writer that touched the slit key
  // would show up as a 2.
  spectro::gScanSettings.ExcitationSlit = 2;
  // This flag is set while no board is present, so the 10 V offset must be absent from the text
  // compared below.
  daq::gOffset10V = -1;
  app::WriteDeviceSettings();
  // The wavelengths are added at the end of the section that already exists, after the untouched
  // slit key. AutoRun follows in a section of its own with the values readAll gave, 10 and 0.
  EXPECT_EQ(profile(),
            "[ZEL-250]\r\nExcitation slit=3\r\nExcitation wavelength=1\r\n"
            "Emission wavelength=1\r\n[AutoRun]\r\nRepeat=10\r\nMode=0\r\n");

  core::gBoardPresent = -1;
  // Installed in memory alone: the profile has no [Install] section. The J-810 is enough to have
  // the slit, speed and adaptor keys written, without the ZEL-250.
  core::SetInstalledDevices(core::kJ810Device);
  spectro::gScanSettings.CDGain = 200;
  daq::gZel250Settings.Offset10VChart = -1;
  app::WriteDeviceSettings();
  const std::string p = profile();
  EXPECT_NE(p.find("Excitation slit=2\r\n"), std::string::npos);
  EXPECT_NE(p.find("Emission slit=1\r\nExcitation speed=1\r\nEmission speed=1\r\n"),
            std::string::npos);
  // The two adaptor offsets are stored as the words True and False, whereas the 10 V offset of the
  // board is stored as the number -1.
  EXPECT_NE(p.find("[Adaptor ZEL-250]\r\nPhotodiode gain=1\r\nOffset10VChart=True\r\n"
                   "Offset10VKinetics=False\r\n"),
            std::string::npos);
  EXPECT_NE(p.find("[J810]\r\nCDGain=200\r\n"), std::string::npos);
  EXPECT_NE(p.find("[All Devices]\r\nOffset(10V)=-1\r\n"), std::string::npos);

  // The words read back as flags.
  readAll();
  // This read finds no [Install] section and so leaves no device installed, yet the adaptor keys
  // are still read. Just the writing depends on the installed instruments.
  EXPECT_EQ(daq::gZel250Settings.Offset10VChart, -1);
  EXPECT_EQ(daq::gOffset10V, -1);
}

// Settings written while a move waits, the move then refused by the instrument: the
// monochromators never left where an earlier move of the session took them, unsaved till then.
// The file must say so once the move has ended, not keep what an older write stored.
TEST_F(DeviceSettingsTest, WavelengthsWrittenInsideAMoveThatFailsAreWhereTheyStand) {
  writeProfile("[ZEL-250]\r\nExcitation wavelength=300\r\nEmission wavelength=400\r\n");
  readAll();
  spectro::SpectrometerServices& drivers = app::Spectrometers();
  // Changes the current position in memory without any write, so the file still holds 300 and 400
  // while the monochromators stand at 350 and 450.
  drivers.position().wavelengths() = {350, 450};  // an earlier move, taken
  {
    // The move stays open as long as this object lives, so the inner block sets its length. An
    // empty optional would mean that no move began, and the test stops there.
    const std::optional<spectro::MonochromatorMotion::Move> move = drivers.findings().beginMove();
    ASSERT_TRUE(move);
    app::WriteDeviceSettings();
  }  // not taken: the record stays
  // Runs the events that are waiting, so that a write put off until the end of the move has
  // reached the file before it is read.
  QCoreApplication::processEvents();
  const std::string after = profile();
  EXPECT_NE(after.find("Excitation wavelength=350\r\nEmission wavelength=450\r\n"),
            std::string::npos)
      << after;
}

// A list longer than its array is cut, not refused: the kinetics set-up keeps 4 of 5 channels and
// the chart recorder 7 of 8. The count follows what was stored, so it can serve as the upper
// index. An empty list gives a count of 0, not the default of one channel.
TEST_F(DeviceSettingsTest, ChannelListsStopAtTheArray) {
  writeProfile(
      "[Scope]\r\nChannels=1, 2, 3, 4, 5\r\nCh=\r\n"
      "[ChartRecorder]\r\nChannels=7, 6, 5, 4, 3, 2, 1, 8\r\nCh=1,2\r\n");
  readAll();
  const auto& scope = daq::gScopeSettings;
  EXPECT_EQ(scope.ChannelCount, 4);
  EXPECT_EQ(scope.Channels[4], 4);
  EXPECT_EQ(scope.ChCount, 0);
  EXPECT_EQ(chart::gChartSettings.ChannelsCount, 7);
  EXPECT_EQ(chart::gChartSettings.Channels[7], 1);
  EXPECT_EQ(chart::gChartSettings.ChCount, 1);  // "1,2" is one item without ", "
  EXPECT_EQ(chart::gChartSettings.Ch[1], 1);
}

// Values that index tables or count loops are read within their ranges; the edges pass.
TEST_F(DeviceSettingsTest, ScanIndexesOutsideTheirRangesReadAsDefaults) {
  // Each row writes one key into an otherwise empty profile. pair selects the two-element member
  // of the scan set-up that this key fills, and element 0 is compared because the keys are those
  // of the excitation side.
  struct Case {
    const char* section;
    const char* key;
    const char* text;
    std::int16_t expected;
    std::int16_t spectro::ScanSetup::*field;
    std::array<std::int16_t, 2> spectro::ScanSetup::*pair;
  };
  using S = spectro::ScanSetup;
  // A value out of range goes back to the default, not to the nearest edge: 11 fixed wavelengths
  // give 1, not 10, and duration 9 gives 0, not 8. The accepted ranges are 0 to 8 for the
  // duration, 0 to 7 for the speed and 1 to 10 for the fixed wavelengths. A repeat count must be
  // at least 1.
  const Case cases[] = {
      {"Spectrometer", "AcquisitionDuration0", "9", 0, nullptr, &S::AcquisitionDuration},
      {"Spectrometer", "AcquisitionDuration0", "-1", 0, nullptr, &S::AcquisitionDuration},
      {"Spectrometer", "AcquisitionDuration0", "8", 8, nullptr, &S::AcquisitionDuration},
      {"ZEL-250", "Excitation Speed", "8", 1, nullptr, &S::Speed},
      {"ZEL-250", "Excitation Speed", "-1", 1, nullptr, &S::Speed},
      {"ZEL-250", "Excitation Speed", "7", 7, nullptr, &S::Speed},
      {"ZEL-250", "Excitation Speed", "0", 0, nullptr, &S::Speed},
      {"Spectrometer", "ScanRepeat0", "0", 1, nullptr, &S::ScanRepeat},
      {"Spectrometer", "ScanRepeat0", "-5", 1, nullptr, &S::ScanRepeat},
      {"Spectrometer", "ScanRepeat0", "250", 250, nullptr, &S::ScanRepeat},
      {"Spectrometer", "FixedWavelengthNb0", "0", 1, nullptr, &S::FixedWavelengthNb},
      {"Spectrometer", "FixedWavelengthNb0", "11", 1, nullptr, &S::FixedWavelengthNb},
      {"Spectrometer", "FixedWavelengthNb0", "10", 10, nullptr, &S::FixedWavelengthNb},
  };
  for (const Case& c : cases) {
    writeProfile(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.text + "\r\n");
    readAll();
    EXPECT_EQ((spectro::gScanSettings.*c.pair)[0], c.expected) << c.key << "=" << c.text;
  }
}

// The keys in the order the settings file has always had them.
TEST_F(DeviceSettingsTest, WriteScanSettingsWritesItsKeysInOrder) {
  auto& scan = spectro::gScanSettings;
  // No read comes before the write, so the record starts from its own initial values. scan refers
  // to the global, which makes this assignment reset the settings the writer uses.
  scan = spectro::ScanSetup{};
  // The two elements of each pair differ from here on, so exchanged indexes would change the text.
  scan.UpperEnd = {800, 700.5f};
  scan.LowerEnd = {200, 250};
  scan.AcquisitionDuration = {0, 8};
  scan.ScanRepeat = {1, 3};
  scan.FixedWavelength = {300, 450};
  scan.FixedWavelengthNb = {1, 10};
  scan.FixedWavelengthStep = {10, 2.5f};
  scan.Mode = 2;
  scan.Reference = -1;
  scan.ScannigMonochromator = 1;
  scan.FixedMonochromator = 0;
  scan.Trigger = -1;
  scan.RecordHV = -1;
  // FormParam and ShutterMode are not fields of the scan record: the writer takes them from these
  // two globals and puts them among its keys.
  spectra::gSpectraFormParam = 576;
  spectro::gZel450ShutterMode = 1;
  spectra::WriteScanSettings();
  // The seven keys of index 0 come first, then the same seven for index 1, then the common ones.
  // Numbers have no needless decimals: 800 stays "800" and 700.5 keeps its one digit.
  EXPECT_EQ(profile(),
            "[Spectrometer]\r\nUpperEnd0=800\r\nLowerEnd0=200\r\nAcquisitionDuration0=0\r\n"
            "ScanRepeat0=1\r\nFixedWavelength0=300\r\nFixedWavelengthNb0=1\r\n"
            "FixedWavelengthStep0=10\r\nUpperEnd1=700.5\r\nLowerEnd1=250\r\n"
            "AcquisitionDuration1=8\r\nScanRepeat1=3\r\nFixedWavelength1=450\r\n"
            "FixedWavelengthNb1=10\r\nFixedWavelengthStep1=2.5\r\nMode=2\r\nReference=-1\r\n"
            "ScannigMonochromator=1\r\nFixedMonochromator=0\r\nTrigger=-1\r\nFormParam=576\r\n"
            "ShutterMode=1\r\nRecordHV=-1\r\n");
  // RecordHV is written but never read back.
  readAll();
  EXPECT_EQ(scan.RecordHV, -1);
  // The -1 above survived the read because the reader leaves the field alone. After this reset the
  // file still says RecordHV=-1 but the field stays 0, while ScanRepeat1=3 comes back and shows
  // that the file was read.
  scan = spectro::ScanSetup{};
  readAll();
  EXPECT_EQ(scan.RecordHV, 0);
  EXPECT_EQ(scan.ScanRepeat[1], 3);
}

// A stored 1 becomes -1, the value used for a set flag.
TEST_F(DeviceSettingsTest, ScanTriggerIsAFlag) {
  writeProfile("[Spectrometer]\r\nTrigger=1\r\n");
  readAll();
  EXPECT_EQ(spectro::gScanSettings.Trigger, -1);
}

// Every time base is written, whatever TimeBasesNb says; the modes come from the record.
TEST_F(DeviceSettingsTest, ScopeWriterOrder) {
  readAll();
  auto& scope = daq::gScopeSettings;
  // The count decides how many channels are listed: elements 1 and 2 give "1, 3". Ch keeps its
  // count of 1 and is written as a single number.
  scope.ChannelCount = 2;
  scope.Channels[2] = 3;
  scope.Mode1 = 4;
  scope.Displaymode = 2;
  scope.Period[3] = 2.5f;
  daq::gScopeFormParam = 96;
  daq::WriteScopeSettings();
  // readAll does not read the channel modes, so those not set above are written as 0, the value in
  // the record, and not as the defaults of ReadChannelModes. All three time bases appear although
  // TimeBasesNb is 1.
  EXPECT_EQ(profile(),
            "[Scope]\r\nChannels=1, 3\r\nCh=1\r\nChsetnb=1\r\nMode1=4\r\nDisplaymode=2\r\n"
            "Displaymode2=0\r\nMeasureMode=0\r\nMeasureMode2=0\r\nMode2=0\r\nTimeBasesNb=1\r\n"
            "Period1=0.01\r\nPoints1=101\r\nPeriod2=0.1\r\nPoints2=90\r\nPeriod3=2.5\r\n"
            "Points3=90\r\nTrigger=0\r\nReference1=0\r\nReference2=0\r\nFormParam=96\r\n");
}

// Kinetics and chart use the same key names in sections of their own: MeasureMode2=2 under
// [ChartRecorder] leaves the kinetics value at its default 1. Missing Mode keys give 0, missing
// display and measure modes give 1.
TEST_F(DeviceSettingsTest, ChannelModesOfTheExternalDevice) {
  writeProfile("[Scope]\r\nMode1=4\r\n[ChartRecorder]\r\nMeasureMode2=2\r\n");
  app::ReadChannelModes();
  EXPECT_FLOAT_EQ(spectro::gWavelengthStep, 1);
  EXPECT_EQ(daq::gScopeSettings.Mode1, 4);
  EXPECT_EQ(daq::gScopeSettings.Mode2, 0);
  EXPECT_EQ(daq::gScopeSettings.Displaymode, 1);
  EXPECT_EQ(daq::gScopeSettings.MeasureMode2, 1);
  EXPECT_EQ(chart::gChartSettings.Mode1, 0);
  EXPECT_EQ(chart::gChartSettings.MeasureMode, 1);
  EXPECT_EQ(chart::gChartSettings.MeasureMode2, 2);
}

// Global mode has its own reader and writer, which readAll does not call. Written straight after a
// read without a file, the seven defaults must appear in this order.
TEST_F(DeviceSettingsTest, GlobalModeRoundTrip) {
  scankin::ReadGlobalModeSettings();
  const auto& g = scankin::gGlobalModeSettings;
  EXPECT_EQ(g.ScanMono, 0);
  EXPECT_EQ(g.FixedMono, 1);
  EXPECT_FLOAT_EQ(g.LowScanWave, 250);
  EXPECT_FLOAT_EQ(g.HighScanWave, 500);
  EXPECT_FLOAT_EQ(g.StepScanWave, 10);
  EXPECT_FLOAT_EQ(g.FixedWave, 0);
  EXPECT_EQ(g.NbScanAverage, 1);
  scankin::WriteGlobalModeSettings();
  EXPECT_EQ(profile(),
            "[GlobalMode]\r\nScanMono=0\r\nFixedMono=1\r\nLowScanWave=250\r\n"
            "HighScanWave=500\r\nStepScanWave=10\r\nFixedWave=0\r\nNbScanAverage=1\r\n");
}

// The settings are read and written whole with no board and no board back end: nothing of them
// asks for the board.
TEST_F(DeviceSettingsTest, SettingsAreReadAndWrittenWithoutAnyBoard) {
  // The board, the back end and the handler are process-wide. Each setter returns the previous
  // value, which is kept here and put back after the calls under test, so later tests find them
  // unchanged.
  platform::Board* const board = platform::SetCurrentBoard(nullptr);
  platform::BoardBackEnd backEnd = platform::SetBoardBackEnd({});
  std::vector<std::string> missing;
  // The handler records the name of each seam that is asked for without being there. It captures
  // the local list by reference, so it must be replaced before the test returns.
  platform::MissingSeamHandler previous =
      platform::SetMissingSeamHandler([&](const std::string& seam) { missing.push_back(seam); });
  readAll();
  app::WriteInstalledDevices();
  app::WriteDeviceSettings();
  spectro::WriteMotorSettings(app::Spectrometers().findings());
  platform::SetMissingSeamHandler(std::move(previous));
  platform::SetBoardBackEnd(std::move(backEnd));
  platform::SetCurrentBoard(board);
  // The message is built only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_NE(fxtest::ReadBytes(sys).find("UseEmissionMonochromator=0"), std::string::npos);
}

TEST_F(DeviceSettingsTest, MotorSettings) {
  app::Spectrometers().findings().emissionMonoInUse = -1;
  app::Spectrometers().findings().speedFactor() = 12;
  spectro::gWavelengthStep = 1;
  spectro::WriteMotorSettings(app::Spectrometers().findings());
  // The motor settings go to fxsys.ini, not to the profile. A whole step is written with one
  // decimal, "1.0", unlike the wavelengths of the scan set-up.
  EXPECT_EQ(fxtest::ReadBytes(sys),
            "[Spectrometer]\r\nUseEmissionMonochromator=-1\r\nSpeedmotor=12\r\n"
            "WavelengthByStep=1.0\r\n");
  // WriteMotorSettings uses this separator when it writes the step, so the same key now holds
  // "0,5".
  core::gDecimalSeparator = ",";
  spectro::gWavelengthStep = 0.5f;
  spectro::WriteMotorSettings(app::Spectrometers().findings());
  EXPECT_NE(fxtest::ReadBytes(sys).find("WavelengthByStep=0,5\r\n"), std::string::npos);
}

}  // namespace
