/*
 * Reads a trace file of either format whole, and reads or writes one point by point for traces
 * that are not held in memory. A whole read tries the binary reader and then the ASCII one; the
 * point reader is opened for one format and keeps a single source at a time, with the step that
 * decides whether X is read or computed. The point writer collects bytes in a buffer, passes them
 * in blocks to a safe file writer, and puts the result in place at commit. Its calls run open,
 * then points in order, then commit, with a running point count numbering the computed X values
 * and checked at the end for binary files. Error codes are turned into user text here too.
 */
#include "data/trace_file.h"

#include <algorithm>
#include <cerrno>

#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/le_bytes.h"
#include "data/text_lines.h"
#include "platform/safe_write.h"

namespace data {

// None and a value outside the enum both give empty text, which WithErrorReason takes as "nothing
// to add".
std::string_view TraceFileErrorReason(TraceFileError error) {
  switch (error) {
    case TraceFileError::None:
      return {};
    case TraceFileError::Missing:
      return "No such file.";
    case TraceFileError::Folder:
      return "This is a folder, not a file.";
    case TraceFileError::NotRegular:
      return "This is a device or a pipe, not a file.";
    case TraceFileError::Unreadable:
      return "The file can not be read (no right to read it, or a read error).";
    case TraceFileError::Empty:
      return "The file is empty.";
    case TraceFileError::WrongMagic:
      return "This is not a trace file.";
    case TraceFileError::Utf16Text:
      return "The file is UTF-16 (Unicode) text: data files are read as ANSI or UTF-8 text.";
    case TraceFileError::Not3DFile:
      return "This is not a 3D data file.";
    case TraceFileError::BadHeader:
      return "The file's header is damaged.";
    case TraceFileError::Unheld:
      return "The file's header holds a value single precision cannot hold.";
    case TraceFileError::ShortFile:
      return "The file ends before its points.";
    case TraceFileError::LengthMismatch:
      return "The file is longer than its header announces.";
    case TraceFileError::MissingYUnit:
      return "The file has no Y unit line.";
    case TraceFileError::MissingData:
      return "The file holds no data.";
    case TraceFileError::TooManyLines:
      return "The file has too many data lines.";
    case TraceFileError::BadRange:
      return "The points asked for are not in the trace.";
    case TraceFileError::WriteFailed:
      return "The file could not be written.";
    case TraceFileError::NameTaken:
      return "A file of that name is there already.";
    case TraceFileError::SourceChanged:
      return "The file changed since it was loaded.";
  }
  return {};
}

TraceFileError WholeFileError(int error) {
  switch (error) {
    case 0:
      return TraceFileError::None;
    case ENOENT:
    case ENOTDIR:
      return TraceFileError::Missing;
    case EISDIR:
      return TraceFileError::Folder;
    case EINVAL:
    case ENXIO:  // a socket (or a device with nothing behind it) fails at its open
      return TraceFileError::NotRegular;
    default:
      return TraceFileError::Unreadable;
  }
}

// The caller's reason wins over the general text of the error. With an empty `given`, "Can not
// load file a.dat" and Empty become that message, a carriage return and "The file is empty."; with
// None the message stays alone, without a trailing carriage return.
std::string WithErrorReason(std::string_view message, TraceFileError error,
                            std::string_view given) {
  std::string text(message);
  const std::string_view reason = given.empty() ? TraceFileErrorReason(error) : given;
  if (!reason.empty()) text.append("\r").append(reason);
  return text;
}

// When both readers fail, the binary error is kept unless it is WrongMagic, so a missing file or a
// folder is also reported in the binary reader's words. WrongMagic says only that the file is not
// binary, and then the ASCII reader's reason is the useful one.
TraceReadResult ReadTraceFile(const std::string& path) {
  TraceReadResult binary = ReadBinaryTrace(path);
  if (binary.ok()) return binary;
  TraceReadResult ascii = ReadAsciiTrace(path);
  if (ascii.ok()) return ascii;
  // A file that carries the binary magic is a damaged binary file: say why as such.
  if (binary.error != TraceFileError::WrongMagic) return binary;
  return ascii;
}

// --- Point reader ---------------------------------------------------------------------------

TracePointReader::TracePointReader() = default;
// Defined here because the unique_ptr members need the complete reader types to delete them, and
// the header only declares TextLineReader.
TracePointReader::~TracePointReader() = default;

// Both open calls start here, so at most one of binary_ and text_ is set and the narrowing record
// covers one file only.
void TracePointReader::close() {
  binary_.reset();
  text_.reset();
  kind_ = 0;
  step_ = 0;
  narrowing_ = {};
}

bool TracePointReader::openBinary(const std::string& path) {
  close();
  if (path.empty()) return false;
  // Opened in a local object and moved into the member only on success: a failed open leaves the
  // reader closed, with kind 0.
  auto file = std::make_unique<BinaryTraceFile>();
  if (file->open(path) != TraceFileError::None) return false;
  step_ = file->step();
  binary_ = std::move(file);
  kind_ = kBinaryTraceFile;
  return true;
}

bool TracePointReader::openAsciiAt(const std::string& path, std::int32_t line) {
  close();
  auto in = std::make_unique<TextLineReader>();
  float step = 0;
  if (!OpenAsciiTraceAt(path, line, *in, step)) return false;
  step_ = step;
  text_ = std::move(in);
  kind_ = kAsciiTraceFile;
  return true;
}

// For text, n does not move the file: the caller must ask for consecutive points, starting with
// the line given to openAsciiAt, or the computed X will not belong to the Y read.
bool TracePointReader::readPoint(std::int32_t n, float firstX, float& x, float& y) {
  if (binary_) return binary_->readPoint(n, firstX, x, y);
  if (!text_) return false;
  std::string_view line;
  if (!text_->next(line)) return false;
  // A line that is not data holds no point: the data ended before point n.
  const linescan::DataFields fields =
      step_ != 0 ? linescan::DataFields::Y : linescan::DataFields::XY;
  // The step decides what a line must hold: Y alone when X is computed, an X and Y pair when the
  // step is 0.
  if (!linescan::IsDataLine(line.data(), line.data() + line.size(), fields)) return false;
  if (step_ != 0) {
    // Computed in double and rounded once at the end, so rounding does not build up over a long
    // trace. With firstX 10 and step 0.5, point 3 gets 10 + 0.5 x 2 = 11.
    x = static_cast<float>(static_cast<double>(firstX) +
                           static_cast<double>(step_) * static_cast<double>(n - 1));
    y = narrowing_(ReadKeyNumber(line), n);
  } else {
    double px = 0, py = 0;
    ReadDataPair(line, px, py);
    x = narrowing_(px, n, true);
    y = narrowing_(py, n);
  }
  return true;
}

int TracePointReader::descriptor() const {
  if (binary_) return binary_->descriptor();
  return text_ ? text_->descriptor() : -1;
}

// With no file open this is true, so a loop that runs until the end stops at once.
bool TracePointReader::atEnd() {
  return text_ ? text_->atEnd() : !binary_;
}

// --- Point writer ---------------------------------------------------------------------------

struct TracePointWriter::Impl {
  Impl(const std::string& path, platform::Durability durability) : file(path, durability) {}

