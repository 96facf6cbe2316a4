/*
 * Turns stored flag texts into -1 or 0 and builds numbered settings keys.
 */
#include "app/catalogue_helpers.h"

#include <algorithm>
#include <cctype>

namespace app::catalogue {

std::int16_t flagFromText(std::string_view text) {
  std::string t;
  for (char c : text) {
    if (c != ' ' && c != '\t')
      t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (t == "true") return -1;
  // The number is parsed from the untouched text, since the blanks were stripped for comparing the
  // word alone.
  return core::ParseIniNumber(text) != 0 ? -1 : 0;
}

std::string key(std::string_view name, int i) {
  return std::string(name) + std::to_string(i);
}

std::string key(std::string_view name, int i, int j) {
  return std::string(name) + std::to_string(i) + "-" + std::to_string(j);
}

}  // namespace app::catalogue
