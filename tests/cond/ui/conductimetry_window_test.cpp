// The conductimetry measurement window: its values from the settings, the FFT arrows, the
// checks and storing of "Get Spectrum" and OK, its calls on the calling window, and the
// instrument's message.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "cond/ui/conductimetry_window.h"
#include "core/app_state.h"
#include "daq/daq_state.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "msgbox_answerer.h"
#include "tests/cond/cond_fixture.h"

namespace cond {
namespace {

// Stands in for the kinetics window: counts the calls made on it by name.
class Caller : public QObject, public graph::GraphWindow, public graph::AcquisitionWindow {
 public:
  std::int16_t windowMode() const override { return graph::kKineticsWindow; }
  QWidget* widget() override { return nullptr; }
  graph::GraphWidget* graph() override { return nullptr; }
  void RunZpot() override { ++runs; }
  void StopProtocol() override { ++stops; }
  void clearavg() override { ++clears; }
  void bSetup() override {}
  // The fixture is built anew for each test, so the counts start at 0 every time.
  int runs = 0, stops = 0, clears = 0;
};

class CondSpectrumTest : public fxtest::CondLinkTest {
 protected:
  // The settings must be loaded before a test builds the window, which fills its boxes from them
  // in the constructor. The scope settings are reset because OK writes its channels there, and a
  // test expects to find none beforehand.
  void SetUp() override {
    CondLinkTest::SetUp();
    loadSettings();
    daq::gScopeSettings = daq::ScopeSettings{};
  }
  Caller caller;
  fxtest::MsgBoxAnswerer answers;
};

TEST_F(CondSpectrumTest, OpensWithTheSettingsAndTheDesignValuesOfTheAdvancedBoxes) {
  ConductimetrySettings& s = gConductimetrySettings;
  // The range list has 11 entries, indexes 0 to 10, so 12 is no index: it stands for "auto range",
  // which is entry 0.
  s.ZpotIrange = 12;
  s.KineticsMode = 1;
  s.Vorlexbandwidth = 6;
  // With ten entries the indexes end at 9, so 10 cannot be used directly as an index; it is shown
  // as "1A".
  s.VorlexIrange = 10;
  s.ZpotEi = 3;
  condspectrum w(nullptr, &caller);
  EXPECT_EQ(w.windowTitle(), " Conductimetry measurement");
  EXPECT_EQ(w.ListIrange->count(), 11);
  EXPECT_EQ(w.ListIrange->currentIndex(), 0);
  EXPECT_EQ(w.ListIrange->currentText(), "auto range");
  EXPECT_EQ(s.ZpotIrange, 0);  // 12 becomes 0 at opening
  EXPECT_EQ(w.Listkirange->count(), 10);
  EXPECT_EQ(w.Listkirange->currentText(), "1A");
  EXPECT_EQ(w.Listkbandwidth->currentText(), "7");
  EXPECT_EQ(w.Listbandwidth->currentText(), "5 (medium speed)");
  EXPECT_EQ(w.Textinitfreq->text(), "100000");
  EXPECT_EQ(w.Textnbpoints->text(), "50");
  EXPECT_EQ(w.Textkrepeat->text(), "100");
  EXPECT_EQ(w.Textkfft->text(), "16");
  // The box reads 0.0 although ZpotEi is 3, so it does not open with that setting.
  EXPECT_EQ(w.Textsetewe->text(), "0.0");
  EXPECT_EQ(w.Textte->text(), "1.00000");
  EXPECT_EQ(w.Textkdc->text(), "0.0");
  EXPECT_FALSE(w.Checkvsoc->isChecked());
  EXPECT_TRUE(w.Optionki->isChecked());
  // The window is never shown, so isVisible() would be false for both frames; isHidden() tells
  // which one was explicitly hidden.
  EXPECT_FALSE(w.Frame2->isHidden());
  EXPECT_TRUE(w.Frame1->isHidden());
  // The choice of mode is stored at the click, without waiting for OK.
  w.Optionsp->click();
  EXPECT_EQ(s.KineticsMode, 0);
  EXPECT_TRUE(w.Frame2->isHidden());
  EXPECT_FALSE(w.Frame1->isHidden());
}

TEST_F(CondSpectrumTest, FftBoxShowsAPowerOfTwoBetweenFourAnd4096) {
  // A value between two powers goes up, 100 to 128, and one outside the range goes to the nearer
  // limit, 2 to 4 and 5000 to 4096.
  const std::pair<std::int16_t, const char*> cases[] = {
      {16, "16"}, {2, "4"}, {5000, "4096"}, {100, "128"}};
  for (const auto& [fft, shown] : cases) {
    gConductimetrySettings.VorlexFFT = fft;
    condspectrum w(nullptr, &caller);
    EXPECT_EQ(w.Textkfft->text(), shown) << fft;
  }
  gConductimetrySettings.VorlexFFT = 2048;
  condspectrum w(nullptr, &caller);
  // The first click doubles 2048 to 4096; the other two must change nothing.
  for (int i = 0; i < 3; ++i) w.ffup->click();
  EXPECT_EQ(w.Textkfft->text(), "4096");
  // From 4096 down to 4 takes ten halvings, so the last two clicks test the lower limit.
  for (int i = 0; i < 12; ++i) w.ffdown->click();
  EXPECT_EQ(w.Textkfft->text(), "4");
}

TEST_F(CondSpectrumTest, GetSpectrumChecksFirstThenStoresAndStartsTheSpectrumOnTheCaller) {
  ConductimetrySettings& s = gConductimetrySettings;
  s.ZpotIrange = 12;
  condspectrum w(nullptr, &caller);
  w.Textte->setText("0.5");
  w.Textnbpoints->setText("5000");
  w.Commandstart->click();
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, "Te(s) out of bounds [1,100]");
  EXPECT_EQ(answers.shown()[0].title, platform::kAppTitle);
  EXPECT_EQ(caller.runs, 0);
  // The refusal comes before any storing: the 0.5 typed for Te has not reached the settings.
  EXPECT_FLOAT_EQ(s.ZpotTs, 0);

