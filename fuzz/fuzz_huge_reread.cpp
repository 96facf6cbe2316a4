// Zoom re-reads of any trace file made huge: no crash, no endless search, never more than the
// view holds, and a zoom read once more from the remembered line positions gives what it gave.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/huge_trace.h"
#include "data/trace_file.h"
#include "fuzz_input.h"

namespace {

double at(const std::uint8_t* bytes, std::size_t size, std::size_t i) {
  std::uint32_t v = 0;
  for (std::size_t b = 0; b < 4; ++b) v = v << 8 | (i + b < size ? bytes[i + b] : 0);
  return v / 4294967296.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.fxa");
  // A text trace file: the input's last line repeated so that the load keeps 1000 points.
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::size_t lf = text.rfind('\n');
  std::string file(text);
  if (lf != std::string_view::npos && size - lf - 1 <= 40) {
    const std::string last(text.substr(lf + 1));
    for (int i = 0; i < 9000; ++i) file += "\r\n" + last;
  }
  fuzz::WriteInput(in, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  data::TraceReadResult r = data::ReadTraceFile(in);
  if (!r.ok() || r.trace.Header.Decimation == 0) return 0;

  data::DataSet slot;
  slot.X = r.trace.X;
  slot.Y = r.trace.Y;
  slot.PointCount = r.trace.Count;
  slot.Header = r.trace.Header;
  slot.FileName = in;
  const double lo = slot.Header.FirstX, hi = slot.Header.LastX, span = hi - lo;
  data::AxisRange previous{lo - 1, hi + 1, 0, 0};
  // Each zoom reads the huge file twice: past a few dozen zooms an input only gets slower (and
  // the corpus slower to replay in CI's time), not deeper.
  constexpr std::size_t kZooms = 32;
  for (std::size_t i = 0; (i + 8 <= size || i == 0) && i < 8 * kZooms; i += 8) {
    double a = lo + span * (at(bytes, size, i) * 1.2 - 0.1);
    double b = lo + span * (at(bytes, size, i + 4) * 1.2 - 0.1);
    if (a > b) std::swap(a, b);
    data::AxisRange z{a, b, 0, 0};
    if (data::ReloadHugeTraceRange(slot, false, z, previous, "s", 0, 0, false)) {
      fuzz::Check(slot.PointCount >= 1 && slot.PointCount <= 2 * data::kWholeRangeBelow &&
                  slot.X.size() > static_cast<std::size_t>(slot.PointCount) &&
                  slot.Header.Decimation >= 1);
      data::DataSet again = slot;
      again.Header.Decimation = 2;  // not a whole range: read it again
      fuzz::Check(data::ReloadHugeTraceRange(again, false, z, previous, "s", 0, 0, false));
      fuzz::Check(again.PointCount == slot.PointCount &&
                  std::memcmp(again.Y.data(), slot.Y.data(),
                              sizeof(double) * (static_cast<std::size_t>(slot.PointCount) + 1)) ==
                      0);
    }
    previous = z;
    if (size < 8) break;
  }
  return 0;
}
