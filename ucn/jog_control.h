#pragma once
// What the syringe jog window asks of the controller and shows, without the window: selection,
// jog requests with their limit checks, resets, the syringe read-outs and the speed read-out.
// Each acts on the controller it is handed.

#include <cstdint>
#include <string>

namespace ucn {

class ShotController;

// Jog actions: one unit up, ten up, one down, ten down.
enum JogAction : std::int16_t { kJogUp = 1, kJogTenUp = 2, kJogDown = 3, kJogTenDown = 4 };

// Makes syringe k current: asks the poll to select it and waits (events run) until served, the
// link is down or a deadline; then gJogSyringe is what the controller reports.
void SelectSyringe(ShotController& shots, std::int16_t k);
// Sets the jog count for gJogSyringe, or beeps and returns false when limitsOn and the move would
// leave the top or pass the volume limit.
bool StartJog(ShotController& shots, std::int16_t action, bool limitsOn);
// Resets every syringe in turn, each waited for while the link holds.
void ResetAllSyringes(ShotController& shots);
std::string ResetConfirmText(std::int16_t k);

struct SyringeLevel {
  bool referenced = false;
  std::string volume;  // content in µl, or "Ref ?"
  int gauge = 0;       // 0..88
};
SyringeLevel SyringeLevelOf(ShotController& shots, std::int16_t k);

// The speed read-out of the current level and syringe: "12.3 µl/s" or "1.1 ml/s".
std::string JogSpeedText(ShotController& shots);

// The volume limit typed in µl: false (and a beep) when below 0 or above the travel. The text the
// box shows for the limit (VolumeLimitText) keeps the limit as it is.
bool SetVolumeLimitFromText(std::int16_t k, const std::string& text);
// Marker top for a limit, and the limit for a marker top, between the marker's bounds.
int MarkerTopForLimit(std::int16_t k, int topMin, int topMax);
void SetVolumeLimitFromMarker(std::int16_t k, int top, int topMin, int topMax);
std::string VolumeLimitText(std::int16_t k);

}  // namespace ucn
