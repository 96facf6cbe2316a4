/*
 * Carries out on the real widgets what the planning functions decide from the installed devices:
 * each step asks for a plan, finds the controls by object name and sets their visibility, caption,
 * colour or enabled state. UpdateDeviceMenus works through the DeviceMenuWindow interface, so
 * windows that hand over their menu pointers and windows searched by name share one path. That
 * path ends in LayoutMainPanel, which a voltmeter button click also runs after changing the shown
 * state. Lookups are repeated on every call and tolerate a missing control, so no widget pointer
 * is cached here.
 */
#include "app/ui/device_menus.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QWidget>
#include <string_view>

#include "app/device_menus.h"
#include "app/ui/instrument_panel.h"
#include "app/ui/instrument_strip.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/window_kind.h"
#include "core/ui/control_colors.h"
#include "graph/graph_window.h"
#include "graph/ui/graph_window_base.h"
#include "platform/units.h"
#include "programs/programs_state.h"
#include "ucn/ucn_state.h"

namespace app {

namespace {

using platform::TwipsToPixels;

// A menu entry: a QAction of that name, or the action of a QMenu of that name.
QAction* namedEntry(QWidget* root, const char* name) {
  if (!root) return nullptr;
  const QString n = QString::fromLatin1(name);
  // An action wins over a menu of the same name; findChild searches all descendants, not just
  // direct children.
  if (auto* action = root->findChild<QAction*>(n)) return action;
  if (auto* menu = root->findChild<QMenu*>(n)) return menu->menuAction();
  return nullptr;
}

void setEntryVisible(QAction* entry, bool visible) {
  if (entry) entry->setVisible(visible);
}

// A control of the main window that may be a button or a toolbar action.
struct MainControl {
  // When a button is found, action stays null and widget is the same object, so no setter applies
  // a change twice.
  QAbstractButton* button = nullptr;
  QAction* action = nullptr;
  // Target of visibility and enabling; it can also be a plain widget that is neither button nor
  // action, for which captions and colours do nothing.
  QWidget* widget = nullptr;
};

MainControl mainControl(const MainWindowArea& area, const char* name) {
  MainControl c;
  QWidget* main = area.window;
  if (!main) return c;
  const QString n = QString::fromLatin1(name);
  c.button = main->findChild<QAbstractButton*>(n);
  if (c.button) {
    c.widget = c.button;
    return c;
  }
  c.action = namedEntry(main, name);
  // A menu is reached through its action only: showing its widget would pop it up.
  QWidget* w = main->findChild<QWidget*>(n);
  if (w && !qobject_cast<QMenu*>(w)) c.widget = w;
  return c;
}

void setControlVisible(const MainWindowArea& main, const char* name, bool visible) {
  MainControl c = mainControl(main, name);
  if (c.widget) c.widget->setVisible(visible);
  if (c.action) c.action->setVisible(visible);
}

void setControlCaption(const MainWindowArea& main, const char* name,
                       const std::string& caption) {
  MainControl c = mainControl(main, name);
  const QString text = QString::fromLatin1(caption.c_str());
  if (c.button) c.button->setText(text);
  if (c.action) c.action->setText(text);
}

void setControlEnabled(const MainWindowArea& main, const char* name, bool enabled) {
  MainControl c = mainControl(main, name);
  if (c.widget) c.widget->setEnabled(enabled);
  if (c.action) c.action->setEnabled(enabled);
}

void setControlBackColor(const MainWindowArea& main, const char* name, std::int32_t bgr) {
  MainControl c = mainControl(main, name);
  if (c.button) {
    core::SetBackColor(c.button, bgr);
  } else if (c.action) {
    // A toolbar action: colour the buttons that show it.
    for (QObject* o : c.action->associatedObjects()) {
      // The associated objects can include menus and toolbars as well as buttons; the cast skips
      // those, so only the buttons take the colour.
      if (auto* w = qobject_cast<QAbstractButton*>(o)) core::SetBackColor(w, bgr);
    }
  }
}

// A graph window's Device menu, reached through the items its menu bar handed over: the kinetics
// item is "mkinetics" in some windows and "mKinetics" in others.
class GraphWindowDeviceMenus : public DeviceMenuWindow {
 public:
  // Keeps a reference to the window's menus, not a copy, so this adapter must not outlive the
  // window. UpdateDeviceMenus creates it on the stack for one call.
  GraphWindowDeviceMenus(const graph::GraphMenus& menus, std::int16_t kind)
      : menus_(menus), kind_(kind) {}
  std::int16_t deviceMenuKind() const override { return kind_; }
  QAction* deviceMenuEntry(const char* name) const override {
    const std::string_view n(name);
    // mDevice is a menu, so its menu action is returned; hiding that action removes the menu's
    // title from the bar.
    if (n == "mDevice") return menus_.mDevice ? menus_.mDevice->menuAction() : nullptr;
    if (n == "mKinetics") return menus_.mKinetics;
    if (n == "mDiode") return menus_.mDiode;
    if (n == "mRecorder") return menus_.mRecorder;
    if (n == "mglobal") return menus_.mglobal;
    if (n == "mZel250") return menus_.mZel250;
    if (n == "mPeltier") return menus_.mPeltier;
    return nullptr;
  }

