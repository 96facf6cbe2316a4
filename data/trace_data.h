#pragma once
// What the trace-file readers give back and what the writers report. Readers never touch the
// caller's slot: they return a fresh trace, which the caller takes only when the read succeeded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_set_header.h"

namespace data {

// The messages the windows show for a failed read or write.
inline constexpr std::string_view kLoadFailureText = "Can not load file ";
inline constexpr std::string_view kSaveFailureText =
    "Impossible to save datas : file or path error.";

// Files of more than this many points are loaded decimated to kDecimatedPoints points.
inline constexpr std::int32_t kMaxWholePoints = 8000;
inline constexpr std::int32_t kDecimatedPoints = 1000;

enum class TraceFileError {
  None,
  Missing,         // no file of that name
  Folder,          // a folder of that name
  NotRegular,      // a device, a pipe or a socket of that name
  Unreadable,      // opening or reading failed
  Empty,           // length 0
  WrongMagic,      // not a file of the format asked for
  Utf16Text,       // text in UTF-16 (its byte-order mark says so), which no data file is
  Not3DFile,       // 3-D data asked for: neither form of 3-D data file
  BadHeader,       // binary: point count not a whole number from 1 to 2^31 - 1, or the X step
                   // or the stored first X not a finite number; ASCII: a marker, the X step or
                   // the first X that is not a number
  Unheld,          // a value of the header (a marker, the X step, the first or the last X) that
                   // single precision, in which the trace keeps it, cannot hold
  ShortFile,       // the file ends before the points its header announces
  LengthMismatch,  // the file holds more bytes than its header announces
  MissingYUnit,    // ASCII: no "_UNITY" line where it belongs
  MissingData,     // ASCII: no "_DATA" line where it belongs, or no data line after it
  TooManyLines,    // ASCII: more data lines than a 32-bit count holds
  BadRange,        // writer: first..last is not a range of the arrays
  WriteFailed,     // writer: the new file could not be made complete; the old one is unchanged
  NameTaken,       // writer: a new file that may replace nothing found its name taken; nothing
                   // was written there
  SourceChanged,   // copy of a huge trace: its file is no longer the one, or not as, loaded
};

// One trace as read from a file. X and Y are 1-based (index 0 unused), Count points long.
struct TraceData {
  std::vector<double> X = std::vector<double>(1, 0.0);
  std::vector<double> Y = std::vector<double>(1, 0.0);
  std::int32_t Count = 0;  // points held in memory (kDecimatedPoints for a huge trace)
  DataSetHeader Header;
  MarkerList Markers;
};

struct TraceReadResult {
  TraceFileError error = TraceFileError::None;
  std::string message;  // kLoadFailureText + the path when the read failed
  // Why it failed where the error alone does not say it: the line or the key at fault, and what
  // it holds. Empty otherwise.
  std::string reason;
  // What a successful read has to tell the user: text after the data that was not read.
  std::string notice;
  TraceData trace;

  bool ok() const { return error == TraceFileError::None; }
};

struct TraceWriteResult {
  TraceFileError error = TraceFileError::None;
  std::string message;  // kSaveFailureText (and which file and why) when the write failed
  // What a complete file could not hold of the values written (SingleNarrowing), for the save
  // to say; empty when it holds every value.
  std::string notice;
  // The file written, as the write left it (FileIdentity of the descriptor written): the
  // identity a data set saved to it keeps.
  FileIdentity written;

  bool ok() const { return error == TraceFileError::None; }
};

// Why a file could not be read, as the second line of the load messages: "Can not read file
// <path>" CR <reason>.
std::string_view TraceFileErrorReason(TraceFileError error);
// message, a carriage return and the reason: `reason` where it is given, else the error's own
// (the message alone when there is none).
std::string WithErrorReason(std::string_view message, TraceFileError error,
                            std::string_view reason = {});
// Why a whole read of a file (platform::ReadWholeFile, whose error it takes) read nothing, as the
// file's readers say it: Missing, Folder, NotRegular (a pipe or a device) or Unreadable; None
// for 0. A file of more bytes than its reader takes (EFBIG) is the reader's own to name.
TraceFileError WholeFileError(int error);

inline TraceReadResult ReadFailure(TraceFileError error, const std::string& path,
                                   std::string reason = {}) {
  TraceReadResult r;
  r.error = error;
  r.message = std::string(kLoadFailureText) + path;
  r.reason = std::move(reason);
  return r;
}

inline TraceWriteResult WriteFailure(TraceFileError error) {
  return TraceWriteResult{error, std::string(kSaveFailureText), {}, {}};
}
// A failed write: the message, then `detail` (which file and why) on the lines below it.
inline TraceWriteResult WriteFailure(TraceFileError error, const std::string& detail) {
  return TraceWriteResult{error, std::string(kSaveFailureText) + "\r" + detail, {}, {}};
}

}  // namespace data
