/*
 * Records the mean detector level at each whole nanometre of a range and later looks levels up by
 * wavelength. The recorder reaches instruments, window and clock through the ports alone; an empty
 * port is passed over, but without a signal reader the recording fails. Points gather in a local
 * spectrum, moved into the caller's at the end. The coverage check steps through a scan with the
 * same lookup, so both agree on which wavelengths have a level.
 */
#include "scankin/reference_spectrum.h"

#include <cctype>
#include <chrono>
#include <cmath>

#include "core/numeric.h"

namespace scankin {

void GetReferenceRange(const ReferenceSpectrum& ref, double& Min, double& Max) {
  Min = ref.RefHeader.FirstX;
  Max = ref.RefHeader.LastX;
}

std::optional<float> ReferenceLevelAt(const ReferenceSpectrum& ref, float wavelength) {
  // A negative count is taken as 0. Index 0 is unused, so n points need n + 1 entries; shorter
  // vectors give no level.
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(ref.RefPointCount, 0));
  if (ref.RefX.size() <= n || ref.RefY.size() <= n) return std::nullopt;
  // Searching downwards lets the last duplicate win; stopping at 1 keeps the unsigned index from
  // wrapping.
  for (std::size_t k = n; k >= 1; --k) {
    if (static_cast<float>(ref.RefX[k]) == wavelength) return static_cast<float>(ref.RefY[k]);
  }
  return std::nullopt;
}

bool ReferenceCoversScan(const ReferenceSpectrum& ref, float low, float high, float step) {
  if (ref.RefPointCount < 1) return false;
  if (low < ref.RefHeader.FirstX || high > ref.RefHeader.LastX) return false;
  // The negated comparisons refuse NaN as well.
  if (!(step > 0) || !std::isfinite(step) || !(high >= low)) return false;
  // With points at 400, 401 and 402, a scan from 400 by 0.5 fails at 400.5.
  for (float w = low; w <= high; w += step) {
    if (!ReferenceLevelAt(ref, w)) return false;
  }
  return true;
}

void FollowReferenceYRange(double mean, double& yMin, double& yMax) {
  // With yMax at 1.0, a mean of 0.95 raises it to 1.045.
  if (mean >= 0.9 * yMax) yMax = 1.1 * mean;
  if (mean <= 1.1 * yMin) yMin = mean;
}

bool RecordReferenceSpectrum(ReferenceSpectrum& ref, std::int16_t WaveBegin, std::int16_t WaveEnd,
                             const ReferenceRecordingPorts& ports, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (WaveEnd < WaveBegin) return fail("the range is empty");
  ReferenceSpectrum rec;
  rec.RefPointCount = WaveEnd - WaveBegin + 1;
  rec.RefX.assign(static_cast<std::size_t>(rec.RefPointCount) + 1, 0.0);
  rec.RefY.assign(static_cast<std::size_t>(rec.RefPointCount) + 1, 0.0);
  rec.RefHeader.FirstX = WaveBegin;
  rec.RefHeader.LastX = WaveEnd;
  rec.RefHeader.XUnit = "nm";
  rec.RefHeader.YUnit = "Volt";
  rec.RefHeader.PointCount = rec.RefPointCount;
  rec.RefHeader.XAscending = -1;

  // Milliseconds on the window's clock, or on the steady one.
  auto now = [&ports]() -> std::int64_t {
    if (ports.nowMs) return ports.nowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  };
  std::int32_t k = 0;
  // The 32-bit counter can pass a WaveEnd of 32767; a 16-bit one could not, and the loop would not
  // end.
  for (std::int32_t w = WaveBegin; w <= WaveEnd; ++w) {
    ++k;
    const std::string at = " at " + std::to_string(w) + " nm";
    if (ports.stopRequested && ports.stopRequested()) return fail("stopped" + at);
    if (ports.moveMonochromator && !ports.moveMonochromator(static_cast<float>(w)))
      return fail("the monochromator did not reach " + std::to_string(w) + " nm");
    if (ports.showWavelength) ports.showWavelength(static_cast<std::int16_t>(w));
    if (ports.applyDetectorGain) ports.applyDetectorGain();
    if (ports.startWindow) ports.startWindow();
    const std::int64_t start = now();
    auto elapsed = [&] {
      if (ports.windowElapsed && ports.windowElapsed()) return true;
      // Without nowMs, only windowElapsed can end the window before the deadline.
      return ports.nowMs && now() - start >= ports.windowMs;
    };
    double sum = 0;
    std::int32_t count = 0;
    // At least one reading is taken, so the mean has a non-zero count. Testing elapsed() before
    // the deadline lets a window held up after its reading end normally.
    while (count == 0 || !elapsed()) {
      if (now() - start > ports.windowDeadlineMs)
        return fail("the averaging window" + at + " did not end");
      if (ports.stopRequested && ports.stopRequested()) return fail("stopped" + at);
      if (ports.processEvents) ports.processEvents();
      double v = 0;
      if (!ports.readSignal || !ports.readSignal(v))
        return fail("the board gave no reading of the signal" + at);
      sum += v;
      ++count;
    }
    std::int16_t divisionError = 0;
    const double mean = core::SafeDivide(sum, count, divisionError);
    rec.RefX[static_cast<std::size_t>(k)] = w;
    rec.RefY[static_cast<std::size_t>(k)] = mean;
    if (ports.pointRecorded) ports.pointRecorded(rec, k);
  }
  rec.RefHeader.Comment = kReferenceComment;
  ref = std::move(rec);
  return true;
}

std::string ReferenceFailureText(const std::string& why) {
  std::string text = kReferenceFailedMessage;
  if (why.empty()) return text;
  std::string reason = why;
  // toupper is undefined for negative char values, hence the cast. "stopped at 450 nm" becomes
  // "Stopped at 450 nm."
  reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return text + "\r" + reason + ".";
}

}  // namespace scankin
