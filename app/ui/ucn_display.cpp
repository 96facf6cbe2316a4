/*
 * Carries the shot controller's and program events' signals to the main window's toolbar,
 * instrument strip and menus, and lets the mixing programs reach the titrator editor.
 * ConnectShotDisplay attaches the handlers to a window, which look up the toolbar or label when a
 * signal arrives. InstallMixingLinks registers the mixing windows and a titrator adapter through
 * plain pointers, and RemoveMixingLinks sets both back to null. The sequence button's caption is
 * pulled from the titrator code on request, by start-up or through the adapter.
 */
#include "app/ui/ucn_display.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/ui/device_menus.h"
#include "app/ui/instrument_strip.h"
#include "app/ui/main_window.h"
#include "app/ui/shot_toolbar.h"
#include "core/app_state.h"
#include "core/wait_cursor.h"
#include "data/data_state.h"
#include "graph/recent_files_menu.h"
#include "platform/text_codec.h"
#include "platform/ui/background.h"
#include "platform/ui/colors.h"
#include "programs/program_events.h"
#include "programs/titrator_peer.h"
#include "programs/ui/mixing_windows.h"
#include "programs/ui/program_editor.h"
#include "titrator/titrator_files.h"
#include "titrator/titrator_startup.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/shot_controller.h"
#include "ucn/ui/jog_window.h"

