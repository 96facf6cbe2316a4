// Any bytes given to the ASCII trace reader: no crash, no endless search, the same result
// whatever the size of the read buffer; what it accepts is written and read back.

#include <cstdint>
#include <cstring>
#include <string>

#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/trace_file.h"
#include "fuzz_input.h"

namespace {

bool Same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.fxa");
  static const std::string binary = fuzz::WorkFile("out.fxw");
  static const std::string ascii = fuzz::WorkFile("out.fxa");
  fuzz::WriteInput(in, bytes, size);

  data::TraceReadResult r = data::ReadAsciiTrace(in);
  data::TraceReadResult any = data::ReadTraceFile(in);
  fuzz::Check(any.ok() || any.message == "Can not load file " + in);

  // A small buffer splits lines and CR LF pairs between reads: nothing may change.
  const std::size_t chunk = size > 0 ? 1 + bytes[0] % 13 : 1;
  data::AsciiTraceFile small(chunk);
  const data::TraceFileError e = small.open(in);
  fuzz::Check(e == r.error);

  data::TextLineReader at;
  float step = 0;
  const std::int32_t line = size > 1 ? 1 + bytes[1] % 8 : 1;
  if (data::OpenAsciiTraceAt(in, line, at, step)) {
    std::string_view text;
    fuzz::Check(at.next(text));
  }

  if (!r.ok()) return 0;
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
  fuzz::Check(
      data::WriteAsciiData(ascii, t.X, t.Y, 1, t.Count, t.Header, t.Markers, size % 2 == 0).ok());
  data::TraceReadResult a = data::ReadAsciiTrace(ascii);
  fuzz::Check(a.ok() && a.trace.Header.PointCount == t.Count);
  fuzz::Check(a.trace.Header.SfTitle.empty() == t.Header.SfTitle.empty());
  fuzz::Check(data::WriteBinaryData(binary, t.X, t.Y, 1, t.Count, t.Header, t.Markers).ok());
  data::TraceReadResult b = data::ReadBinaryTrace(binary);
  fuzz::Check(b.ok() && b.trace.Header.PointCount == t.Count);
  return 0;
}
