// Arbitrary ZEL-250 replies, each judged as the answer to one of the instrument's commands (the
// input's first byte chooses which): no crash, a verdict of accepted, refused or awaited, and a
// number taken from an accepted number reply reads as one.

#include <cstdint>

#include "core/app_state.h"
#include "spectro/serial_link.h"
#include "spectro/zel250_driver.h"
#include "spectrometer_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fuzz::SpectrometerLine line;
  if (size == 0) return 0;
  // The replies the driver awaits are numbered below 32.
  const auto expected = static_cast<std::int16_t>(bytes[0] % 32);
  line.play(expected, bytes + 1, size - 1, [] { spectro::ParseZel250Reply(); });
  if (core::gSerialStatus == core::kSerialAccepted) {
    spectro::link::readNumber(core::gSerialReply);
  }
  return 0;
}
