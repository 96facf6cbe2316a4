// The parts of the spectrometer services that hold without an instrument: the drivers' record
// they own and hand out, the quarter-nanometre rounding, the wavelength range checks with their
// messages, and the ZEL-250's start before the spectra window opens.

#include <gtest/gtest.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "absent_board.h"
#include "board_services.h"
#include "core/installed_devices.h"
#include "graph/window_registry.h"
#include "missing_seams.h"
#include "msgbox_answerer.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_startup.h"

namespace {

TEST(SnapToQuarterNm, RoundsEachFractionToItsNearestQuarter) {
  const std::pair<float, float> cases[] = {
      {250.0f, 250.0f},   {250.12f, 250.0f}, {250.125f, 250.25f}, {250.37f, 250.25f},
      {250.375f, 250.5f}, {250.62f, 250.5f}, {250.625f, 250.75f}, {250.87f, 250.75f},
      {250.875f, 251.0f}, {820.99f, 821.0f}, {0.1f, 0.0f},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(spectro::SnapToQuarterNm(in), out) << in;
}

// The panels and the acquisition's records are reached only through what the program installs:
// a call with nothing installed is reported (and fails a test), and writes nothing anywhere.
class DriverSeams : public ::testing::Test {
 protected:
  void TearDown() override {
    spectro::gSpectrometerPanels = {};
    if (lent) spectro::LendSetupRecords(lent);
  }
  const spectro::SetupRecords* lent = nullptr;
};

TEST_F(DriverSeams, CallsWithNothingInstalledAreReported) {
  fxtest::MissingSeams missing;
  spectro::SpectrometerServices drivers(fxtest::AbsentBoard());
  spectro::OpenPanel(drivers, &spectro::SpectrometerPanels::ctrlZel450);
  lent = spectro::LendSetupRecords(nullptr);
  spectro::Records().scope.Mode1 = 4;
  spectro::LendSetupRecords(lent);
  EXPECT_EQ(missing.seen.size(), 2u);
  EXPECT_EQ(spectro::Records().scope.Mode1, 0) << "the lent records are untouched";

  int opened = 0;
  spectro::gSpectrometerPanels.ctrlZel450 = [&opened] { ++opened; };
  spectro::OpenPanel(drivers, &spectro::SpectrometerPanels::ctrlZel450);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(missing.seen.size(), 2u);
}

class WavelengthChecks : public ::testing::Test {
 protected:
  ~WavelengthChecks() override { spectro::ResetSpectroState(); }
  fxtest::BoardServices services;
  fxtest::MsgBoxAnswerer answers;
};

TEST_F(WavelengthChecks, ZeroPassesOnlyWhenAllowedAndTheOffsetCountsOnlyWhenAsked) {
  spectro::gCalibrationOffset = {10, -20};
  EXPECT_TRUE(services.CheckZel250Wavelength(0, 0, 0, 1));
  EXPECT_TRUE(services.CheckZel250Wavelength(195, 0, 1, 0));  // 205 with the offset
  EXPECT_TRUE(services.CheckZel450Wavelength(830, 1, 1, 0));  // 810 with the offset
  EXPECT_TRUE(answers.texts().empty());

  EXPECT_FALSE(services.CheckZel250Wavelength(0, 1, 0, 0));
  EXPECT_FALSE(services.CheckZel250Wavelength(195, 0, 0, 1));
  EXPECT_FALSE(services.CheckZel450Wavelength(830, 0, 0, 1));
  EXPECT_FALSE(services.CheckJ810Wavelength(1100.5f));
  EXPECT_EQ(answers.texts(),
            (std::vector<std::string>{"Detection wavelength out of range [0,200...1010]",
                                      "Illumination wavelength out of range [0,200...1010]",
                                      "Illumination wavelength out of mechanical range [0...820]",
                                      "Wavelength out of range [165...1100]"}));
}

// A ZEL-250 whose start is counted, and answers or not.
class CountingZel250 : public fxtest::BoardServices {
 public:
  void InitZel250() override {
    ++starts;
    if (answers) spectro::gZel250Connected = core::kTrue;
  }
  int starts = 0;
  bool answers = false;
};

class Zel250Start : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFactory = graph::RegisterWindowFactory(
        graph::kSpectraWindow,
        [this](std::int16_t, const graph::WindowSource&) -> graph::GraphWindow* {
          ++windowsMade;
          return nullptr;
        });
  }
  void TearDown() override {
    graph::RegisterWindowFactory(graph::kSpectraWindow, previousFactory);
    graph::ResetWindowRegistry();
    spectro::ResetSpectroState();
  }
  CountingZel250 zel250;
  graph::WindowFactory previousFactory;
  int windowsMade = 0;
};

// The driver it is handed starts only an installed ZEL-250 that is not connected, reports whether
// it is connected afterwards, and never opens the spectra window itself.
TEST_F(Zel250Start, StartsWhenNeededAndOpensNoWindow) {
  struct Case {
    bool installed;
    std::int16_t connected;
    bool answers;
    int starts;
    bool connectedAfter;
  } const cases[] = {{false, 0, true, 0, false},
                     {true, 0, true, 1, true},
                     {true, 0, false, 1, false},
                     {true, core::kTrue, false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.installed << c.connected << c.answers);
    core::Installation installed;
    installed.zel250 = c.installed;
    spectro::gZel250Connected = c.connected;
    zel250.starts = 0;
    zel250.answers = c.answers;
    EXPECT_EQ(spectro::StartZel250IfNeeded(zel250, installed), c.connectedAfter);
    EXPECT_EQ(zel250.starts, c.starts);
  }
  EXPECT_EQ(windowsMade, 0);
}

}  // namespace
