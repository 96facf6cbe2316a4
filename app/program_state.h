#pragma once
// Module-level state of the program's top level: what start-up and the main window set up that
// no subsystem below reads.

#include <QLocale>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The locale whose decimal mark the settings follow; none: QLocale::system().
inline std::optional<QLocale> gSettingsLocale;

// The settings files that start-up told the user it cannot read and will not write: the exit
// does not tell them again.
inline std::vector<std::string> gSettingsToldUnwritable;

// Puts every value above back to its start-of-process value (tests).
void ResetProgramState();

}  // namespace app
