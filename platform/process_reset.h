#pragma once
// The parts of the process that the tests bring back to their start before every test: module
// state, installed hooks, factories and services. Each library registers its own parts, from
// the header or source that owns them, so a test program resets exactly what it links and no
// lower layer needs to know a higher one.
//
// A part may also say what a test left installed (a hook still set, a factory still
// registered): the tests fail the test that left it.
//
// Where a part registers: a folder's module state (its *_state.h) from its *_state.cpp, in the
// object named fluxora_resets_<library> that every test program linking the library links too;
// a hook or a registry kept in a file of its own, beside it, in that file. Each at its layer's
// constant below. A weak pointer to a window chosen or handed in is state like any other; a
// window's pointer to itself, which forgets it when it goes, needs no reset.

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Parts are reset from the lowest layer up: a higher layer's reset may use a lower one's state.
inline constexpr int kResetPlatform = 10;
inline constexpr int kResetCore = 20;
inline constexpr int kResetData = 30;
inline constexpr int kResetGraph = 40;
inline constexpr int kResetDrivers = 50;
inline constexpr int kResetModes = 55;
inline constexpr int kResetWindows = 60;
inline constexpr int kResetApp = 70;

using ResetFunction = void (*)();
// What is still installed, one entry per item (empty when nothing).
using LeftoverFunction = std::vector<std::string> (*)();

// Registers a part; returns true so that it can initialise a static flag.
bool RegisterResettable(const char* name, int layer, ResetFunction reset,
                        LeftoverFunction leftover = nullptr);

// Resets every registered part, lowest layer first.
void ResetProcessParts();
// Resets only the parts that can be left installed (hooks, factories, services): for a test
// that wires a whole layer as the program does and takes the wiring out again.
void RemoveInstalledParts();
// "name: item" for everything a part reports as still installed.
std::vector<std::string> ProcessLeftovers();

namespace detail {

template <class... F>
std::vector<bool> SetFlags(const F&... f) {
  return {static_cast<bool>(f)...};
}

// Which std::function members of a struct of hooks are set, in declaration order.
template <class Hooks>
std::vector<bool> HooksSet(const Hooks& h) {
  if constexpr (std::is_constructible_v<bool, const Hooks&>) {
    return {static_cast<bool>(h)};
  } else {
    constexpr std::size_t n = sizeof(Hooks) / sizeof(std::function<void()>);
    static_assert(n * sizeof(std::function<void()>) == sizeof(Hooks),
                  "a struct of hooks holds std::function members only");
#define FX_HOOKS_CASE(N, ...)      \
  if constexpr (n == N) {          \
    const auto& [__VA_ARGS__] = h; \
    return SetFlags(__VA_ARGS__);  \
  } else
    FX_HOOKS_CASE(1, a1)
    FX_HOOKS_CASE(2, a1, a2)
    FX_HOOKS_CASE(3, a1, a2, a3)
    FX_HOOKS_CASE(4, a1, a2, a3, a4)
    FX_HOOKS_CASE(5, a1, a2, a3, a4, a5)
    FX_HOOKS_CASE(6, a1, a2, a3, a4, a5, a6)
    FX_HOOKS_CASE(7, a1, a2, a3, a4, a5, a6, a7)
    FX_HOOKS_CASE(8, a1, a2, a3, a4, a5, a6, a7, a8)
    FX_HOOKS_CASE(9, a1, a2, a3, a4, a5, a6, a7, a8, a9)
    FX_HOOKS_CASE(10, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)
    FX_HOOKS_CASE(11, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)
    FX_HOOKS_CASE(12, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12)
    FX_HOOKS_CASE(13, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13)
    FX_HOOKS_CASE(14, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14)
    FX_HOOKS_CASE(15, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15)
    FX_HOOKS_CASE(16, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16)
    FX_HOOKS_CASE(17, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17)
    FX_HOOKS_CASE(18, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17,
                  a18)
    FX_HOOKS_CASE(19, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17,
                  a18, a19)
    FX_HOOKS_CASE(20, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17,
                  a18, a19, a20) {
      static_assert(n <= 20, "more hooks in one struct than HooksSet lists");
      return {};
    }
#undef FX_HOOKS_CASE
  }
}

std::vector<std::string> SetHookItems(const std::vector<bool>& set);

}  // namespace detail

// Registers a struct of hooks (or one std::function) that a higher layer installs: the reset
// empties it, and every member still set at the end of a test is reported.
template <auto& hooks>
bool RegisterHooks(const char* name, int layer) {
  return RegisterResettable(
      name, layer, [] { hooks = std::remove_reference_t<decltype(hooks)>{}; },
      [] { return detail::SetHookItems(detail::HooksSet(hooks)); });
}

// The same for a hook kept behind a function that returns a reference to it.
template <auto slot>
bool RegisterHookSlot(const char* name, int layer) {
  return RegisterResettable(
      name, layer, [] { slot() = std::remove_reference_t<decltype(slot())>{}; },
      [] { return detail::SetHookItems(detail::HooksSet(slot())); });
}

// A hook whose start value is a function of its own: the reset puts that function back, and
// anything else still installed at the end of a test is reported.
template <auto slot, auto initial>
bool RegisterHookWithDefault(const char* name, int layer) {
  return RegisterResettable(
      name, layer, [] { slot() = initial; },
      [] {
        const auto* target = slot().template target<decltype(initial)>();
        return std::vector<std::string>(target && *target == initial ? 0 : 1);
      });
}

}  // namespace platform
