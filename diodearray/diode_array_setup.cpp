/*
 * Turns the texts of the acquisition set-up into values for the recorder, and the stored state
 * back into texts. CheckSetup parses the boxes with ReadTypedNumber, tests them in a fixed order
 * and returns either the new values or the first refusal, leaving the state itself unchanged. It
 * relies on WindowTextsOf to recognise wavelength boxes that were not edited. ComputeSetupTimes
 * works out the time table, and the last functions describe the instrument from its hardware
 * information.
 */
#include "diodearray/diode_array_setup.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"

namespace diodearray {
namespace {

std::string fs(double v) {
  return core::FormatSignificant(v, 4, false);
}

// Independent of the locale and, unlike std::isdigit, defined for negative char values.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whole number (halves to even), saturated to 32 bits.
std::int64_t roundWhole(double v) {
  // Infinity gives the 32-bit maximum; NaN and minus infinity give 0. Finite values are held
  // within 9.0e15 either way, where a double still represents each whole number exactly and the
  // cast cannot overflow.
  if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<std::int32_t>::max() : 0;
  const double r = core::RoundHalfEven(v);
  if (r > 9.0e15) return std::int64_t(9.0e15);
  if (r < -9.0e15) return std::int64_t(-9.0e15);
  return static_cast<std::int64_t>(r);
}

std::string plain(double v) {
  return core::ShownNumber(v);
}

std::string MeasureBox(int k) {
  return "Number of measurement of time base " + std::to_string(k);
}

}  // namespace

// Reads the number a text begins with, after leading blanks, and ignores the rest: "12.5 ms" gives
// 12.5. Text without a digit gives 0, so a caller cannot tell an empty box from a typed 0.
double ReadTypedNumber(std::string_view typed) {
  // Owns the characters that text points into, so it must live as long as the view.
  const std::string dotted = core::WithDotMark(typed);
  const std::string_view text = dotted;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  // An exponent counts only when a digit follows it.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The main index moves on only once a digit is found, so "5e+" is read as 5 and "5e2" as 500.
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      i = j;
      while (i < text.size() && isDigit(text[i])) ++i;
    }
  }
  // Only the characters matched above are passed on, so spellings such as "inf" or hexadecimal
  // never reach the parser.
  const std::string number(text.substr(start, i - start));
  return core::ParseDoubleC(number.c_str());
}

std::optional<std::int16_t> RoundToInt16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Rounded before the range test: 32767.4 becomes 32767 and passes, while 32767.5 becomes 32768
  // and is refused.
  const double r = core::RoundHalfEven(value);
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

std::string TotalTimeText(double total) {
  std::string text = "Total measurement time : ";
  // Seconds are cut, not rounded: 1500 ms reads "1 s" and 125000 ms reads "2 mn 5 s".
  if (total < 1000) return text + plain(total) + " ms";
  if (total < 60000) return text + std::to_string(static_cast<std::int64_t>(total / 1000)) + " s";
  const std::int64_t s = roundWhole(total) / 1000;
  return text + std::to_string(s / 60) + " mn " + std::to_string(s % 60) + " s";
}

// Arrays are 1-based, t is in ms and delay in seconds. A time base lasts averages times spectra
// times t: 4 averages, 100 spectra and 10 ms give 4000 ms, with 40 ms per spectrum.
SetupTimes ComputeSetupTimes(double t, const std::array<float, 4>& m,
                             const std::array<std::int16_t, 4>& a, float delay,
                             std::int16_t timeBases) {
  SetupTimes out;
  double total = double(a[1]) * m[1] * t;
  // With a delay and a single time base, the gaps between spectra set the length: 100 spectra 2 s
  // apart take 99 * 2 * 1000 = 198000 ms.
  if (delay != 0 && timeBases == 1) total = (double(m[1]) - 1) * delay * 1000;
  out.start[1] = "0";
  out.stop[1] = fs(total);
  out.time[1] = fs(double(a[1]) * t);
  const int rows = timeBases == 2 ? 2 : timeBases == 1 ? 1 : 3;
  // Each time base starts where the one before it stopped, so total is both the running start and
  // the end result.
  for (int k = 2; k <= rows; ++k) {
    out.start[k] = fs(total);
    total += double(a[k]) * m[k] * t;
    out.stop[k] = fs(total);
    out.time[k] = fs(double(a[k]) * t);
  }
  out.totalMs = total;
  const std::int64_t whole = roundWhole(total) / 1000;
  out.plannedSeconds = static_cast<std::int32_t>(
      std::min<std::int64_t>(whole, std::numeric_limits<std::int32_t>::max()));
  out.total = TotalTimeText(total);
  return out;
}