  static constexpr std::size_t kFlushAt = 256 * 1024;
  // Points a block write adds before it looks at the buffer again.
  static constexpr std::int32_t kBlockPoints = 4096;

  platform::SafeFileWriter file;
  std::string path;
  SingleNarrowing narrow;
  std::string buffer;
  std::int16_t kind = 0;
  std::int32_t pointCount = 0;
  float step = 0;
  double firstX = 0;
  bool forceXY = false;

  // Called after each point or block; what stays below the threshold is written by commit().
  void flushIfFull() {
    if (buffer.size() >= kFlushAt) {
      file.write(buffer);
      buffer.clear();
    }
  }
};

TraceWriteResult WriterFailure(const platform::SafeFileWriter& file) {
  return WriteFailure(file.error() == platform::kErrNameTaken ? TraceFileError::NameTaken
                                                              : TraceFileError::WriteFailed,
                      file.failureDetail());
}

TracePointWriter::TracePointWriter() = default;
TracePointWriter::~TracePointWriter() = default;

TraceWriteResult TracePointWriter::open(const std::string& path, std::int16_t kind,
                                        const DataSetHeader& header, const MarkerList& markers,
                                        std::int32_t pointCount, float step, double firstX,
                                        bool forceXY, platform::Durability durability,
                                        const platform::MayReplace& replaces) {
  // Opening again drops an unfinished file without committing it, and the count restarts for the
  // new one.
  impl_.reset();
  written_ = 0;
  if (kind != kBinaryTraceFile && kind != kAsciiTraceFile)
    return WriteFailure(TraceFileError::BadRange);
  if (kind == kBinaryTraceFile && pointCount < 1) return WriteFailure(TraceFileError::BadRange);
  auto impl = std::make_unique<Impl>(path, durability);
  // The replacement rule must be set before the file is opened, since the open itself can fail on
  // it.
  replaces.setOn(impl->file);
  if (!impl->file.open()) return WriterFailure(impl->file);
  impl->kind = kind;
  impl->path = path;
  impl->pointCount = pointCount;
  impl->step = step;
  impl->firstX = firstX;
  impl->forceXY = forceXY;
  // Sized once for a full block and the longest point or binary block past it: appends never
  // allocate.
  impl->buffer.reserve(Impl::kFlushAt + 8 * Impl::kBlockPoints + 128);
  if (kind == kBinaryTraceFile) {
    impl->buffer += BinaryHeaderBytes(header, markers, pointCount, step, firstX);
  } else {
    impl->buffer += AsciiHeaderText(header, markers, firstX, step, forceXY);
  }
  // Set only once the header is buffered; after a failed open impl_ stays null, so points are
  // ignored and commit() fails.
  impl_ = std::move(impl);
  return {};
}

void TracePointWriter::writePoint(double x, double y) {
  if (!impl_) return;
  Impl& w = *impl_;
  // Raised first, so written_ is the 1-based number of the current point in the narrowing record
  // and in the X formula below.
  ++written_;
  if (w.kind == kBinaryTraceFile) {
    unsigned char b[8];
    std::size_t n = 0;
    if (w.step == 0) {
      StoreF32(b, w.narrow(x, written_, true));
      n = 4;
    }
    StoreF32(b + n, w.narrow(y, written_));
    w.buffer.append(reinterpret_cast<const char*>(b), n + 4);
  } else if (w.step == 0 || w.forceXY) {
    // The x argument is ignored when there is a step: with firstX 100 and step 2, the third point
    // gets 100 + 2 x 2 = 104.
    const double px =
        w.step != 0 ? w.firstX + static_cast<double>(w.step) * static_cast<double>(written_ - 1)
                    : x;
    AppendAsciiNumber(w.buffer, px);
    w.buffer += '\t';
    AppendAsciiNumber(w.buffer, y);
    w.buffer += "\r\n";
  } else {
    AppendAsciiNumber(w.buffer, y);
    w.buffer += "\r\n";
  }
  w.flushIfFull();
}

// The values are already single precision, so the binary path stores them without the narrowing
// check that writePoint() makes.
void TracePointWriter::writePoints(const float* x, const float* y, std::int32_t n) {
  if (!impl_) return;
  Impl& w = *impl_;
  if (w.kind != kBinaryTraceFile) {
    for (std::int32_t i = 0; i < n; ++i) writePoint(x[i], y[i]);
    return;
  }
  const bool pairs = w.step == 0;
  for (std::int32_t done = 0; done < n;) {
    const std::int32_t m = std::min(Impl::kBlockPoints, n - done);
    const std::size_t at = w.buffer.size();
    w.buffer.resize(at + static_cast<std::size_t>(m) * (pairs ? 8 : 4));
    // Taken anew for each block, because the resize sets where the block starts and the flush at
    // the end of the round may empty the buffer.
    auto* b = reinterpret_cast<unsigned char*>(w.buffer.data() + at);
    const float* __restrict xs = x + done;
    const float* __restrict ys = y + done;
    if (pairs) {
      for (std::int32_t i = 0; i < m; ++i) {
        StoreF32(b + 8 * i, xs[i]);
        StoreF32(b + 8 * i + 4, ys[i]);
      }
    } else {
      StoreF32s(b, ys, static_cast<std::size_t>(m));
    }
    done += m;
    written_ += m;
    w.flushIfFull();
  }
}

// Takes impl_ away at once, so a writer commits one time: a second call fails, and later points
// are ignored until the next open().
TraceWriteResult TracePointWriter::commit(const std::string& holder) {
  if (!impl_) return WriteFailure(TraceFileError::WriteFailed);
  std::unique_ptr<Impl> w = std::move(impl_);
  // A binary file must hold exactly the points its header announces.
  if (w->kind == kBinaryTraceFile && written_ != w->pointCount) {
    // With 1000 points announced and 999 written, the new file is dropped here. ASCII files skip
    // this check, as their pointCount is not used.
    w->file.discard();
    return WriteFailure(TraceFileError::WriteFailed);
  }
  if (!w->buffer.empty()) w->file.write(w->buffer);
  if (!w->file.commit()) return WriterFailure(w->file);
  TraceWriteResult r;
  r.notice = w->narrow.text(holder.empty() ? "The file " + w->path : holder);
  r.written = w->file.written();
  return r;
}

}  // namespace data
