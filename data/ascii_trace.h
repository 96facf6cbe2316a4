#pragma once
// The ASCII trace file (.fxa): a magic line, key lines ("KEY" TAB value) for the comment, the
// stopped-flow texts, the units, the markers, the X step and the first X, the "_DATA" line, then
// one data line per point (Y alone with a constant step, X TAB Y otherwise), CR LF line ends.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_set_header.h"
#include "data/text_lines.h"
#include "data/trace_data.h"
#include "platform/safe_write.h"

namespace data {

namespace fxa {
inline constexpr std::string_view kMagicLine = "\"FLUX-ORA ASCII FILE\"";
inline constexpr std::string_view kMultiMagicLine = "\"FLUX-ORA MULTI-Y ASCII FILE\"";
inline constexpr std::string_view kDataLine = "\"_DATA\"";
}  // namespace fxa

// A line of a text data file as its messages show it: cut after 80 characters.
std::string ShownLine(std::string_view line);
// Why line `number` of a text file is refused for not being `what` (which ends the sentence):
// "Line <number> of the file, <the line shown>, is not <what>", or, for an empty line, "Line
// <number> of the file is empty, not <what>".
std::string LineRefusal(std::int64_t number, std::string_view line, std::string_view what);

// The lines of a text file's header as a reader reads them, for what it says of the one read
// last where a key belonged: the line numbered from the magic line (1).
class HeaderLines {
 public:
  // Reads the next line of `in` and splits it into its key and value (KeyLineTexts), both empty
  // at the end of the file; false when no line was left.
  bool next(TextLineReader& in, std::string& key, std::string& value);
  // The line read last as the file holds it; empty at the end of the file.
  const std::string& line() const { return line_; }
  // Why the line read last is refused where a key line belonged when it is no key line: not a
  // key and its value separated by a TAB (the "_DATA" line aside), naming it. Empty for a key
  // line or at the end of the file (the reader's own reason holds then).
  std::string refusal() const;
  // Why the line read last is refused where the key line `key` belonged: its refusal where it is
  // no key line, else that it stands there, naming it. Empty at the end of the file.
  std::string misplaced(std::string_view key) const;
  // The number of the line read last.
  std::int64_t number() const { return number_; }

 private:
  std::int64_t number_ = 1;
  bool ended_ = false;
  std::string line_;
};

// The number of a header key line kept in single precision (a marker, the X step, the first X):
// BadHeader when `value` holds no number, Unheld when it holds one single precision cannot hold
// (beyond its range, or too small for it), or when a value that `placesX` (a step, a first X)
// is an infinity or a NaN, with `refusal` naming the key and the value.
TraceFileError ReadHeaderSingle(std::string_view value, std::string_view key, double& number,
                                std::string& refusal, bool placesX);

// Why a trace of `points` points from `firstX` by `step` cannot be held: its last X lies beyond
// the range of the header's single-precision last X. Empty when it can.
std::string LastXRefusal(double firstX, double step, std::int64_t points);
// Why a file whose data, after its "_DATA" line (line `dataLine` of the file) at `dataStart`,
// hold no data line holds none: the line that stands where they begin, named, is not a Y for each
// of `yColumns` columns (after its X `withX`), or is empty; at the end of the file, no data.
std::string NoDataReason(TextLineReader& in, std::int64_t dataStart, std::int64_t dataLine,
                         int yColumns, bool withX);
// Whether a file may hold a trace of `points` points as a first X and a step that its readers
// accept: single precision holds the first X and the last X they give. A writer keeps every X of
// another trace.
bool StepFormHolds(double firstX, float step, std::int64_t points);

// Read size of the readers that look at a few lines of a file (its key lines, the lines around a
// range's ends) before a read of the whole file.
inline constexpr std::size_t kKeyLinesChunk = 4096;

// An ASCII trace file whose key lines have been read and whose data lines have been counted.
// Reads data lines by number, going forward through the file (back to the first data line when
// an earlier line is asked for).
class AsciiTraceFile {
 public:
  explicit AsciiTraceFile(std::size_t chunkSize = TextLineReader::kDefaultChunk);

  TraceFileError open(const std::string& path);
  // Reads the key lines up to the "_DATA" line and leaves the reader on data line 1, without
  // counting the data lines: for a caller that counts them itself (setDataLineCount). With
  // `keysWithin`, the first read stops at that offset (the key lines are all a caller may want).
  TraceFileError openKeys(const std::string& path, std::int64_t keysWithin = 0);
  void setDataLineCount(std::int32_t lines);
  void close() { in_.close(); }

