#pragma once
// Module-level state of the program's top level: what start-up and the main window set up that
// no subsystem below reads.

#include <QLocale>
#include <optional>

namespace app {

class ToolTimer;

// The locale whose decimal mark the settings follow; none: QLocale::system().
inline std::optional<QLocale> gSettingsLocale;

// Puts every value above back to its start-of-process value (tests).
void ResetProgramState();

// The main window's tool timer, null while there is none. Not part of the reset: the main window
// installs it (SetCurrentToolTimer) and a timer that goes away takes itself out.
inline ToolTimer* gCurrentToolTimer = nullptr;

}  // namespace app
