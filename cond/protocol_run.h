#pragma once
// The rows of a running impedance spectrum (technique 104) or Vorlex kinetics (technique 123):
// the blocks the library returns, copied into one buffer of 16 values per expected row, the
// end of a run, and the kept curves read back from the buffer. Every copy into the buffer and
// every read from it stays inside it: rows beyond the expected count and values beyond 16 per
// row are dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "libs/ptx2lib/ptx2lib.h"

namespace cond {

inline constexpr std::uint8_t kProtocolZpot = 3;
inline constexpr std::uint8_t kProtocolVorlex = 4;
inline constexpr std::uint32_t kTechniqueZpot = 104;
inline constexpr std::uint32_t kTechniqueVorlex = 123;
inline constexpr int kValuesPerRow = 16;
inline constexpr std::uint32_t kDataBlockSize = 1024;
// Polls that keep failing this long end the run as lost.
inline constexpr std::int64_t kLostAfterMs = 5000;
// Expected rows are kept within this bound whatever the settings hold.
inline constexpr std::int32_t kMaxExpectedRows = 65535;

struct ProtocolRun {
  std::uint8_t cond_Protocol = 0;  // 3 impedance spectrum, 4 Vorlex kinetics
  std::int32_t ExpectedRows = 0;
  std::int32_t ReceivedRows = 0;
  std::int16_t RowColumns = 0;
  std::vector<float> ProtocolBuffer;  // ExpectedRows x 16 values
  bool RerunPending = false;
  std::int64_t FirstFailedPollMs = -1;  // time of the first of the failing polls in a row

  // A new run: the protocol, the expected rows and a zeroed buffer.
  void start(std::uint8_t protocol, std::int32_t expectedRows);
  // Copies a block that belongs to the run (technique 104 for a spectrum, 123 for Vorlex);
  // false for a block of another technique, which is dropped. `count` is the block's size.
  bool takeBlock(const PtxDataHeader& header, const float* values, std::size_t count);
};

enum class PollResult {
  Skipped,  // the library call failed: nothing is concluded from this poll
  Lost,     // the calls have failed for kLostAfterMs: the run is over
  Running,  // the channel still runs its technique
  Stopped,  // technique 0 from a successful poll: the run has ended
};

// The outcome of one poll begun at `startedMs` whose Ptx2_GetData answered `result` at time
// `nowMs`. Failing polls are counted from the start of the first: a call that waited for the
// library's time-out counts with its wait.
PollResult ClassifyPoll(ProtocolRun& run, std::int32_t result, const PtxDataHeader& header,
                        std::int64_t startedMs, std::int64_t nowMs);

// The kept impedance spectrum, 1-based (index 0 unused).
struct ZpotData {
  std::vector<float> Freq, Emod, Imod, Phase;
  std::int32_t count() const { return Freq.empty() ? 0 : std::int32_t(Freq.size()) - 1; }
};
// The kept Vorlex run, 1-based.
struct VorlexData {
  std::vector<float> Col0, ReE, ImE, ReI, ImI, Time;
  std::int32_t NegativeTimes = 0;  // rows whose relative time is not 0 or more
  std::int32_t count() const { return Time.empty() ? 0 : std::int32_t(Time.size()) - 1; }
};

// nbPts rows of rowColumns values each from the buffer; rows (or values) beyond it read as 0.
ZpotData ReadZpotRows(const std::vector<float>& buffer, std::int32_t nbPts,
                      std::int16_t rowColumns);
VorlexData ReadVorlexRows(const std::vector<float>& buffer, std::int32_t nbPts,
                          std::int16_t rowColumns);

// The header comments of the two kinds of data set, from gConductimetrySettings.
std::string ZpotHeaderText();
std::string VorlexHeaderText();

// The curves drawn from the kept rows: 1-based X and Y of one or two slots.
struct Curve {
  std::vector<double> X, Y;
};
struct ImpedanceView {
  Curve ReZ;       // Nyquist: X ReZ, Y -ImZ; frequency view: X frequency, Y ReZ
  Curve MinusImZ;  // frequency view: X frequency, Y -ImZ
  double FirstX = 0, LastX = 0;
};
ImpedanceView NyquistView(const ZpotData& d);
ImpedanceView FrequencyView(const ZpotData& d);

struct VorlexView {
  Curve ReZ, MinusImZ;
  std::string YUnit;  // "Ohm", "kOhm", "S/cm" or "mS/cm"
  double FirstX = 0, LastX = 0;
};
VorlexView VorlexCurves(const VorlexData& d, std::int16_t scmDisplay, std::int16_t scmK);

}  // namespace cond
