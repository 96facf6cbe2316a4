/*
 * Decodes the comma-separated hexadecimal fields of the instrument's records and combines two
 * readings into a CD value; only that last step depends on shared state, the sensitivity code and
 * the channel zero.
 */
#include "spectro/j810_fields.h"

#include "spectro/spectro_state.h"

namespace spectro {

namespace {

constexpr float kJ810Offset = 32768.0f;
constexpr std::size_t kMaxHexDigits = 8;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::uint32_t> ReadJ810HexField(std::string_view text, int n) {
  if (n < 1) return std::nullopt;
  std::size_t start = 0;
  for (int field = 1; field < n; ++field) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) return std::nullopt;
    start = comma + 1;
  }
  std::size_t end = text.find(',', start);
  if (end == std::string_view::npos) end = text.size();
  const std::string_view field = text.substr(start, end - start);
  // An empty field, such as the second of "8000,,1", counts as unreadable and not as zero. The
  // length limit keeps the result within 32 bits: "FFFFFFFF" just fits.
  if (field.empty() || field.size() > kMaxHexDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : field) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

float GetJ810HexField(std::string_view text, int n) {
  const std::optional<std::uint32_t> value = ReadJ810HexField(text, n);
  return value ? static_cast<float>(*value) : 0.0f;
}

float RemoveJ810Offset(float v) {
  return v - kJ810Offset;
}

double ComputeJ810CD(float cd, float dc) {
  const std::int16_t gain = gScanSettings.CDGain;
  // Both divisors are tested first. With cd 2, dc 1000 and gain 10 the quotient is 0.2, before the
  // zero is subtracted.
  if (dc == 0 || gain == 0) return 0;
  return double{cd} / double{dc} * 1000.0 / gain - double{gChannelReferences.CD0[1]};
}

}  // namespace spectro
