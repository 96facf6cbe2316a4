/*
 * Collects the rows a running protocol delivers and turns them into columns, header texts and
 * curves. ProtocolRun::start sizes the buffer, takeBlock appends blocks to it, and ClassifyPoll
 * judges from each poll whether the run goes on. The Read functions unpack the buffer by its row
 * width, and the view functions compute impedances from the result. Column and curve arrays count
 * from 1: element 0 is a filler, so n rows take n + 1 elements.
 */
#include "cond/protocol_run.h"

#include <algorithm>
#include <cmath>

#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"

namespace cond {

namespace {

constexpr const char* kCrLf = "\r\n";

// An index outside the buffer reads as 0, so asking for more rows than the buffer holds gives
// zeros instead of an invalid access.
float At(const std::vector<float>& buffer, std::int64_t index) {
  return index >= 0 && index < std::int64_t(buffer.size()) ? buffer[std::size_t(index)] : 0.0f;
}

std::string Num(float v) {
  return core::VbSingleText(v);
}

// The error code is dropped: callers get the value SafeDivide chose, with no sign that the
// division failed.
double Divide(double a, double b) {
  std::int16_t error = 0;
  return core::SafeDivide(a, b, error);
}

}  // namespace

void ProtocolRun::start(std::uint8_t protocol, std::int32_t expectedRows) {
  cond_Protocol = protocol;
  ExpectedRows = std::clamp(expectedRows, 0, kMaxExpectedRows);
  ReceivedRows = 0;
  RowColumns = 0;
  // Room for the widest row kept, so narrower rows fit as well; the clamp above bounds the memory
  // a large request can take.
  ProtocolBuffer.assign(std::size_t(ExpectedRows) * kValuesPerRow, 0.0f);
  FirstFailedPollMs = -1;
}

// The result tells whether the block belongs to the running protocol, not whether rows were
// stored: it is also true for a block without values or one that arrives when all expected rows
// are in.
bool ProtocolRun::takeBlock(const PtxDataHeader& header, const float* values, std::size_t count) {
  const bool ours = (cond_Protocol == kProtocolZpot && header.Technique == kTechniqueZpot) ||
                    (cond_Protocol == kProtocolVorlex && header.Technique == kTechniqueVorlex);
  if (!ours || header.Rows == 0) return ours;
  const std::uint32_t columns = header.Columns;
  // Columns beyond kValuesPerRow are not kept. The readers need this width later to find the rows.
  RowColumns = static_cast<std::int16_t>(std::min<std::uint32_t>(columns, kValuesPerRow));
  if (columns == 0 || !values) return true;
  // Only the rows the block really holds, and only as many as are still expected.
  const std::uint64_t present = std::min<std::uint64_t>(header.Rows, count / columns);
  const std::uint64_t room = std::uint64_t(std::max(ExpectedRows - ReceivedRows, 0));
  const std::uint64_t rows = std::min(present, room);
  for (std::uint64_t r = 0; r < rows; ++r) {
    // Rows are packed at the kept width, while the source advances by the full column count.
    // Finding them again relies on the width staying the same for the whole run.
    const std::size_t to = std::size_t(ReceivedRows + std::int64_t(r)) * std::size_t(RowColumns);
    const float* from = values + r * columns;
    if (to + std::size_t(RowColumns) > ProtocolBuffer.size()) break;
    std::copy(from, from + RowColumns, ProtocolBuffer.begin() + std::ptrdiff_t(to));
  }
  ReceivedRows += static_cast<std::int32_t>(rows);
  return true;
}

// A failed poll is skipped until failures have gone on for kLostAfterMs without a success between
// them; one good poll clears the count of time.
PollResult ClassifyPoll(ProtocolRun& run, std::int32_t result, const PtxDataHeader& header,
                        std::int64_t startedMs, std::int64_t nowMs) {
  if (result != 0) {
    // Takes the start of the poll, so the time the failing call itself took counts towards the
    // limit.
    if (run.FirstFailedPollMs < 0) run.FirstFailedPollMs = startedMs;
    return nowMs - run.FirstFailedPollMs >= kLostAfterMs ? PollResult::Lost : PollResult::Skipped;
  }
  run.FirstFailedPollMs = -1;
  return header.Technique != 0 ? PollResult::Running : PollResult::Stopped;
}

ZpotData ReadZpotRows(const std::vector<float>& buffer, std::int32_t nbPts,
                      std::int16_t rowColumns) {
  ZpotData d;
  if (nbPts <= 0) return d;
  const std::size_t n = std::size_t(nbPts) + 1;
  d.Freq.assign(n, 0.0f);
  d.Emod.assign(n, 0.0f);
  d.Imod.assign(n, 0.0f);
  d.Phase.assign(n, 0.0f);
  for (std::int32_t k = 1; k <= nbPts; ++k) {
    // With 4 columns, row 3 starts at value 8.
    const std::int64_t b = std::int64_t(k - 1) * rowColumns;
    d.Freq[std::size_t(k)] = At(buffer, b);
    d.Emod[std::size_t(k)] = At(buffer, b + 1);
    d.Imod[std::size_t(k)] = At(buffer, b + 2);
    d.Phase[std::size_t(k)] = At(buffer, b + 3);
  }
  return d;
}

VorlexData ReadVorlexRows(const std::vector<float>& buffer, std::int32_t nbPts,
                          std::int16_t rowColumns) {
  VorlexData d;
  if (nbPts <= 0) return d;
  const std::size_t n = std::size_t(nbPts) + 1;
  for (auto* a : {&d.Col0, &d.ReE, &d.ImE, &d.ReI, &d.ImI, &d.Time}) a->assign(n, 0.0f);
  double t0 = 0;
  for (std::int32_t i = 1; i <= nbPts; ++i) {
    const std::int64_t b = std::int64_t(i - 1) * rowColumns;
    const std::size_t k = std::size_t(i);
    d.Col0[k] = At(buffer, b);
    d.ReE[k] = At(buffer, b + 1);
    d.ImE[k] = At(buffer, b + 2);
    d.ReI[k] = At(buffer, b + 3);
    d.ImI[k] = At(buffer, b + 4);
    // The three time columns are added with weights 1, 0.001 and 0.000001: 12, 345 and 678 make
    // 12.345678.
    const double t = double(At(buffer, b + 5)) + double(At(buffer, b + 6)) * 0.001 +
                     double(At(buffer, b + 7)) * 0.000001;
    if (i == 1) t0 = t;
    // Subtracts in double before narrowing; a large start time in a float would swallow the small
    // steps between rows.
    d.Time[k] = static_cast<float>(t - t0);
    // The negated test counts a time that is NaN as well as one before the first row.
    if (!(d.Time[k] >= 0)) ++d.NegativeTimes;
  }
  return d;
}

std::string ZpotHeaderText() {
  const ConductimetrySettings& s = gConductimetrySettings;
  std::string t =
      "Frequency : " + Num(s.ZpotInitFreq) + " - " + Num(s.ZpotFinalFreq) + " Hz   " + kCrLf;
  if (s.ZpotLinearSpacing != 0) t += std::string("Linear spacing") + kCrLf;
  t += "Nb points : " + std::to_string(s.Zpotnbpoints) + "   Amplitude : " + Num(s.ZpotAmplitude) +
       "mV" + kCrLf;
  t += "Average nb : " + std::to_string(s.ZpotAverage) +
       "   I range : " + CurrentRangeName(s.ZpotIrange) +
       "   Bandwidth : " + std::to_string(s.ZpotBandwidth + 1) + kCrLf;
  t += "Eve : " + Num(s.ZpotEi) + " V   Te : " + Num(s.ZpotTs) + " s " +
       (s.ZpotOCi != 0 ? "(vs OC)" : "") + kCrLf;
  return t;
}

std::string VorlexHeaderText() {
  const ConductimetrySettings& s = gConductimetrySettings;
  std::string t = "Frequency : " + Num(s.VorlexSinFreq) + " Hz   " +
                  "Amplitude : " + Num(s.VorlexSinAmplitude) + "mV" + kCrLf;
  t += "Repeat : " + std::to_string(s.Vorlexrepeat) +
       "   FFT points : " + std::to_string(s.VorlexFFT) + kCrLf;
  if (s.VorlexNSC != 0) t += std::string("Non stationnary correction") + kCrLf;
  t += "I range : " + CurrentRangeName(s.VorlexIrange) +
       "   Bandwidth : " + std::to_string(s.Vorlexbandwidth + 1) + kCrLf;
  t += "Ecel : " + Num(s.VorlexEi) + " V" + (s.VorlexOCi != 0 ? "  (Vs OC)" : "") + kCrLf;
  // The line break is written even when k is not shown.
  t += (s.scm_display == 1 ? "k= " + std::to_string(s.scm_k) : std::string()) + kCrLf;
  return t;
}

// Divides the voltage by the current modulus and splits it by the phase, in radians. Y is minus
// the imaginary part: modulus 10 over 2 at a phase of -pi/2 gives X near 0 and Y 5.
ImpedanceView NyquistView(const ZpotData& d) {
  ImpedanceView v;
  const std::int32_t n = d.count();
  v.ReZ.X.assign(std::size_t(n) + 1, 0.0);
  v.ReZ.Y.assign(std::size_t(n) + 1, 0.0);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::size_t k = std::size_t(i);
    const double e = d.Emod[k], ph = d.Phase[k];
    const double x = Divide(e * std::cos(ph), d.Imod[k]);
    v.ReZ.X[k] = x;
    v.ReZ.Y[k] = Divide(-e * std::sin(ph), d.Imod[k]);
    // The first point sets both limits, so the starting values of the view cannot widen the range.
    if (i == 1 || x < v.FirstX) v.FirstX = x;
    if (i == 1 || x > v.LastX) v.LastX = x;
  }
  return v;
}

