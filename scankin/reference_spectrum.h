#pragma once
// The reference spectrum of the scan-kinetic mode: the detector level without sample (V0) at
// every whole nanometre of a range, recorded once and used by transmittance and absorbance
// runs to set V0 before each shot.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/data_set_header.h"

namespace scankin {

struct ReferenceSpectrum {
  std::vector<double> RefX;  // 1..RefPointCount, nm (index 0 unused)
  std::vector<double> RefY;  // 1..RefPointCount, V
  data::DataSetHeader RefHeader;
  std::int32_t RefPointCount = 0;
};

inline constexpr const char* kReferenceComment = "Reference spectrum";
// A recording that could not complete.
inline constexpr const char* kReferenceFailedMessage =
    "The reference spectrum could not be recorded: the previous one is kept.";

// Get_ReadDataRef: the first and last wavelength of the spectrum.
void GetReferenceRange(const ReferenceSpectrum& ref, double& Min, double& Max);

// The reference holds every wavelength low, low + step, ... up to high: its range covers the
// scan and each scan wavelength (in single precision) has a point. A step that is not above 0
// or a range that does not climb covers nothing.
bool ReferenceCoversScan(const ReferenceSpectrum& ref, float low, float high, float step);

// V0 at a wavelength: the last point whose wavelength, in single precision, equals it.
std::optional<float> ReferenceLevelAt(const ReferenceSpectrum& ref, float wavelength);

// What the recording asks of the instruments and of the window.
struct ReferenceRecordingPorts {
  // Moves the excitation monochromator; false when the board failed.
  std::function<bool(float nm)> moveMonochromator;
  // The main window's excitation wavelength box shows the wavelength.
  std::function<void(std::int16_t nm)> showWavelength;
  // Detector time constant for the averaging window.
  std::function<void()> applyDetectorGain;
  // Starts the 100 ms averaging window.
  std::function<void()> startWindow;
  // The window has elapsed.
  std::function<bool()> windowElapsed;
  // Lets other events run.
  std::function<void()> processEvents;
  // One single-point read of the signal input; false when the board failed.
  std::function<bool(double& volts)> readSignal;
  // A point is recorded: redraw the k points so far.
  std::function<void(const ReferenceSpectrum& partial, std::int32_t k)> pointRecorded;
  // The user asked to stop.
  std::function<bool()> stopRequested;
  // The time of the window's clock, ms. With it the window also ends once its time has passed
  // on that clock, although its timer's event has not come yet: events held up by other work
  // (a redraw, another window's timer) make a window longer, never a failure.
  std::function<std::int64_t()> nowMs;
  int windowMs = 100;
  // Deadline of one averaging window, beyond its 100 ms: a timer that never fires ends the
  // recording instead of hanging it. On `nowMs` when given, else on the steady clock.
  int windowDeadlineMs = 1100;
};

// Record_scan: one point per nanometre from WaveBegin to WaveEnd, each the mean of the signal
// read during one averaging window. The spectrum replaces `ref` only when every point was
// recorded: a board failure, a window that never ends or a stop leave the previous spectrum,
// and give false, with the reason and the wavelength in `why`.
bool RecordReferenceSpectrum(ReferenceSpectrum& ref, std::int16_t WaveBegin, std::int16_t WaveEnd,
                             const ReferenceRecordingPorts& ports, std::string* why = nullptr);

// The message of a recording that failed: kReferenceFailedMessage and, on a line of its own,
// the reason when there is one.
std::string ReferenceFailureText(const std::string& why);

// The Y range followed while recording: the top grows to 1.1 x a mean at or above 0.9 x the
// top, the bottom drops to a mean at or below 1.1 x the bottom.
void FollowReferenceYRange(double mean, double& yMin, double& yMax);

}  // namespace scankin
