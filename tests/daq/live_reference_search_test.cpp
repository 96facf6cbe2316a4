// The live V0 and G-factor search on the controls' state, without a display: which buttons and
// frames a search locks, what starting and stopping leave behind, and which set and display
// option a tick reads.

#include "daq/live_reference_search.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "daq/daq_board.h"
#include "daq/live_reference.h"
#include "platform/board_in_use.h"

namespace daq {
namespace {

using Kind = LiveReferenceSearch::Kind;
using sim::SimSignal;

class LiveReferenceSearchTest : public fxtest::BoardFixture {
 protected:
  LiveReferenceSearchTest() {
    core::gUseBoard = core::kTrue;
    InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
    for (int s = 1; s <= 2; ++s) {
      const auto k = static_cast<std::size_t>(s);
      form.RunI0[k].Caption = kLiveSearchFind;
      form.RunG[k].Caption = kLiveSearchFind;
      form.ComboMode[k].addItem("Absorbance", kSignalAbsorbance);
      form.ComboMode[k].ListIndex = 0;
    }
  }
  void input(int n, double volts) { board.setSignal(n - 1, SimSignal::Constant(volts)); }

  core::Installation installed;
  AcquisitionSetupForm form;
  LiveReferenceSearch search;
};

// Each button locks the other set's frame and its set's other button, and gives them back.
TEST_F(LiveReferenceSearchTest, FindLocksTheOtherControlsAndStopGivesThemBack) {
  struct Case {
    int set;
    Kind kind;
  };
  for (const Case c : {Case{1, Kind::V0}, Case{2, Kind::V0}, Case{1, Kind::G}, Case{2, Kind::G}}) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << (c.kind == Kind::G ? " G" : " V0"));
    const auto k = static_cast<std::size_t>(c.set);
    const auto other = static_cast<std::size_t>(3 - c.set);
    const bool g = c.kind == Kind::G;
    ControlState& pressed = g ? form.RunG[k] : form.RunI0[k];
    ControlState& sibling = g ? form.RunI0[k] : form.RunG[k];

    ASSERT_TRUE(search.press(form, c.set, c.kind));
    EXPECT_EQ(search.set(), c.set);
    EXPECT_EQ(search.kind(), c.kind);
    EXPECT_EQ(pressed.Caption, kLiveSearchStop);
    EXPECT_FALSE(sibling.Enabled);
    EXPECT_FALSE(form.SetFrame[other].Enabled);
    EXPECT_TRUE(form.SetFrame[k].Enabled);
    EXPECT_EQ(sibling.Caption, kLiveSearchFind);

    EXPECT_FALSE(search.press(form, c.set, c.kind));
    EXPECT_FALSE(search.running());
    EXPECT_EQ(pressed.Caption, kLiveSearchFind);
    EXPECT_TRUE(sibling.Enabled);
    EXPECT_TRUE(form.SetFrame[other].Enabled);
  }
}

TEST_F(LiveReferenceSearchTest, ASetOutsideOneAndTwoChangesNothing) {
  for (const int set : {0, 3, -1}) {
    EXPECT_FALSE(search.press(form, set, Kind::V0)) << set;
    EXPECT_EQ(form.RunI0[1].Caption, kLiveSearchFind);
    EXPECT_TRUE(form.SetFrame[1].Enabled);
    EXPECT_TRUE(form.SetFrame[2].Enabled);
  }
  // Nor does one pressed while a search runs end it.
  ASSERT_TRUE(search.press(form, 1, Kind::V0));
  EXPECT_TRUE(search.press(form, 5, Kind::G));
  EXPECT_EQ(search.set(), 1);
}

// A V0 search reads the CD range chosen in its list; a G search does not touch it.
TEST_F(LiveReferenceSearchTest, V0SearchTakesTheChosenCdRange) {
  gCdCalibration.GainIndex = 1;
  form.Listgaincd[2].ListIndex = 3;
  search.press(form, 2, Kind::G);
  EXPECT_EQ(gCdCalibration.GainIndex, 1);
  search.press(form, 2, Kind::G);
  search.press(form, 2, Kind::V0);
  EXPECT_EQ(gCdCalibration.GainIndex, 4);
  search.press(form, 2, Kind::V0);

  form.Listgaincd[1].ListIndex = -1;  // nothing chosen: the range stays
  search.press(form, 1, Kind::V0);
  EXPECT_EQ(gCdCalibration.GainIndex, 4);
}

// Stopping a G search keeps the number at the front of the G box; starting and stopping any
// search begins the running mean afresh.
TEST_F(LiveReferenceSearchTest, StoppingAGSearchKeepsTheShownFactor) {
  spectro::gChannelReferences.G = 1.0f;
  search.press(form, 1, Kind::G);
  form.TextG[1].Text = "1.25 x";
  EXPECT_EQ(spectro::gChannelReferences.G, 1.0f);  // not while it runs
  gLiveMeanCount = 7;
  search.press(form, 1, Kind::G);
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.G, 1.25f);
  EXPECT_EQ(gLiveMeanCount, 0);

  // A stopped V0 search leaves G alone.
  search.press(form, 1, Kind::V0);
  form.TextG[1].Text = "9";
  search.press(form, 1, Kind::V0);
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.G, 1.25f);
}

// A tick reads the searching set's inputs, as its own signal type and display option say, and
// nothing once the search has stopped.
TEST_F(LiveReferenceSearchTest, TickShowsTheSearchedSetOnly) {
  input(1, 1.0);
  input(2, 4.0);
  input(3, 2.0);
  input(4, 8.0);
  form.ComboMode[2].clear();
  form.ComboMode[2].addItem("Anisotropy", kSignalAnisotropy);
  form.ComboMode[2].ListIndex = 0;

  search.tick(form, board.analogInputPoint(), 0, 0, installed, {});
  EXPECT_EQ(form.TextI0[1].Text, "");  // no search

  search.press(form, 1, Kind::V0);
  search.tick(form, board.analogInputPoint(), 0, 0, installed, {});
  EXPECT_EQ(form.TextI0[1].Text, "1");
  EXPECT_EQ(form.TextI0[2].Text, "");
  search.press(form, 1, Kind::V0);

  search.press(form, 2, Kind::G);
  search.tick(form, board.analogInputPoint(), 0, 0, installed, {});
  EXPECT_EQ(form.TextG[2].Text, "4");  // the anisotropy set's G: m2 / m1
  EXPECT_EQ(form.TextG[1].Text, "");
  search.press(form, 2, Kind::G);

  search.tick(form, board.analogInputPoint(), 0, 0, installed, {});
  form.TextG[2].Text = "kept";
  search.tick(form, board.analogInputPoint(), 0, 0, installed, {});
  EXPECT_EQ(form.TextG[2].Text, "kept");
}

}  // namespace
}  // namespace daq
