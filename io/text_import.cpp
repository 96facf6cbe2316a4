#include "io/text_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/typed_number.h"
#include "platform/text_mark.h"

namespace io {

namespace {

// A row keeps at most this much text: its number is read from the start, and a binary file
// without line ends must not be held whole.
constexpr std::size_t kMaxRowText = 65536;

bool isBlankLine(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

// The end of the column that begins at `from`: the next separator that is not between double
// quotes (a spreadsheet program quotes a field that holds the separator, as "1,5" in a CSV where
// the decimal mark is a comma), else the end of the text.
std::size_t columnEnd(std::string_view text, char separator, std::size_t from = 0) {
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == separator && !quoted) return i;
    if (text[i] == '"') quoted = !quoted;
  }
  return text.size();
}

class RowCollector {
 public:
  RowCollector(ImportLayout layout, char separator, bool skipBlank)
      : layout_(layout), separator_(separator), skipBlank_(skipBlank) {
    rows_.X.reserve(1001);
    rows_.Y.reserve(1001);
  }
  // False once the rows are full (the line was not taken).
  bool add(std::string line) {
    if (skipBlank_ && isBlankLine(line)) return true;
    if (rows_.LineCount >= kMaxImportRows) {
      rows_.Truncated = true;
      return false;
    }
    if (line.size() > kMaxRowText) line.resize(kMaxRowText);
    std::string x;
    if (layout_ == ImportLayout::XY) {
      const std::size_t end = columnEnd(line, separator_);
      x = line.substr(0, end);
      line.erase(0, std::min(end + 1, line.size()));
    }
    rows_.X.push_back(std::move(x));
    rows_.Y.push_back(std::move(line));
    ++rows_.LineCount;
    return true;
  }
  ImportRows take() { return std::move(rows_); }

 private:
  ImportLayout layout_;
  char separator_;
  bool skipBlank_;
  ImportRows rows_;
};

// Feeds the lines of a chunk of text to rows; `pending` carries an unfinished line and `cr`
// a CR that may be followed by LF in the next chunk. False once rows are full.
bool feed(std::string_view chunk, std::string& pending, bool& cr, RowCollector& rows) {
  for (char c : chunk) {
    if (cr) {
      cr = false;
      if (c == '\n') continue;
    }
    if (c == '\r' || c == '\n') {
      cr = c == '\r';
      if (!rows.add(std::move(pending))) return false;
      pending.clear();
    } else if (pending.size() <= kMaxRowText) {
      pending += c;
    }
  }
  return true;
}

}  // namespace

char ColumnSeparator(const std::string& boxText) {
  if (boxText == "Tab") return '\t';
  if (boxText == "Space" || boxText.empty()) return ' ';
  return boxText[0];
}

ImportRows SplitImportText(const std::string& text, ImportLayout layout, char separator,
                           bool skipBlankLines) {
  RowCollector rows(layout, separator, skipBlankLines);
  std::string pending;
  bool cr = false;
  if (feed(text, pending, cr, rows) && !pending.empty()) rows.add(std::move(pending));
  return rows.take();
}

bool ReadTextFileRows(const std::string& path, ImportLayout layout, char separator,
                      ImportRows& rows) {
  rows = ImportRows{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  RowCollector collector(layout, separator, true);
  std::string pending;
  bool cr = false;
  bool whole = true;
  char buffer[65536];
  // The text is read as its byte-order mark says: UTF-8 or UTF-16 (what spreadsheet programs
  // write as "CSV UTF-8" and "Unicode text") turned into the program's own Windows-1252.
  std::optional<platform::Cp1252Decoder> decoder;
  std::string decoded;
  bool full = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      whole = false;
      break;
    }
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (!decoder) {
      std::size_t mark = 0;
      decoder.emplace(platform::TextMarkOf(bytes, mark));
      bytes.remove_prefix(mark);
    }
    decoded.clear();
    if (n == 0) {
      decoder->finish(decoded);
    } else {
      decoder->decode(bytes, decoded);
    }
    if (!feed(decoded, pending, cr, collector)) {
      full = true;
      break;
    }
    if (n == 0) break;
  }
  if (!full && whole && !pending.empty()) collector.add(std::move(pending));
  ::close(fd);
  rows = collector.take();
  if (!whole) rows.Truncated = true;
  return true;
}

std::string TooManyRowsText() {
  // The count joined as a number: with its leading blank.
  return "WARNING : too many data, arrays will be truncated to " + core::VbStrText(kMaxImportRows) +
         " points";
}

bool ClickCutRow(CutRows& cuts, std::int16_t lineCount, int labelIndex, int firstShown,
                 bool leftButton) {
  const int r = firstShown + labelIndex - 1;
  const bool outside = labelIndex <= 0 || r <= 0 || r > lineCount;
  if (leftButton) {
    if (outside) {
      cuts.Top = -1;
    } else if (cuts.Bottom != -1 && r >= cuts.Bottom) {
      return false;
    } else {
      cuts.Top = static_cast<std::int16_t>(r);
    }
  } else {
    if (outside) {
      cuts.Bottom = -1;
    } else if (cuts.Top >= r) {
      return false;
    } else {
      cuts.Bottom = static_cast<std::int16_t>(r);
    }
  }
  return true;
}

bool IsRowCut(const CutRows& cuts, int row) {
  return row <= cuts.Top || (cuts.Bottom != -1 && row >= cuts.Bottom);
}

