#pragma once
// The main window: a multiple-document frame holding the graph windows, the shared timers, and
// the load and unload sequences that bring every subsystem up and take it down again.

#include <QList>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/ui/device_menus.h"
#include "graph/recent_files_menu.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace daq {
class ModeInstruments;
}
namespace graph {
class GraphWindow;
}
namespace platform {
class SerialPort;
}
namespace spectro {
class SpectrometerPort;
}
namespace ucn {
class ShotController;
}

namespace app {

class AutorunFrame;
class InstrumentStrip;
class MainToolbar;
class ShotToolbar;

class startMDI : public QMainWindow, public graph::RecentFilesMenuHost {
  Q_OBJECT
 public:
  // Over the program's instruments: what is installed and the spectrometer drivers, which the
  // voltmeter and the instrument panel use.
  explicit startMDI(daq::ModeInstruments& instruments, QWidget* parent = nullptr);
  ~startMDI() override;

  // The main window of the program, null while there is none.
  static startMDI* instance();

  QMdiArea* mdiArea() const { return mdiArea_; }
  // What the installed devices show of this window (app/ui/device_menus.h).
  MainWindowArea area();
  // Shows a graph window as a child window of the frame (a window factory calls this). A window
  // with a menu bar of its own shows its menus in the frame's menu bar while it is active.
  QMdiSubWindow* addGraphWindow(QWidget* window);

  // Reads the settings and brings the subsystems up; run once, before the window is shown.
  void MDIForm_Load();
  // Saves the settings, offers to clear the temporary files, waits for the controller poll and
  // takes the subsystems down; then the process-end handler runs. Run by closing the window
  // (E&xit), once the child windows have closed.
  void MDIForm_Unload();
  // The unload has run: the program is ending.
  bool isUnloaded() const { return unloaded_; }

  // Public methods that the graph windows and the shared routines call.
  void startmdi_focus();
  void active_VM();
  void inactive_VM();
  void UpdateWaveLengths();

  // The recent-file entries of the File menu.
  void setLastFileItem(int index, const std::string& caption, bool visible) override;
  void setLastFileSeparatorVisible(bool visible) override;
  QAction* mLastFile(int index) const { return mLastFile_[index]; }

  // What ends the process after the unload: by default the event loop is left. Returns the
  // previous handler.
  static std::function<void()> setProcessEndHandler(std::function<void()> handler);

  // The syringe controller of the program, built with the window and installed as ucn::Shots()
  // for as long as the window lives.
  ucn::ShotController& shots() const { return *shots_; }

  // The controller poll (the controller's own timer: 100 ms, while a controller is connected or
  // being connected) and the voltmeter timer (1 s, from the load while there is something to
  // read: followMeters).
  QTimer* Timer2;
  QTimer* TimerMeters;

  // One tick of the controller poll, and the pass it runs (ucn::PollUcn unless replaced).
  void Timer2_Timer();
  void setPollPass(std::function<void()> pass);

  // --- Commands, toolbars, board events and the other timers -------------------------------
  MainToolbar* Toolbar = nullptr;
  ShotToolbar* ToolbarSF = nullptr;
  AutorunFrame* FrameAutoRun = nullptr;
  QTimer* TimerAutorun = nullptr;  // the autorun's series step (1 s)
  QTimer* Timerucn = nullptr;      // the tick countdowns (the controller's: 200 ms, while needed)
  // MSComm with Timer_rs1 and Timer_rs2.
  spectro::SpectrometerPort& spectrometerPort() { return *spectrometerPort_; }
  // The syringe controller's serial port, handed to its link at load.
  platform::SerialPort* MSCommUCN = nullptr;

  // The graph window the toolbar commands go to: the active child window, else the registry's
  // active window; null when none.
  graph::GraphWindow* activeGraphWindow() const;

  // "&Load data file".
  void mLoad_Click();
  // Run; true when a shot was requested. Also the R key and the autorun.
  bool bUCNRun_Click();
  // Stop.
  void bUcnstop_Click();
  void Timerucn_Timer();
  // One tick of the voltmeter timer, and the pass it runs (none unless one is set).
  void TimerMeters_Timer();
  // From the load on, the voltmeter timer runs while it has something to read: the board, a
  // meter device, or a connected controller's temperature. Called again when that changes.
  void followMeters();
  void setMetersPass(std::function<void()> pass) { metersPass_ = std::move(pass); }
  // The shot key: R without Shift, Ctrl or Alt, in shot mode and while Run is enabled, runs
  // Run; true when it did. The kinetics, diode-array and global-mode windows pass their keys
  // here too.
  bool ShotKey(int key, Qt::KeyboardModifiers modifiers);
  // Keys pressed in this part of the window go to the shot key (Toolbar and ToolbarSF are
  // watched from the start, the instrument panel from the load).
  void watchShotKeys(QWidget* part);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildCommandBars();
  void focusMainPanel();

  daq::ModeInstruments& instruments_;
  spectro::SpectrometerPort* spectrometerPort_ = nullptr;
  std::function<void()> metersPass_;

  void buildMenus();
  // The one menu bar shows the menus of the active child window when it has its own, else the
  // main window's.
  void followActiveMenus(QMdiSubWindow* active);
  void setChildVisible(const char* name, bool visible);
  void offerToClearTemporaryFiles();

  QMdiArea* mdiArea_;
  InstrumentStrip* strip_ = nullptr;  // Panel3D1
  ucn::ShotController* shots_;
  QList<QAction*> mainMenus_;            // the main window's own entries of the menu bar
  std::array<QAction*, 5> mLastFile_{};  // 1..4
  QAction* m2_ = nullptr;
  bool unloaded_ = false;
  bool metersOn_ = false;  // the load has started the meters (followMeters)
};

// The program's main window's area (startMDI::area()); empty while there is no main window.
MainWindowArea MainArea();

}  // namespace app
