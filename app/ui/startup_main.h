#pragma once
// The program's start-up: single instance, settings folder and first start, profile choice,
// splash, main window, command-line file.

#include <optional>
#include <string>
#include <vector>

namespace daq {
class ModeInstruments;
}

namespace app {

class AboutFlx;
class startMDI;

struct StartupOptions {
  // The folder in which FXSYS lives: the process's current directory by default.
  std::optional<std::string> currentDir;
  // The command line after the program's name as one text (one file, trimmed and unquoted as a
  // command line is); without it, each of the process's arguments is one file.
  std::optional<std::string> commandLine;
  // The folder of the instance lock: the private temporary folder by default.
  std::optional<std::string> lockFolder;
};

// Runs start-up. Returns true when the main window is open and the program is to live in its
// events; false when the process is to end now (a second instance, the profile choice
// cancelled, no settings folder), in which case nothing was saved. The main window is made over
// the program's instruments.
bool Main(daq::ModeInstruments& instruments, const StartupOptions& options = {});

// The program's start with its arguments (its name first), as its main runs it: with the
// simulated bench asked for, the board's instruments are placed before start-up asks the board
// for its detectors, and the simulators that follow the settings are started after it, with the
// menus brought up to what they install for the session. False as for Main, with the bench
// stopped again.
bool StartProgram(daq::ModeInstruments& instruments, const std::vector<std::string>& arguments,
                  const StartupOptions& options = {});

// Closes what start-up opened (the main window without its unload, the splash) and releases
// the instance lock.
void EndSession();

// The splash, while it is shown.
AboutFlx* SplashWindow();

}  // namespace app
