/*
 * Switches the controls of an acquisition window and of the main window between their acquiring
 * and resting states. One call with running set locks them and a second with it cleared releases
 * them, so each lock needs its release when the acquisition ends. Most controls simply follow that
 * flag, while the wavelength and high-voltage boxes and the Device button also depend on the
 * installed devices.
 */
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

// A QMenu is also a QWidget, but this exact match is the overload chosen for it. The state goes to
// the menu's action, its entry in the menu bar or parent menu.
void SetEnabled(QMenu* menu, bool enabled) {
  if (menu) menu->menuAction()->setEnabled(enabled);
}

// The caption of the Device button while acquiring: the installed device, the last that
// applies winning; nothing when none does.
std::string DeviceButtonCaption(const core::Installation& installed) {
  std::string caption;
  // Separate tests rather than an else chain let a later device replace an earlier one: with
  // zel250 and orvex both set, the caption is ORVEX.
  if (installed.zel250) caption = "ZEL-250";
  if (installed.j810) caption = "J-810";
  if (installed.zel450) caption = "ZEL-450";
  if (installed.orvex) caption = "ORVEX";
  if (installed.externalDevice) caption = "Device";
  return caption;
}

// A spectrometer whose wavelengths and high voltage the main window's boxes set.
bool HasSpectrometer(const core::Installation& installed) {
  return installed.zel450 || installed.zel250 || installed.j810 || installed.zel200;
}

}  // namespace

void LockAcquisitionControls(bool running, graph::GraphWindowBase& window,
                             const core::Installation& installed) {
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
  // Being at rest is not enough to release these boxes: without a spectrometer they stay disabled
  // after the acquisition too.
  const bool boxes = rest && HasSpectrometer(installed);
  for (graph::MainPanel box :
       {graph::MainPanel::TextWave0, graph::MainPanel::TextWave1, graph::MainPanel::TextHT}) {
    graph::Controls().setPanelEnabled(box, boxes);
  }
  if (rest) {
    // At rest the Device button is what the installed devices make of it.
    graph::CallMainWindow("graph::gMainWindowHooks.updateDeviceButton",
                          graph::gMainWindowHooks.updateDeviceButton);
  } else {
    // An empty caption leaves the panel's present text in place, but the button is disabled either
    // way.
    const std::string caption = DeviceButtonCaption(installed);
    if (!caption.empty())
      graph::Controls().setPanelText(graph::MainPanel::Control,
                                     QString::fromLatin1(caption.c_str()));
    graph::Controls().setButtonEnabled(graph::MainButton::Control, false);
  }
}

}  // namespace daq
