#pragma once
// User profiles: the current profile and the list of the others, kept in section Fluxora of
// fxsys.ini (IniFile, LastIniFiles0, LastIniFiles1, ...), and the logic of the profile chooser
// and of the new-profile dialog.
//
// A profile file name is letters, digits, "_" and "-" followed by ".ini". Names read from
// fxsys.ini that are not of that form are ignored, so that no profile read, write or delete can
// reach outside the settings folder.

#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr const char* kDefaultProfileName = "fluxora.ini";
// The default profile as the chooser shows it; it cannot be deleted.
inline constexpr const char* kDefaultProfileItem = "fluxora";
// Longest name the new-profile dialog accepts (without ".ini").
inline constexpr int kProfileNameMaxLength = 8;

// True for a name like "lab-2_a.ini": at least one of A-Z, a-z, 0-9, "_", "-", then ".ini".
bool IsValidProfileFileName(std::string_view fileName);
// True for a name typed in the new-profile dialog: 1 to 8 of A-Z, a-z, 0-9, "_", "-".
bool IsValidProfileBaseName(std::string_view name);
// The name without its last 4 characters (the whole name when it has 4 or fewer).
std::string ProfileItemOf(std::string_view fileName);

// Key IniFile of fxsys.ini, or the default profile when it is missing, empty or not a valid
// profile file name.
std::string ReadCurrentProfileName();
// gProfileList and gProfileCount from fxsys.ini; gProfileName must be set.
void ReadProfileList();
// Writes IniFile and the list, and removes the list keys of an earlier, longer list.
void WriteProfileList();
// gSettingsFolder + "/" + name.
std::string ProfilePathOf(std::string_view fileName);

// The chooser's items: the current profile, then the list, each without ".ini".
std::vector<std::string> ProfileChooserItems();
// The chooser's OK with `item` selected: swaps it with the current profile when it differs,
// writes the list, and sets gProfilePath.
void AcceptChosenProfile(const std::string& item);
// The chooser's Cancel: gProfileName becomes empty (start-up then ends).
void CancelProfileChoice();
// The chooser's Delete with `item` selected, with its questions. True when a profile was deleted
// (the chooser then fills its list again).
bool DeleteProfile(const std::string& item);

// The new-profile dialog's OK with the typed name; its messages. True when the profile was made
// (the dialog then closes).
bool CreateProfile(const std::string& name, const std::string& dialogCaption);

}  // namespace app
