#include "data/typed_number.h"

#include <cstddef>
#include <limits>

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

bool BeginsTypedNumber(std::string_view text) {
  std::size_t used = 0;
  bool beyond = false;
  ReadLeadingNumber(text, used, NumberForm::Typed, &beyond);
  return used > 0 || beyond;
}

double TypedBoxNumber(std::string_view text) {
  double v = 0;
  if (ReadTypedNumber(text, v)) return v;
  // A "&H" or "&O" number beyond 32 bits is none of the form; a decimal one lies beyond the range
  // of a double, on the side of its sign.
  const std::size_t first = text.find_first_not_of(" \t\n");
  const char lead = first == std::string_view::npos ? '\0' : text[first];
  if (lead == '&') return std::numeric_limits<double>::quiet_NaN();
  return lead == '-' ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
}

}  // namespace data
