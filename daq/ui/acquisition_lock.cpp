#include "daq/ui/acquisition_lock.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <string>

#include "core/installed_devices.h"
#include "graph/main_controls.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"

namespace daq {
namespace {

void SetEnabled(QWidget* control, bool enabled) {
  if (control) control->setEnabled(enabled);
}

void SetEnabled(QAction* item, bool enabled) {
  if (item) item->setEnabled(enabled);
}

void SetEnabled(QMenu* menu, bool enabled) {
  if (menu) menu->menuAction()->setEnabled(enabled);
}

// The caption of the Device button while acquiring: the installed device, the last that
// applies winning; nothing when none does.
std::string DeviceButtonCaption() {
  std::string caption;
  if (core::gZel250Installed) caption = "ZEL-250";
  if (core::gJ810Installed) caption = "J-810";
  if (core::gZel450Installed) caption = "ZEL-450";
  if (core::gOrvexInstalled) caption = "ORVEX";
  if (core::gExternalDeviceInstalled) caption = "Device";
  return caption;
}

}  // namespace

void LockAcquisitionControls(bool running, graph::GraphWindowBase& window) {
  const bool rest = !running;
  const graph::GraphMenus& menus = window.Menus;
  SetEnabled(window.TextXmin, rest);
  SetEnabled(window.TextXmax, rest);
  for (QMenu* menu : {menus.mFile, menus.mDevice, menus.mImage}) SetEnabled(menu, rest);
  SetEnabled(menus.mAnalysis, rest);
  SetEnabled(menus.mClose, rest);
  graph::Controls().setButtonEnabled(graph::MainButton::User, rest);
  graph::Controls().setButtonEnabled(graph::MainButton::MouseCursor, rest);
  graph::Controls().setButtonEnabled(graph::MainButton::ScanButton, rest);
  const bool boxes = rest && core::HasSpectrometer();
  for (graph::MainPanel box :
       {graph::MainPanel::TextWave0, graph::MainPanel::TextWave1, graph::MainPanel::TextHT}) {
    graph::Controls().setPanelEnabled(box, boxes);
  }
  if (rest) {
    // At rest the Device button is what the installed devices make of it.
    graph::CallMainWindow("graph::gMainWindowHooks.updateDeviceButton",
                          graph::gMainWindowHooks.updateDeviceButton);
  } else {
    const std::string caption = DeviceButtonCaption();
    if (!caption.empty())
      graph::Controls().setPanelText(graph::MainPanel::Control,
                                     QString::fromLatin1(caption.c_str()));
    graph::Controls().setButtonEnabled(graph::MainButton::Control, false);
  }
}

}  // namespace daq
