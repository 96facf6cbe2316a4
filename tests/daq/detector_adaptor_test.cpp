// The ZEL-250 detector adaptor: configuration and DAC words as the adaptor receives them on the
// simulated board's digital lines, the caches that suppress repeated words, and the set-up that
// each window kind asks for.

#include "absent_board.h"
#include "daq/detector_adaptor.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "daq/daq_board.h"
#include "daq/setup_form.h"
#include "graph/graph_window.h"
#include "platform/board_in_use.h"
#include "spectro/panel_events.h"
#include "spectro/spectro_state.h"

namespace daq {
namespace {

using fxtest::ReceivedWords;
using Words = std::vector<std::int32_t>;

class AdaptorTest : public fxtest::BoardFixture {
 protected:
  AdaptorTest() {
    core::gUseBoard = core::kTrue;
    core::gZel250Installed = core::kTrue;
    InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
    // As the ZEL-250's start-up leaves the adaptor.
    spectro::gZel250Connected = core::kTrue;
    spectro::ResetAdaptorCaches();
    board.clearLog();
  }

  spectro::AdaptorWords& held() { return spectro::gAdaptorWords; }

  Words sent() {
    Words words = ReceivedWords(board.lineWrites());
    board.clearLog();
    return words;
  }
};

TEST(AdaptorWords, ConfigurationValueOfEachSetting) {
  struct Case {
    std::int16_t mode, gain, filter, offset10V;
    std::int32_t value;
  };
  const Case cases[] = {
      {0, 1, 0, -1, 897},               // 1 + 7 x 128
      {2, 1, 0, 0, 993},                // the spectra set-up: 1 + 64 + 32 + 896
      {0, 8, 0, -1, 1},                 // gain index 8: code 0
      {0, 0, 0, -1, 1},                 // gain index 0: code 0
      {0, 8, 4, -1, 1 + 28},            // filter 4 sets bits 2, 3 and 4
      {1, 8, 1, -1, 1 + 2 + 4},         // routing 1, filter 1
      {3, 8, 2, 0, 1 + 66 + 12 + 32},   // routing 3, filter 2, offset off
      {0, 4, 3, -1, 1 + 20 + 4 * 128},  // gain code 4, filter 3
      {0, 9, 0, -1, 1},                 // a gain beyond the table spills into nothing
      {7, 8, 9, -1, 1},                 // as modes and filters beyond theirs
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdaptorConfigValue(c.mode, c.gain, c.filter, c.offset10V), c.value)
        << c.mode << " " << c.gain << " " << c.filter << " " << c.offset10V;
  }
}

TEST(AdaptorWords, DacWordCarriesTheRoundedCodeAndTheChannel) {
  EXPECT_EQ(AdaptorDacWord(0, 5000), 16385);  // round(2047.5) = 2048
  EXPECT_EQ(AdaptorDacWord(3, 0), 4);
  EXPECT_EQ(AdaptorDacWord(1, 10000), 4095 * 8 + 2);
  // Beyond full scale the HV stays at full scale instead of wrapping to 0 V.
  EXPECT_EQ(AdaptorDacWord(0, 12000), 4095 * 8 + 1);
  EXPECT_EQ(AdaptorDacWord(0, -5), 1);
}

TEST(AdaptorWords, FilterIndexOfThePeriod) {
  const std::pair<double, std::int16_t> cases[] = {{0.00005, 0}, {0.000075, 1}, {0.0001, 1},
                                                   {0.00015, 2}, {0.0005, 3},   {0.001, 3},
                                                   {0.0015, 4},  {0.01, 4}};
  for (const auto& [period, filter] : cases)
    EXPECT_EQ(AdaptorFilterIndex(period), filter) << period;
}

TEST_F(AdaptorTest, ConfigurationGoesOutOnlyWhenItChanges) {
  ASSERT_EQ(WriteAdaptorConfig(board, 0, 1, 0, -1), platform::kBoardOk);
  EXPECT_EQ(sent(), Words{7176});
  EXPECT_EQ(held().config, 897);

  WriteAdaptorConfig(board, 0, 1, 0, -1);
  EXPECT_TRUE(board.lineWrites().empty());

  WriteAdaptorConfig(board, 2, 1, 0, 0);
  EXPECT_EQ(sent(), Words{7944});

  // The start-up value itself is not sent again.
  spectro::ResetAdaptorCaches();
  WriteAdaptorConfig(board, 0, 0, 0, 0);  // value 33
  EXPECT_TRUE(board.lineWrites().empty());
}

TEST_F(AdaptorTest, DacChannelsGoOutOnlyWhenTheirValueChanges) {
  WriteAdaptorDac(board, 0, 10000);  // as left by the start-up
  EXPECT_TRUE(board.lineWrites().empty());
  WriteAdaptorDac(board, 0, 5000);
  EXPECT_EQ(sent(), Words{16385});
  WriteAdaptorDac(board, 0, 5000);
  WriteAdaptorDac(board, 3, 10000);
  EXPECT_TRUE(board.lineWrites().empty());
  WriteAdaptorDac(board, 3, 2000);
  EXPECT_EQ(sent(), Words{AdaptorDacWord(3, 2000)});
  EXPECT_EQ(held().dac, (std::array<std::int16_t, 4>{5000, 10000, 10000, 2000}));

  EXPECT_EQ(WriteAdaptorDac(board, 4, 100), platform::kBoardBadChannel);
  EXPECT_TRUE(board.lineWrites().empty());
}

TEST_F(AdaptorTest, NothingGoesOutWithoutAConnectedAdaptorUnlessTheTestBenchIsOpen) {
  spectro::gZel250Connected = core::kFalse;
  WriteAdaptorConfig(board, 0, 1, 0, -1);
  WriteAdaptorDac(board, 0, 5000);
  EXPECT_TRUE(board.lineWrites().empty());
  EXPECT_EQ(held().config, 33);
  EXPECT_EQ(held().dac[0], 10000);

  spectro::gFactoryTestOpen = core::kTrue;
  WriteAdaptorDac(board, 1, 5000);
  EXPECT_EQ(sent(), Words{AdaptorDacWord(1, 5000)});
}

TEST_F(AdaptorTest, AFailedTransferIsTriedAgain) {
  board.failOn("dio.write", platform::kBoardBusy);
  EXPECT_EQ(WriteAdaptorConfig(board, 0, 1, 0, -1), platform::kBoardBusy);
  EXPECT_EQ(held().config, 33);
  board.failOn("dio.write", platform::kBoardBusy);
  EXPECT_EQ(WriteAdaptorDac(board, 0, 5000), platform::kBoardBusy);
  EXPECT_EQ(held().dac[0], 10000);
  board.clearLog();

  WriteAdaptorConfig(board, 0, 1, 0, -1);
  WriteAdaptorDac(board, 0, 5000);
  EXPECT_EQ(sent(), (Words{7176, 16385}));
}

// The configuration each window kind asks for, whichever window is focused, and the HV on DAC
// channel 0.
TEST_F(AdaptorTest, ApplyAdaptorSettingsFollowsTheWindowKindItIsGiven) {
  gZel250Settings.PhotodiodeGain = 1;
  gZel250Settings.Offset10VKinetics = core::kTrue;
  gZel250Settings.Offset10VChart = core::kFalse;
  gScopeSettings.Period[1] = 0.01f;
  gChartSettings.Period = 0.0001f;
  struct Case {
    std::int16_t kind;
    std::int32_t value;
  };
  const Case cases[] = {
      {graph::kSpectraWindow, 993},         // routing 2, no filter, offset off
      {graph::kChartWindow, 897 + 4 + 32},  // filter 1, the chart's offset (off)
      {graph::kKineticsWindow, 897 + 28},   // filter 4, the kinetics offset (on)
      {core::kNoActiveWindow, 897 + 28},    // no window: as the kinetics window
  };
  core::gActiveWindowMode = graph::kAnalysisWindow;
  DetectorAdaptor adaptor{board};
  for (const Case& c : cases) {
    spectro::ResetAdaptorCaches();
    ApplyAdaptorSettings(adaptor, c.kind, 1, 0);
    EXPECT_EQ(sent(), Words{c.value * 8}) << c.kind;
  }

  // The HV only: PM1 x 10 on channel 0; an unchanged HV sends nothing.
  adaptor.highVoltage().volts[0] = 500;
  ApplyAdaptorSettings(adaptor, graph::kKineticsWindow, 0, 1);
  EXPECT_EQ(sent(), Words{16385});
  ApplyAdaptorSettings(adaptor, graph::kKineticsWindow, 1, 1);
  EXPECT_TRUE(board.lineWrites().empty());
}

// Switching the regulation records it; the main window's "Auto" button is refreshed only when the
// installation handed has the ZEL-250, whatever the profile says.
TEST(AdaptorAutoHV, RefreshesThePanelOnlyWithTheZel250Handed) {
  struct Case {
    bool zel250;
    std::int16_t profileFlag;
    int refreshes;
  };
  const Case cases[] = {{true, core::kFalse, 1}, {false, core::kTrue, 0}};
  for (const Case& c : cases) {
    core::gZel250Installed = c.profileFlag;
    int refreshes = 0;
    const QMetaObject::Connection watch = QObject::connect(
        &spectro::PanelSignals(), &spectro::PanelEvents::refreshWanted, [&] { ++refreshes; });
    core::Installation installed;
    installed.zel250 = c.zel250;
    DetectorAdaptor adaptor{fxtest::AbsentBoard()};
    adaptor.highVoltage().adaptorAutoHV = core::kFalse;
    SetAdaptorAutoHV(adaptor, true, installed);
    QObject::disconnect(watch);
    EXPECT_EQ(adaptor.highVoltage().adaptorAutoHV, core::kTrue) << c.zel250;
    EXPECT_EQ(refreshes, c.refreshes) << c.zel250;
  }
  core::ResetInstalledDevices();
}

TEST(AdaptorChannels, InputsOfTheTickedBoxes) {
  struct Case {
    bool cn1, ref1, cn3, cn4;
    std::vector<std::int16_t> inputs;
  };
  const Case cases[] = {
      {false, true, false, false, {2}},
      {true, true, true, true, {1, 2, 3, 4}},
      {true, false, false, true, {1, 4}},
      {false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    AcquisitionSetupForm form = NewAcquisitionSetupForm();
    form.CN[1].Value = c.cn1;
    form.cRef[1].Value = c.ref1;
    form.CN[3].Value = c.cn3;
    form.CN[4].Value = c.cn4;
    std::array<std::int16_t, 9> list{};
    std::int16_t count = -1;
    GetAdaptorChannels(form, count, list);
    EXPECT_EQ(std::vector<std::int16_t>(list.begin() + 1, list.begin() + 1 + count), c.inputs);
  }
}

}  // namespace
}  // namespace daq
