#pragma once
// The program's name as its captions, menus, lists of file kinds and message titles show it: one
// spelling everywhere, from here.

namespace platform {

inline constexpr const char* kProgramName = "Fluxora";

}  // namespace platform
