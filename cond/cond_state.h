#pragma once
// Module-level state of the conductimetry subsystem: the settings of fxcond.ini with the
// protocol values that are not saved, the states of the potentiostat link and of the selected
// channel, and the two parameter tables handed to the library when a protocol is loaded.

#include <array>
#include <cstdint>
#include <string>

namespace cond {

struct ConductimetrySettings {
  std::int32_t ZpotOCi = 0;
  float ZpotEi = 0;
  float ZpotTs = 0;
  float ZpotdIrLim = 0;
  float ZpotdTr = 0;
  float ZpotInitFreq = 0;
  std::int32_t ZpotLinearSpacing = 0;
  float ZpotFinalFreq = 0;
  std::int32_t Zpotnbpoints = 0;
  float ZpotAmplitude = 0;
  std::int32_t ZpotAverage = 0;
  std::int32_t ZpotIrange = 0;  // 1..10 a fixed range, 0 or 12 the automatic range
  std::int32_t ZpotBandwidth = 0;
  std::int32_t ZpotNstcor = 0;
  std::int32_t ZpotZautorg = 0;
  std::int32_t Zpot2Bw = 0;
  std::int32_t Vorlexbandwidth = 0;
  std::int32_t VorlexIrange = 0;
  std::int32_t VorlexOCi = 0;
  float VorlexEi = 0;
  float VorlexTs = 0;
  float VorlexdIrLim = 0;
  float VorlexdTr = 0;
  float VorlexSinFreq = 0;
  float VorlexSinAmplitude = 0;
  std::int32_t Vorlexrepeat = 0;
  std::int32_t VorlexNSC = 0;
  std::int16_t VorlexFFT = 0;
  std::uint8_t Channel = 0;  // 0-based, as the library counts
  std::string IP;
  std::string zpot_file;
  std::string vorlex_file;
  std::int16_t scm_display = 0;
  std::int16_t scm_k = 0;
  std::string SettingsPath;  // full path of fxcond.ini
  std::int16_t KineticsMode = 0;
};

inline ConductimetrySettings gConductimetrySettings;

// --- Conductimeter link ------------------------------------------------------------------------
// Link state: 0 not connected, 1 connected, 2 the last connection attempt failed.
inline std::int16_t gConductimeterConnected = 0;
// Channel state: 0 not checked, 1 measurement firmware runs, 2 not plugged or firmware failed.
inline std::int16_t gConductimeterChannelState = 0;

// --- Parameter tables ----------------------------------------------------------------------------
// One named value of a protocol: the name blank-padded to 256 characters and a variant.
struct ParamEntry {
  enum class Kind : std::uint16_t { Integer = 2, Long = 3, Single = 4 };
  std::string Name;  // always 256 characters
  Kind VarKind = Kind::Long;
  std::int32_t IntValue = 0;
  float SingleValue = 0;
};

inline constexpr int kZpotParamCount = 16;
inline constexpr int kVorlexParamCount = 12;
inline std::array<ParamEntry, kZpotParamCount> gZpotParams{};
inline std::array<ParamEntry, kVorlexParamCount> gVorlexParams{};

// Everything back to its state at program start (tests).
void ResetCondState();

}  // namespace cond
