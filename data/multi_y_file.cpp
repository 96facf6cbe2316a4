#include "data/multi_y_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/data_line_index.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/line_scan.h"
#include "data/text_lines.h"
#include "data/trace_arrays.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"

namespace data {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kRowWidth = 8;

std::string trimSpaces(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// Slots of the selected legend positions, in legend order.
std::vector<int> selectedSlots(const data::PlotSet& set, const LegendSelection& selected) {
  std::vector<int> slots;
  const int plots = std::min<int>(set.PlotCount, data::kMaxSlots);
  for (int i = 1; i <= plots; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (selected[static_cast<std::size_t>(i)] != 0 && k >= 1 && k <= data::kMaxSlots)
      slots.push_back(k);
  }
  return slots;
}

bool validSlot(int k) {
  return k >= 1 && k <= data::kMaxSlots;
}

}  // namespace

std::string MultiYHeaderText(const data::PlotSet& set, const LegendSelection& selected,
                             int referenceSlot, const MarkerList& markers, float deltaX,
                             double firstX) {
  const std::vector<int> slots = selectedSlots(set, selected);
  std::string out = kMultiYMagicLine;
  out += kCrLf;
  const std::string xUnit = validSlot(referenceSlot)
                                ? set.Slot[static_cast<std::size_t>(referenceSlot)].Header.XUnit
                                : std::string();
  AppendTextKeyLine(out, "_UNITX", xUnit);
  AppendNumberKeyLine(out, "_NBY", static_cast<double>(slots.size()));
  for (std::size_t c = 0; c < slots.size(); ++c) {
    AppendTextKeyLine(out, "_UNITY" + std::to_string(c + 1),
                      set.Slot[static_cast<std::size_t>(slots[c])].Header.YUnit);
  }
  const int markerCount = std::min<int>(markers.Count, static_cast<int>(markers.X.size()) - 1);
  for (int i = 1; i <= markerCount; ++i)
    AppendNumberKeyLine(out, "_MARK", markers.X[static_cast<std::size_t>(i)]);
  for (std::size_t c = 0; c < slots.size(); ++c) {
    const std::string key = "_COMMENT" + std::to_string(c + 1);
    ForEachTextLine(trimSpaces(set.Slot[static_cast<std::size_t>(slots[c])].Header.Comment),
                    [&](std::string_view line) { AppendTextKeyLine(out, key, trimSpaces(line)); });
  }
  AppendNumberKeyLine(out, "_DELTAX", deltaX);
  if (deltaX > 0 && firstX != 0) AppendNumberKeyLine(out, "_FIRSTX", firstX);
  out += fxa::kDataLine;
  out += kCrLf;
  return out;
}

TraceWriteResult WriteMultiYData(const std::string& path, const std::vector<double>& X,
                                 const SlotArrays& Y, const data::PlotSet& set,
                                 const LegendSelection& selected, int referenceSlot,
                                 const MarkerList& markers, std::int32_t first, std::int32_t last,
                                 double firstX, bool forceXY,
                                 const platform::MayReplace& replaces) {
  const std::vector<int> slots = selectedSlots(set, selected);
  if (slots.empty() || first < 1 || last < first || static_cast<std::size_t>(last) >= X.size())
    return WriteFailure(TraceFileError::BadRange);
  for (int k : slots) {
    if (static_cast<std::size_t>(last) >= Y[static_cast<std::size_t>(k)].size())
      return WriteFailure(TraceFileError::BadRange);
  }
  float step = forceXY ? 0.0f : core::FindConstantStep(X, first, last);
  // A first X or a last X its readers would refuse: every row keeps its X.
  if (!StepFormHolds(firstX, step, last - first + 1)) step = 0;
  platform::SafeFileWriter file(path);
  replaces.setOn(file);
  if (!file.open()) return WriteFailure(TraceFileError::WriteFailed, file.failureDetail());
  std::string out = MultiYHeaderText(set, selected, referenceSlot, markers, step, firstX);
  std::string row;
  for (std::int32_t j = first; j <= last; ++j) {
    row.clear();
    if (!(step > 0)) row = AsciiNumberText(X[static_cast<std::size_t>(j)]);
    for (int k : slots) {
      if (!row.empty()) row += '\t';
      std::string y = AsciiNumberText(Y[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)]);
      if (y.size() < kRowWidth) y.resize(kRowWidth, ' ');
      row += y;
    }
    out += row;
    out += kCrLf;
    if (out.size() >= (1 << 18)) {
      file.write(out);
      out.clear();
    }
  }
  file.write(out);
  if (!file.commit()) return WriteFailure(TraceFileError::WriteFailed, file.failureDetail());
  TraceWriteResult r;
  r.written = file.written();
  return r;
}

