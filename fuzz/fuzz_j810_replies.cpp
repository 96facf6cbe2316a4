// Arbitrary J-810 replies, each judged as the answer to one of the instrument's commands (the
// input's first byte chooses which), and their fields decoded as the measurement and meter
// records are: no crash, a verdict of accepted, refused or awaited, fields of at most eight
// hexadecimal digits.

#include <cstdint>
#include <string>

#include "core/app_state.h"
#include "spectro/j810_driver.h"
#include "spectro/j810_fields.h"
#include "spectrometer_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fuzz::SpectrometerLine line;
  if (size == 0) return 0;
  // The replies the driver awaits are numbered below 40 (30: measurement records, no sink).
  const auto expected = static_cast<std::int16_t>(bytes[0] % 40);
  line.play(expected, bytes + 1, size - 1, [] { spectro::ParseJ810Reply(); });
  const std::string reply(reinterpret_cast<const char*>(bytes + 1), size - 1);
  for (int n = 1; n <= 8; ++n) {
    spectro::ReadJ810HexField(reply, n);
    spectro::ComputeJ810CD(spectro::RemoveJ810Offset(spectro::GetJ810HexField(reply, n)),
                           spectro::GetJ810HexField(reply, n + 1));
  }
  return 0;
}
