// The main window's status message on the instrument strip: the label and its frame, and which
// panel frame gives way to it by the voltmeter and spectrometer flags at the moment of the call.

#include <gtest/gtest.h>

#include <QLabel>

#include "app/ui/instrument_panel.h"
#include "app/ui/instrument_strip.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/status_message.h"

namespace {

using core::HideStatusMessage;
using core::ShowStatusMessage;

// Each test gets its own strip and starts from a reset application state, which is reset again
// afterwards so that flags set in one test do not reach the next. The strip is a member, so it is
// built before the constructor's body runs the first reset.
class StatusMessageTest : public ::testing::Test {
 protected:
  StatusMessageTest() { core::ResetAppState(); }
  ~StatusMessageTest() override { core::ResetAppState(); }

  // Compared as a whole, so a case also fails when a widget it was not about changes. The
  // initialisers below follow this order: label, its shape, voltmeter frame, spectrometer frame,
  // text.
  struct State {
    bool message, shape, volt, spectro;
    std::string text;
    bool operator==(const State&) const = default;
  };
  // The strip is never shown, so isVisible() would be false for every child; isHidden() reads each
  // widget's own flag instead.
  State state() const {
    return {!strip.Label_message->isHidden(), !strip.Shape1->isHidden(),
            !strip.Framevolt->isHidden(), !strip.Framespectro->isHidden(),
            strip.Label_message->text().toStdString()};
  }
  void frames(bool volt, bool spectro) {
    strip.Framevolt->setVisible(volt);
    strip.Framespectro->setVisible(spectro);
  }

  app::InstrumentStrip strip;
};

TEST_F(StatusMessageTest, TheFrameThatGivesWayFollowsTheFlags) {
  struct Case {
    const char* what;
    std::int16_t voltmeter;
    std::int32_t devices;
    // What is expected while the message is up, and after it is taken down.
    State shown, hidden;
  };
  // The voltmeter flag decides first: with a ZEL-250 installed as well, only the voltmeter frame
  // goes. With neither flag both frames stay.
  const Case cases[] = {
      {"voltmeter on",
       core::kTrue,
       core::kZel250Device,
       {true, true, false, true, "SETTING WAVELENGTH"},
       {false, false, true, true, ""}},
      {"spectrometer only",
       core::kFalse,
       core::kJ810Device,
       {true, true, true, false, "SETTING WAVELENGTH"},
       {false, false, true, true, ""}},
      {"neither",
       core::kFalse,
       core::kStoppedFlowDevice,
       {true, true, true, true, "SETTING WAVELENGTH"},
       {false, false, true, true, ""}},
  };
  for (const Case& c : cases) {
    core::gVoltmeterShown = c.voltmeter;
    core::SetInstalledDevices(c.devices);
    // The strip is shared by the cases, so both frames are put back before each one.
    frames(true, true);
    ShowStatusMessage("CONNECTING ZEL-250");
    ShowStatusMessage("SETTING WAVELENGTH");  // replaces the first
    EXPECT_EQ(state(), c.shown) << c.what;
    HideStatusMessage();
    EXPECT_EQ(state(), c.hidden) << c.what;
  }
}

TEST_F(StatusMessageTest, AnEmptyTextChangesNothing) {
  core::gVoltmeterShown = core::kTrue;
  frames(true, false);
  ShowStatusMessage("");
  EXPECT_EQ(state(), (State{false, false, true, false, ""}));
  // With a message up, an empty text does not take it down either; that needs HideStatusMessage().
  ShowStatusMessage("Stopping scan");
  ShowStatusMessage("");
  EXPECT_EQ(state(), (State{true, true, false, false, "Stopping scan"}));
}

TEST_F(StatusMessageTest, HidingWithNothingUpRestoresTheFrameAndEmptiesTheLabel) {
  core::SetInstalledDevices(core::kZel450Device);
  frames(false, false);
  strip.Label_message->setText("stale");
  HideStatusMessage();
  EXPECT_EQ(state(), (State{false, false, false, true, ""}));
}

TEST_F(StatusMessageTest, HidingRestoresTheFrameTheFlagsNameThen) {
  core::SetInstalledDevices(core::kZel250Device);
  core::gVoltmeterShown = core::kTrue;
  frames(true, false);
  ShowStatusMessage("Setting scan speed");
  EXPECT_TRUE(strip.Framevolt->isHidden());
  // Hiding does not remember which frame was hidden: it reads the flags again, so the spectrometer
  // frame, hidden from the start here, appears and the voltmeter's stays away.
  core::gVoltmeterShown = core::kFalse;  // switched off while the message is up
  HideStatusMessage();
  EXPECT_TRUE(strip.Framevolt->isHidden());
  EXPECT_FALSE(strip.Framespectro->isHidden());
}

TEST(StatusMessageWithoutWindow, DoesNothing) {
  // No strip exists in this test; the view is taken out explicitly and the previous one put back.
  // Reaching the end without a crash is the whole check.
  core::StatusMessageView* previous = core::SetStatusMessageView(nullptr);
  ShowStatusMessage("CONNECTING J810");
  HideStatusMessage();
  core::SetStatusMessageView(previous);
}

}  // namespace
