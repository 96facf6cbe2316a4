// The live reading of a set's reference levels on the simulated board: which inputs a search
// reads, the running mean, and what each signal type shows.

#include "daq/live_reference.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "core/numeric.h"
#include "daq/daq_board.h"
#include "daq/setup_form.h"
#include "platform/board_in_use.h"

namespace daq {
namespace {

using sim::SimSignal;

class LiveReferenceTest : public fxtest::BoardFixture {
 protected:
  LiveReferenceTest() {
    core::gUseBoard = core::kTrue;
    core::gZel450Installed = core::kTrue;  // all eight inputs
    InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
    core::gZel450Installed = core::kFalse;
  }
  void input(int n, double volts) { board.setSignal(n - 1, SimSignal::Constant(volts)); }
  // One call of the search timer for set 1.
  void show(SignalType type, bool gSearch = false) {
    ASSERT_EQ(ShowLiveReference(board.analogInputPoint(), 1, ref, first, second, g, type, 1,
                                gSearch ? core::kTrue : core::kFalse, installed, sets),
              platform::kBoardOk);
  }
  core::Installation installed;
  spectro::DekSetPresence sets;  // as the drivers found them
  CheckControl ref;
  TextControl first, second, g;
};

TEST_F(LiveReferenceTest, InputsOfEachDetectorSet) {
  struct Case {
    bool zel450, dek450, dek250a, dek250b;
    std::int16_t set;
    SignalType type;
    std::pair<std::int16_t, std::int16_t> inputs;
  };
  const Case cases[] = {
      {false, false, false, false, 1, kSignalAbsorbance, {1, 2}},
      {false, false, false, false, 2, kSignalAbsorbance, {3, 4}},
      {true, false, false, false, 1, kSignalAbsorbance, {1, 2}},
      {true, false, true, false, 1, kSignalAbsorbance, {4, 6}},
      {true, true, true, false, 1, kSignalTransmittance, {1, 6}},  // the DEK-450 wins
      {true, true, false, false, 1, kSignalCD, {2, 1}},
      {true, false, false, true, 2, kSignalAbsorbance, {3, 6}},
      {true, false, false, false, 2, kSignalAbsorbance, {7, 8}},
  };
  for (const Case& c : cases) {
    installed.zel450 = c.zel450;
    sets = {c.dek450 ? core::kTrue : core::kFalse, c.dek250a ? core::kTrue : core::kFalse,
            c.dek250b ? core::kTrue : core::kFalse};
    EXPECT_EQ(LiveReferenceInputs(c.set, c.type, installed, sets), c.inputs)
        << c.zel450 << c.dek450 << c.dek250a << c.dek250b << " set " << c.set;
  }
}

// The first ten readings weigh equally; later ones move the mean by 1/11 of a step.
TEST_F(LiveReferenceTest, RunningMeanOfTheLevel) {
  ResetLiveMean();
  input(1, 2.0);
  input(2, 1.0);
  for (int i = 0; i < 15; ++i) show(kSignalAbsorbance);
  EXPECT_EQ(first.Text, "2");
  EXPECT_EQ(gLiveMeanCount, 10);

  input(1, 3.1);
  show(kSignalAbsorbance);
  EXPECT_EQ(first.Text, "2.1");
  show(kSignalAbsorbance);
  EXPECT_EQ(first.Text, core::FormatWithDot(2.1 + (3.1 - 2.1) / 11, "0.###"));

  // A new search starts afresh.
  ResetLiveMean();
  show(kSignalAbsorbance);
  EXPECT_EQ(first.Text, "3.1");

  // With the reference box ticked the level is the ratio to the second input.
  ResetLiveMean();
  ref.Value = true;
  show(kSignalTransmittance);
  EXPECT_EQ(first.Text, "3.1");
}

TEST_F(LiveReferenceTest, WhatEachSignalTypeShows) {
  input(1, 0.5);
  input(2, 2.0);

  ResetLiveMean();
  show(kSignalAnisotropy, true);  // G search: m2 / m1
  EXPECT_EQ(g.Text, "4");
  EXPECT_EQ(first.Text, "");

  ResetLiveMean();
  spectro::gChannelReferences.G = 1.5f;
  show(kSignalAnisotropy);  // T-format: Vv and G x Vh
  EXPECT_EQ(first.Text, "0.5");
  EXPECT_EQ(second.Text, "3");

  ResetLiveMean();
  gCdCalibration.GainIndex = 3;  // gain 10
  gCdCalibration.Etalonnage = 1;
  gCdCalibration.V1Offset[3] = 0.1f;
  show(kSignalCD);  // 14330 / 100 x (0.1 + 0.5) / 2
  EXPECT_EQ(first.Text, core::FormatWithDot(143.3 * (0.1f + 0.5) / 2, "0.#"));
  EXPECT_EQ(second.Text, "2");

  // A zero DC level gives the substitute value, not a failure.
  input(2, 0);
  ResetLiveMean();
  show(kSignalCD);
  EXPECT_EQ(first.Text, "10000000000");

  // Fluorescence shows nothing.
  first.Text = second.Text = "kept";
  show(kSignalFluorescence);
  EXPECT_EQ(first.Text, "kept");
  EXPECT_EQ(second.Text, "kept");
}

TEST_F(LiveReferenceTest, AFailingReadShowsAndMergesNothing) {
  ResetLiveMean();
  input(1, 2.0);
  board.failOn("aipoint.read", platform::kBoardBusy);
  EXPECT_EQ(ShowLiveReference(board.analogInputPoint(), 1, ref, first, second, g, kSignalAbsorbance,
                              1, core::kFalse, installed, sets),
            platform::kBoardBusy);
  EXPECT_EQ(first.Text, "");
  EXPECT_EQ(gLiveMeanCount, 0);
}

}  // namespace
}  // namespace daq
