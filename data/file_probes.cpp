/*
 * Recognises a data file by its first bytes or lines and takes from it a comment or its X and Y
 * units. Each reader opens the file afresh and gives false when the file is not of its kind, so
 * that ReadFileComment and ReadFileUnits can try the next one. The readers here fill their text or
 * units only once all they need has been read, so a refusal leaves the caller's strings as they
 * were. FileUnitsError is for use after ReadFileUnits gave false: it goes through the kinds again
 * to name the cause.
 */
#include "data/file_probes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/text_lines.h"

namespace data {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// A regular file of at least one byte.
bool nonEmptyFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a data file passes, while folders, pipes and devices
  // never reach the readers.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::string trimSpaces(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  // Without this return, substr would throw for a text that is empty or all spaces.
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Opens a text file and reads its first line.
bool openText(const std::string& path, TextLineReader& in, std::string_view& firstLine) {
  return in.open(path) && in.next(firstLine);
}

std::int16_t readError(const TextLineReader& in) {
  // A false from openText or from a key search may mean another kind of file or a broken read;
  // only the reader's failed state tells them apart.
  return in.failed() ? kErrDeviceIo : kFileOk;
}

// Column count of a multi-column file, as its reader takes it: 1 to 10.
bool columnCount(std::string_view value, std::int32_t& n) {
  double v = 0;
  if (!ReadDataNumber(value, v)) return false;
  // Rounded before the range test, so 10.4 counts as 10 and is accepted, while 0.4 becomes 0 and
  // is refused.
  v = core::RoundHalfEven(v);
  // Written as a negation so that NaN, for which both comparisons are false, is refused before the
  // cast.
  if (!(v >= 1 && v <= 10)) return false;
  n = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

bool ReadFileComment(const std::string& path, std::string& text, std::int16_t& errorCode) {
  errorCode = kFileOk;
  if (!nonEmptyFile(path)) return false;
  // Errors of the first two readers are dropped, since the last one may still recognise the file;
  // only its error reaches the caller.
  std::int16_t ignored = kFileOk;
  if (ReadBinaryComment(path, text, ignored)) return true;
  if (ReadAsciiComment(path, text, ignored)) return true;
  return ReadMultiYComment(path, text, errorCode);
}

bool ReadBinaryComment(const std::string& path, std::string& text, std::int16_t& errorCode) {
  errorCode = kFileOk;
  BinaryTraceFile file;
  const TraceFileError e = file.open(path);
  if (e != TraceFileError::None) {
    // Other refusals, such as a wrong magic, leave the code at 0: the file is merely not for this
    // reader.
    if (e == TraceFileError::Unreadable) errorCode = kErrDeviceIo;
    return false;
  }
  DataSetHeader header;
  MarkerList markers;
  file.readHeader(header, markers);
  text = trimSpaces(header.Comment);
  return true;
}

bool ReadAsciiComment(const std::string& path, std::string& text, std::int16_t& errorCode) {
  errorCode = kFileOk;
  TextLineReader in;
  std::string_view first;
  if (!openText(path, in, first) || first != fxa::kMagicLine) {
    errorCode = readError(in);
    return false;
  }
  std::string key, value, comment;
  // Only the unbroken run of "_COMMENT" lines right after the magic line counts. Lines "a" and "b"
  // give "a", CR LF, "b"; a file with none still succeeds, with an empty text.
  if (ReadKeyValueLine(in, key, value) && key == "_COMMENT") {
    comment = value;
    while (ReadKeyValueLine(in, key, value) && key == "_COMMENT") {
      comment += kCrLf;
      comment += value;
    }
  }
  // A failed read ends the loop just as another key does, so a comment cut short must be refused
  // here.
  if (in.failed()) {
    errorCode = kErrDeviceIo;
    return false;
  }
  text = comment;
  return true;
}

bool ReadMultiYComment(const std::string& path, std::string& text, std::int16_t& errorCode) {
  errorCode = kFileOk;
  TextLineReader in;
  std::string_view first;
  if (!openText(path, in, first) || first != fxa::kMultiMagicLine) {
    errorCode = readError(in);
    return false;
  }
  std::string key, value;
  // Every search ends at "_DATA" or at the end of the file.
  auto findKey = [&](auto&& wanted) {
    // The reader only moves forward, so keys must be sought in the order they have in the file. On
    // success, key and value hold the line found.
    while (ReadKeyValueLine(in, key, value)) {
      if (wanted(key)) return true;
      if (key == "_DATA") return false;
    }
    return false;
  };
  if (!findKey([](std::string_view k) { return startsWith(k, "_UNITX"); })) {
    errorCode = readError(in);
    return false;
  }
  const std::string xUnit = value;
  std::int32_t n = 0;
  if (!findKey([](std::string_view k) { return k == "_NBY"; }) || !columnCount(value, n)) {
    errorCode = readError(in);
    return false;
  }
  std::string out = "Multi-Y File : " + std::to_string(n) + "  plots";
  out += kCrLf;
  out += "X unit : " + xUnit;
  out += kCrLf;
  out += "Y units : ";
  bool atData = false;
  for (std::int32_t k = 1; k <= n; ++k) {
    // The units are taken by position, the n lines after "_NBY", without checking their keys.
    // Three lines V, A and s give "V / A / s".
    if (!ReadKeyValueLine(in, key, value)) break;
    if (k > 1) out += " / ";
    out += trimSpaces(value);
    atData = key == "_DATA";
  }
  // Column comments, in column order: a column without one sends its search on to "_DATA",
  // after which no later comment can be found.
  for (std::int32_t k = 1; k <= n && !atData; ++k) {
    const std::string wanted = "_COMMENT" + std::to_string(k);
    while (ReadKeyValueLine(in, key, value)) {
      if (key == wanted) {
        out += kCrLf;
        out += "File " + std::to_string(k) + "  : " + value;
        break;
      }
      if (key == "_DATA") {
        atData = true;
        break;
      }
    }
  }
  // Reaching the end of the file without "_DATA" is accepted; only a failed read discards the
  // description built so far.
  if (in.failed()) {
    errorCode = kErrDeviceIo;
    return false;
  }
  text = out;
  return true;
}

bool ReadFileUnits(const std::string& path, std::string& xUnit, std::string& yUnit, bool threeD) {
  if (!nonEmptyFile(path)) return false;
  if (threeD) return Get3DFileUnits(path, xUnit, yUnit);
  return ReadBinaryUnits(path, xUnit, yUnit) || ReadAsciiUnits(path, xUnit, yUnit) ||
         ReadMultiYUnits(path, xUnit, yUnit);
}

TraceFileError FileUnitsError(const std::string& path, bool threeD, std::string* reason) {
  if (reason) reason->clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a part of the path before the name is no folder, so nothing can be there.
    // Other errors, such as a refused permission, do not prove the file absent.
    return errno == ENOENT || errno == ENOTDIR ? TraceFileError::Missing
                                               : TraceFileError::Unreadable;
  }
  if (S_ISDIR(st.st_mode)) return TraceFileError::Folder;
  if (!S_ISREG(st.st_mode)) return TraceFileError::NotRegular;
  if (st.st_size == 0) return TraceFileError::Empty;
  if (threeD) {
    TextLineReader in;
    std::string_view first;
    if (!in.open(path)) return TraceFileError::Unreadable;
    if (platform::IsUtf16(in.mark())) return TraceFileError::Utf16Text;
    // The line's text is not looked at: reading it only shows whether the file can be read at all.
    in.next(first);
    return in.failed() ? TraceFileError::Unreadable : TraceFileError::Not3DFile;
  }
  BinaryTraceFile binary;
  const TraceFileError b = binary.open(path);
  // Any result but WrongMagic settles the matter. None means the file opens as a binary trace
  // although no units were obtained, which is put down to its header.
  if (b != TraceFileError::WrongMagic)
    return b == TraceFileError::None ? TraceFileError::BadHeader : b;
  TextLineReader in;
  std::string_view first;
  if (!in.open(path)) return TraceFileError::Unreadable;
  if (platform::IsUtf16(in.mark())) return TraceFileError::Utf16Text;
  if (!in.next(first)) return in.failed() ? TraceFileError::Unreadable : TraceFileError::WrongMagic;
  // The magic line is right but ReadMultiYUnits refused the file, so the fault lies in the key
  // lines after it.
  if (startsWith(first, fxa::kMultiMagicLine)) return TraceFileError::BadHeader;
  if (!startsWith(first, fxa::kMagicLine)) return TraceFileError::WrongMagic;
  in.close();
  // The trace reader is run for its more precise error and reason, which ReadAsciiUnits does not
  // give.
  const TraceReadResult read = ReadAsciiTrace(path);
  const TraceFileError a = read.error;
  // Here the trace reader's verdict does not explain the missing units, so the header is blamed
  // and reason stays empty.
  if (a == TraceFileError::None || a == TraceFileError::WrongMagic)
    return TraceFileError::BadHeader;
  if (reason) *reason = read.reason;
  return a;
}

bool ReadBinaryUnits(const std::string& path, std::string& xUnit, std::string& yUnit) {
  BinaryTraceFile file;
  if (file.open(path) != TraceFileError::None) return false;
  DataSetHeader header;
  MarkerList markers;
  file.readHeader(header, markers);
  xUnit = header.XUnit;
  yUnit = header.YUnit;
  return true;
}

bool ReadAsciiUnits(const std::string& path, std::string& xUnit, std::string& yUnit) {
  TextLineReader in;
  std::string_view first;
  if (!openText(path, in, first) || !startsWith(first, fxa::kMagicLine)) return false;
  std::string key, value;
  // The keys are expected in a fixed order: comments, "_HVX" lines, an optional "_UNITX", then
  // "_UNITY". Any other key in between makes the file refused.
  bool more = ReadKeyValueLine(in, key, value);
  while (more && startsWith(key, "_COMMENT")) more = ReadKeyValueLine(in, key, value);
  while (more && key == "_HVX") more = ReadKeyValueLine(in, key, value);
  // Stays the X unit when the file has no "_UNITX" line.
  std::string x = "s";
  if (more && key == "_UNITX") {
    x = value;
    more = ReadKeyValueLine(in, key, value);
  }
  if (!more || key != "_UNITY" || in.failed()) return false;
  xUnit = x;
  yUnit = value;
  return true;
}

bool ReadMultiYUnits(const std::string& path, std::string& xUnit, std::string& yUnit) {
  TextLineReader in;
  std::string_view first;
  if (!openText(path, in, first) || first != fxa::kMultiMagicLine) return false;
  std::string key, value;
  // Stricter than ReadMultiYComment, which searches for this key: here it must directly follow the
  // magic line.
  if (!ReadKeyValueLine(in, key, value) || key != "_UNITX") return false;
  const std::string x = value;
  if (in.skip(1) != 1) return false;  // the "_NBY" line
  // Only the first column's unit is read, and it stands for the whole file.
  if (!ReadKeyValueLine(in, key, value) || key != "_UNITY1" || in.failed()) return false;
  xUnit = x;
  yUnit = value;
  return true;
}

}  // namespace data
