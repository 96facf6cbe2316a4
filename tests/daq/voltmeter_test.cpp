// The voltmeter tick on the simulated board: millivolt and physical read-outs, saturation,
// the high-voltage protection and the automatic regulation, the temperature label and the
// J-810 meters.

#include "daq/voltmeter.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "chart/chart_state.h"
#include "daq/daq_board.h"
#include "daq/detector_adaptor.h"
#include "fake_instruments.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "installed_shots.h"
#include "nothing_installed.h"
#include "platform/board_in_use.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "titrator/peltier.h"
#include "titrator/titrator_state.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/ucn_state.h"

namespace daq {
namespace {

using fxtest::ReceivedWords;
using sim::SimSignal;

class VoltmeterTest : public fxtest::BoardFixture {
 protected:
  // The board started for the devices handed, the panel active on the kinetics set-up. The
  // focused window is another kind: the meter follows the kind it is given.
  void start() {
    instruments.installed.useBoard = true;
    InitDAQBoard(platform::BoardInUse(), instruments.installed);
    ASSERT_TRUE(core::gBoardPresent);
    instruments.installed.boardPresent = true;
    // The profile says otherwise (a ZEL-450 alone, whose temperature input is 8, or no meter
    // device at all): the voltmeter goes by what it is handed.
    core::SetInstalledDevices(instruments.installed.zel450 ? 0 : core::kZel450Device);
    core::gActiveWindowMode = graph::kAnalysisWindow;
    active_VM(instruments.installed, graph::kKineticsWindow);
    board.clearLog();
  }
  void input(int n, double volts) { board.setSignal(n - 1, SimSignal::Constant(volts)); }
  static const MeterLine& line(int i) { return gVoltmeterPanel.Line[static_cast<std::size_t>(i)]; }
  // Volts written on analog output 0 (PM1) since the last clearing.
  std::vector<double> pm1Outputs() const {
    std::vector<double> v;
    for (const sim::AnalogWrite& w : board.analogWrites()) v.push_back(w.volts);
    return v;
  }

  // The detector sets the drivers found.
  spectro::DekSetPresence& sets() { return instruments.services->findings().dekSets; }
  void tick() { VoltmeterTick(instruments); }

