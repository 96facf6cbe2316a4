#include "app/ui/startup_main.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "app/app_state.h"
#include "app/profiles.h"
#include "app/startup.h"
#include "app/ui/about_flx.h"
#include "app/ui/dialog_helpers.h"
#include "app/ui/profile_chooser.h"
#include "app/ui/start_mdi.h"
#include "app/wait_cursor.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/load_dispatch.h"
#include "data/temp_folder.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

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

std::string processCommandLine() {
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  // The simulated bench's options are not a file to load.
  args.removeIf([](const QString& a) { return a.startsWith(QLatin1String("--sim-bench")); });
  return platform::ToCp1252(args.join(' '));
}

std::string defaultLockFolder() {
  const std::string folder = data::PrivateTempFolder();
  return data::EnsureTempFolder(folder) ? folder : std::string();
}

// The data file named on the command line goes to the load road. True when a file of that name
// exists (the splash then closes, whether or not anything could be loaded).
bool handleCommandLine(const std::string& commandLine, startMDI* window) {
  gCommandLinePath = CommandLinePath(commandLine);
  if (gCommandLinePath.empty()) return false;
  const std::string path = gCommandLinePath;
  gCommandLinePath.clear();
  if (!data::FileExists(path)) return false;
  std::string folder, name;
  if (!data::SplitPath(path, folder, name)) {
    data::gFilePath.clear();
    data::gLoadList.Names[1].clear();
    return true;
  }
  data::gFilePath = folder;
  data::gLoadList.Names[1] = name;
  data::gLoadList.Count = 1;
  gCallerForm = window;
  data::DispatchLoadCommand("Load File", path, kTrue, window, data::gLoadInNewWindow);
  return true;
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

bool Main(const StartupOptions& options) {
  Session& s = session();

  // One instance at a time.
  s.lock = AcquireInstanceLock(options.lockFolder ? *options.lockFolder : defaultLockFolder());
  if (s.lock.state == InstanceLock::State::HeldByAnother) {
    platform::MsgBox(kOneInstanceText, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
    s.lock = InstanceLock{};
    return false;
  }

  // Settings folder, first start, profile.
  SetSettingsPaths(options.currentDir ? *options.currentDir : QDir::currentPath().toStdString());
  if (IsFirstStart() && !RunFirstStart()) {
    platform::MsgBox("Impossible to create the settings folder " + gSettingsFolder,
                     platform::MsgButtons::Ok, platform::MsgIcon::Critical);
    s.lock = InstanceLock{};
    return false;
  }
  gProfileName = ReadCurrentProfileName();
  gProfilePath = ProfilePathOf(gProfileName);
  ReadProfileList();
  if (gProfileCount > 0) {
    GetINIT chooser;
    chooser.exec();
    QCoreApplication::processEvents();
    if (gProfileName.empty()) {
      s.lock = InstanceLock{};
      return false;
    }
  }

  SetWaitCursor(true);
  gStartupDone = kFalse;

  // Splash, then the main window.
  s.splash = new AboutFlx(nullptr);
  s.splash->setAttribute(Qt::WA_DeleteOnClose);
  SetWindowTopmost(true, s.splash);
  s.splash->show();
  s.splash->repaint();

  s.window = std::make_unique<startMDI>();
  s.window->MDIForm_Load();
  s.window->show();
  QCoreApplication::processEvents();
  SetWindowTopmost(false, s.splash);

  gEastAsianLocale = IsEastAsianLocale() ? kTrue : kFalse;

  const bool fileNamed = handleCommandLine(
      options.commandLine ? *options.commandLine : processCommandLine(), s.window.get());
  if (fileNamed) {
    if (s.splash) s.splash->close();
  } else if (s.splash) {
    s.splash->show();
    s.splash->raise();
    s.splash->startCloseTimer();
    SetWaitCursor(false);
    QCoreApplication::processEvents();
  }

  gStartupDone = kTrue;
  SetWaitCursor(false);
  return true;
}

}  // namespace app
