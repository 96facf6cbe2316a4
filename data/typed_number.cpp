#include "data/typed_number.h"

#include <cstddef>

#include "data/ascii_text.h"

namespace data {

bool ReadTypedNumber(std::string_view text, double& value) {
  std::size_t used = 0;
  bool beyond = false;
  value = ReadLeadingNumber(text, used, NumberForm::Typed, &beyond);
  if (beyond) {
    value = 0;
    return false;
  }
  if (used == 0) value = 0;
  return true;
}

double TypedNumber(std::string_view text) {
  double v = 0;
  ReadTypedNumber(text, v);
  return v;
}

}  // namespace data
