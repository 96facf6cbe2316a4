#pragma once
// Calls into the potentiostat library ptx2lib, bound by name at the first call.

#include <cstdint>

namespace cond {

// Closes the link to the potentiostat: 0 on success, a negative code on failure (also when the
// library cannot be loaded).
std::int32_t Ptx2_Disconnect();

}  // namespace cond
