#include "app/ui/main_window.h"
#include "app/instrument_bench.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/program_state.h"
#include "app/settings_catalogue.h"
#include "app/startup.h"
#include "app/ui/about_box.h"
#include "app/ui/device_menus.h"
#include "app/ui/instrument_panel.h"
#include "app/ui/instrument_strip.h"
#include "app/ui/main_controls_binding.h"
#include "app/ui/main_menus.h"
#include "app/ui/main_toolbar.h"
#include "app/ui/profile_chooser.h"
#include "app/ui/shot_toolbar.h"
#include "app/ui/ucn_display.h"
#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "cond/ptx2lib_link.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/program_name.h"
#include "core/ui/clear_placement.h"
#include "core/wait_cursor.h"
#include "daq/daq_board.h"
#include "daq/mode_instruments.h"
#include "daq/voltmeter.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "graph/ui/main_window_link.h"
#include "platform/ini_file.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/ui/unsaved_work.h"
#include "programs/ui/program_editor.h"
#include "scankin/scankin_settings_file.h"
#include "spectro/j810_driver.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_startup.h"
#include "titrator/titrator_startup.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/controller_in_use.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace app {
namespace {

startMDI* gInstance = nullptr;

void exitProcess() {
  QCoreApplication::exit(0);
}

std::function<void()>& processEnd() {
  static std::function<void()> handler = exitProcess;
  return handler;
}

const bool kProcessEndRegistered = platform::RegisterHookWithDefault<processEnd, exitProcess>(
    "app process end handler", platform::kResetApp);

constexpr int kMetersIntervalMs = 1000;
constexpr QSize kMinimumSize(480, 360);

}  // namespace

startMDI::startMDI(daq::ModeInstruments& instruments, QWidget* parent)
    : QMainWindow(parent),
      instruments_(instruments),
      mdiArea_(new QMdiArea(this)),
      shots_(new ucn::ShotController(this)) {
  setObjectName("startMDI");
  ucn::InstallShotController(shots_);
  setWindowTitle(QString::fromLatin1(core::ProgramCaption()));
  mdiArea_->setObjectName("mdiArea");
  // The instrument strip (Panel3D1) above the graph windows.
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  strip_ = new InstrumentStrip(central);
  // The HV boxes and buttons drive the program's detector adaptor.
  strip_->Framespectro->setDetectorAdaptor(instruments_.detectorAdaptor());
  column->addWidget(strip_);
  column->addWidget(mdiArea_, 1);
  setCentralWidget(central);
  // An explicit minimum keeps the layout from raising the window's minimum to its widest
  // content: the window would otherwise widen itself when the toolbar's read-outs appear with
  // the first graph window. Its first size is the screen's available area.
  setMinimumSize(kMinimumSize);
  if (QScreen* display = screen()) {
    setGeometry(display->availableGeometry());
  } else {
    resize(1024, 720);
  }
  buildMenus();
  buildCommandBars();
  // Every window shown while the program runs, dialogs included, stays within the screen once
  // the window manager framed it.
  core::KeepShownWindowsWithinScreen(this);

  // The poll and the countdowns run while a controller is connected, or being connected.
  Timer2 = shots_->pollTimer();
  shots_->startPolling();

  TimerMeters = new QTimer(this);
  TimerMeters->setObjectName("TimerMeters");
  TimerMeters->setInterval(kMetersIntervalMs);
  connect(TimerMeters, &QTimer::timeout, this, &startMDI::TimerMeters_Timer);
  // A controller's temperature is read out while it is connected.
  connect(shots_, &ucn::ShotController::pollRunningChanged, this, &startMDI::followMeters);
  // Each second: the voltmeter panel and the high-voltage protection.
  metersPass_ = [this] { daq::VoltmeterTick(instruments_); };

  BindMainWindow(this);
  gInstance = this;
  graph::MainWindowHooks& hooks = graph::gMainWindowHooks;
  hooks.mdiArea = [this] { return mdiArea_; };
  hooks.addGraphWindow = [this](QWidget* window) { return addGraphWindow(window); };
  hooks.activateVoltmeter = [this] { active_VM(); };
  hooks.deactivateVoltmeter = [this] { inactive_VM(); };
  hooks.updateWaveLengths = [this] { UpdateWaveLengths(); };
  hooks.focusMainWindow = [this] { startmdi_focus(); };
  // After Run and Stop, wherever they were asked for, the keys go to the main panel again.
  connect(shots_, &ucn::ShotController::mainPanelFocusRequested, this, &startMDI::focusMainPanel);
  hooks.setMillivoltCheck = [this](std::int16_t units) { SetMillivoltCheck(area(), units); };
  hooks.updateDeviceButton = [this] { UpdateDeviceButton(area()); };
  hooks.showAboutBox = ShowAboutBox;
}

