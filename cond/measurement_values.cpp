/*
 * Reads the numbers typed in the measurement window, checks them and stores them in
 * gConductimetrySettings. Checks and stores both parse the text with LeadingNumber, so they see
 * the same value, but the stores test no bounds: the matching check has to pass first. Values kept
 * in single precision go through core::TypedSingles, while counts are rounded half to even and
 * clamped to their integer type.
 */
#include "cond/measurement_values.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>

#include "cond/cond_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"

namespace cond {

namespace {

// One box with its inclusive limits. It points at the text without copying it, so the inputs must
// outlive the check.
struct Bound {
  const std::string* text;
  double low, high;
  const char* message;
};

// Goes through the list in order, so the first failing box decides the message. An empty box reads
// as 0: it fails a lower limit of 1 but passes [-10,10].
std::optional<std::string> FirstOutOfBounds(std::initializer_list<Bound> bounds) {
  for (const Bound& b : bounds) {
    const double v = LeadingNumber(*b.text);
    // The negated form also refuses a NaN, for which both comparisons are false.
    if (!(v >= b.low && v <= b.high)) return std::string(b.message);
  }
  return std::nullopt;
}

// Half-to-even rounding into the range of T (out-of-range values are clamped).
template <typename T>
T RoundTo(double v) {
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double r = core::RoundHalfEven(v);
  // Negated so that a NaN ends here too; casting it to an integer would be undefined.
  if (!(r >= double(std::numeric_limits<T>::min()))) return std::numeric_limits<T>::min();
  if (r > double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::string kept;
  // Blanks go before parsing, wherever they stand, so "1 000.5 mV" is read as 1000.5.
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') kept.push_back(c);
  std::size_t i = 0;
  std::string number;
  if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) number.push_back(kept[i++]);
  bool digits = false, point = false;
  while (i < kept.size()) {
    const char c = kept[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // Stops at the first other character: "1,5" gives 1 and "1.2.3" gives 1.2.
      break;
    }
    number.push_back(c);
    ++i;
  }
  // A lone sign or point, or an exponent without digits before it, counts as no number.
  if (!digits) return 0;
  if (i < kept.size() && (kept[i] == 'E' || kept[i] == 'e' || kept[i] == 'D' || kept[i] == 'd')) {
    // The exponent is rewritten with e, because the C number format knows no D: "5D2" becomes 5e2,
    // which is 500.
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < kept.size() && (kept[j] == '+' || kept[j] == '-')) exponent.push_back(kept[j++]);
    bool expDigits = false;
    while (j < kept.size() && kept[j] >= '0' && kept[j] <= '9') {
      exponent.push_back(kept[j++]);
      expDigits = true;
    }
    // An exponent mark without digits is dropped, so "2e+" still reads as 2.
    if (expDigits) number += exponent;
  }
  // Beyond the range of a double: an infinity of its sign, which the checks refuse (never 0).
  return core::ParseDoubleC(number.c_str());
}

// Tries 2 first and goes up, so counts up to 4, negative ones included, give 2. A count of 16
// gives 4, 17 gives 5 (32 points), and 5000 stops at 12.
std::int16_t FftExponentFor(std::int32_t count) {
  std::int16_t n = 1;
  do {
    ++n;
  } while ((1 << n) < count && n < 12);
  return n;
}

namespace {

// The boxes kept in single precision, through the narrowing typed singles take, which refuses
// one it cannot hold.
std::optional<std::string> SinglesRefusal(
    std::initializer_list<std::pair<const std::string*, std::string_view>> boxes) {
  // One narrowing object takes all the boxes in turn, so a single question at the end covers them.
  core::TypedSingles narrow;
  for (const auto& [text, name] : boxes) narrow(LeadingNumber(*text), name, *text);
  if (narrow.refused()) return narrow.refusal();
  return std::nullopt;
}

// A checked box's number as the settings keep it (its check refused what single precision
// cannot hold).
float Single(const std::string& text) {
  core::TypedSingles held;
  return held(LeadingNumber(text), {}, text);
}

}  // namespace

// The single-precision refusal comes before the bounds, so a number too large for a float gets
// that message. The point count and average are missing from the first list because they are
// stored as integers. No order between the two frequencies is required.
std::optional<std::string> CheckZpotInputs(const ZpotInputs& in) {
  if (auto refusal = SinglesRefusal({{&in.Eve, "Set Eve (V)"},
                                     {&in.Te, "for Te (s)"},
                                     {&in.InitFreq, "Initial Frequency (Hz)"},
                                     {&in.FinalFreq, "Final Frequency (Hz)"},
                                     {&in.Amplitude, "Amplitude (mV)"}}))
    return refusal;
  return FirstOutOfBounds({
      {&in.Eve, -10, 10, "Eve(V) out of bounds [-10,+10]"},
      {&in.Te, 1, 100, "Te(s) out of bounds [1,100]"},
      {&in.InitFreq, 1, 200000, "Initial Frequency out of bounds [1,200000]"},
      {&in.FinalFreq, 1, 200000, "Final Frequency out of bounds [1,200000]"},
      {&in.NbPoints, 1, 1000, "Number of points out of bounds [1,1000]"},
      {&in.Amplitude, 1, 500, "Amplitude out of bounds [1,500]"},
      {&in.Average, 1, 1000, "Average out of bounds [1,1000]"},
  });
}

std::optional<std::string> CheckVorlexInputs(const VorlexInputs& in) {
  if (auto refusal = SinglesRefusal({{&in.Dc, "Set DC potential (V)"},
                                     {&in.SinFreq, "Sinus Frequency (Hz)"},
                                     {&in.SinAmp, "Sinus Amplitude (mV)"}}))
    return refusal;
  if (auto m = FirstOutOfBounds({
          {&in.Dc, -10, 10, "DC potential out of bounds [-10,+10]"},
          {&in.SinFreq, 1, 200000, "Sinus Frequency out of bounds [1,200000]"},
          {&in.SinAmp, 0.5, 500, "Sinus Amplitude out of bounds [0.5,500]"},
          {&in.Repeat, 10, 8000, "Repeat out of bounds [10,8000]"},
      }))
    return m;
  // k is checked only when it is used for display, though StoreVorlexInputs stores it in either
  // case. The FFT box has no check because storing turns any number into an allowed count.
  if (in.ScmDisplay) return FirstOutOfBounds({{&in.K, 1, 100, "k value out of bounds [1,100]"}});
  return std::nullopt;
}

void StoreZpotInputs(const ZpotInputs& in) {
  ConductimetrySettings& s = gConductimetrySettings;
  // Item 0 and anything outside 1..10 mean the automatic range. It is stored as a pair, range code
  // 12 with ZpotZautorg -1; item 3 stores 3 and 0.
  const bool autoRange = in.IrangeItem <= 0 || in.IrangeItem > 10;
  s.ZpotOCi = in.VsOc ? 1 : 0;
  s.ZpotEi = Single(in.Eve);
  s.ZpotTs = Single(in.Te);
  s.ZpotdIrLim = 10;
  s.ZpotdTr = 0.1f;
  s.ZpotInitFreq = Single(in.InitFreq);
  s.ZpotLinearSpacing = in.Linear ? 1 : 0;
  s.ZpotFinalFreq = Single(in.FinalFreq);
  s.Zpotnbpoints = RoundTo<std::int32_t>(LeadingNumber(in.NbPoints));
  s.ZpotAverage = RoundTo<std::int32_t>(LeadingNumber(in.Average));
  s.ZpotAmplitude = Single(in.Amplitude);
  s.ZpotIrange = autoRange ? 12 : in.IrangeItem;
  s.ZpotBandwidth = in.BandwidthItem;
  s.ZpotNstcor = 0;
  s.ZpotZautorg = autoRange ? -1 : 0;
  s.Zpot2Bw = in.BandwidthItem;
}

// Rounds as the store does, so both agree. It must be asked before StoreVorlexInputs, which
// overwrites the count compared here.
bool VorlexRepeatChanges(const VorlexInputs& in) {
  return RoundTo<std::int32_t>(LeadingNumber(in.Repeat)) != gConductimetrySettings.Vorlexrepeat;
}

// The caller must have passed CheckVorlexInputs. A typed FFT count of 100 becomes exponent 7 and
// is stored as 128.
bool StoreVorlexInputs(const VorlexInputs& in) {
  ConductimetrySettings& s = gConductimetrySettings;
  s.Vorlexbandwidth = in.BandwidthItem;
  // This list has no automatic entry, so item 0 (1nA) is range code 1.
  s.VorlexIrange = in.IrangeItem + 1;
  s.VorlexOCi = in.VsOc ? 1 : 0;
  s.VorlexEi = Single(in.Dc);
  s.VorlexTs = 0.1f;
  s.VorlexdIrLim = 10;
  s.VorlexdTr = 0.1f;
  s.VorlexSinFreq = Single(in.SinFreq);
  s.VorlexSinAmplitude = Single(in.SinAmp);
  const std::int32_t oldRepeat = s.Vorlexrepeat;
  s.Vorlexrepeat = RoundTo<std::int32_t>(LeadingNumber(in.Repeat));
  s.VorlexNSC = in.Nsc ? 1 : 0;
  // A typed count goes through the same rule as the arrows: a power of two from 4 to 4096.
  s.VorlexFFT =
      static_cast<std::int16_t>(1 << FftExponentFor(RoundTo<std::int32_t>(LeadingNumber(in.Fft))));
  s.scm_k = RoundTo<std::int16_t>(LeadingNumber(in.K));
  s.scm_display = in.ScmDisplay ? 1 : 0;
  return s.Vorlexrepeat != oldRepeat;
}

}  // namespace cond