  fxtest::FakeInstruments instruments;
  fxtest::InstalledShots shots;
};

TEST(AutoHVStep, StepsTowardsFiveVolts) {
  struct Case {
    double v, hv, previous;
    bool changed;
    double newHv;
  };
  const Case cases[] = {
      {5.0, 600, 5.0, false, 600},                             // in the window: no change
      {4.9, 600, 1.0, false, 600},   {3.0, 5, 3.0, true, 50},  // from (almost) off
      {0.05, 980, 0.05, true, 1000},                           // +50, held at 1000
      {10, 800, 10, true, 600},                                // saturated: three quarters
      {2.5, 500, 2.6, true, 556},                              // steady: 500 / 0.5^(1/6.5)
      {2.5, 500, 3.0, true, 500},                              // not steady: unchanged, but acted
      {7.5, 500, 7.4, true, 470},                              // 500 / 1.5^(1/6.5) = 469.9
  };
  for (const Case& c : cases) {
    double hv = c.hv;
    EXPECT_EQ(AutoHVStep(c.v, hv, c.previous), c.changed) << c.v << " " << c.hv;
    EXPECT_DOUBLE_EQ(hv, c.newHv) << c.v << " " << c.hv;
  }
}

TEST_F(VoltmeterTest, MillivoltsAndSaturationOfEachLine) {
  instruments.installed.externalDevice = true;
  start();
  input(1, 1.23456);
  input(2, 9.99);   // the bound itself is a value
  input(3, 9.991);  // beyond it: saturated
  input(4, -10.5);  // clipped by the board to -10 V
  tick();
  EXPECT_EQ(line(1).Value, "1235");
  EXPECT_EQ(line(1).Unit, " mV");
  EXPECT_EQ(line(2).Value, "9990");
  EXPECT_EQ(line(3).Value, "Satur.");
  EXPECT_EQ(line(3).Unit, "");
  EXPECT_EQ(line(4).Value, "Satur.");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(line(i).Label, std::to_string(i));
  // Nothing protected without a photomultiplier: no output written.
  EXPECT_TRUE(board.analogWrites().empty());
}

TEST_F(VoltmeterTest, InactivePanelReadsNothingButTheTemperature) {
  instruments.installed.externalDevice = true;
  start();
  inactive_VM();
  board.clearLog();
  ucn::gUcnTemperature = {21.43f, core::kTrue};
  tick();
  EXPECT_TRUE(board.log().empty());
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnTemperatureRequest, core::kTrue);
  EXPECT_EQ(gVoltmeterPanel.TempText,
            "Temp (\xB0"
            "C) 21.4");
  EXPECT_EQ(gVoltmeterPanel.TempColor, kMeterTempColor);
  ucn::gUcnTemperature.Valid = core::kFalse;
  core::gEastAsianLocale = core::kTrue;
  tick();
  EXPECT_EQ(gVoltmeterPanel.TempText, "Temp (C) ---");
  EXPECT_EQ(gVoltmeterPanel.TempColor, kMeterNoTempColor);
}

// While an acquisition holds the board (the motor measurement between two moves, a run before
// it has started) the meters read nothing of it and keep their last values.
TEST_F(VoltmeterTest, TheMetersLeaveTheBoardWhileTheRightIsHeld) {
  instruments.installed.externalDevice = true;
  start();
  input(1, 1.0);
  tick();
  ASSERT_EQ(line(1).Value, "1000");
  input(1, 2.0);
  board.clearLog();
  {
    daq::AcquisitionHold held = instruments.right.take();
    tick();
    EXPECT_TRUE(board.log().empty());
    EXPECT_EQ(line(1).Value, "1000");
  }
  tick();
  EXPECT_EQ(line(1).Value, "2000");
}

// A DEK-250 on set 1 of the ZEL-450 (its PM on input 4): each saturated tick cuts PM1 to three
// quarters on analog output 0, the value before the first cut is kept, the box blinks.
TEST_F(VoltmeterTest, SaturationCutsTheHighVoltageInQuarterSteps) {
  instruments.installed.zel450 = true;
  sets().Dek250OnSet1 = core::kTrue;
  start();
  spectro::gHighVoltage.volts[0] = 600;
  input(4, 9.991);

  tick();
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[0], 450);
  EXPECT_EQ(spectro::gHighVoltage.protectionActive[0], core::kTrue);
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.saved[0], 600);
  EXPECT_EQ(gVoltmeterPanel.HvText[0], "450");
  EXPECT_TRUE(gVoltmeterPanel.HvRed[0]);
  EXPECT_EQ(line(1).Value, "Satur.");

  tick();
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[0], 337);  // Int(337.5)
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.saved[0], 600);
  EXPECT_FALSE(gVoltmeterPanel.HvRed[0]);  // blinking
  EXPECT_EQ(pm1Outputs(), (std::vector<double>{4.5, 3.37}));

  // Back in range: the HV stays where the protection left it.
  input(4, 2.0);
  tick();
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[0], 337);
  EXPECT_EQ(pm1Outputs().size(), 2u);
  EXPECT_EQ(line(1).Value, "2000");
}

// The voltmeter over the board it is handed and no syringe controller, with neither installed
// for the process: it reads the inputs, and asks no controller for its temperature.
TEST_F(VoltmeterTest, WithoutAControllerTheMeterReadsTheHandedBoard) {
  instruments.installed.externalDevice = true;
  start();
  {
    const fxtest::NothingInstalled nothingInstalled;
    instruments.devices.handOnly(board);
    input(1, 1.23456);
    input(3, 9.991);
    tick();
  }
  EXPECT_EQ(line(1).Value, "1235");
  EXPECT_EQ(line(3).Value, "Satur.");
  // The controller installed for the test was not the one asked.
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnTemperatureRequest, 0);
}

// The ZEL-450's reference diode (board input 5) is kept, as a magnitude, for its control panel.
TEST_F(VoltmeterTest, TheReferenceDiodeVoltageIsStoredForTheZel450Panel) {
  instruments.installed.zel450 = true;
  start();
  input(6, -1.25);
  tick();
  EXPECT_NEAR(spectro::gHighVoltage.refDiodeVoltage, 1.25, 0.005);
  input(6, 0.5);
  tick();
  EXPECT_NEAR(spectro::gHighVoltage.refDiodeVoltage, 0.5, 0.005);
}

TEST_F(VoltmeterTest, ShotModeShowsSaturationWithoutTouchingTheHighVoltage) {
  instruments.installed.zel450 = true;
  sets().Dek250OnSet1 = core::kTrue;
  start();
  spectro::gHighVoltage.volts[0] = 600;
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  input(4, 10);
  tick();
  EXPECT_EQ(line(1).Value, "Satur.");
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[0], 600);
  EXPECT_FALSE(spectro::gHighVoltage.protectionActive[0]);
  EXPECT_TRUE(board.analogWrites().empty());
}

