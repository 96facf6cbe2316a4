#include "spectro/dek_dac.h"

#include <algorithm>

#include "core/vb_text.h"

namespace spectro {

std::int32_t DekDacWord(std::int16_t selector, std::int16_t value) {
  const double mv = std::clamp<double>(value, 0, 10000);
  const auto code = static_cast<std::int32_t>(core::RoundHalfEven(mv * 4095 / 10000)) & 0xFFF;
  return code * 8 + (selector == 0 ? 6 : 1);
}

platform::BoardStatus WriteDekDac(platform::Board& board, std::int16_t selector,
                                  std::int16_t value) {
  return platform::ShiftOutWord(board, DekDacWord(selector, value));
}

}  // namespace spectro