 private:
  const graph::GraphMenus& menus_;
  std::int16_t kind_;
};

}  // namespace

NamedDeviceMenus::NamedDeviceMenus(QWidget* window, std::int16_t kind)
    : window_(window), kind_(kind) {}

QAction* NamedDeviceMenus::deviceMenuEntry(const char* name) const {
  return namedEntry(window_, name);
}

void UpdateDeviceMenus(const MainWindowArea& main, DeviceMenuWindow& window) {
  // The kind matters to the plan only as diode array window or not.
  const DeviceMenuPlan plan = PlanDeviceMenus(window.deviceMenuKind() == core::kDiodeArrayWindow);
  auto apply = [&](const char* name, const std::optional<bool>& visible) {
    // An empty optional means the plan has no opinion: the entry keeps its present visibility,
    // which differs from a value of false, which hides it.
    if (visible) setEntryVisible(window.deviceMenuEntry(name), *visible);
  };
  apply("mZel250", plan.zel250Visible);
  apply("mglobal", plan.globalVisible);
  if (plan.zel250Caption) {
    if (QAction* entry = window.deviceMenuEntry("mZel250")) {
      entry->setText(QString::fromLatin1(plan.zel250Caption->c_str()));
    }
  }
  setEntryVisible(window.deviceMenuEntry("mDevice"), plan.deviceVisible);
  // No plan leaves the caption and enabled state of the entry untouched.
  if (const auto advanced = PlanAdvancedSettings()) {
    setControlCaption(main, "AdSettings", advanced->caption);
    setControlEnabled(main, "AdSettings", advanced->enabled);
  }
  apply("mKinetics", plan.kineticsVisible);
  apply("mRecorder", plan.recorderVisible);
  apply("mDiode", plan.diodeVisible);
  apply("mPeltier", plan.peltierVisible);

  // Only the caption changes here; the button's colour and enabled state are left to
  // UpdateDeviceButton.
  if (const auto caption = DeviceMenusButtonCaption()) {
    setControlCaption(main, "control", *caption);
  }
  LayoutMainPanel(main);
  if (main.shotToolbar) main.shotToolbar->setVisible(core::gStoppedFlowInstalled != 0);
  // Sets visibility only. UpdateMixingMenuLock enables or disables this same entry independently,
  // so showing it does not lift the lock.
  setControlVisible(main, "mnudevice", core::gStoppedFlowInstalled != 0);
}

void UpdateDeviceMenus(const MainWindowArea& main, QWidget* window) {
  // A null window stops everything, including the updates of the main window's own controls.
  if (!window) return;
  const std::int16_t kind = graph::WindowKindOf(window);
  // Windows built on GraphWindowBase supply their entries through Menus; for others the cast gives
  // null and the entries are searched by name.
  if (const auto* base = dynamic_cast<const graph::GraphWindowBase*>(window)) {
    GraphWindowDeviceMenus menus(base->Menus, kind);
    UpdateDeviceMenus(main, menus);
    return;
  }
  NamedDeviceMenus menus(window, kind);
  UpdateDeviceMenus(main, menus);
}

void LayoutMainPanel(const MainWindowArea& main) {
  const MainPanelLayout layout = PlanMainPanel();
  // Done before the strip check, so the voltmeter button is updated even when there is no strip.
  setControlVisible(main, "Commandvm", layout.voltmeterButtonVisible);
  InstrumentStrip* strip = main.strip;
  if (!strip) return;
  strip->Framevolt->setVisible(layout.voltmeterVisible);
  strip->Framespectro->setVisible(layout.spectrometerVisible);
  // The strip's layout stacks the visible frames; the designed height is its least.
  strip->setMinimumHeight(TwipsToPixels(layout.stripHeight));
  // Comes after the visibility changes, so the rows are placed for the frames now shown.
  strip->placeRows();
}

void Commandvm_Click(const MainWindowArea& main) {
  // Must precede the layout: PlanMainPanel takes no arguments and reads the shown state from
  // shared data, so the reverse order would lay out the old state.
  ToggleVoltmeterShown();
  LayoutMainPanel(main);
  FocusMainPanel(main);
}

void UpdateDeviceButton(const MainWindowArea& main) {
  const DeviceButtonPlan plan = PlanDeviceButton();
  setControlCaption(main, "control", plan.caption);
  setControlBackColor(main, "control", plan.backColor);
  setControlEnabled(main, "control", plan.enabled);
}

void UpdateMixingMenuLock(const MainWindowArea& main) {
  // The flags are 16-bit style truth values where any nonzero counts as open, hence the
  // comparisons with 0.
  const bool enabled = MixingMenusEnabled(ucn::gJogWindowOpen != 0, programs::gRatioMixingOpen != 0,
                                          programs::gProgramEditorOpen != 0);
  for (const char* name : {"mOption", "mInstallDevice", "mnudevice", "mAbout"}) {
    setControlEnabled(main, name, enabled);
  }
}

void SetMillivoltCheck(const MainWindowArea& main, std::int16_t PhysicalUnits) {
  // The test is against kTrue exactly, so 0 ticks the box, and so does any other value that is not
  // kTrue.
  if (main.strip) main.strip->Checkvm->setChecked(PhysicalUnits != core::kTrue);
}

void Checkvm_Click(InstrumentStrip& strip) {
  QCheckBox* box = strip.Checkvm;
  // The box has already switched itself when a click is reported, so isChecked gives the new
  // state. MillivoltBoxClicked answers with the state to show, and the box is written back only if
  // that differs: had the click ticked it and the answer been false, it would be unticked again.
  const bool ticked = MillivoltBoxClicked(box->isChecked());
  if (ticked != box->isChecked()) box->setChecked(ticked);
}

void FocusMainPanel(const MainWindowArea& main) {
  if (main.strip) main.strip->setFocus();
}

}  // namespace app
