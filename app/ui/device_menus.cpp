#include "app/ui/device_menus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QWidget>
#include <string_view>
#include <utility>

#include "app/device_menus.h"
#include "app/ui/instrument_strip.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/control_colors.h"
#include "graph/graph_window.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"
#include "platform/units.h"
#include "programs/programs_state.h"
#include "ucn/ucn_state.h"

namespace app {

QWidget* MainWindowWidget() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("startMDI")) return w;
  }
  return nullptr;
}

namespace {

using platform::TwipsToPixels;

// A menu entry: a QAction of that name, or the action of a QMenu of that name.
QAction* namedEntry(QWidget* root, const char* name) {
  if (!root) return nullptr;
  const QString n = QString::fromLatin1(name);
  if (auto* action = root->findChild<QAction*>(n)) return action;
  if (auto* menu = root->findChild<QMenu*>(n)) return menu->menuAction();
  return nullptr;
}

void setEntryVisible(QAction* entry, bool visible) {
  if (entry) entry->setVisible(visible);
}

// A control of the main window that may be a button or a toolbar action.
struct MainControl {
  QAbstractButton* button = nullptr;
  QAction* action = nullptr;
  QWidget* widget = nullptr;
};

MainControl mainControl(const char* name) {
  MainControl c;
  QWidget* main = MainWindowWidget();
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

void setControlVisible(const char* name, bool visible) {
  MainControl c = mainControl(name);
  if (c.widget) c.widget->setVisible(visible);
  if (c.action) c.action->setVisible(visible);
}

void setControlCaption(const char* name, const std::string& caption) {
  MainControl c = mainControl(name);
  const QString text = QString::fromLatin1(caption.c_str());
  if (c.button) c.button->setText(text);
  if (c.action) c.action->setText(text);
}

void setControlEnabled(const char* name, bool enabled) {
  MainControl c = mainControl(name);
  if (c.widget) c.widget->setEnabled(enabled);
  if (c.action) c.action->setEnabled(enabled);
}

void setControlBackColor(const char* name, std::int32_t bgr) {
  MainControl c = mainControl(name);
  if (c.button) {
    core::SetBackColor(c.button, bgr);
  } else if (c.action) {
    // A toolbar action: colour the buttons that show it.
    for (QObject* o : c.action->associatedObjects()) {
      if (auto* w = qobject_cast<QAbstractButton*>(o)) core::SetBackColor(w, bgr);
    }
  }
}

QWidget* mainWidget(const char* name) {
  QWidget* main = MainWindowWidget();
  return main ? main->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

// A graph window's Device menu, reached through the items its menu bar handed over: the kinetics
// item is "mkinetics" in some windows and "mKinetics" in others.
class GraphWindowDeviceMenus : public DeviceMenuWindow {
 public:
  GraphWindowDeviceMenus(const graph::GraphMenus& menus, QString formName)
      : menus_(menus), formName_(std::move(formName)) {}
  QString deviceMenuFormName() const override { return formName_; }
  QAction* deviceMenuEntry(const char* name) const override {
    const std::string_view n(name);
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
  QString formName_;
};

}  // namespace

NamedDeviceMenus::NamedDeviceMenus(QWidget* window, QString formName)
    : window_(window), formName_(std::move(formName)) {}

QAction* NamedDeviceMenus::deviceMenuEntry(const char* name) const {
  return namedEntry(window_, name);
}

QString GraphFormName(int windowMode) {
  switch (windowMode) {
    case 1:
      return QStringLiteral("Graph1");
    case 2:
      return QStringLiteral("Graphgk");
    case 3:
      return QStringLiteral("Graph3");
    case 4:
      return QStringLiteral("GraphSP");
    case 5:
      return QStringLiteral("Graph5");
    case 6:
      return QStringLiteral("GraphDAD");
    default:
      return QString();
  }
}

void UpdateDeviceMenus(DeviceMenuWindow& window) {
  const DeviceMenuPlan plan =
      PlanDeviceMenus(window.deviceMenuFormName() == QLatin1String("GraphDAD"));
  auto apply = [&](const char* name, const std::optional<bool>& visible) {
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
  if (const auto advanced = PlanAdvancedSettings()) {
    setControlCaption("AdSettings", advanced->caption);
    setControlEnabled("AdSettings", advanced->enabled);
  }
  apply("mKinetics", plan.kineticsVisible);
  apply("mRecorder", plan.recorderVisible);
  apply("mDiode", plan.diodeVisible);
  apply("mPeltier", plan.peltierVisible);

  if (const auto caption = DeviceMenusButtonCaption()) setControlCaption("control", *caption);
  LayoutMainPanel();
  setControlVisible("ToolbarSF", core::gStoppedFlowInstalled != 0);
  setControlVisible("mnudevice", core::gStoppedFlowInstalled != 0);
}

void UpdateDeviceMenus(QWidget* window) {
  if (!window) return;
  if (const auto* base = dynamic_cast<const graph::GraphWindowBase*>(window)) {
    GraphWindowDeviceMenus menus(base->Menus, GraphFormName(base->windowMode()));
    UpdateDeviceMenus(menus);
    return;
  }
  const auto* graphWindow = dynamic_cast<const graph::GraphWindow*>(window);
  NamedDeviceMenus menus(
      window, graphWindow ? GraphFormName(graphWindow->windowMode()) : window->objectName());
  UpdateDeviceMenus(menus);
}

void LayoutMainPanel() {
  const MainPanelLayout layout = PlanMainPanel();
  setControlVisible("Commandvm", layout.voltmeterButtonVisible);
  if (QWidget* w = mainWidget("Framevolt")) w->setVisible(layout.voltmeterVisible);
  if (QWidget* w = mainWidget("Framespectro")) w->setVisible(layout.spectrometerVisible);
  // The strip's layout stacks the visible frames; the designed height is its least.
  if (auto* strip = qobject_cast<InstrumentStrip*>(mainWidget("Panel3D1"))) {
    strip->setMinimumHeight(TwipsToPixels(layout.stripHeight));
    strip->placeRows();
  }
}

void Commandvm_Click() {
  ToggleVoltmeterShown();
  LayoutMainPanel();
  FocusMainPanel();
}

void UpdateDeviceButton() {
  const DeviceButtonPlan plan = PlanDeviceButton();
  setControlCaption("control", plan.caption);
  setControlBackColor("control", plan.backColor);
  setControlEnabled("control", plan.enabled);
}

void UpdateMixingMenuLock() {
  const bool enabled = MixingMenusEnabled(ucn::gJogWindowOpen != 0, programs::gRatioMixingOpen != 0,
                                          programs::gProgramEditorOpen != 0);
  for (const char* name : {"mOption", "mInstallDevice", "mnudevice", "mAbout"}) {
    setControlEnabled(name, enabled);
  }
}

void SetMillivoltCheck(std::int16_t PhysicalUnits) {
  if (auto* box = qobject_cast<QCheckBox*>(mainWidget("Checkvm"))) {
    box->setChecked(PhysicalUnits != core::kTrue);
  }
}

void Checkvm_Click() {
  auto* box = qobject_cast<QCheckBox*>(mainWidget("Checkvm"));
  if (!box) return;
  const bool ticked = MillivoltBoxClicked(box->isChecked());
  if (ticked != box->isChecked()) box->setChecked(ticked);
}

void FocusMainPanel() {
  if (QWidget* strip = mainWidget("Panel3D1")) strip->setFocus();
}

}  // namespace app