ImpedanceView FrequencyView(const ZpotData& d) {
  ImpedanceView v;
  const std::int32_t n = d.count();
  // Only the two impedance columns are taken from here; the X limits of this view are impedances
  // and are replaced by frequencies below.
  const ImpedanceView ny = NyquistView(d);
  v.ReZ.X.assign(std::size_t(n) + 1, 0.0);
  v.ReZ.Y = ny.ReZ.X;
  v.MinusImZ.Y = ny.ReZ.Y;
  for (std::int32_t i = 1; i <= n; ++i) {
    const double f = d.Freq[std::size_t(i)];
    v.ReZ.X[std::size_t(i)] = f;
    // Finds the lowest and highest frequency, whichever way the sweep ran.
    if (i == 1 || f < v.FirstX) v.FirstX = f;
    if (i == 1 || f > v.LastX) v.LastX = f;
  }
  v.MinusImZ.X = v.ReZ.X;
  return v;
}

VorlexView VorlexCurves(const VorlexData& d, std::int16_t scmDisplay, std::int16_t scmK) {
  VorlexView v;
  const std::int32_t n = d.count();
  const std::size_t size = std::size_t(n) + 1;
  for (Curve* c : {&v.ReZ, &v.MinusImZ}) {
    c->X.assign(size, 0.0);
    c->Y.assign(size, 0.0);
  }
  double minY = 0, maxY = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::size_t k = std::size_t(i);
    const double reE = d.ReE[k], imE = d.ImE[k], reI = d.ReI[k], imI = d.ImI[k];
    // Complex division of voltage by current through the squared modulus of the current. For E =
    // 10 and I = 3 + 4i, m is 25, re is 30 / 25 = 1.2 and im, with its sign turned, is 40 / 25 =
    // 1.6.
    const double m = reI * reI + imI * imI;
    double re = Divide(reE * reI + imE * imI, m);
    double im = -Divide(imE * reI - reE * imI, m);
    if (scmDisplay == 1) {
      // k is divided by each part separately, not by the complex impedance: with k = 1, 1.2 and
      // 1.6 become 0.833 and 0.625.
      re = Divide(scmK, re);
      im = Divide(scmK, im);
    }
    const double x = d.Time[k];
    v.ReZ.X[k] = v.MinusImZ.X[k] = x;
    v.ReZ.Y[k] = re;
    v.MinusImZ.Y[k] = im;
    v.FirstX = std::min(v.FirstX, x);
    v.LastX = std::max(v.LastX, x);
    minY = std::min({minY, re, im});
    maxY = std::max({maxY, re, im});
  }
  // Scales both curves alike, as they share one unit, and leaves the filler element alone.
  auto each = [&](auto f) {
    for (Curve* c : {&v.ReZ, &v.MinusImZ})
      for (std::size_t k = 1; k < size; ++k) c->Y[k] = f(c->Y[k]);
  };
  if (scmDisplay == 1) {
    // A single value at or beyond 1 in size keeps both curves in S/cm; 0.833 and 0.625 are shown
    // as 833 and 625 mS/cm.
    const bool milli = maxY < 1 && minY > -1;
    v.YUnit = milli ? "mS/cm" : "S/cm";
    if (milli) each([](double y) { return y * 1000; });
  } else {
    // Exactly 1000 already switches to kOhm and is shown as 1.
    const bool ohm = maxY < 1000 && minY > -1000;
    v.YUnit = ohm ? "Ohm" : "kOhm";
    if (!ohm) each([](double y) { return y / 1000; });
  }
  return v;
}

}  // namespace cond