startMDI::~startMDI() {
  // The child windows go after this object's own part: their area must not call back into it.
  mdiArea_->disconnect(this);
  if (gInstance == this) {
    gInstance = nullptr;
    graph::gMainWindowHooks = {};
  }
  if (shots_->port() == MSCommUCN) {
    shots_->setPort(nullptr);
    RemoveMixingLinks();
  }
}

startMDI* startMDI::instance() {
  return gInstance;
}

MainWindowArea startMDI::area() {
  return {this, strip_, ToolbarSF};
}

MainWindowArea MainArea() {
  return gInstance ? gInstance->area() : MainWindowArea{};
}

std::function<void()> startMDI::setProcessEndHandler(std::function<void()> handler) {
  return std::exchange(processEnd(), std::move(handler));
}

void startMDI::buildMenus() {
  const MainMenus menus = BuildMainMenus(*this);
  m2_ = menus.m2;
  mLastFile_ = menus.mLastFile;
  mainMenus_ = menuBar()->actions();
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, &startMDI::followActiveMenus);
}

namespace {

// The menu bar a child window brought with it, or null.
QMenuBar* OwnMenuBar(QWidget* window) {
  return window ? window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

void startMDI::followActiveMenus(QMdiSubWindow* active) {
  // While a dialog has the focus the area has no active window, yet its current one keeps
  // its menus; only when no child window is left do the main window's come back.
  if (!active) active = mdiArea_->currentSubWindow();
  QMenuBar* own = active ? OwnMenuBar(active->widget()) : nullptr;
  const QList<QAction*> wanted = own ? own->actions() : mainMenus_;
  QMenuBar* bar = menuBar();
  if (bar->actions() == wanted) return;
  for (QAction* entry : bar->actions()) bar->removeAction(entry);
  bar->addActions(wanted);
}

void startMDI::setChildVisible(const char* name, bool visible) {
  if (QWidget* w = findChild<QWidget*>(name)) w->setVisible(visible);
}

QMdiSubWindow* startMDI::addGraphWindow(QWidget* window) {
  // Its menus go to the frame's menu bar: one menu bar in all.
  if (QMenuBar* own = OwnMenuBar(window)) own->hide();
  QMdiSubWindow* sub = mdiArea_->addSubWindow(window);
  platform::DeleteWhenClosed(*sub);
  window->show();
  return sub;
}

void startMDI::MDIForm_Load() {
  // Settings.
  ReadFileSettings();
  ReadSimulationSettings();
  ReadInstalledDevices();
  ReadImportTramselSettings();
  InitExportDefaults();
  ReadDeviceSettings();

  setWindowTitle(QString::fromLatin1(core::ProgramCaption()));
  graph::UpdateRecentFilesMenu(data::gLastFiles, this);

  const double dpiX = screen() ? screen()->logicalDotsPerInchX() : 96.0;
  const double dpiY = screen() ? screen()->logicalDotsPerInchY() : 96.0;
  core::gTwipsPerPixelX = static_cast<std::int16_t>(1440.0 / dpiX + 0.5);
  core::gTwipsPerPixelY = static_cast<std::int16_t>(1440.0 / dpiY + 0.5);

  for (const char* readout : {"CoordX", "CoordY", "ZoomCoordX", "ZoomCoordY"}) {
    setChildVisible(readout, false);
  }
  SetMillivoltCheck(area(), core::kFalse);
  if (QMenu* device = findChild<QMenu*>("mDevice")) device->setEnabled(true);

  // The board, then each installed instrument.
  daq::InitDAQBoard(instruments_.board(), core::InstallationFromProfile());
  if (core::gZel250Installed) app::Spectrometers().ReadZel250Modes();
  if (core::gJ810Installed) app::Spectrometers().ReadJ810Settings(core::gBoardPresent != 0);
  // The ZEL-450/200's start-up limits the channel modes; the global mode is read with it.
  if (core::gZel450Installed || core::gZel200Installed) scankin::ReadGlobalModeSettings();
  if (core::gZel450Installed) app::Spectrometers().InitZel450();
  if (core::gZel200Installed) app::Spectrometers().InitZel200();
  if (core::gPeltierInstalled) {
    InstalledPeltierOutputs outputs(instruments_.board());
    titrator::ResetPeltier(outputs);
  }
  if (core::gExternalDeviceInstalled) ReadChannelModes();
  if (core::gBoardPresent) active_VM();

  UpdateDeviceMenus(area(), this);
  UpdateDeviceButton(area());
  UpdateWaveLengths();

  // Syringe controller and mixing program.
  shots_->setPort(MSCommUCN);
  ConnectShotDisplay(this);
  InstallMixingLinks();
  ucn::ResetUcnLink();
  ucn::InitMixerCatalogue();
  ucn::InitSyringeCatalogue();
  ucn::InitCuvetteCatalogue();
  ucn::InitDelayLineCatalogue();
  ucn::InitMixerVolumes();
  ucn::InitRatioProgram();
  ucn::ReadUcnSettings();
  ucn::ApplySyringeTypes();
  shots_->markPortClosed();
  ucn::gJogWindowOpen = core::kFalse;
  shots_->setShotState(ucn::ShotController::ShotState::Off);
  setChildVisible("FrameUCN", false);
  titrator::ReadTitratorSettings();
  ShowSequenceButtonCaption();
  setChildVisible("Devicestate", false);
  programs::ShowMixerCaptions();

  watchShotKeys(strip_);
  metersOn_ = true;
  followMeters();
  core::gMainWindowLoaded = core::kTrue;
}

void startMDI::offerToClearTemporaryFiles() {
  const data::TempFileSettings& t = data::gTempFiles;
  if (t.ClearAtExit == 0 || t.Number == t.StartNumber) return;
  auto answer = platform::MsgBox("Clear temporary files ?", platform::MsgButtons::YesNo,
                                 platform::MsgIcon::Question, platform::ToCp1252(windowTitle()));
  if (answer != platform::MsgResult::Yes) return;
  DeleteTemporaryFiles(data::gTempFolder, t.Letters, t.StartNumber, t.Number);
}

void startMDI::MDIForm_Unload() {
  if (unloaded_) return;
  unloaded_ = true;

  // Every settings file the exit could not write, told once before the process ends.
  std::vector<std::string> unwritten;
  auto keep = [&unwritten](platform::IniWriteBatch& batch) {
    batch.commit();
    const std::vector<std::string>& told = gSettingsToldUnwritable;
    for (std::size_t i = 0; i < batch.failedPaths().size(); ++i) {
      // A file that start-up said it cannot read and will not write is not told again.
      if (batch.failedUnread(i) &&
          std::find(told.begin(), told.end(), batch.failedPaths()[i]) != told.end())
        continue;
      unwritten.push_back(batch.failedDetails()[i]);
    }
  };
  {
    // The profile is written once, with every key in place.
    platform::IniWriteBatch batch;
    if (data::FileExists(core::gProfilePath)) {
      WriteFileSettings();
      WriteSimulationSettings();
      WriteImportTramselSettings();
      WriteDeviceSettings();
    } else {
      // A profile whose first write failed (a full disk, a size limit) is written whole: a part
      // of it would be kept for good, and read as the whole.
      SaveAllSettings();
    }
    keep(batch);
  }

  offerToClearTemporaryFiles();

  shots_->stopPolling();
  core::SetWaitCursor(true);
  WaitForControllerPoll(shots_->shotControl().UcnPollBusy, shots_->tickBelow(),
                        ucn::gUcnReceiveTimeout);
  core::SetWaitCursor(false);

  ucn::CloseUcnPort();
  {
    platform::IniWriteBatch batch;
    ucn::SaveUcnPaths();
    ucn::SaveUcnSettings();
    keep(batch);
  }
  if (!unwritten.empty()) {
    platform::MsgBox(UnwrittenSettingsText(unwritten), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, platform::ToCp1252(windowTitle()));
  }

  if (core::gConductimeterInstalled != 0 && cond::gConductimeterConnected == 1)
    cond::DisconnectPotentiostat();
  // A J-810 start armed for its trigger waits, events running, until the shot: the process
  // could not end while it waits. It ends as Stop ends it.
  if (spectro::J810MeasurementWaits(app::Spectrometers().findings()))
    app::Spectrometers().StopJ810Measurement();
  if (processEnd()) processEnd()();
}

void startMDI::closeEvent(QCloseEvent* event) {
  if (unloaded_) {
    event->accept();
    return;
  }
  // Every window that holds work (the graph windows, and those beside the main one) is asked
  // first whether it would close at all, then what its own close asks, before any of them
  // closes: a window that refuses says why, a Cancel keeps the program running, and in both
  // nothing is lost. Then the windows close without asking again; a child window that refuses
  // still cancels the exit.
  if (!platform::MayAllUnsavedWorkGo()) {
    event->ignore();
    return;
  }
  platform::LetAllUnsavedWorkGo();
  core::gMainWindowClosing = core::kTrue;
  for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
    if (!sub->close()) {
      core::gMainWindowClosing = core::kFalse;
      platform::KeepAllUnsavedWork();
      event->ignore();
      return;
    }
  }
  core::gMainWindowClosing = core::kFalse;
  MDIForm_Unload();
  event->accept();
}

void startMDI::Timer2_Timer() {
  shots_->tick();
}

void startMDI::setPollPass(std::function<void()> pass) {
  shots_->setPollPass(std::move(pass));
}

void startMDI::setLastFileItem(int index, const std::string& caption, bool visible) {
  if (index < 1 || index > data::kRecentFileCount) return;
  mLastFile_[index]->setText(platform::ShownText(caption));
  mLastFile_[index]->setVisible(visible);
}

void startMDI::setLastFileSeparatorVisible(bool visible) {
  m2_->setVisible(visible);
}

void startMDI::startmdi_focus() {
  graph::UpdateRecentFilesMenu(data::gLastFiles, this);
  if (core::gOpenWindowCount > 0) return;
  Toolbar->resetForNoWindow();
}

void startMDI::followMeters() {
  // With nothing to read (no board, no meter device, no controller connected) the program is
  // not woken for it.
  const bool wanted = metersOn_ && (core::gBoardPresent != 0 ||
                                    core::HasMeterDevice(instruments_.installation()) ||
                                    shots_->pollTimer()->isActive());
  if (!wanted) {
    TimerMeters->stop();
  } else if (!TimerMeters->isActive()) {
    TimerMeters->start();
  }
}

void startMDI::active_VM() {
  daq::active_VM(instruments_.installation(), core::gActiveWindowMode);
}

void startMDI::inactive_VM() {
  daq::inactive_VM();
}

void startMDI::UpdateWaveLengths() {
  spectro::UpdateWaveLengths(app::Spectrometers());
}

}  // namespace app