namespace app {

namespace {

// A negative colour leaves the background as it is, so a caller can change the caption alone.
// repaint() draws at once instead of waiting for the event loop, so the label shows the new state
// even if the calling code goes on working.
void paint(QLabel* label, const std::string& caption, std::int32_t color) {
  if (!label) return;
  label->setText(platform::FromCp1252(caption));
  if (color >= 0) platform::FillBackground(label, platform::BgrToQColor(color));
  label->repaint();
}

// Unlike paint(), this leaves the background alone and lets Qt redraw the label at its next paint
// event.
void setText(QLabel* label, const std::string& text) {
  if (label) label->setText(platform::FromCp1252(text));
}

// Holds no state of its own: each call goes straight to the titrator's globals and functions, so
// its answers follow changes made elsewhere. Flags there are integers, -1 for true and 0 for
// false, hence the tests against 0.
class TitratorWindows final : public programs::TitratorPeer {
 public:
  bool modeOn() const override { return titrator::gTitratorMode != 0; }
  bool loaded() const override { return titrator::gTitratorFormLoaded != 0; }
  void showEditor(bool isNew, ucn::ShotController* shots) override {
    titrator::ShowTitratorEditor(isNew ? -1 : 0, shots);
  }
  bool saveFile(const std::string& path, const platform::MayReplace& agreed) override {
    return titrator::SaveTitratorFile(path, agreed);
  }
  void print() override { titrator::PrintTitratorLines(); }
  // With no editor open there are no lines to lose and closing is allowed; otherwise the editor's
  // own answer decides.
  bool mayClose() override {
    titrator::Titrator* w = titrator::TitratorWindow();
    return !w || w->mayReplaceLines({});
  }
  void close() override { titrator::UnloadTitratorEditor(); }
  // The mode flag is set before the syringes are. Switching off never touches the syringes,
  // whatever setSyringes says.
  void applyMode(bool on, bool setSyringes) override {
    titrator::gTitratorMode = on ? -1 : 0;
    if (on && setSyringes) titrator::SetTitratorSyringes();
  }
  void saveSettings() override { titrator::SaveTitratorSettings(); }
  void showSequenceButtonCaption() override { ShowSequenceButtonCaption(); }
};

TitratorWindows gTitratorWindows;

}  // namespace

// Call it once per window: Qt does not merge lambda connections, so a second call would run each
// handler twice. With w as the context object, Qt drops the connections when the window is
// destroyed.
void ConnectShotDisplay(startMDI* w) {
  ucn::ShotController& shots = w->shots();
  // The instrument strip's message label.
  auto message = [w] { return w->area().strip->Label_message; };
  // Read anew at each signal, so a handler finds the toolbar the window has at that moment, or
  // null and does nothing.
  auto bar = [w] { return w->ToolbarSF; };
  // Follows one of the controller's "can be used" signals with a control of the toolbar.
  auto follow = [w, bar, &shots](void (ucn::ShotController::*signal)(bool),
                                 QWidget* (*control)(ShotToolbar&)) {
    // The inner lambda outlives this function, so it copies bar and the control picker instead of
    // referring to them.
    QObject::connect(&shots, signal, w, [bar, control](bool enabled) {
      if (ShotToolbar* b = bar()) control(*b)->setEnabled(enabled);
    });
  };

  QObject::connect(&shots, &ucn::ShotController::linkStateChanged, w,
                   [bar](const std::string& caption, std::int32_t color) {
                     if (ShotToolbar* b = bar()) {
                       b->Devicestate->setVisible(true);
                       paint(b->Devicestate, caption, color);
                     }
                   });
  QObject::connect(&shots, &ucn::ShotController::statusMessageShown, w,
                   [message](const std::string& text) {
                     // An empty text leaves the message on show in place; only statusMessageHidden
                     // clears and hides the label.
                     if (text.empty()) return;
                     if (QLabel* l = message()) {
                       l->setText(platform::FromCp1252(text));
                       l->show();
                       l->repaint();
                     }
                   });
  QObject::connect(&shots, &ucn::ShotController::statusMessageHidden, w, [message] {
    if (QLabel* l = message()) {
      l->clear();
      l->hide();
    }
  });
  QObject::connect(&shots, &ucn::ShotController::busyChanged, w,
                   [](bool busy) { core::SetWaitCursor(busy); });
  QObject::connect(&shots, &ucn::ShotController::jogWindowCloseRequested, w,
                   [] { ucn::UnloadJogWindow(); });
  QObject::connect(&shots, &ucn::ShotController::jogWindowFocusRequested, w,
                   [] { ucn::FocusJogWindow(); });
  QObject::connect(&shots, &ucn::ShotController::mixingWindowsChanged, w,
                   [w] { UpdateMixingMenuLock(w->area()); });

  QObject::connect(&shots, &ucn::ShotController::shotStatusChanged, w,
                   [bar](const std::string& caption, std::int32_t color) {
                     if (ShotToolbar* b = bar()) paint(b->status, caption, color);
                   });
  // The count is turned into text here, so 12 shots left reads "12 shots".
  QObject::connect(&shots, &ucn::ShotController::shotsLeftChanged, w, [bar](int left) {
    if (ShotToolbar* b = bar()) setText(b->ShotsNb, std::to_string(left) + " shots");
  });
  // The pickers spell out QWidget* as return type because a lambda returning QPushButton* would
  // not convert to the function pointer that follow() takes.
  follow(&ucn::ShotController::runEnabledChanged,
         [](ShotToolbar& b) -> QWidget* { return b.bUCNRun; });
  follow(&ucn::ShotController::stopEnabledChanged,
         [](ShotToolbar& b) -> QWidget* { return b.bUCNStop; });
  follow(&ucn::ShotController::endEnabledChanged,
         [](ShotToolbar& b) -> QWidget* { return b.Exitbutton; });
  follow(&ucn::ShotController::autorunEnabledChanged,
         [](ShotToolbar& b) -> QWidget* { return b.Autorun; });
  follow(&ucn::ShotController::syringeControlEnabledChanged,
         [](ShotToolbar& b) -> QWidget* { return b.bsyringes; });
  QObject::connect(&shots, &ucn::ShotController::shotControlShown, w, [bar](bool shown) {
    ShotToolbar* b = bar();
    if (!b) return;
    b->FrameUCN->setVisible(shown);
    // 12648447 is 0xC0FFFF with blue in the high byte: blue 192, green 255, red 255.
    if (shown)
      platform::FillBackground(b->FrameUCN, platform::BgrToQColor(12648447));  // light yellow
    b->Autorun->setVisible(shown);
  });
  // One signal switches the program editors, the syringe button, the titrator and the jog controls
  // together. The syringe button also follows syringeControlEnabledChanged, so whichever signal
  // came last decides its state.
  QObject::connect(&shots, &ucn::ShotController::mixingFormsEnabledChanged, w, [bar](bool enabled) {
    programs::EnableProgramEditors(enabled);
    if (ShotToolbar* b = bar()) b->bsyringes->setEnabled(enabled);
    titrator::EnableTitratorReady(enabled);
    ucn::EnableJogControls(enabled);
  });

  programs::ProgramEvents& events = programs::Events();
  QObject::connect(&events, &programs::ProgramEvents::recentFilesChanged, w,
                   [w] { graph::UpdateRecentFilesMenu(data::gLastFiles, w); });
  QObject::connect(&events, &programs::ProgramEvents::mixerCaptionsChanged, w,
                   [bar](const programs::MixerCaptions& c) {
                     ShotToolbar* b = bar();
                     if (!b) return;
                     setText(b->Lhvxtype, c.mixer);
                     setText(b->lcuvtype, c.cuvette);
                     setText(b->ldl1, c.dl1);
                     setText(b->ldl2, c.dl2);
                     setText(b->ledl, c.edl);
                   });
  QObject::connect(&events, &programs::ProgramEvents::mainPanelFocusRequested, w,
                   [w] { FocusMainPanel(w->area()); });
}

// The adapter registered here is a file-level object that lives until the program exits, so the
// receiver must not delete it.
void InstallMixingLinks() {
  ucn::SetMixingWindows(&programs::OpenMixingWindows());
  programs::SetTitratorPeer(&gTitratorWindows);
}

void RemoveMixingLinks() {
  ucn::SetMixingWindows(nullptr);
  programs::SetTitratorPeer(nullptr);
}

// Does nothing while there is no main window or toolbar, so a caption change made earlier shows
// only after another call.
void ShowSequenceButtonCaption() {
  startMDI* main = startMDI::instance();
  if (main && main->ToolbarSF)
    main->ToolbarSF->bsequence->setText(
        QString::fromLatin1(titrator::SequenceButtonCaption().c_str()));
}

}  // namespace app