std::int32_t MaxSpectra(std::int32_t capacity) {
  // Rounds down to a multiple of 10 after taking one off, so a positive capacity is never reached:
  // 512 gives 510, and 510 gives 500.
  return (capacity - 1) / 10 * 10;
}

std::string IntegrationBoundsMessage(double minMs) {
  return "Integration time out of bounds : " + plain(minMs) + " - " + plain(32) + " ms";
}

SetupWindowTexts WindowTextsOf(const DiodeArrayState& s) {
  SetupWindowTexts out;
  // The empty texts tell CheckSetup that there is no shown window to compare with.
  if (s.PixelWavelengths.empty()) return out;
  const std::int32_t first = s.SpecPara.FirstPixel;
  out.from = core::ShownNumber(PixelWavelength(first), "0.00");
  // Two decimals can round the text to just outside the detector, where CheckSetup would refuse
  // it. A first pixel at 190.004 shows as 190.00 and is moved up to 190.01.
  if (const double from = ReadTypedNumber(out.from); from < PixelWavelength(0))
    out.from = core::ShownNumber(from + 0.01, "0.00");
  const float end = PixelWavelength(first + s.SpecPara.PixelCount);
  out.to = core::ShownNumber(end, "0.00");
  // The same at the upper end: 720.006 shows as 720.01 and is moved down to 720.00.
  if (const double to = ReadTypedNumber(out.to); to > end)
    out.to = core::ShownNumber(to - 0.01, "0.00");
  return out;
}

// On a refusal the values may be partly filled, so they count only when the message is empty.
SetupCheck CheckSetup(const SetupForm& f, const DiodeArrayState& s) {
  SetupCheck out;
  SetupValues& v = out.values;
  auto refuse = [&](std::string message) {
    out.message = std::move(message);
    return out;
  };
  // Every number the set-up keeps in single precision goes through the narrowing typed singles
  // take, before anything is checked: one it cannot hold is refused, naming its box.
  core::TypedSingles narrow;
  const float from = narrow(ReadTypedNumber(f.from), "Wavelength from", f.from);
  const float to = narrow(ReadTypedNumber(f.to), "Wavelength to", f.to);
  // Called only for its refusal; the bounds test further down reads the text again in double
  // precision.
  narrow(ReadTypedNumber(f.integration), "Integration time", f.integration);
  std::array<float, 4> measure{};
  for (int k = 1; k <= 3; ++k)
    measure[k] = narrow(ReadTypedNumber(f.measure[k]), MeasureBox(k), f.measure[k]);
  const float delay = narrow(ReadTypedNumber(f.delay), "Delay between measurements", f.delay);
  if (narrow.refused()) return refuse(narrow.refusal());
  const float first = PixelWavelength(0);
  const float last = PixelWavelength(static_cast<std::int32_t>(s.PixelWavelengths.size()) - 1);
  if (from < first || from > last || to < first || to > last)
    return refuse("Wavelength out of bounds : " + core::ShownNumber(first) + " - " +
                  core::ShownNumber(last) + " nm");
  if (!(static_cast<float>(from + 10.0) < to))
    return refuse("Spectrum must be at least " + plain(10) + " nm");
  const SetupWindowTexts shown = WindowTextsOf(s);
  // A text still as shown keeps its stored pixel. Looked up again, a pixel at 250.004 shown as
  // 250.00 would give the pixel before it, and the window would creep with each confirmation.
  v.firstPixel =
      !shown.from.empty() && f.from == shown.from ? s.SpecPara.FirstPixel : FindPixelIndex(from, 0);
  const std::int32_t lastPixel = !shown.to.empty() && f.to == shown.to
                                     ? s.SpecPara.FirstPixel + s.SpecPara.PixelCount
                                     : FindPixelIndex(to, -1);
  // The distance between the two pixels, matching WindowTextsOf, which shows the pixel at first
  // plus count as the end.
  v.pixelCount = lastPixel - v.firstPixel;

  const double minMs = s.HardwareInfo.MinIntegrationUs / 1000.0;
  const double t = ReadTypedNumber(f.integration);
  // Written as a negated range so that a NaN is refused as well.
  if (!(minMs <= t && t <= 32)) return refuse(IntegrationBoundsMessage(minMs));
  v.integrationMs = static_cast<float>(t);

  const std::int16_t bases = f.timeBases >= 1 && f.timeBases <= 3 ? f.timeBases : 1;
  const std::int32_t max = MaxSpectra(s.RecInfo.Capacity);
  std::int64_t n = 0;
  // Only the time bases in use count. Rounding at each step goes through roundWhole, whose limits
  // keep a huge typed number from overflowing the sum.
  for (int i = 1; i <= bases; ++i) n = roundWhole(double(n) + ReadTypedNumber(f.measure[i]));
  if (n > max) return refuse("Too many spectra. (Max : " + std::to_string(max) + ")");

  for (int i = 1; i <= bases; ++i) {
    const auto avg = RoundToInt16(ReadTypedNumber(f.average[i]));
    // A number that does not fit 16 bits has no value here and gets the same refusal as one over
    // 1000.
    if (!avg || *avg > 1000) return refuse("Only " + plain(1000) + " averages allowed.");
    v.average[i] = *avg;
  }
  // A second pass, so the upper limit on averages is tested for every base in use before any lower
  // limit is.
  for (int j = 1; j <= bases; ++j) {
    const double m = ReadTypedNumber(f.measure[j]);
    if (!(m >= kLeastMeasurements)) return refuse("Incorrect measurement number");
    if (!(v.average[j] >= 1)) return refuse("Incorrect average number");
  }
  // DialogDelay is a single, and the comparison is made in single precision.
  if (delay != 0) {
    if (delay < 0.5) return refuse("Delay time must be over 0.5 s");
    // The least delay is 0.3 s plus 1 ms per average: 500 averages need 0.8 s, and a typed 0.8
    // passes because both sides are singles.
    if (static_cast<float>((v.average[1] + 300) / 1000.0) > delay)
      return refuse("Delay time is too short");
  }
  // Stored in tenths of a second, so 2.5 s becomes 25 and the 16-bit limit lies near 3276.7 s.
  const auto tenths = RoundToInt16(double(delay) * 10);
  if (!tenths) return refuse("Delay time is too long");

  for (int k = 1; k <= 3; ++k) {
    v.measure[k] = measure[k];
    // All three rows are kept, also those not in use; an average that does not fit 16 bits becomes
    // 0 there.
    v.average[k] = RoundToInt16(ReadTypedNumber(f.average[k])).value_or(0);
  }
  v.timeBases = bases;
  v.mode = f.mode;
  v.shutterMode = f.shutterMode;
  v.triggerMode = f.trigger ? 1 : 0;
  v.delayTenths = *tenths;
  return out;
}

