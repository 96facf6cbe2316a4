#include "app/ui/ucn_display.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include "app/ui/device_menus.h"
#include "app/ui/start_mdi.h"
#include "core/app_state.h"
#include "core/wait_cursor.h"
#include "graph/graph_window.h"
#include "platform/text_codec.h"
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
  ucn::gUcnHooks.mixingForms = [w](bool enabled) {
    if (!w) return;
    if (QWidget* b = w->findChild<QWidget*>("bsyringes")) b->setEnabled(enabled);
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
}

}  // namespace app
