#include "scankin/reference_spectrum.h"

#include <chrono>
#include <cmath>

#include "core/numeric.h"

namespace scankin {

void GetReferenceRange(const ReferenceSpectrum& ref, double& Min, double& Max) {
  Min = ref.RefHeader.FirstX;
  Max = ref.RefHeader.LastX;
}

std::optional<float> ReferenceLevelAt(const ReferenceSpectrum& ref, float wavelength) {
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(ref.RefPointCount, 0));
  if (ref.RefX.size() <= n || ref.RefY.size() <= n) return std::nullopt;
  for (std::size_t k = n; k >= 1; --k) {
    if (static_cast<float>(ref.RefX[k]) == wavelength) return static_cast<float>(ref.RefY[k]);
  }
  return std::nullopt;
}

bool ReferenceCoversScan(const ReferenceSpectrum& ref, float low, float high, float step) {
  if (ref.RefPointCount < 1) return false;
  if (low < ref.RefHeader.FirstX || high > ref.RefHeader.LastX) return false;
  if (!(step > 0) || !std::isfinite(step) || !(high >= low)) return false;
  for (float w = low; w <= high; w += step) {
    if (!ReferenceLevelAt(ref, w)) return false;
  }
  return true;
}

void FollowReferenceYRange(double mean, double& yMin, double& yMax) {
  if (mean >= 0.9 * yMax) yMax = 1.1 * mean;
  if (mean <= 1.1 * yMin) yMin = mean;
}

bool RecordReferenceSpectrum(ReferenceSpectrum& ref, std::int16_t WaveBegin, std::int16_t WaveEnd,
                             const ReferenceRecordingPorts& ports) {
  if (WaveEnd < WaveBegin) return false;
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

  std::int32_t k = 0;
  for (std::int32_t w = WaveBegin; w <= WaveEnd; ++w) {
    ++k;
    if (ports.stopRequested && ports.stopRequested()) return false;
    if (ports.moveMonochromator && !ports.moveMonochromator(static_cast<float>(w))) return false;
    if (ports.showWavelength) ports.showWavelength(static_cast<std::int16_t>(w));
    if (ports.applyDetectorGain) ports.applyDetectorGain();
    if (ports.startWindow) ports.startWindow();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ports.windowDeadlineMs);
    double sum = 0;
    std::int32_t count = 0;
    while (!ports.windowElapsed || !ports.windowElapsed()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (ports.stopRequested && ports.stopRequested()) return false;
      if (ports.processEvents) ports.processEvents();
      double v = 0;
      if (!ports.readSignal || !ports.readSignal(v)) return false;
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

}  // namespace scankin