  w.Textte->setText("2");
  w.Textnbpoints->setText("20.5");
  w.Checkvsoc->setChecked(true);
  w.Commandstart->click();
  EXPECT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(caller.runs, 1);
  // 20.5 is stored as 20, which does not tell cutting off from rounding half to even.
  EXPECT_EQ(s.Zpotnbpoints, 20);
  EXPECT_FLOAT_EQ(s.ZpotTs, 2);
  EXPECT_EQ(s.ZpotOCi, 1);
  EXPECT_EQ(s.ZpotIrange, 12);  // "auto range" stored as 12 again
  EXPECT_EQ(s.ZpotZautorg, -1);
  EXPECT_EQ(w.result(), QDialog::Rejected);  // the window stays open

  // No simulator runs in this test; the button just passes the stop on to the calling window.
  w.Commandstopsp->click();
  EXPECT_EQ(caller.stops, 1);
}

TEST_F(CondSpectrumTest, OkChecksTheKineticsValuesWhicheverFrameIsShown) {
  ConductimetrySettings& s = gConductimetrySettings;
  condspectrum w(nullptr, &caller);
  // The spectrum frame is the one in use here, yet the Repeat value of the hidden kinetics frame
  // still has to pass.
  ASSERT_TRUE(w.Optionsp->isChecked());
  w.Textkrepeat->setText("5");
  w.Commandok->click();
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, "Repeat out of bounds [10,8000]");
  // A QDialog's result starts as Rejected, so this shows that OK did not accept the window.
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_EQ(daq::gScopeSettings.ChannelCount, 0);

  // An unchanged repeat count leaves the averages; a comma is a decimal mark.
  w.Textkrepeat->setText("100");
  w.Textksinfreq->setText("2,5");
  w.Textkfft->setText("300");
  w.Checkkscm->setChecked(true);
  w.Textkscm->setText("12");
  w.Commandok->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(caller.clears, 0);
  EXPECT_FLOAT_EQ(s.VorlexSinFreq, 2.5f);
  // The 300 typed above lies between 256 and 512 and is stored as the higher power.
  EXPECT_EQ(s.VorlexFFT, 512);
  EXPECT_EQ(s.scm_display, 1);
  EXPECT_EQ(s.scm_k, 12);
  EXPECT_FLOAT_EQ(s.VorlexTs, 0.1f);
  EXPECT_EQ(daq::gScopeSettings.ChannelCount, 2);
  // The channel list is filled from index 1, so entries 1 and 2 hold the two channels.
  EXPECT_EQ(daq::gScopeSettings.Channels[1], 1);
  EXPECT_EQ(daq::gScopeSettings.Channels[2], 2);

  // This window opens with the stored count of 100, so 150 is a change, and OK clears the caller's
  // averages once.
  condspectrum again(nullptr, &caller);
  again.Textkrepeat->setText("150");
  again.Commandok->click();
  EXPECT_EQ(caller.clears, 1);
  EXPECT_EQ(s.Vorlexrepeat, 150);
}

TEST_F(CondSpectrumTest, MessButtonShowsTheInstrumentsMessage) {
  startSim();
  ConnectPotentiostat();
  ASSERT_EQ(gConductimeterConnected, 1);
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.message = "Cell open"; });
  condspectrum w(nullptr, &caller);
  w.Command1->click();
  EXPECT_EQ(w.Labelmess->text(), "Cell open");
  // With the library path now leading nowhere, the next click must empty the label and not leave
  // "Cell open" standing as if it were current.
  SetPtx2LibraryPath(dir.file("none.so"));
  w.Command1->click();
  EXPECT_EQ(w.Labelmess->text(), "");
}

}  // namespace
}  // namespace cond