TraceWriteResult SaveMultiYFile(const std::string& path, const data::PlotSet& set,
                                int referenceSlot, const MarkerList& markers,
                                const platform::MayReplace& replaces) {
  const LegendSelection& selected = gSaveOptions.Selected;
  const bool forceXY = gSaveOptions.ForceXYAscii != 0;
  if (!validSlot(referenceSlot)) return WriteFailure(TraceFileError::BadRange);
  const data::DataSet& reference = set.Slot[static_cast<std::size_t>(referenceSlot)];
  if (reference.Header.Decimation != 0) {
    platform::MsgBox(kHugeMultiYMessage);
    return TraceWriteResult{TraceFileError::BadRange, kHugeMultiYMessage, {}, {}};
  }
  // Each selected trace in file units; the common X is that of the last one in legend order.
  std::vector<double> commonX(1, 0.0);
  SlotArrays Y;
  for (int k : selectedSlots(set, selected)) {
    const data::DataSet& s = set.Slot[static_cast<std::size_t>(k)];
    std::vector<double> x, y;
    // Never more points than the arrays hold.
    const auto held = static_cast<std::int32_t>(std::min(s.X.size(), s.Y.size())) - 1;
    std::int32_t n = 0;
    data::CopyXYArrays(x, y, n, s.X, s.Y, std::min(s.PointCount, held));
    data::ConvertTraceUnits(x, y, n, set.XUnit, set.XMilli, set.YMilli, "Standart Units");
    commonX = std::move(x);
    Y[static_cast<std::size_t>(k)] = std::move(y);
  }
  return WriteMultiYData(path, commonX, Y, set, selected, referenceSlot, markers, 1,
                         reference.PointCount, reference.Header.FirstX, forceXY, replaces);
}

namespace {

// One column as it is read, before it is given a slot.
struct Column {
  std::string yUnit;
  std::string comment;
  std::vector<double> Y;
};

bool nonEmptyFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

std::int16_t ReadMultiYFile(const std::string& path, data::PlotSet& set, MarkerList& markers,
                            std::string* notice) {
  constexpr std::int16_t kNotMulti = 0, kMalformed = -1;
  if (notice) notice->clear();
  if (!nonEmptyFile(path)) return kNotMulti;
  TextLineReader in;
  std::string_view line;
  if (!in.open(path) || !in.next(line)) return kMalformed;
  if (line != kMultiYMagicLine) return kNotMulti;

  std::string key, value;
  HeaderLines keys;
  // The next key line; the line read last is what a refusal names.
  auto readOn = [&] { keys.next(in, key, value); };
  // Why the file is refused, for the load to say.
  auto refuseFor = [&](std::string why) {
    if (notice) *notice = std::move(why);
    return kMalformed;
  };
  // A read that failed (the file cut or unreadable meanwhile).
  auto unreadable = [&] {
    return refuseFor(std::string(TraceFileErrorReason(TraceFileError::Unreadable)));
  };
  // A line that is not the `wanted` key line that belongs there, named; at the end of the file,
  // no data.
  auto refuse = [&](std::string_view wanted) {
    std::string why = keys.misplaced(wanted);
    return refuseFor(why.empty() ? std::string(TraceFileErrorReason(TraceFileError::MissingData))
                                 : why);
  };
  // A header value that single precision cannot hold, or that is no number: the file is refused
  // naming it.
  auto single = [&](double& to, bool placesX) {
    std::string why;
    if (ReadHeaderSingle(value, key, to, why, placesX) == TraceFileError::None) return true;
    if (notice) *notice = why;
    return false;
  };
  readOn();
  if (key != "_UNITX") return refuse("_UNITX");
  const std::string xUnit = value;
  readOn();
  if (key != "_NBY") return refuse("_NBY");
  // A key line's number that holds none leaves the file malformed.
  double number = 0;
  const bool counted = ReadDataNumber(value, number);
  const double columns = core::RoundHalfEven(number);
  if (!counted || !(columns >= 1))  // a file of no trace
    return refuseFor("The value " + trimSpaces(value) + " of \"_NBY\" is not a number of columns.");

  // Room: free slots in slot order, as many as there are columns.
  std::vector<int> free;
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    if (set.Slot[static_cast<std::size_t>(k)].isFree()) free.push_back(k);
  }
  if (columns + set.PlotCount > data::kMaxSlots || columns > static_cast<double>(free.size())) {
    platform::MsgBox("Impossible to load more than " + std::to_string(data::kMaxSlots) +
                     " plots in the same window.");
    return kMalformed;
  }
  const auto n = static_cast<std::size_t>(columns);

