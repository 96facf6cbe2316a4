// Any bytes given to the ASCII trace reader: no crash, no endless search, the same result
// whatever the size of the read buffer; what it accepts is written and read back. The bytes as a
// data block: the pass over them counts the lines that the line rule, line by line, calls data,
// with every vector unit.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/line_scan.h"
#include "data/text_lines.h"
#include "data/trace_file.h"
#include "fuzz_input.h"

namespace {

bool Same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckRead(const std::string& in, std::size_t chunk, std::int32_t line, bool forceXY) {
  static const std::string binary = fuzz::WorkFile("out.fxw");
  static const std::string ascii = fuzz::WorkFile("out.fxa");

  data::TraceReadResult r = data::ReadAsciiTrace(in);
  data::TraceReadResult any = data::ReadTraceFile(in);
  fuzz::Check(any.ok() || any.message == "Can not load file " + in);

  // A small buffer splits lines and CR LF pairs between reads: nothing may change.
  data::AsciiTraceFile small(chunk);
  const data::TraceFileError e = small.open(in);
  fuzz::Check(e == r.error);

  data::TextLineReader at;
  float step = 0;
  if (data::OpenAsciiTraceAt(in, line, at, step)) {
    std::string_view text;
    fuzz::Check(at.next(text));
  }

  if (!r.ok()) return;
  const data::TraceData& t = r.trace;
  fuzz::Check(t.Count >= 1 && t.X.size() > static_cast<std::size_t>(t.Count) &&
              t.Y.size() > static_cast<std::size_t>(t.Count));
  fuzz::Check(t.Markers.Count >= 0 && t.Markers.Count <= data::kMaxMarkers);
  fuzz::Check(small.dataLineCount() == t.Header.PointCount);
  std::vector<double> X, Y;
  const std::int32_t factor = t.Header.Decimation == 0 ? 1 : t.Header.Decimation;
  fuzz::Check(small.readPoints(1, factor, t.Count, X, Y));
  for (std::int32_t i = 1; i <= t.Count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    fuzz::Check(Same(X[k], t.X[k]) && Same(Y[k], t.Y[k]));
  }

  // What the reader accepts, the writers write and the readers read back.
  // Number formatting is slow under the sanitizers: a few points say as much.
  const std::int32_t n = std::min<std::int32_t>(t.Count, 64);
  fuzz::Check(data::WriteAsciiData(ascii, t.X, t.Y, 1, n, t.Header, t.Markers, forceXY).ok());
  data::TraceReadResult a = data::ReadAsciiTrace(ascii);
  fuzz::Check(a.ok() && a.trace.Header.PointCount == n);
  fuzz::Check(a.trace.Header.SfTitle.empty() == t.Header.SfTitle.empty());
  fuzz::Check(data::WriteBinaryData(binary, t.X, t.Y, 1, t.Count, t.Header, t.Markers).ok());
  data::TraceReadResult b = data::ReadBinaryTrace(binary);
  fuzz::Check(b.ok() && b.trace.Header.PointCount == t.Count);
}

// The file's lines as a data block, from its start: the pass (any vector width, a small buffer)
// stops where the line rule, one line at a time, finds the first line that is not data.
void CheckDataLineCount(const std::string& in, std::size_t chunk) {
  for (data::linescan::DataFields fields :
       {data::linescan::DataFields::Y, data::linescan::DataFields::XY}) {
    data::TextLineReader one;
    if (!one.open(in)) return;
    std::int64_t want = 0;
    std::string_view line;
    while (one.next(line) &&
           data::linescan::IsDataLine(line.data(), line.data() + line.size(), fields))
      ++want;
    for (int width : data::linescan::VectorWidths()) {
      data::linescan::UseVectorWidth(width);
      data::TextLineReader pass(chunk * 64);
      fuzz::Check(pass.open(in));
      bool ended = false;
      fuzz::Check(pass.skipDataLines(std::numeric_limits<std::int64_t>::max(), ended, fields) ==
                  want);
    }
    data::linescan::UseVectorWidth(data::linescan::VectorWidths().front());
  }
}

// The input with its last line repeated past 8000 data lines: the huge-trace load, out of reach
// of small inputs. Only for a short last line, to keep the file small.
bool HugeVariant(const std::uint8_t* bytes, std::size_t size, std::string& out) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const std::size_t lf = text.rfind('\n');
  if (lf == std::string_view::npos) return false;
  const std::string_view last = text.substr(lf + 1);
  if (last.empty() || last.size() > 24) return false;
  out.assign(text);
  const int copies = 8001 + (bytes[0] % 8) * 1111;
  out.reserve(out.size() + copies * (last.size() + 2));
  for (int i = 0; i < copies; ++i) {
    out += "\r\n";
    out += last;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.fxa");
  const std::size_t chunk = size > 0 ? 1 + bytes[0] % 13 : 1;
  const std::int32_t line = size > 1 ? 1 + bytes[1] % 8 : 1;
  fuzz::WriteInput(in, bytes, size);
  CheckRead(in, chunk, line, size % 2 == 0);
  CheckDataLineCount(in, chunk);
  std::string huge;
  // One input in eight also goes through the (slower) huge load.
  if (size > 2 && bytes[2] % 8 == 0 && HugeVariant(bytes, size, huge)) {
    fuzz::WriteInput(in, reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size());
    CheckRead(in, 4096, 9000, size % 2 == 0);
  }
  return 0;
}
