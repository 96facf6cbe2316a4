#pragma once
// Small helpers shared by the settings readers and writers of the catalogue.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_access.h"

namespace app::catalogue {

// A flag stored as a word or a number: True (any letter case) or a non-zero number gives -1,
// anything else 0.
std::int16_t flagFromText(std::string_view text);

// A key made of a name and numbers: key("Period", 1) gives "Period1", key("ParamName", 2, 3)
// gives "ParamName2-3".
std::string key(std::string_view name, int i);
std::string key(std::string_view name, int i, int j);

}  // namespace app::catalogue
