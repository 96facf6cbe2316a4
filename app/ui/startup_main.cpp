#include "app/ui/startup_main.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/profiles.h"
#include "app/program_state.h"
#include "app/sim_bench.h"
#include "app/startup.h"
#include "app/ui/about_box.h"
#include "app/ui/device_menus.h"
#include "app/ui/main_window.h"
#include "app/ui/profile_chooser.h"
#include "app/ui/ucn_display.h"
#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "core/wait_cursor.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/temp_folder.h"
#include "data/trace_data.h"
#include "graph/load_dispatch.h"
#include "platform/msgbox.h"
#include "platform/path_bytes.h"
#include "platform/ui/deleted_when_closed.h"
#include "spectro/spectro_state.h"

namespace app {
namespace {

struct Session {
  InstanceLock lock;
  std::unique_ptr<startMDI> window;
  QPointer<AboutFlx> splash;
};

Session& session() {
  static Session s;
  return s;
}

// The arguments after the program's name, each one file, as bytes: a path is the bytes of the
// names on the disk, which are no text of any code page (a file manager hands
// ".../caf\xC3\xA9.fxw" in UTF-8, an older folder may hold "caf\xE9"). Each is taken as it is,
// blanks at its ends included: a file manager's "Open with" on several files passes one argument
// per file.
std::vector<std::string> filesOf(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // The simulated bench's options are not a file to load.
    if (IsSimBenchOption(arguments[i])) continue;
    files.push_back(arguments[i]);
  }
  return files;
}

// The process's own arguments where no caller handed them.
std::vector<std::string> processFiles() {
  std::vector<std::string> arguments;
  for (const QString& a : QCoreApplication::arguments())
    arguments.push_back(platform::PathBytes(a));
  return filesOf(arguments);
}

// The private temporary folder, made when missing; empty, with the reason in `why`, when it
// cannot be used.
std::string defaultLockFolder(std::string& why) {
  const std::string folder = data::PrivateTempFolder();
  std::string reason;
  if (data::EnsureTempFolder(folder, &reason)) return folder;
  why = "the private temporary folder " + folder + " cannot be used: " + reason;
  return {};
}

// The damaged ones among these settings files, told in one message; then what can be read of
// them is written back.
void tellDamagedSettings(const std::vector<std::string>& paths) {
  const std::vector<DamagedSettingsFile> damaged = CheckSettingsFiles(paths);
  if (damaged.empty()) return;
  using State = platform::IniFileCheck::State;
  for (const DamagedSettingsFile& d : damaged)
    if (d.check.state == State::Folder || d.check.state == State::Unreadable)
      gSettingsToldUnwritable.push_back(d.path);
  platform::MsgBox(DamagedSettingsText(damaged), platform::MsgButtons::Ok,
                   platform::MsgIcon::Exclamation);
  const SettingsFolderOutcome repaired = RepairSettingsFiles(damaged);
  if (!repaired.details.empty()) {
    platform::MsgBox(SettingsFolderReport(repaired), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
  }
}

// One file named on the command line goes to the load road. A name that does not start at the
// root is the file's name in the folder the program was started in (`startFolder`), as a terminal
// types it, whatever its length. True when a file of that name exists (the splash then closes,
// whether or not anything could be loaded).
bool loadCommandLineFile(const std::string& named, const std::string& startFolder,
                         startMDI* window) {
  if (named.empty()) return false;
  std::string path = named;
  // Made whole: the folder the file dialogs open on and the trace's own name must not depend on
  // the folder the program later stands in.
  if (!data::IsAbsolutePath(path)) {
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    path = data::JoinPath(startFolder, path);
  }
  if (!data::FileExists(path)) {
    // Said, as the load road says it: the user who opened the file from a file manager would
    // otherwise see nothing happen.
    platform::MsgBox(graph::UnreadableFileText(path, data::TraceFileError::Missing),
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     graph::kLoadFileCommand);
    return false;
  }
  const data::FileSelection file = data::SingleFile(path);
  data::gFilePath = file.Folder;
  graph::DispatchLoadCommand("Load File", file, core::kTrue, window, data::gLoadInNewWindow);
  return true;
}

// Each file named on the command line, in order. True when one of them exists.
bool handleCommandLine(const std::vector<std::string>& files, const std::string& startFolder,
                       startMDI* window) {
  bool named = false;
  for (const std::string& file : files)
    named = loadCommandLineFile(file, startFolder, window) || named;
  return named;
}

// The files of the command line: the arguments handed, each one file; else the command line as
// one text, which names one file at most; else the process's own arguments.
std::vector<std::string> commandLineFiles(const StartupOptions& options,
                                          const std::vector<std::string>* files) {
  if (files) return *files;
  if (options.commandLine) {
    std::string path = CommandLinePath(*options.commandLine);
    if (path.empty()) return {};
    return {path};
  }
  return processFiles();
}

}  // namespace

AboutFlx* SplashWindow() {
  return session().splash;
}

void EndSession() {
  Session& s = session();
  if (s.splash) delete s.splash.data();
  s.window.reset();
  s.lock = InstanceLock{};
}

namespace {

bool start(daq::ModeInstruments& instruments, const StartupOptions& options,
           const std::vector<std::string>* files) {
  Session& s = session();

  // One instance at a time.
  std::string folderProblem;
  const std::string privateFolder =
      options.lockFolder ? *options.lockFolder : defaultLockFolder(folderProblem);
  s.lock = AcquireInstanceLock(privateFolder);
  if (!folderProblem.empty()) s.lock.problem = folderProblem;
  if (s.lock.state != InstanceLock::State::Held) {
    // Without the lock a second instance could run on the same settings: end all the same.
    platform::MsgBox(s.lock.state == InstanceLock::State::HeldByAnother
                         ? OneInstanceText(s.lock)
                         : InstanceCheckFailedText(s.lock),
                     platform::MsgButtons::Ok, platform::MsgIcon::Critical);
    s.lock = InstanceLock{};
    return false;
  }

  // Settings folder, first start, profile.
  const std::string startFolder = options.currentDir ? *options.currentDir : CurrentFolder();
  SetSettingsPaths(startFolder);
  const SettingsFolderOutcome folder = PrepareSettingsFolder();
  if (folder.folder != SettingsFolderOutcome::Folder::Ready) {
    platform::MsgBox(SettingsFolderReport(folder), platform::MsgButtons::Ok,
                     platform::MsgIcon::Critical);
    s.lock = InstanceLock{};
    return false;
  }
  if (!folder.unwritten.empty()) {
    platform::MsgBox(SettingsFolderReport(folder), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
  }
  // What sessions that ended without their exit left behind.
  const std::vector<std::string> records =
      CleanUpAfterEndedSessions(core::gSettingsFolder, privateFolder);
  if (!records.empty()) {
    platform::MsgBox(RecoveredChartRecordsText(records, privateFolder), platform::MsgButtons::Ok,
                     platform::MsgIcon::Information);
  }
  core::gProfileName = ReadCurrentProfileName();
  core::gProfilePath = ProfilePathOf(core::gProfileName);
  // Settings files found damaged are told about once, before any of them is rewritten (the
  // profile chooser writes fxsys.ini).
  tellDamagedSettings({core::gSystemSettingsPath, core::gProfilePath, core::gUcnSettingsPath});
  const std::string firstProfile = core::gProfilePath;
  ReadProfileList();
  if (core::gProfileCount > 0) {
    GetINIT chooser;
    chooser.exec();
    QCoreApplication::processEvents();
    if (core::gProfileName.empty()) {
      s.lock = InstanceLock{};
      return false;
    }
  }

  if (core::gProfilePath != firstProfile) tellDamagedSettings({core::gProfilePath});

  core::SetWaitCursor(true);
  core::gStartupDone = core::kFalse;

  // Splash, then the main window.
  s.splash = new AboutFlx(nullptr);
  platform::DeleteWhenClosed(*s.splash);
  core::SetWindowTopmost(true, s.splash);
  s.splash->show();
  s.splash->repaint();

  s.window = std::make_unique<startMDI>(instruments);
  s.window->MDIForm_Load();
  // Every setting is read: a profile that lacks sections (its first write was cut short, by a
  // size limit) is completed, and the user told. One this start wrote whole is not looked at.
  const bool profileJustWritten =
      folder.profileWritten && core::gProfilePath == ProfilePathOf(kDefaultProfileName);
  const std::string completed = profileJustWritten ? std::string() : CompleteProfile();
  if (!completed.empty())
    platform::MsgBox(completed, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
  // Maximised, the frame fills the screen's available area and its graph windows take their
  // full layout.
  s.window->showMaximized();
  QCoreApplication::processEvents();
  core::SetWindowTopmost(false, s.splash);

  core::gEastAsianLocale = IsEastAsianLocale() ? core::kTrue : core::kFalse;

  const bool fileNamed =
      handleCommandLine(commandLineFiles(options, files), startFolder, s.window.get());
  if (fileNamed) {
    if (s.splash) s.splash->close();
  } else if (s.splash) {
    s.splash->show();
    s.splash->raise();
    s.splash->startCloseTimer();
    core::SetWaitCursor(false);
    QCoreApplication::processEvents();
  }

  core::gStartupDone = core::kTrue;
  core::SetWaitCursor(false);
  return true;
}

}  // namespace

bool Main(daq::ModeInstruments& instruments, const StartupOptions& options) {
  return start(instruments, options, nullptr);
}

bool StartProgram(daq::ModeInstruments& instruments, const std::vector<std::string>& arguments,
                  const StartupOptions& options) {
  const bool bench = SimBenchRequested(arguments);
  StartSpectrometerBench(arguments);
  if (bench) {
    // The simulated diode array boots from files in the folder the program starts in.
    const std::string folder = options.currentDir ? *options.currentDir : CurrentFolder();
    std::string why;
    if (!PrepareSimBench(folder, &why)) {
      std::fprintf(stderr, "The simulated diode array's boot files could not be written: %s\n",
                   why.c_str());
    }
  }
  // Each argument is one file, unless the caller hands the command line as one text.
  const std::vector<std::string> files = filesOf(arguments);
  if (!start(instruments, options, options.commandLine ? nullptr : &files)) {
    StopSimBench();
    return false;
  }
  // The settings are read: the spectrometer's port leads to its simulator.
  RouteSpectrometerBench(spectro::gScanSettings.ComNumber);
  if (!bench) return true;
  if (!StartSimBench(SimBenchQtr200Requested(arguments))) {
    std::fprintf(stderr, "The simulated bench could not start its simulators.\n");
  }
  // The bench may have installed the conductimeter for the session.
  if (startMDI* main = startMDI::instance()) {
    UpdateDeviceMenus(main->area(), main);
    UpdateDeviceButton(main->area());
  }
  StartBenchTitratorMode(arguments);
  ShowSequenceButtonCaption();
  return true;
}

}  // namespace app
