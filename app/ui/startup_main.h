#pragma once
// The program's start-up: single instance, settings folder and first start, profile choice,
// splash, main window, command-line file.

#include <optional>
#include <string>

namespace app {

class AboutFlx;
class startMDI;

struct StartupOptions {
  // The folder in which FXSYS lives: the process's current directory by default.
  std::optional<std::string> currentDir;
  // The command line after the program's name: the process's arguments by default.
  std::optional<std::string> commandLine;
  // The folder of the instance lock: the private temporary folder by default.
  std::optional<std::string> lockFolder;
};

// Runs start-up. Returns true when the main window is open and the program is to live in its
// events; false when the process is to end now (a second instance, the profile choice
// cancelled, no settings folder), in which case nothing was saved.
bool Main(const StartupOptions& options = {});

// Closes what start-up opened (the main window without its unload, the splash) and releases
// the instance lock.
void EndSession();

// The splash, while it is shown.
AboutFlx* SplashWindow();

}  // namespace app
