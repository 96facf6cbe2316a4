// Any bytes given to the binary trace reader: no crash, no read past the end, no allocation from
// an unchecked count; what it accepts is written and read back by both writers.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/le_bytes.h"
#include "data/trace_file.h"
#include "fuzz_input.h"

namespace {

constexpr std::int32_t kAsciiPoints = 64;

void CheckTrace(const data::TraceData& t) {
  fuzz::Check(t.Count >= 1 && t.X.size() > static_cast<std::size_t>(t.Count) &&
              t.Y.size() > static_cast<std::size_t>(t.Count));
  const data::DataSetHeader& h = t.Header;
  fuzz::Check(h.Decimation == 0 ? t.Count == h.PointCount && t.Count <= data::kMaxWholePoints
                                : t.Count == data::kDecimatedPoints &&
                                      h.Decimation == h.PointCount / data::kDecimatedPoints);
  fuzz::Check(t.Markers.Count >= 0 && t.Markers.Count <= data::kMaxMarkers &&
              t.Markers.X.size() > static_cast<std::size_t>(t.Markers.Count));
}

void CheckRead(const std::string& in, bool forceXY) {
  static const std::string binary = fuzz::WorkFile("out.fxw");
  static const std::string ascii = fuzz::WorkFile("out.fxa");
  data::TraceReadResult r = data::ReadBinaryTrace(in);
  data::TraceReadResult any = data::ReadTraceFile(in);
  fuzz::Check(any.ok() || any.message == "Can not load file " + in);
  if (!r.ok()) return;
  const data::TraceData& t = r.trace;
  CheckTrace(t);
  fuzz::Check(t.Header.FileKind == data::kBinaryTraceFile && t.Header.PointCount >= t.Count);

  // Point access by position, inside and just outside the file.
  data::TracePointReader points;
  fuzz::Check(points.openBinary(in));
  float x = 0, y = 0;
  fuzz::Check(points.readPoint(t.Header.PointCount, t.Header.FirstX, x, y));
  fuzz::Check(!points.readPoint(t.Header.PointCount + 1, t.Header.FirstX, x, y));
  fuzz::Check(!points.readPoint(0, t.Header.FirstX, x, y));

  // What the reader accepts, the writers write and the readers read back.
  fuzz::Check(data::WriteBinaryData(binary, t.X, t.Y, 1, t.Count, t.Header, t.Markers).ok());
  data::TraceReadResult b = data::ReadBinaryTrace(binary);
  fuzz::Check(b.ok() && b.trace.Header.PointCount == t.Count);
  // Number formatting is slow under the sanitizers: a few points say as much.
  const std::int32_t n = std::min(t.Count, kAsciiPoints);
  fuzz::Check(data::WriteAsciiData(ascii, t.X, t.Y, 1, n, t.Header, t.Markers, forceXY).ok());
  data::TraceReadResult a = data::ReadAsciiTrace(ascii);
  fuzz::Check(a.ok() && a.trace.Header.PointCount == n);
}

// The header of the input with a point count above 8000 and its data bytes repeated to the
// length that count needs: the huge-trace load, out of reach of small inputs.
std::string HugeVariant(const std::uint8_t* bytes, std::size_t size) {
  std::string out(reinterpret_cast<const char*>(bytes), data::fxw::kHeaderSize);
  auto* h = reinterpret_cast<unsigned char*>(out.data());
  const std::int32_t n = 8001 + (bytes[data::fxw::kHeaderSize - 1] % 64) * 377;
  data::StoreF64(h + data::fxw::kPointCountAt, n);
  const bool constant = data::LoadF32(h + data::fxw::kStepAt) != 0;
  const auto length = static_cast<std::size_t>(data::fxw::FileLength(n, constant));
  const std::string_view tail(reinterpret_cast<const char*>(bytes) + data::fxw::kHeaderSize,
                              size - data::fxw::kHeaderSize);
  if (tail.empty()) out.resize(length, '\0');
  while (out.size() < length) out.append(tail.substr(0, length - out.size()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.fxw");
  fuzz::WriteInput(in, bytes, size);
  CheckRead(in, size % 2 == 0);
  // One input in eight also goes through the (slower) huge load.
  if (size >= data::fxw::kHeaderSize && bytes[data::fxw::kHeaderSize - 2] % 8 == 0 &&
      std::memcmp(bytes, data::fxw::kMagic.data(), data::fxw::kMagic.size()) == 0) {
    const std::string huge = HugeVariant(bytes, size);
    fuzz::WriteInput(in, reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size());
    CheckRead(in, size % 2 == 0);
  }
  return 0;
}