TEST_F(VoltmeterTest, TwoSaturatedInputsOfTheDek450LowerPm1Once) {
  instruments.installed.zel450 = true;
  sets().Dek450OnSet1 = core::kTrue;
  start();
  spectro::gHighVoltage.volts[0] = 800;
  input(1, 10);
  input(2, -10);
  tick();
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[0], 600);
  EXPECT_EQ(pm1Outputs(), std::vector<double>{6.0});
  EXPECT_EQ(line(1).Label, "V1");
  EXPECT_EQ(line(2).Label, "V2");

  // While the DEK-450 regulates its own HV the program leaves it alone and shows it (input 5
  // carries a hundredth of it).
  spectro::gDekControl.AutoHV = core::kTrue;
  input(5, 7.254);
  board.clearLog();
  tick();
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[0], 600);
  EXPECT_TRUE(board.analogWrites().empty());
  EXPECT_EQ(gVoltmeterPanel.HvText[0], "725");
}

TEST_F(VoltmeterTest, RegulationSteersTheDek250TowardsFiveVolts) {
  instruments.installed.zel450 = true;
  sets().Dek250OnSet2 = core::kTrue;
  spectro::gDekControl.Set2AutoHV = core::kTrue;
  start();
  spectro::gHighVoltage.volts[1] = 500;
  input(3, 2.5);
  tick();  // first reading: nothing steady yet
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[1], 500);
  tick();
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[1], 556);
  EXPECT_EQ(gVoltmeterPanel.HvText[1], "556");
  EXPECT_FALSE(spectro::gHighVoltage.protectionActive[1]);  // regulation is not protection
  ASSERT_FALSE(board.analogWrites().empty());
  EXPECT_EQ(board.analogWrites().back(), (sim::AnalogWrite{1, 5.56}));
}

// The adaptor the voltmeter is handed, which counts the high voltages written through it.
class CountingAdaptor : public DetectorAdaptor {
 public:
  using DetectorAdaptor::DetectorAdaptor;
  void ApplyAdaptorSettings(std::int16_t windowKind, std::int16_t& configure, std::int16_t& unused1,
                            std::int16_t& writeHV, std::int16_t& unused2) override {
    if (writeHV == 1) ++highVoltagesWritten;
    DetectorAdaptor::ApplyAdaptorSettings(windowKind, configure, unused1, writeHV, unused2);
  }
  int highVoltagesWritten = 0;
};

TEST_F(VoltmeterTest, Zel250ProtectionGoesThroughTheAdaptor) {
  instruments.installed.zel250 = true;
  CountingAdaptor handed{board};
  instruments.adaptor = &handed;
  start();
  spectro::gZel250Connected = core::kTrue;
  spectro::ResetAdaptorCaches();
  spectro::gAdaptorWords.config = 33 + 64;  // routing 2
  input(1, 10);

  // An HV of 0 is not protected.
  tick();
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[0], 0);
  EXPECT_FALSE(spectro::gHighVoltage.protectionActive[0]);
  EXPECT_TRUE(ReceivedWords(board.lineWrites()).empty());
  EXPECT_EQ(line(1).Value, "Satur.");
  EXPECT_EQ(line(2).Unit, "Diode");
  EXPECT_EQ(line(3).Unit, "Top");

  spectro::gHighVoltage.volts[0] = 600;
  tick();
  EXPECT_DOUBLE_EQ(spectro::gHighVoltage.volts[0], 450);
  EXPECT_EQ(ReceivedWords(board.lineWrites()), std::vector<std::int32_t>{AdaptorDacWord(0, 4500)});
  EXPECT_EQ(handed.highVoltagesWritten, 1) << "through the adaptor the voltmeter is handed";

  // Not connected: the lines stay empty and nothing is read.
  spectro::gZel250Connected = core::kFalse;
  board.clearLog();
  tick();
  EXPECT_EQ(line(1).Value, "");
  EXPECT_TRUE(board.log().empty());
}

