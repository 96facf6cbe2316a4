#pragma once
// The titrator's program: the ten steps every titration shot is made of, the two default step
// lists, the action names of the current mixer's two titrator syringes, and the small text
// routines the lines, the checks and the run share (start times, numbers read from cells).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace titrator {

inline constexpr int kMaxSteps = 10;

// Action codes of a step.
enum StepActionCode : std::uint8_t {
  kPullA = 0,
  kPushA = 1,
  kPullB = 2,
  kPushB = 3,
  kWait = 4,
  kMeasure = 5,
  kTrigger = 6,
  kNone = 7,
};

// The 13-character texts of the actions other than the syringe moves.
inline constexpr std::string_view kWaitText = "Wait         ";
inline constexpr std::string_view kMeasureFileText = "Flux-Ora Acq.";
inline constexpr std::string_view kMeasurePrintText = "Measurement";
inline constexpr std::string_view kTriggerText = "Trigger      ";
inline constexpr std::string_view kNoneText = "<None>       ";

struct TitratorSteps {
  std::int16_t StepCount = 1;
  std::array<std::uint8_t, kMaxSteps> StepAction{7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  // Flow rate (µl/s) of a syringe step, duration (s) of a wait or measurement, 1 for a trigger.
  std::array<std::int32_t, kMaxSteps> StepParam{};
  std::array<std::int16_t, 8> ActionUsed{};  // flags, one per action code
};

// Brings ActionUsed up to date with the defined steps 1..StepCount.
void UpdateActionUsed(TitratorSteps& steps);

// SyringeA := 1, SyringeB := the mixer's syringe count, one volume column, the action names of
// those syringes, then the default list with a trigger.
void SetTitratorSyringes();
// The default step lists ("With trigger", "Without trigger"); flows are the current rates
// rounded to whole µl/s.
void LoadTriggerSteps();
void LoadUntriggeredSteps();
// "Syr. k pull  " or "Syr. k push  " of action code 0..3 for the current syringes.
std::string ActionNameOf(int code);

// Seconds one titration point is measured: the last measurement step's duration less 1 s, at
// least 1; -1 when no defined step measures.
std::int32_t TitratorMeasureTime();

// Start times: "m:ss" (minutes not folded into hours), and back from "s", "m:s" or "h:m:s".
std::string SecondsToMinSecText(std::int32_t seconds);
std::int32_t MinSecTextToSeconds(std::string_view text);

// The number at the start of a cell text ("." as the mark); 0 when there is none.
double SafeVal(std::string_view text);
// The same clamped to 32 bits and rounded half to even.
std::int32_t SafeLong(std::string_view text);

// A number joined into a message: a leading blank when it is not negative.
std::string MsgNumber(double value);
// "(µl)", or "(ul)" in East-Asian locales.
std::string VolumeUnitText();

}  // namespace titrator