  TextLineReader& reader() { return in_; }
  std::int64_t dataStart() const { return dataStart_; }
  // Whether the zoom re-read, which wants the whole magic line and finds the data in its own
  // way, finds the same data lines in this file.
  bool rereadable() const { return rereadable_; }

  // Comment, stopped-flow texts, units and XStep as the key lines give them.
  const DataSetHeader& header() const { return header_; }
  const MarkerList& markers() const { return markers_; }
  double step() const { return step_; }
  double firstX() const { return firstX_; }
  // What a data line holds: its Y alone with a step, else its X and its Y.
  linescan::DataFields dataFields() const {
    return step_ != 0 ? linescan::DataFields::Y : linescan::DataFields::XY;
  }
  std::int32_t dataLineCount() const { return lines_; }
  // The number of the "_DATA" line in the file, counted from the magic line (1).
  std::int64_t dataLine() const { return dataLine_; }
  // Why the last open refused the file where its error alone does not say it (the line or the
  // key at fault); empty otherwise.
  const std::string& refusal() const { return refusal_; }

  // Data lines first, first + factor, ... (count of them) into X[1..count] and Y[1..count]; the
  // arrays grow when they are too short. With a non-zero step a line is Y and X is computed.
  // False when a line lies outside 1..dataLineCount() or the file changed under us.
  bool readPoints(std::int32_t first, std::int32_t factor, std::int32_t count,
                  std::vector<double>& X, std::vector<double>& Y);

 private:
  bool moveTo(std::int32_t n);

  TextLineReader in_;
  DataSetHeader header_;
  MarkerList markers_;
  double step_ = 0;
  double firstX_ = 0;
  std::int32_t lines_ = 0;
  std::int64_t dataStart_ = 0;
  std::int64_t dataLine_ = 0;
  std::int32_t nextLine_ = 1;  // data line the reader is on
  bool rereadable_ = false;
  std::string refusal_;
};

// Reads a whole file: up to 8000 data lines all of them, beyond that 1000 (every
// (count div 1000)-th line from the first; Decimation = that factor). FileKind 2, FromMultiY 0,
// XAscending -1.
TraceReadResult ReadAsciiTrace(const std::string& path);

// A number as the trace files write it, "." as the decimal mark: 6 significant digits
// (core::FormatSignificant(value, 6, false), byte for byte) where they read back as the value the
// trace keeps (core::ReadsBackAs), else the fewest more that do.
std::string AsciiNumberText(double value);
// The same appended to out, without a text of its own: the writers' way for every data line.
void AppendAsciiNumber(std::string& out, double value);

// Key lines as the text data files write them: "KEY" TAB "text" and "KEY" TAB number, CR LF.
void AppendTextKeyLine(std::string& out, std::string_view key, std::string_view text);
void AppendNumberKeyLine(std::string& out, std::string_view key, double value);
// Calls f for each line of a multi-line text (split at CR LF, or a CR or LF alone).
void ForEachTextLine(std::string_view text, const std::function<void(std::string_view)>& f);

// Lines 1 to 9 of a file: magic, comment, stopped-flow texts, units, markers, step (0 when
// forceXY is set), first X (only with a non-zero step and first X), "_DATA". CR LF line ends.
std::string AsciiHeaderText(const DataSetHeader& header, const MarkerList& markers, double firstX,
                            float deltaX, bool forceXY);

// Writes points first..last of X and Y (1-based) as a complete file, replacing any file of that
// name only once the new one is complete. With forceXY every line holds X and Y. `replaces` says
// what it may replace: a known file only, or nothing at all (TracePointWriter::open).
TraceWriteResult WriteAsciiData(const std::string& path, const std::vector<double>& X,
                                const std::vector<double>& Y, std::int32_t first, std::int32_t last,
                                const DataSetHeader& header, const MarkerList& markers,
                                bool forceXY, const platform::MayReplace& replaces = {});

// What a load says of the text after the data of a file of `points` points (or rows), from
// offset `from` of the open file to its end: the lines that hold anything (an empty line or two
// at the end say nothing), or the bytes when there are too many to count. Empty when there is
// nothing.
std::string TextAfterDataNotice(const std::string& path, TextLineReader& in, std::int64_t from,
                                std::int64_t points);

// Opens a single or multi-column ASCII trace file so that the next line read is data line
// `line`; deltaX receives the file's step. False (reader closed) for a missing or empty file, a
// first line that is not exactly a magic line, no step line before the end, a step that is not
// a number, or fewer data lines.
bool OpenAsciiTraceAt(const std::string& path, std::int32_t line, TextLineReader& in,
                      float& deltaX);

}  // namespace data