TEST_F(VoltmeterTest, PhysicalUnitsOfTheKineticsSetUp) {
  instruments.installed.externalDevice = true;
  instruments.installed.peltier = true;
  gScopeSettings.Channels = {0, 1, 3, 4, 0};
  gScopeSettings.ChannelCount = 3;
  gScopeSettings.Mode1 = kSignalTransmittance;
  gScopeSettings.Mode2 = kSignalAbsorbance;
  spectro::gChannelReferences.V0[1] = 4;
  spectro::gChannelReferences.V0[2] = 0;  // no reference level: the absorbance cannot be computed
  core::gMeterPhysicalUnits = core::kTrue;
  start();
  input(1, 2.0);
  input(3, 1.0);
  input(4, (25 + 77.5) / 18.75);  // the Peltier probe at 25 °C
  titrator::SetPeltierLaw();
  tick();
  EXPECT_EQ(line(1).Value, "50");
  EXPECT_EQ(line(1).Unit, "T(%) ");
  EXPECT_EQ(line(2).Value, "Bad Val.");
  EXPECT_EQ(line(2).Unit, "");
  EXPECT_NEAR(titrator::gPeltierTemperature, 25, 1e-2);
  // Coloured in the plot colours of the channels.
  EXPECT_EQ(line(2).TextColor, graph::gTraceColors[3]);
  EXPECT_EQ(line(4).BoxColor, graph::gPlotAreaColor);

  // Set 2 in volts: channel 4 is the Peltier temperature.
  gScopeSettings.Mode2 = kSignalFluorescence;
  active_VM(instruments.installed, graph::kKineticsWindow);
  tick();
  EXPECT_EQ(line(2).Value, "1");
  EXPECT_EQ(line(2).Unit, "Volt ");
  EXPECT_EQ(line(3).Value, "25");
  EXPECT_EQ(line(3).Unit,
            "\xB0"
            "C");
}

// A spectra window switches the panel off for its scans and leaves it so: the Peltier window's
// reading still follows the probe, read whenever no acquisition holds the analog input.
TEST_F(VoltmeterTest, ThePeltierReadingFollowsTheProbeWithThePanelOff) {
  instruments.installed.externalDevice = true;
  instruments.installed.peltier = true;
  start();
  titrator::SetPeltierLaw();
  const auto probe = [this](float celsius) { input(4, titrator::PeltierCelsiusToVolts(celsius)); };
  probe(20);
  tick();
  ASSERT_NEAR(titrator::gPeltierTemperature, 20, 1e-2);

  inactive_VM();
  probe(40);
  tick();
  EXPECT_NEAR(titrator::gPeltierTemperature, 40, 1e-2);
  EXPECT_EQ(line(1).Value, "");  // the panel itself stays off

  // An acquisition on the analog input: the board is left to it.
  platform::AnalogInput& ai = board.analogInput();
  const std::array<std::int16_t, 5> channels{0, 1, 0, 0, 0};
  ASSERT_GE(ConfigureAnalogInput(instruments.installed, ai, channels, 1, 0.01, 0), 0);
  ASSERT_GE(ai.configure(), 0);
  ASSERT_GE(ai.start(), 0);
  probe(35);
  tick();
  EXPECT_NEAR(titrator::gPeltierTemperature, 40, 1e-2);
  ai.stop();
  tick();
  EXPECT_NEAR(titrator::gPeltierTemperature, 35, 1e-2);
}

class J810Meters : public fxtest::BoardServices {
 public:
  void ReadJ810Meters() override { spectro::gJ810Meters = meters; }
  double ComputeJ810CD(double, double) override { return 12.345; }
  std::array<double, 3> meters{};
};

TEST_F(VoltmeterTest, WithoutTheBoardTheJ810ShowsItsMeters) {
  J810Meters j810;
  instruments.services = &j810;
  instruments.installed.j810 = true;
  j810.findings().j810Connected() = core::kTrue;
  gScopeSettings.Mode1 = kSignalCD;
  active_VM(instruments.installed, graph::kKineticsWindow);
  j810.meters = {100, 8192, 10};  // HT below 16.384 raw units
  tick();
  EXPECT_EQ(line(1).Value, "0");
  EXPECT_EQ(line(2).Value, "0.5");
  EXPECT_EQ(line(2).Unit, "DC(V)");
  EXPECT_EQ(line(3).Unit, "HT(V)");
  EXPECT_TRUE(gVoltmeterPanel.UntickMillivolts);

  j810.meters = {100, 8192, 16384};
  tick();
  EXPECT_EQ(line(1).Value, "12.35");
  EXPECT_EQ(line(3).Value, "1000");

  // Not while a serial command waits for its reply.
  core::gSerialBusy = core::kTrue;
  j810.meters = {0, 0, 0};
  tick();
  EXPECT_EQ(line(1).Value, "12.35");
}

}  // namespace
}  // namespace daq