std::string SpectrometerTypeLine(const OrvexHardwareInfo& h) {
  std::string line = "Spectrometer type : ";
  // DetectorType carries two choices: 0 or 2 against the rest picks the first name, and below 2
  // against the rest picks the second, so 0 to 3 give four combinations.
  line += (h.DetectorType == 0 || h.DetectorType == 2) ? "QTR/" : "GAV/";
  line += h.ConverterKind == 0 ? "15 - " : "16 -";
  line += h.DetectorType < 2 ? "KORMI / " : "LUVEN / ";
  switch (h.ConverterKind) {
    case 0:
    case 1:
    case 4:
      line += "100kHz";
      break;
    case 2:
      line += "416kHz";
      break;
    case 3:
    case 6:
      line += "500kHz";
      break;
    case 5:
      line += "200kHz";
      break;
    // An unlisted converter kind leaves the line without a rate.
    default:
      break;
  }
  return line;
}

std::array<std::string, 6> DeviceInfoLines(const DiodeArrayState& s) {
  std::array<std::string, 6> lines;
  const OrvexHardwareInfo& h = s.HardwareInfo;
  // A count of 0 means no description has been stored, since readDescription accepts only counts
  // from 1 up. The other five lines then stay empty.
  if (h.PixelCount == 0) {
    lines[0] = " Error reading parameters";
    return lines;
  }
  lines[0] = SpectrometerTypeLine(h);
  lines[1] = std::to_string(h.PixelCount) + " pixels";
  lines[2] = "Integration time : [ " + core::ShownNumber(h.MinIntegrationUs / 1000.0, "0.0") +
             " - 32 ms ]";
  lines[3] = "Wavelength range : [ " + core::ShownNumber(PixelWavelength(0), "0.00") + " - " +
             core::ShownNumber(PixelWavelength(std::int32_t(h.PixelCount) - 1), "0.00") + " nm ]";
  lines[4] = "Spectrometer serial number : " + std::to_string(h.Number1);
  lines[5] = "Module serial number : " + std::to_string(h.Number2);
  return lines;
}

}  // namespace diodearray
