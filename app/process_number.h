#pragma once
// Process numbers written into the names and files that a running program holds (its instance
// lock, the simulated bench's folder), read back to tell whether their program still runs.

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace app {

// The process number the text is, digits only; none for anything else, 0 or out of range.
std::optional<pid_t> ProcessNumber(std::string_view text);

// A process of that number runs (one of another user's counts: it cannot be signalled, but it
// runs).
bool ProcessRuns(pid_t pid);

}  // namespace app
