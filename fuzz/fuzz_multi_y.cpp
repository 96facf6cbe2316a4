// Any bytes given to the multi-column reader and to the file probes: no crash, no endless
// search; a refused file leaves the window as it was, an accepted one fills exactly its columns
// and is written and read back; the probes recognise what the reader accepts.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/file_probes.h"
#include "data/multi_y_file.h"
#include "fuzz_input.h"
#include "platform/msgbox.h"

namespace {

// Slots 1 to occupied get a file name and the same number in SlotOrder; index 0 stays unused. With
// occupied at 3, slots 1 to 3 are taken and PlotCount is 3.
data::PlotSet window(int occupied) {
  data::PlotSet set;
  for (int k = 1; k <= occupied; ++k) {
    set.Slot[static_cast<std::size_t>(k)].FileName = "taken";
    set.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
  }
  set.PlotCount = static_cast<std::int16_t>(occupied);
  return set;
}

// A result of 0 or -1 must leave window and markers as they were; a positive one must match the
// slots filled and survive a write and a second read.
void checkRead(const std::string& in, int occupied, bool forceXY) {
  static const std::string out = fuzz::WorkFile("out.fxa");
  std::string text, x, y;
  std::int16_t error = 0;
  data::ReadFileComment(in, text, error);
  const bool units = data::ReadFileUnits(in, x, y, false);

  data::PlotSet set = window(occupied);
  data::MarkerList markers;
  // A count set beforehand shows whether a refused read touches the markers.
  markers.Count = 3;
  const std::int16_t n = data::ReadMultiYFile(in, set, markers);
  fuzz::Check(n >= -1 && n <= data::kMaxSlots);
  if (n <= 0) {
    fuzz::Check(set.PlotCount == occupied && markers.Count == 3);
    for (int k = occupied + 1; k <= data::kMaxSlots; ++k)
      fuzz::Check(set.Slot[static_cast<std::size_t>(k)].isFree());
    return;
  }
  fuzz::Check(set.PlotCount == occupied + n && n + occupied <= data::kMaxSlots);
  fuzz::Check(markers.Count >= 0 && markers.Count <= data::kMaxMarkers);
  // The units probe ran before the load but is held to true only here: it may take a file the
  // reader refuses, not the reverse.
  fuzz::Check(units && data::ReadMultiYComment(in, text, error));
  data::LegendSelection selected{};
  // New columns take the order positions after occupied. SlotOrder turns position i into slot k;
  // selected is marked by position, Slot and Y by slot.
  for (int i = occupied + 1; i <= set.PlotCount; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    const data::DataSet& s = set.Slot[static_cast<std::size_t>(k)];
    // Points count from 1, so 5 points need at least 6 elements.
    fuzz::Check(s.FileName == in && s.PointCount >= 1 &&
                s.X.size() > static_cast<std::size_t>(s.PointCount) &&
                s.Y.size() > static_cast<std::size_t>(s.PointCount));
    fuzz::Check(s.Header.FromMultiY == -1 && s.Header.FileKind == data::kAsciiTraceFile);
    selected[static_cast<std::size_t>(i)] = -1;
  }

  // Written back, the loaded rows read back as as many columns.
  const int reference = set.SlotOrder[static_cast<std::size_t>(occupied) + 1];
  const data::DataSet& r = set.Slot[static_cast<std::size_t>(reference)];
  data::SlotArrays Y;
  for (int k = 1; k <= data::kMaxSlots; ++k)
    Y[static_cast<std::size_t>(k)] = set.Slot[static_cast<std::size_t>(k)].Y;
  fuzz::Check(data::WriteMultiYData(out, r.X, Y, set, selected, reference, markers, 1, r.PointCount,
                                    r.Header.FirstX, forceXY)
                  .ok());
  data::PlotSet again;
  data::MarkerList m2;
  fuzz::Check(data::ReadMultiYFile(out, again, m2) == n);
  fuzz::Check(again.Slot[1].PointCount == r.PointCount && m2.Count == markers.Count);
}

// The input with its last line repeated past 8000 rows, to reach the decimated load.
bool hugeVariant(const std::uint8_t* bytes, std::size_t size, std::string& out) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Trailing line breaks are gone by now, so an input of one line has no line feed left and is
  // refused.
  const std::size_t lf = text.rfind('\n');
  if (lf == std::string_view::npos) return false;
  const std::string_view last = text.substr(lf + 1);
  // The cap bounds what is added: at most 10992 copies of 42 bytes, line break included, about 460
  // kB.
  if (last.empty() || last.size() > 40) return false;
  out.assign(text);
  // Adds 8001, 8998, 9995 or 10992 rows. A non-empty last line means size is above 0, so bytes[0]
  // exists.
  for (int i = 0; i < 8001 + (bytes[0] % 4) * 997; ++i) {
    out += "\r\n";
    out += last;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.fxa");
  // Set once per process, so that a message box gets its default answer instead of waiting for a
  // user.
  static const bool quiet = [] {
    platform::SetMsgHandler(
        [](const platform::MsgRequest& r) { return platform::DefaultAnswer(r); });
    return true;
  }();
  (void)quiet;
  // Gives 0 to 10 taken slots; an empty input has no first byte and gives 0.
  const int occupied = size > 0 ? bytes[0] % 11 : 0;
  fuzz::WriteInput(in, bytes, size);
  checkRead(in, occupied, size % 2 == 0);
  std::string huge;
  if (hugeVariant(bytes, size, huge)) {
    fuzz::WriteInput(in, reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size());
    checkRead(in, 0, size % 2 == 0);
  }
  return 0;
}
