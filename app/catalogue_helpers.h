#pragma once
// Small helpers shared by the settings readers and writers of the catalogue.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_access.h"

namespace app::catalogue {

// A number list of one key into a fixed 1-based array (index 0 unused); reading stops when the
// array is full.
template <std::size_t N>
void readIntegerList(std::string_view section, std::string_view key, std::string_view def,
                     std::array<std::int16_t, N>& values, std::int16_t& count,
                     const std::string& path) {
  std::vector<std::int16_t> list(values.begin(), values.end());
  core::ReadIntegerList(section, key, def, list, count, path);
  for (std::size_t i = 0; i < N; ++i) values[i] = list[i];
}

// A flag stored as a word or a number: True (any letter case) or a non-zero number gives -1,
// anything else 0.
std::int16_t flagFromText(std::string_view text);

// A key made of a name and numbers: key("Period", 1) gives "Period1", key("ParamName", 2, 3)
// gives "ParamName2-3".
std::string key(std::string_view name, int i);
std::string key(std::string_view name, int i, int j);

}  // namespace app::catalogue