  std::vector<Column> cols(n);
  for (std::size_t k = 0; k < n; ++k) {
    readOn();
    const std::string wanted = "_UNITY" + std::to_string(k + 1);
    if (key != wanted) return refuse(wanted);
    cols[k].yUnit = value;
  }
  MarkerList readMarkers;
  readMarkers.Count = 0;
  readOn();
  while (key == "_MARK") {
    if (readMarkers.Count >= kMaxMarkers)
      return refuseFor("The file holds more than " + std::to_string(kMaxMarkers) + " markers.");
    if (!single(number, false)) return kMalformed;
    ++readMarkers.Count;
    readMarkers.X[static_cast<std::size_t>(readMarkers.Count)] = static_cast<float>(number);
    readOn();
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::string wanted = "_COMMENT" + std::to_string(k + 1);
    if (key != wanted) continue;
    cols[k].comment = trimSpaces(value);
    readOn();
    while (key == wanted) {
      cols[k].comment += kCrLf;
      cols[k].comment += trimSpaces(value);
      readOn();
    }
  }
  double step = 0, firstX = 0;
  if (key != "_DELTAX") return refuse("_DELTAX");
  if (!single(step, true)) return kMalformed;
  readOn();
  if (key == "_FIRSTX") {
    if (!single(firstX, true)) return kMalformed;
    readOn();
  }
  if (key.substr(0, 5) != "_DATA") return refuse("_DATA");
  // A row holds a Y for every column, after its X where there is no step; one that lacks a
  // column ends the data as a field that holds no number does.
  const linescan::DataFields fields =
      linescan::DataFields::Columns(static_cast<int>(n), step == 0);
  const std::int64_t dataLine = keys.number(), dataStart = in.tell();
  std::int64_t dataEnd = 0;
  const std::int64_t rows = CountDataLines(in, key, fields, &dataEnd);
  if (in.failed()) return unreadable();
  if (rows < 1)
    return refuseFor(NoDataReason(in, dataStart, dataLine, static_cast<int>(n), step == 0));
  if (rows > std::numeric_limits<std::int32_t>::max())
    return refuseFor(std::string(TraceFileErrorReason(TraceFileError::TooManyLines)));
  if (step != 0) {
    if (std::string why = LastXRefusal(firstX, step, rows); !why.empty()) return refuseFor(why);
  }
  const std::int64_t factor = rows > kMaxWholePoints ? rows / kDecimatedPoints : 1;
  const std::int32_t loaded =
      static_cast<std::int32_t>(rows > kMaxWholePoints ? kDecimatedPoints : rows);

