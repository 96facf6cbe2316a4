#pragma once
// What the installed devices show of the windows: the Device menu of the main window and of
// every graph window, the main window's Install entries, Device button, stopped-flow toolbar
// and instrument strip, the menus locked while a mixing window is open, and the voltmeter's
// "mV" box. The main window's controls are reached by name on the top-level window "startMDI";
// a control that is not there is left alone.

#include <QString>
#include <cstdint>

class QAction;
class QWidget;

namespace app {

// The main window: the top-level window named "startMDI"; null while there is none.
QWidget* MainWindowWidget();

// A window with a Device menu: the main window and the six graph windows. Its entries are
// mDevice ("&Device"), mKinetics, mDiode, mRecorder, mglobal, mZel250 and mPeltier.
class DeviceMenuWindow {
 public:
  virtual ~DeviceMenuWindow() = default;
  // The form name: "startMDI", "Graph1", "Graphgk", "Graph3", "GraphSP", "Graph5", "GraphDAD".
  virtual QString deviceMenuFormName() const = 0;
  // The entry of that name (a menu gives its menu action); null when the window has none.
  virtual QAction* deviceMenuEntry(const char* name) const = 0;
};

// A window whose entries are QMenu or QAction descendants named as above.
class NamedDeviceMenus : public DeviceMenuWindow {
 public:
  NamedDeviceMenus(QWidget* window, QString formName);
  QString deviceMenuFormName() const override { return formName_; }
  QAction* deviceMenuEntry(const char* name) const override;

 private:
  QWidget* window_;
  QString formName_;
};

// The form name of a graph window of a kind (1..6); empty for any other.
QString GraphFormName(int windowMode);

// The window's Device menu, then the main window's advanced-settings entry, Device button
// caption, instrument strip, stopped-flow toolbar and "S&topped flow config" entry.
void UpdateDeviceMenus(DeviceMenuWindow& window);
// The same for a window whose entries are named descendants: a graph window (graph::GraphWindow)
// by its kind, any other window by its objectName.
void UpdateDeviceMenus(QWidget* window);

// Shows the voltmeter and spectrometer frames as the devices allow, in one or two rows.
void LayoutMainPanel();
// The voltmeter button (Commandvm): switches the voltmeter frame on or off.
void Commandvm_Click();

// The Device button (control): caption, colour and whether it can be pressed.
void UpdateDeviceButton();

// Option, Install > Device..., Stopped flow config and About, enabled only while no mixing window
// (syringe jog, ratio mixing, program editor) is open.
void UpdateMixingMenuLock();

// The "mV" box: ticked when PhysicalUnits is not True.
void SetMillivoltCheck(std::int16_t PhysicalUnits);
// A click in the "mV" box.
void Checkvm_Click();

// Gives the focus to the instrument strip, so that the main window's keys reach it.
void FocusMainPanel();

}  // namespace app
