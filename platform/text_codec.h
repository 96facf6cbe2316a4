#pragma once
// Windows-1252 bytes (files, settings, instruments) to and from QString (windows).

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

QString FromCp1252(std::string_view bytes);
// A message that may name files, for a window: the bytes of a name on the disk are UTF-8 on this
// system, and the program's own texts Windows-1252. Each UTF-8 sequence (two to four bytes, as
// the standard allows them) is its character; every other byte is its Windows-1252 character, as
// FromCp1252 gives it (a name in an older code page keeps its letters).
QString ShownText(std::string_view bytes);
// The bytes that ShownText shows as `text` (its UTF-8): a window's text that goes into a message
// (a caption that names a file, a name chosen in a dialog) keeps every character.
std::string ShownBytes(const QString& text);
// The name a user typed (ShownBytes of what was typed) as one of the `listed` names of a folder:
// the listed name itself when one is byte for byte the typed one, else the one listed name that
// shows as the typed text (a name not in UTF-8 typed as the list shows it is that file), else
// the typed name.
std::string ListedNameTyped(const std::string& typed, const std::vector<std::string>& listed);
// Characters outside Windows-1252 become "?".
std::string ToCp1252(const QString& text);

}  // namespace platform
