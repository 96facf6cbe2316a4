#pragma once
// The bytes of a path that a window holds as text. Qt turns the bytes of a file name that are not
// UTF-8 into U+FFFD, so a path chosen in a file dialog may no longer name the file or folder the
// user chose ("caf\xE9" comes back as "caf\uFFFD").
//
// A path is the bytes of its names everywhere in the program: never lower-cased, never passed
// through Windows-1252 (platform/text_codec.h is for the text of files and instruments). Where a
// name is shown (message boxes, captions, legends, menus) it goes through ShownText; on a widget
// that gives it back, through platform/ui/name_box.h; to Qt's own file dialogs and to the Qt
// objects handed a path (a library, a serial port), through PathText here, and back through
// PathBytes. The command line is read as bytes (app/ui/startup_main.cpp).

#include <QString>
#include <string>

namespace platform {

// The path as the bytes of the names on the disk: each part of it that holds U+FFFD is looked for
// among the entries of its folder, and the one entry that shows as that text gives its own bytes.
// A part that matches no entry keeps its UTF-8 bytes (a new name). Empty when a part shows as
// several entries: which one was chosen cannot be told, and a third name is no answer.
std::string PathBytes(const QString& path);
// The path as a window shows it, and as a file dialog takes its start folder: the names' UTF-8
// bytes as text, any other byte as U+FFFD.
QString PathText(const std::string& path);
// Why PathBytes() gave no path, below a message's first line.
inline constexpr const char* kPathShownAlikeText =
    "Several names in its folder show as this one: choose the file by another name.";

}  // namespace platform
