// The main window shows what the graph windows set in graph::Controls(), and what the user does
// on its controls comes back to the model.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <memory>

#include "app/instrument_bench.h"
#include "app/ui/main_window.h"
#include "graph/main_controls.h"
#include "platform/ui/colors.h"

namespace {

using graph::MainButton;
using graph::MainPanel;

// One fixture serves both directions: a case changes either graph::Controls() or a widget, then
// reads the other side. The window is built in SetUp but not shown there, so visibility is checked
// with isHidden(), which reports a widget's own hidden state even while its parent is not on
// screen.
class MainControlsBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { main = std::make_unique<app::startMDI>(bench); }

  // Declared before main, so it is destroyed after the window that was built on it.
  app::InstrumentBench bench;

  template <class T = QWidget>
  T* child(const char* name) {
    // Looks the widget up by its object name, so the names in the tables must match the object
    // names in the window exactly, case included.
    T* found = main->findChild<T*>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. The name is
    // logged before the caller uses the pointer.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  bool enabled(const char* name) { return child<QAbstractButton>(name)->isEnabled(); }
  // Reading the text as a Qt property lets one helper serve labels, line edits and buttons without
  // knowing the class.
  QString text(const char* name) { return child(name)->property("text").toString(); }

  std::unique_ptr<app::startMDI> main;
};

TEST_F(MainControlsBindingTest, ControlsFollowEveryKindOfModelChange) {
  graph::MainControls& model = graph::Controls();
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> shown;
  };
  // The cases run in this order on one window and one model. Opposite pairs such as enabled and
  // disabled stand together, so the second has to undo what the first did and cannot pass on the
  // initial state.
  const Case cases[] = {
      {"ribbon enabled", [&] { model.setButtonEnabled(MainButton::SavePlus, true); },
       [&] { return enabled("bSavePlus"); }},
      {"ribbon disabled", [&] { model.setButtonEnabled(MainButton::SavePlus, false); },
       [&] { return !enabled("bSavePlus"); }},
      {"set-up button", [&] { model.setButtonEnabled(MainButton::ScanButton, true); },
       [&] { return enabled("scanbutton"); }},
      {"menu entry", [&] { model.setButtonEnabled(MainButton::User, false); },
       [&] { return !child<QAction>("mUser")->isEnabled(); }},
      {"scale groups", [&] { model.enableScaleButtons(false, true, false); },
       [&] {
         // The three flags stand for X, Y and XY. Each drives two buttons, the plain one and its
         // ScaleAll partner, so (false, true, false) leaves just ScaleY and ScaleAllY enabled.
         return !enabled("ScaleX") && !enabled("ScaleAllX") && enabled("ScaleY") &&
                enabled("ScaleAllY") && !enabled("ScaleXY") && !enabled("ScaleAllXY");
       }},
      {"ribbon pressed", [&] { model.setButtonChecked(MainButton::VertLines, true); },
       [&] { return child<QAbstractButton>("bVertLines")->isChecked(); }},
      {"read-out text", [&] { model.setPanelText(MainPanel::CoordX, "X= 1.5"); },
       [&] { return text("CoordX") == "X= 1.5"; }},
      {"wavelength box text", [&] { model.setPanelText(MainPanel::TextWave1, "420"); },
       [&] { return text("TextWave_1") == "420"; }},
      {"voltmeter read-out", [&] { model.setPanelText(graph::LabelUnit(3), "mV"); },
       [&] { return text("LabelUnit_3") == "mV"; }},
      {"Device caption", [&] { model.setPanelText(MainPanel::Control, "ZEL-250"); },
       [&] { return text("control") == "ZEL-250"; }},
      {"read-out shown", [&] { model.setPanelVisible(MainPanel::ZoomCoordY, true); },
       [&] { return !child("ZoomCoordY")->isHidden(); }},
      {"read-out hidden", [&] { model.setPanelVisible(MainPanel::ZoomCoordY, false); },
       [&] { return child("ZoomCoordY")->isHidden(); }},
      {"voltmeter frame hidden", [&] { model.setPanelVisible(MainPanel::Framevolt, false); },
       [&] { return child("Framevolt")->isHidden(); }},
      {"voltmeter frame shown", [&] { model.setPanelVisible(MainPanel::Framevolt, true); },
       [&] { return !child("Framevolt")->isHidden(); }},
      {"box disabled", [&] { model.setPanelEnabled(MainPanel::TextHT, false); },
       [&] { return !child("TextHT")->isEnabled(); }},
      {"back colour", [&] { model.setPanelBackColor(MainPanel::ZoomCoordX, 65280); },
       [&] {
         // The model holds the colour as a number and the widget as a palette entry, so the
         // expected value goes through the same conversion.
         return child("ZoomCoordX")->palette().color(QPalette::Window) ==
                platform::BgrToQColor(65280);
       }},
  };
  for (const Case& c : cases) {
    // The check follows at once with no event loop between, so the binding has to update the
    // widget within the model call.
    c.change();
    EXPECT_TRUE(c.shown()) << c.what;
  }
}

TEST_F(MainControlsBindingTest, WhatTheUserChangesComesBackToTheModel) {
  // Const, so the cases cannot write the model themselves; a stored value must have come through
  // the window.
  const graph::MainControls& model = graph::Controls();
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<bool()> stored;
  };
  // setChecked() emits toggled but not clicked, and setText() emits textChanged but not
  // textEdited, so the binding must also follow changes made by code. The caption is compared with
  // its leading space.
  const Case cases[] = {
      {"cursor ribbon pressed", [&] { child<QAbstractButton>("bMouseCursor")->setChecked(true); },
       [&] { return model.measuringCursorMode(); }},
      {"cursor ribbon released", [&] { child<QAbstractButton>("bMouseCursor")->setChecked(false); },
       [&] { return !model.measuringCursorMode(); }},
      {"zoom ribbon pressed", [&] { child<QAbstractButton>("Zoom")->setChecked(true); },
       [&] { return model.buttonChecked(MainButton::Zoom); }},
      {"wavelength typed", [&] { child<QLineEdit>("TextWave_0")->setText("352.5"); },
       [&] { return model.panelText(MainPanel::TextWave0) == "352.5"; }},
      {"voltmeter frame hidden", [&] { child("Framevolt")->hide(); },
       [&] { return !model.panelVisible(MainPanel::Framevolt); }},
      {"voltmeter frame shown", [&] { child("Framevolt")->show(); },
       [&] { return model.panelVisible(MainPanel::Framevolt); }},
      {"caption", [&] { main->setWindowTitle(" Fluxora V9"); },
       [&] { return model.caption() == " Fluxora V9"; }},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_TRUE(c.stored()) << c.what;
  }
}

}  // namespace
