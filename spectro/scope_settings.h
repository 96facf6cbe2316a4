#pragma once
// The set-up record of a kinetic acquisition and the reference levels of its two channel sets.

#include <array>
#include <cstdint>

namespace spectro {

// Arrays are 1-based: index 0 is unused. Booleans are -1 (true) and 0 (false). The record is
// always copied whole.
struct ScopeSettings {
  std::array<std::int16_t, 5> Channels{};  // display channels 1..4 to acquire, in order
  std::int16_t ChannelCount = 0;           // entries used in Channels
  std::array<std::int16_t, 9> Ch{};        // board inputs to read, in order
  std::int16_t ChCount = 0;                // entries used in Ch
  std::int16_t Chsetnb = 0;                // inputs of the channel sets (ChCount before the
                                           // temperature input is appended)
  std::int16_t Mode1 = 0;                  // SignalType of set 1
  std::int16_t Displaymode = 0;            // display option of set 1 (1 or 2)
  std::int16_t MeasureMode = 0;            // anisotropy format of set 1: 1 EMFA, 2 T-format
  std::int16_t Displaymode2 = 0;
  std::int16_t MeasureMode2 = 0;
  std::int16_t Mode2 = 0;                // SignalType of set 2
  std::int16_t TimeBasesNb = 0;          // time bases in use, 1..3
  std::array<float, 4> Period{};         // sampling period of time bases 1..3, s
  std::array<std::int16_t, 4> Points{};  // points of time bases 1..3
  std::int16_t Trigger = 0;              // wait for the hardware trigger
  std::int16_t Reference1 = 0;           // set 1 uses its reference channel
  std::int16_t Reference2 = 0;           // set 2 uses its reference channel
  std::int16_t TitrationMode = 0;        // titration automatic mode (not stored)
  std::int16_t TitrationTime = 0;        // measurement time of one titration point, s
                                         // (not stored)
};

inline constexpr int kScopeMaxChannels = 4;
inline constexpr int kScopeMaxInputs = 8;
inline constexpr int kScopeMaxTimeBases = 3;

}  // namespace spectro
