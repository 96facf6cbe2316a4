#include "app/ui/ucn_display.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include "app/ui/device_menus.h"
#include "app/ui/start_mdi.h"
#include "core/app_state.h"
#include "core/wait_cursor.h"
#include "data/data_state.h"
#include "graph/graph_window.h"
#include "graph/recent_files_menu.h"
#include "platform/text_codec.h"
#include "programs/programs_hooks.h"
#include "programs/ui/program_editor.h"
#include "programs/ui/ratio_window_link.h"
#include "titrator/titrator_files.h"
#include "titrator/titrator_startup.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/sequence_button.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/ucn_hooks.h"
#include "ucn/ui/jog_window.h"

namespace app {

namespace {

// A stored colour long (blue in the high byte).
QColor fromLong(std::int32_t v) {
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

void paint(QLabel* label, const std::string& caption, std::int32_t color) {
  if (!label) return;
  label->setText(platform::FromCp1252(caption));
  if (color >= 0) {
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, fromLong(color));
    label->setPalette(p);
  }
  label->repaint();
}

}  // namespace

void InstallUcnHooks(startMDI* window) {
  QPointer<startMDI> w(window);
  auto label = [w](const char* name) { return w ? w->findChild<QLabel*>(name) : nullptr; };
  ucn::gUcnHooks.deviceState = [label](const std::string& caption, std::int32_t color) {
    if (QLabel* l = label("Devicestate")) {
      l->setVisible(true);
      paint(l, caption, color);
    }
  };
  ucn::gUcnHooks.showStatusMessage = [label](const std::string& text) {
    if (text.empty()) return;
    if (QLabel* l = label("Label_message")) {
      l->setText(platform::FromCp1252(text));
      l->show();
      l->repaint();
    }
  };
  ucn::gUcnHooks.hideStatusMessage = [label] {
    if (QLabel* l = label("Label_message")) {
      l->clear();
      l->hide();
    }
  };
  ucn::gUcnHooks.unloadJogWindow = [] { ucn::UnloadJogWindow(); };
  ucn::gUcnHooks.mixingMenuLock = [] { UpdateMixingMenuLock(); };
  ucn::gUcnHooks.focusJogWindow = [] { ucn::FocusJogWindow(); };
  ucn::gUcnHooks.waitCursor = [](bool busy) { core::SetWaitCursor(busy); };
  ucn::gUcnHooks.shotStatus = [label](const std::string& caption, std::int32_t color) {
    paint(label("status"), caption, color);
  };
  ucn::gUcnHooks.shotsCount = [label](const std::string& caption) {
    if (QLabel* l = label("ShotsNb")) l->setText(platform::FromCp1252(caption));
  };
  ucn::gUcnHooks.enableControl = [w](const char* name, bool enabled) {
    if (!w) return;
    if (QWidget* c = w->findChild<QWidget*>(name)) c->setEnabled(enabled);
  };
  ucn::gUcnHooks.shotFrame = [w](bool visible) {
    if (!w) return;
    if (QWidget* frame = w->findChild<QWidget*>("FrameUCN")) {
      frame->setVisible(visible);
      if (visible) {
        frame->setAutoFillBackground(true);
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, fromLong(12648447));  // light yellow
        frame->setPalette(p);
      }
    }
    if (QWidget* autorun = w->findChild<QWidget*>("Autorun")) autorun->setVisible(visible);
  };
  ucn::gUcnHooks.openProgramEditor = programs::OpenProgramEditorGrid;
  ucn::gUcnHooks.openRatioMixingForm = programs::OpenRatioWindow;
  ucn::gUcnHooks.openRatioWindow = programs::OpenRatioWindowVolume;
  ucn::gUcnHooks.mixingForms = [w](bool enabled) {
    programs::EnableProgramEditors(enabled);
    if (!w) return;
    if (QWidget* b = w->findChild<QWidget*>("bsyringes")) b->setEnabled(enabled);
    titrator::EnableTitratorReady(enabled);
    if (QWidget* jog = w->findChild<QWidget*>("Manual")) {
      for (const char* name : {"SyringesFrame", "Frame3D1", "cUpLowLimit", "bResetAll"}) {
        if (QWidget* c = jog->findChild<QWidget*>(name)) c->setEnabled(enabled);
      }
    }
  };
  ucn::gUcnHooks.shotGlobal = [] {
    if (auto* window = dynamic_cast<graph::GraphWindow*>(core::gCallerForm.data()))
      window->Shot_Global();
  };
}

void RemoveUcnHooks() {
  ucn::gUcnHooks = {};
  programs::gProgramHooks = {};
}

void InstallProgramHooks(startMDI* window) {
  QPointer<startMDI> w(window);
  auto& h = programs::gProgramHooks;
  h.titratorMode = [] { return titrator::gTitratorMode != 0; };
  h.titratorLoaded = [] { return titrator::gTitratorFormLoaded != 0; };
  h.applyTitratorMode = [](bool on, bool setSyringes) {
    titrator::gTitratorMode = on ? -1 : 0;
    if (on && setSyringes) titrator::SetTitratorSyringes();
  };
  h.showTitratorEditor = [](bool isNew) { titrator::ShowTitratorEditor(isNew ? -1 : 0); };
  h.saveTitratorFile = [](const std::string& path) { return titrator::SaveTitratorFile(path); };
  h.printTitrator = [] { titrator::PrintTitratorLines(); };
  h.closeTitrator = [] { titrator::UnloadTitratorEditor(); };
  h.saveTitratorSettings = [] { titrator::SaveTitratorSettings(); };
  h.showSequenceButtonCaption = [] { titrator::ShowSequenceButtonCaption(); };
  h.recentFilesChanged = [w] {
    if (w) graph::UpdateRecentFilesMenu(data::gLastFiles, w.data());
  };
  h.mainLabel = [w](const char* name, const std::string& text) {
    if (QLabel* l = w ? w->findChild<QLabel*>(name) : nullptr)
      l->setText(platform::FromCp1252(text));
  };
  h.mixingMenuLock = [] { UpdateMixingMenuLock(); };
  h.focusMainPanel = [] { FocusMainPanel(); };
  h.showStatusMessage = [](const std::string& text) {
    if (ucn::gUcnHooks.showStatusMessage) ucn::gUcnHooks.showStatusMessage(text);
  };
  h.hideStatusMessage = [] {
    if (ucn::gUcnHooks.hideStatusMessage) ucn::gUcnHooks.hideStatusMessage();
  };
}

}  // namespace app
