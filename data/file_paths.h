#pragma once
// Small path procedures used wherever a path is built, split, tested or shown.
//
// Paths use "/" and are never lower-cased here: Linux file names are case-sensitive, and only
// the names the program makes itself are lower-cased, by their makers. A folder has no trailing
// "/" except the root "/". "Absolute" means "starts with /". Extensions compare without regard
// to case. Text is Windows-1252 bytes, as everywhere in the logic.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_set_header.h"

namespace data {

// --- File error numbers -----------------------------------------------------------------------
// The failure classes the file checks report; 0 is success.
inline constexpr std::int16_t kFileOk = 0;
inline constexpr std::int16_t kErrBadFileName = 52;  // also a name with wildcards
inline constexpr std::int16_t kErrFileNotFound = 53;
inline constexpr std::int16_t kErrDeviceIo = 57;
inline constexpr std::int16_t kErrNotFullPath = 64;  // the name does not start with "/"
inline constexpr std::int16_t kErrTooManyFiles = 67;
inline constexpr std::int16_t kErrDeviceUnavailable = 68;
inline constexpr std::int16_t kErrPermissionDenied = 70;
inline constexpr std::int16_t kErrPathFileAccess = 75;  // e.g. a folder opened as a file
inline constexpr std::int16_t kErrPathNotFound = 76;

// The text shown for a file error number.
std::string FileErrorText(std::int16_t error);
// The file error number for an errno value; `path` tells a missing file from a missing folder.
std::int16_t FileErrorFromErrno(int err, const std::string& path = std::string());

// --- Building, splitting and showing paths ----------------------------------------------------
// folder + "/" + name, the "/" only when folder does not already end with one. No case change.
std::string JoinPath(std::string_view folder, std::string_view name);
// Splits at the last "/": false (folder and name empty) when path is empty or has no "/".
// A "/" in first place stays with the folder: "/a.fxw" gives "/" and "a.fxw".
bool SplitPath(std::string_view path, std::string& folder, std::string& name);
// A path (or a name) shown in less room than it needs: ".../" stands for its folders, and a name
// longer than the room keeps what tells it from its neighbours, its end and its extension, with
// the start it has room for; "..." marks the cut. Every place that shows a path or a name
// shortened shortens it here. At most `width` characters (width 55 for captions, menus and
// messages), or whatever `measure` (the width of a text where it is shown) fits into `room`.
std::string ShortenPath(std::string_view path, int width);
using TextMeasure = std::function<double(std::string_view)>;
std::string ShortenPathToFit(std::string_view path, double room, const TextMeasure& measure);
bool IsAbsolutePath(std::string_view path);

// Extension of the name part (after its last "."), without the dot; empty when none.
std::string FileExtension(std::string_view path);
// Whether path ends in the extension ext ("fxw" or ".fxw"), without regard to case.
bool HasExtension(std::string_view path, std::string_view ext);

// --- Tests on the file system -----------------------------------------------------------------
// False only when nothing is found at path; other failures (no right to look) count as true.
bool FileExists(const std::string& path);
// Whether path names a regular file that opens for reading, with the error number otherwise:
// kErrNotFullPath for a relative name, kErrBadFileName for a name with "*" or "?".
bool CanOpenForInput(const std::string& path, std::int16_t& error);
// Whether a and b name the same file (same text, or std::filesystem::equivalent).
bool SameFile(const std::string& a, const std::string& b);
// The user's home folder ($HOME, else the password database, else "/").
std::string HomeFolder();
// What a file open as fd is now, and the same of the file at path (platform/file_identity.h).
using platform::IdentityOfFile;
using platform::IdentityOfOpenFile;

// --- Typed names and patterns -----------------------------------------------------------------
// 0 legal short name (at most 8 + 3 characters of A-Z, a-z, 0-9, "_"), 1 wildcard pattern
// ("*", "?" or ";"), 2 illegal.
std::int16_t ClassifyFileName(std::string_view name);
// When text holds a wildcard ("*", "?" or ";"): splits off the folder before the pattern's
// last "/" (the root "/" for a pattern right under it), leaves the pattern in text and gives
// true. False (and folder empty) when text holds no wildcard.
bool SplitPatternPath(std::string& text, std::string& folder);

}  // namespace data
