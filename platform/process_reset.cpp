#include "platform/process_reset.h"

#include <algorithm>

namespace platform {
namespace {

struct Part {
  const char* name;
  int layer;
  ResetFunction reset;
  LeftoverFunction leftover;
};

// Filled during static initialisation, so constructed on first use.
std::vector<Part>& parts() {
  static std::vector<Part> p;
  return p;
}

}  // namespace

bool RegisterResettable(const char* name, int layer, ResetFunction reset,
                        LeftoverFunction leftover) {
  auto& all = parts();
  // A header's registration runs once per program, whichever file includes it first.
  for (const Part& p : all) {
    if (p.reset == reset && std::string(p.name) == name) return true;
  }
  all.push_back({name, layer, reset, leftover});
  // Stable: within a layer, parts reset in the order they registered.
  std::stable_sort(all.begin(), all.end(),
                   [](const Part& a, const Part& b) { return a.layer < b.layer; });
  return true;
}

void ResetProcessParts() {
  for (const Part& p : parts()) {
    if (p.reset) p.reset();
  }
}

void RemoveInstalledParts() {
  for (const Part& p : parts()) {
    if (p.reset && p.leftover) p.reset();
  }
}

std::vector<std::string> ProcessLeftovers() {
  std::vector<std::string> out;
  for (const Part& p : parts()) {
    if (!p.leftover) continue;
    for (const std::string& item : p.leftover()) {
      out.push_back(item.empty() ? std::string(p.name) : std::string(p.name) + ": " + item);
    }
  }
  return out;
}

namespace detail {

std::vector<std::string> SetHookItems(const std::vector<bool>& set) {
  std::vector<std::string> out;
  if (set.size() == 1) {
    if (set[0]) out.emplace_back();
    return out;
  }
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (set[i])
      out.push_back("member " + std::to_string(i + 1) + " of " + std::to_string(set.size()) +
                    " still set");
  }
  return out;
}

}  // namespace detail

}  // namespace platform