  std::vector<double> X(static_cast<std::size_t>(loaded) + 1, 0.0);
  for (Column& c : cols) c.Y.assign(static_cast<std::size_t>(loaded) + 1, 0.0);
  std::string lastRow;
  // Where the rows read start, for the zooms into a huge file (the index of every later read).
  const bool huge = rows > kMaxWholePoints;
  DataLineIndex index;
  if (huge) {
    index.path = path;
    index.stamp = in.stamp();
    index.lines = rows;
    index.dataStart = in.tell();
    index.keys.step = step;
    index.keys.firstX = firstX;
    index.keys.columns = static_cast<int>(n);
    index.stride = factor;
  }
  // The counted rows are data: each of their fields holds a number.
  for (std::int32_t j = 1; j <= loaded; ++j) {
    if (huge) index.offset.push_back(in.tell());
    if (!in.next(line)) return unreadable();
    DataLineFields row(line);
    std::string_view field;
    double x = 0;
    if (step != 0) {
      x = step * static_cast<double>(factor) * (j - 1) + firstX;
    } else {
      row.next(field);
      ReadDataNumber(field, x);
      if (j == 1) firstX = x;
    }
    X[static_cast<std::size_t>(j)] = x;
    for (Column& c : cols) {
      double y = 0;
      row.next(field);  // counted as data: the row holds every column
      ReadDataNumber(field, y);
      c.Y[static_cast<std::size_t>(j)] = y;
    }
    if (j == loaded) {
      lastRow.assign(line);
    } else if (in.skip(factor - 1) != factor - 1) {
      return unreadable();
    }
  }
  double lastX = 0;
  if (step != 0) {
    lastX = static_cast<double>(rows - 1) * step + firstX;
  } else {
    // The X of the last data row, which a decimated load has not read yet; the position of the
    // row after the rows kept, when there is one.
    std::int64_t row = static_cast<std::int64_t>(loaded - 1) * factor + 2;
    for (;;) {
      if (huge && row == static_cast<std::int64_t>(index.offset.size()) * factor + 1)
        index.offset.push_back(in.tell());
      if (!in.next(line) || !linescan::IsDataLine(line.data(), line.data() + line.size(), fields))
        break;
      lastRow.assign(line);
      ++row;
    }
    lastX = ReadKeyNumber(lastRow);
  }
  if (in.failed()) return unreadable();
  // What followed the rows, which their count left out.
  if (notice) *notice = TextAfterDataNotice(path, in, dataEnd, rows);

  const FileIdentity source = in.kept();
  if (huge) {
    // Where the positions noted hold only rows the count passed, and a scan of every X for a
    // file with X on every row, as a trace's load starts them.
    while (static_cast<std::int64_t>(index.offset.size()) > (rows - 1) / factor + 1)
      index.offset.pop_back();
    index.maxBefore.push_back(-std::numeric_limits<double>::infinity());
    std::lock_guard lock(DataLineIndexes().mutex());
    DataLineIndex& kept = DataLineIndexes().put(std::move(index));
    if (step == 0) StartXScan(kept);
  }
  // Everything read: give the columns their slots.
  for (std::size_t k = 0; k < n; ++k) {
    const int slot = free[k];
    data::DataSet& s = set.Slot[static_cast<std::size_t>(slot)];
    s.X = X;
    s.Y = std::move(cols[k].Y);
    s.PointCount = loaded;
    s.FileName = path;
    DataSetHeader h;
    h.XUnit = xUnit;
    h.YUnit = cols[k].yUnit;
    h.Comment = cols[k].comment;
    h.XStep = step;
    h.Decimation = static_cast<decltype(h.Decimation)>(rows > kMaxWholePoints ? factor : 0);
    h.PointCount = static_cast<std::int32_t>(rows);
    h.FirstX = static_cast<float>(firstX);
    h.LastX = static_cast<float>(lastX);
    h.FileKind = kAsciiTraceFile;
    h.FromMultiY = -1;
    h.MultiYColumn = static_cast<std::int16_t>(k + 1);
    h.XAscending = -1;
    h.Source = source;
    s.Header = std::move(h);
    set.SlotOrder[static_cast<std::size_t>(set.PlotCount) + k + 1] =
        static_cast<std::int16_t>(slot);
  }
  set.PlotCount = static_cast<std::int16_t>(set.PlotCount + static_cast<std::int16_t>(n));
  markers = readMarkers;
  return static_cast<std::int16_t>(n);
}

}  // namespace data
