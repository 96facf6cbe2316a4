#pragma once
// Private-profile settings files: sections in brackets, key=value lines.
//
// Sections and keys match without regard to case, blanks around keys and values are trimmed
// and one pair of enclosing double quotes is dropped. A write replaces the key's line in place,
// appends a missing key at the end of its section and a missing section at the end of the file,
// and leaves every other byte of the file as it was. The file is created, its folder is not.
// Text is handled as bytes (Windows-1252), lines end in CR LF, LF alone is read too. A UTF-8
// byte-order mark at the start of a file is skipped when reading and kept when writing.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Size of a reader's value buffer: at most kIniBufferSize - 1 characters of a value are seen,
// which the stored settings rely on.
inline constexpr std::size_t kIniBufferSize = 255;

// Copies the value of `key` (or `def` when the file, section or key is missing) into `out`,
// cut at bufferSize - 1 characters. Returns the number of characters copied.
std::size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::string& out, const std::string& path,
                                    std::size_t bufferSize = kIniBufferSize);

// Writes key=value into the section. Returns false when the file could not be written, or when
// it exists but cannot be read; the old file is then left as it was. A file that holds the value
// already is not written again. Inside an IniWriteBatch the write is held and its file written
// by the batch.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);

// Removes the key's line from the section (nothing when it is missing).
bool DeletePrivateProfileKey(std::string_view section, std::string_view key,
                             const std::string& path);

// What a look at a whole settings file found.
struct IniFileCheck {
  enum class State {
    Fine,
    Missing,
    Unreadable,  // no right to read it, a read error
    Folder,      // a folder of that name
    Empty,       // no byte at all: a write cut short
    Truncated,   // the last line has no line end and no other line is damaged: a cut file
    Garbled,     // lines that are neither a section, a key, a comment nor blank
    NoSettings,  // bytes, but not one line of them is a section, a key or a comment
    Utf16Text,   // UTF-16 text (its byte-order mark says so), whose lines no setting is read from
  };
  State state = State::Fine;
  int error = 0;             // Unreadable: errno
  std::size_t badLines = 0;  // Garbled, Truncated and NoSettings: lines that cannot be read
};
IniFileCheck CheckIniFile(const std::string& path);

// For a file found Empty, Truncated, Garbled, NoSettings or Utf16Text: a copy of it as it is, under
// a free name beside it (<name>.damaged, <name>.damaged2, ...). Returns the copy's path, empty when
// it failed.
std::string KeepDamagedIniCopy(const std::string& path);
// Rewrites the file with only the lines that can be read, each with its line end.
bool RewriteReadableIniLines(const std::string& path);

struct BatchState;

// Holds every settings write made while it lives (on this thread) and writes each file that
// changed once, at commit() or at the end of its scope, through a temporary file and a rename:
// the bytes are those the writes one by one would have left. A file that holds those very bytes
// already is not written at all, so that writes that change nothing leave the file as it is,
// with its other names (hard links) and its times. Reads in the scope see the held writes. A
// batch made while another is active joins it: the outermost one writes.
class IniWriteBatch {
 public:
  IniWriteBatch();
  ~IniWriteBatch();
  IniWriteBatch(const IniWriteBatch&) = delete;
  IniWriteBatch& operator=(const IniWriteBatch&) = delete;

  // Writes the changed files; false when any of them could not be written (those are left as
  // they were). A second call returns the first one's result.
  bool commit();
  // The files that could not be written: those whose write failed and those left as they were
  // because they could not be read.
  const std::vector<std::string>& failedPaths() const { return failed_; }
  // For each of failedPaths(), which file and why (WriteFailureDetail).
  const std::vector<std::string>& failedDetails() const { return details_; }
  // Whether failedPaths()[i] was left as it was because it could not be read (no write was
  // tried), rather than because its write failed.
  bool failedUnread(std::size_t i) const { return i < unread_.size() && unread_[i]; }
  // The sections the held writes add to the file as it is on the disk, as they are spelt.
  std::vector<std::string> addedSections(const std::string& path) const;
  // Drops the held writes of the outermost batch: no file is written.
  void discard();

 private:
  std::unique_ptr<BatchState> own_;  // set for the outermost batch only
  std::vector<std::string> failed_;
  std::vector<std::string> details_;
  std::vector<bool> unread_;
  bool done_ = false;
};

}  // namespace platform
