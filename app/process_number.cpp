/*
 * Parses process numbers strictly and probes whether such a process exists.
 */
#include "app/process_number.h"

#include <cerrno>
#include <charconv>
#include <limits>

#include <signal.h>

namespace app {

std::optional<pid_t> ProcessNumber(std::string_view text) {
  long long number = 0;
  const char* end = text.data() + text.size();
  const auto [last, ec] = std::from_chars(text.data(), end, number);
  // Parsing stops at the first foreign character, so "12ab" leaves last short of end and is
  // refused.
  if (ec != std::errc() || last != end || number <= 0 || number > std::numeric_limits<pid_t>::max())
    return std::nullopt;
  return static_cast<pid_t>(number);
}

bool ProcessRuns(pid_t pid) {
  // Signal 0 delivers nothing and only tests for existence.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace app
