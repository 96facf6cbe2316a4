#pragma once
// What the installed devices show of the windows: the Device menu of the main window and of
// every graph window, the main window's Install entries, Device button, stopped-flow toolbar
// and instrument strip, the menus locked while a mixing window is open, and the voltmeter's
// "mV" box. The main window hands over the part of it they show (MainWindowArea); its menus,
// toolbar buttons and actions are reached there by their names, and a control that is not there
// is left alone.

#include <cstdint>

class QAction;
class QWidget;

namespace app {

class InstrumentStrip;

// What the main window hands to whoever shows the installed devices (startMDI::area()): the
// window, whose menus, toolbar buttons and actions are reached by their names, its instrument
// strip and its stopped-flow toolbar. All null while there is no main window; its controls are
// then left alone.
struct MainWindowArea {
  QWidget* window = nullptr;
  InstrumentStrip* strip = nullptr;
  QWidget* shotToolbar = nullptr;  // ToolbarSF
};

// A window with a Device menu: the main window and the six graph windows. Its entries are
// mDevice ("&Device"), mKinetics, mDiode, mRecorder, mglobal, mZel250 and mPeltier.
class DeviceMenuWindow {
 public:
  virtual ~DeviceMenuWindow() = default;
  // The window's kind, as graph::WindowKindOf tells it: 1..6 for a graph window, 0 for the main
  // window.
  virtual std::int16_t deviceMenuKind() const = 0;
  // The entry of that name (a menu gives its menu action); null when the window has none.
  virtual QAction* deviceMenuEntry(const char* name) const = 0;
};

// A window of a kind whose entries are QMenu or QAction descendants named as above.
class NamedDeviceMenus : public DeviceMenuWindow {
 public:
  NamedDeviceMenus(QWidget* window, std::int16_t kind);
  std::int16_t deviceMenuKind() const override { return kind_; }
  QAction* deviceMenuEntry(const char* name) const override;

 private:
  QWidget* window_;
  std::int16_t kind_;
};

// The window's Device menu, then the main window's advanced-settings entry, Device button
// caption, instrument strip, stopped-flow toolbar and "S&topped flow config" entry.
void UpdateDeviceMenus(const MainWindowArea& main, DeviceMenuWindow& window);
// The same for a window whose entries are named descendants, of the kind graph::WindowKindOf
// tells: a graph window, or the main window itself.
void UpdateDeviceMenus(const MainWindowArea& main, QWidget* window);

// Shows the voltmeter and spectrometer frames as the devices allow, in one or two rows.
void LayoutMainPanel(const MainWindowArea& main);
// The voltmeter button (Commandvm): switches the voltmeter frame on or off.
void Commandvm_Click(const MainWindowArea& main);

// The Device button (control): caption, colour and whether it can be pressed.
void UpdateDeviceButton(const MainWindowArea& main);

// Option, Install > Device..., Stopped flow config and About, enabled only while no mixing window
// (syringe jog, ratio mixing, program editor) is open.
void UpdateMixingMenuLock(const MainWindowArea& main);

// The strip's "mV" box: ticked when PhysicalUnits is not True.
void SetMillivoltCheck(const MainWindowArea& main, std::int16_t PhysicalUnits);
// A click in the strip's "mV" box.
void Checkvm_Click(InstrumentStrip& strip);

// Gives the focus to the instrument strip, so that the main window's keys reach it.
void FocusMainPanel(const MainWindowArea& main);

}  // namespace app
