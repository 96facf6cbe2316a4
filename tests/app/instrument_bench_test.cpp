// What the instrument bench hands the Peltier code and the diode-array code.

#include "absent_board.h"
#include "app/instrument_bench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/detector_adaptor.h"
#include "graph/graph_window.h"
#include "platform/board.h"
#include "sim/sim_board.h"

namespace {

// An adaptor that records what is asked of it.
class RecordingAdaptor : public daq::DetectorAdaptor {
 public:
  RecordingAdaptor() : daq::DetectorAdaptor(fxtest::AbsentBoard()) {}
  void ApplyAdaptorSettings(std::int16_t kind, std::int16_t& configure, std::int16_t&,
                            std::int16_t& writeHV, std::int16_t&) override {
    calls.push_back("settings " + std::to_string(kind) + " " + std::to_string(configure) + " " +
                    std::to_string(writeHV));
  }
  void SetAdaptorAutoHV(std::int16_t& on, const core::Installation& installed) override {
    calls.push_back(std::string("auto HV ") + (on ? "on" : "off") +
                    (installed.zel250 ? " with the ZEL-250" : ""));
  }
  std::vector<std::string> calls;
};

// What drives the adaptor through the bench (the kinetics set-up, the spectrometer panels)
// drives the one installed on it, until the bench's own is put back.
TEST(InstrumentBench, ItsUsersDriveTheAdaptorInstalledOnIt) {
  core::SetInstalledDevices(core::kZel250Device);
  const std::int16_t previousMode = core::gActiveWindowMode;
  app::InstrumentBench bench;
  daq::DetectorAdaptor& own = bench.detectorAdaptor();
  RecordingAdaptor recorder;
  bench.setDetectorAdaptor(&recorder);
  ASSERT_EQ(&bench.detectorAdaptor(), &recorder);

  bench.prepareKineticsDetectors(0.01);
  core::gActiveWindowMode = graph::kChartWindow;
  bench.panelAdaptor().applySettings(0, 1);
  const std::string kinetics = std::to_string(graph::kKineticsWindow);
  const std::string chart = std::to_string(graph::kChartWindow);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"settings " + kinetics + " 1 0",
                                                      "auto HV off with the ZEL-250",
                                                      "settings " + chart + " 0 1"}));

  bench.setDetectorAdaptor(nullptr);
  EXPECT_EQ(&bench.detectorAdaptor(), &own);
  core::gActiveWindowMode = previousMode;
  core::ResetInstalledDevices();
}

// The right to acquire is the board's: the bench hands out its board's, and a hold that outlives
// the bench keeps that right taken until it is released, then gives it back to the board.
TEST(InstrumentBench, TheRightItHandsOutIsItsBoards) {
  sim::SimBoard board;
  daq::AcquisitionHold hold;
  {
    app::InstrumentBench bench(board);
    EXPECT_EQ(&bench.acquisitionRight(), &board.acquisitionRight());
    hold = bench.acquisitionRight().take();
    ASSERT_TRUE(hold);
    EXPECT_TRUE(board.acquisitionRight().held());
  }
  EXPECT_TRUE(board.acquisitionRight().held()) << "given back when the bench went";
  EXPECT_FALSE(board.acquisitionRight().take());
  hold.release();
  EXPECT_FALSE(board.acquisitionRight().held());
  EXPECT_TRUE(board.acquisitionRight().take());
}

TEST(InstalledPeltierOutputs, EachSetPointOutputFollowsItsInstalledDevice) {
  struct Case {
    const char* what;
    std::int16_t* device;  // null: none of the instruments
    bool analogOutput1, dekDac, adaptorDac3;
  };
  const Case cases[] = {
      {"external device", &core::gExternalDeviceInstalled, true, false, false},
      {"J-810", &core::gJ810Installed, true, false, false},
      {"ZEL-450", &core::gZel450Installed, false, true, false},
      {"ZEL-250", &core::gZel250Installed, false, false, true},
      {"diode array alone", &core::gOrvexInstalled, false, false, false},
      {"nothing", nullptr, false, false, false},
  };
  app::InstalledPeltierOutputs link{platform::BoardInUse()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::ResetInstalledDevices();
    if (c.device) *c.device = -1;
    const titrator::PeltierOutputs o = link.peltierOutputs();
    EXPECT_EQ(o.analogOutput1, c.analogOutput1);
    EXPECT_EQ(o.dekDac, c.dekDac);
    EXPECT_EQ(o.adaptorDac3, c.adaptorDac3);
  }
  // Read when asked: an installation changed meanwhile is what counts.
  core::ResetInstalledDevices();
  core::gZel450Installed = -1;
  core::gZel250Installed = -1;
  EXPECT_TRUE(link.peltierOutputs().dekDac);
  EXPECT_TRUE(link.peltierOutputs().adaptorDac3);
  core::ResetInstalledDevices();
}

}  // namespace