TextImportResult BuildTextImport(ImportRows& rows, const CutRows& cuts,
                                 const TextImportRequest& request) {
  TextImportResult result;
  const bool xy = request.Layout == ImportLayout::XY;
  double firstX = 0, stepX = 0;
  if (!xy) {
    // A box's number beyond the range of a double is none the import takes, never 0.
    if (!data::ReadTypedNumber(request.StepXText, stepX)) {
      result.message = "Incorrect data format";
      return result;
    }
    if (!(stepX > 0)) {
      result.message = "dX must be superior to 0";
      return result;
    }
    if (!data::ReadTypedNumber(request.FirstXText, firstX)) {
      result.message = "Incorrect data format";
      return result;
    }
  }
  const int f = cuts.Top + 1 > 0 ? cuts.Top + 1 : 1;
  const int l = cuts.Bottom != -1 ? cuts.Bottom - 1 : rows.LineCount;
  const int n = l - f + 1;
  if (n < kMinImportPoints) {
    result.message = "Not enough points";
    return result;
  }
  if (n > kMaxImportPoints) {
    result.message = "Too many points";
    return result;
  }
  ImportedTrace& t = result.trace;
  t.X.assign(static_cast<std::size_t>(n) + 1, 0.0);
  t.Y.assign(static_cast<std::size_t>(n) + 1, 0.0);
  t.PointCount = n;
  // A text loses its quotes and its decimal commas become points.
  auto clean = [](std::string& text) {
    text = std::string(data::StripQuotes(text));
    data::CommaToPoint(text);
  };
  auto yColumnEnd = [&request](std::string_view text) {
    return columnEnd(text, request.Separator, std::min(text.find_first_not_of(" \t"), text.size()));
  };
  // A field that holds no number is NaN, never 0; the rows that held one are counted.
  std::int32_t unread = 0;
  int firstUnreadRow = 0;
  bool beyond = false;
  auto read = [&](std::string_view field, double& value, int row) {
    if (data::ReadDataNumber(field, value, data::NumberForm::Import, &beyond)) return;
    if (unread++ == 0) firstUnreadRow = row;
  };
  bool ascending = true;
  for (int i = f; i <= l; ++i) {
    const std::size_t a = static_cast<std::size_t>(i - f + 1);
    std::string& y = rows.Y[static_cast<std::size_t>(i)];
    if (xy) {
      // The Y column is the Y text's first, cut at the separator before its decimal commas are
      // read (with "." as the separator a comma is the decimal mark); blanks before it are no
      // separator.
      const std::string_view text(y);
      const std::size_t end = yColumnEnd(text);
      std::string column(text.substr(0, end));
      clean(column);
      read(column, t.Y[a], i);
      // Stored back cleaned, unless its cleaned text would be cut in two at a second reading
      // (with "." as the separator, or a quoted separator).
      if (yColumnEnd(column) == column.size()) y = column + std::string(text.substr(end));
      std::string& x = rows.X[static_cast<std::size_t>(i)];
      clean(x);
      read(x, t.X[a], i);
      if (a > 1 && !(t.X[a] >= t.X[a - 1])) ascending = false;
    } else {
      clean(y);
      read(y, t.Y[a], i);
      t.X[a] = static_cast<double>(i - f) * stepX + firstX;
      // First X and X Step may put an X beyond the range of a double: no X the import takes.
      if (!std::isfinite(t.X[a])) beyond = true;
    }
    if (beyond) {
      result.message = "Incorrect data format";
      return result;
    }
  }
  // The header keeps the first and the last X in single precision: one that it cannot hold
  // would be shown as another (an infinity, or 0), so the import says which and takes none.
  for (const std::size_t a : {std::size_t{1}, static_cast<std::size_t>(n)}) {
    if (!core::SingleLoses(t.X[a])) continue;
    const int row = f + static_cast<int>(a) - 1;
    std::string shown, name;
    if (xy) {
      shown = rows.X[static_cast<std::size_t>(row)];
      name = "the X of row " + std::to_string(row);
    } else if (a == 1) {
      shown = request.FirstXText;
      name = "First X";
    } else {
      shown = core::FormatSignificant(t.X[a], 6, false);
      name = "the last X that First X and X Step give";
    }
    result.message = "Incorrect data format\r" + core::SingleRefusalText(shown, name, t.X[a]);
    return result;
  }
  if (unread > 0)
    result.notice = (unread == 1 ? std::string("1 field") : std::to_string(unread) + " fields") +
                    " of the rows kept " + (unread == 1 ? "is" : "are") +
                    " not a number (the first in row " + std::to_string(firstUnreadRow) +
                    "): " + (unread == 1 ? "its value is" : "their values are") + " NaN.";
  data::DataSetHeader& h = t.Header;
  h.XUnit = request.UnitX;
  h.YUnit = request.UnitY;
  h.Comment = request.Clipboard ? "Imported from Clipboard" : "Imported File";
  h.Decimation = 0;
  h.FirstX = static_cast<float>(t.X[1]);
  h.LastX = static_cast<float>(t.X[static_cast<std::size_t>(n)]);
  h.PointCount = n;
  h.FileKind = data::kInNoFile;
  h.XAscending = (!xy || ascending) ? -1 : 0;
  t.FileName = request.Clipboard ? std::string("Clipboard") : request.FileNameText;
  result.ok = true;
  return result;
}

}  // namespace io
