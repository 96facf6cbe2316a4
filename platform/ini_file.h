#pragma once
// Private-profile settings files: sections in brackets, key=value lines.
//
// Sections and keys match without regard to case, blanks around keys and values are trimmed
// and one pair of enclosing double quotes is dropped. A write replaces the key's line in place,
// appends a missing key at the end of its section and a missing section at the end of the file,
// and leaves every other byte of the file as it was. The file is created, its folder is not.
// Text is handled as bytes (Windows-1252), lines end in CR LF, LF alone is read too.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Size of the caller's buffer in the original interface: at most kIniBufferSize - 1 characters
// of a value are seen.
inline constexpr std::size_t kIniBufferSize = 255;

// Copies the value of `key` (or `def` when the file, section or key is missing) into `out`,
// cut at bufferSize - 1 characters. Returns the number of characters copied.
std::size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::string& out, const std::string& path,
                                    std::size_t bufferSize = kIniBufferSize);

// Writes key=value into the section. Returns false when the file could not be written; the
// old file is then left as it was.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);

// Removes the key's line from the section (nothing when it is missing).
bool DeletePrivateProfileKey(std::string_view section, std::string_view key,
                             const std::string& path);

}  // namespace platform
