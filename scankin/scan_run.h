#pragma once
// The scan-kinetic run: the monochromator steps through the scan's wavelengths, and at each
// one NbScanAverage shots of the syringe controller are acquired and averaged point by point;
// the averaged trace of each wavelength becomes one row of a wavelength x time data set.
//
// This is the run's logic without a window: the checks of Run, the sampling and the data set
// of a run, the processing of each data event of the board into the running average, and the
// step to the next shot, wavelength or end. ScanKineticRun drives it (board, controller,
// monochromators); the window shows it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "daq/kinetics_setup.h"
#include "data/data3d.h"
#include "data/plot_set.h"
#include "platform/board.h"
#include "scankin/global_mode_settings.h"
#include "scankin/reference_spectrum.h"
#include "spectro/scope_settings.h"

namespace core {
struct Installation;
}
namespace spectro {
class SpectrometerServices;
}

namespace scankin {

// --- Counts of a scan -------------------------------------------------------------------------
// W = (HighScanWave - LowScanWave) / StepScanWave + 1 in single precision, rounded half to even.
// 0 for a step that is not above 0 or a result that is not a finite count.
std::int32_t WavelengthCount(const GlobalModeSettings& g);
// ((High - Low) / Step + 1) x NbScanAverage in single precision, rounded half to even (the
// whole product, so 26.5 x 2 gives 53). 0 where WavelengthCount has no count.
std::int32_t TotalShotsOf(const GlobalModeSettings& g);

// --- Checks of Run ----------------------------------------------------------------------------
inline constexpr const char* kDataNotSavedQuestion =
    "Data not saved. Do you still wan't to continue ? ";
inline constexpr const char* kUcnNotReadyMessage = "UCN must be ready for shots";
inline constexpr const char* kNoReferenceMessage = "No reference spectrum available";
inline constexpr const char* kReferenceMismatchMessage =
    "Reference spectrum doesn't match with sequence wavelengths.";
inline constexpr const char* kNotEnoughShotsMessage = "Syringes not filled enougth for sequence";

// What Run checks of the syringe controller.
struct ControllerReadiness {
  std::int16_t ShotReady = 0;
  std::int16_t ShotModeOn = 0;
  std::int32_t ShotsLeft = 0;
};

// The refusal message of Run (controller, reference, shots), or nothing when the run may start.
// Transmittance and absorbance need a recorded reference that holds a point at every scan
// wavelength.
std::optional<std::string> RunRefusal(const GlobalModeSettings& scan,
                                      const spectro::ScopeSettings& setup,
                                      const ControllerReadiness& controller,
                                      bool referenceAvailable, const ReferenceSpectrum& reference);

// --- The run ----------------------------------------------------------------------------------
struct ScanRun {
  // Sampling and the bookkeeping of the current shot's data events (SamplePeriod, samples per
  // point in Oversampling, ShotSamples in TotalScans, ScansPerEvent, EventCount, EventIndex,
  // NextPoint, CarriedScans, InputSums, RedrawTime).
  daq::KineticsAcquisition Kin;
  GlobalModeSettings Scan;
  std::int32_t Wavelengths = 0;  // W
  std::int32_t TracePoints = 0;
  float CurrentWavelength = 0;
  float AverageIndex = 1;
  std::int32_t ShotNumber = 1;
  std::int32_t ScanRows = 0;
  // The current shot's converted points, in the slots of the acquired channels.
  data::PlotSet Shot;
  // ScanData: wavelengths, times (channel 1's X) and the averaged matrix, all zero at start.
  data::Data3D ScanData;
};

// Start of a run: sampling of the set-up's time bases, the time axis of each acquired channel's
// slot of `set` (X, Y = 1e-300, header layout), the shot bookkeeping, the first wavelength and
// ScanData sized W x TracePoints once for the whole run. ScansPerEvent and EventCount are set
// when the board is armed (ArmScanBoard).
void PrepareScanRun(ScanRun& run, const spectro::ScopeSettings& setup,
                    const GlobalModeSettings& scan, data::PlotSet& set);

// Configures the board's buffered input for one shot (inputs, period, trigger, and the input mode
// of `installed`) and sizes its data events; false, with the board's message shown, when it
// refuses.
bool ArmScanBoard(ScanRun& run, platform::AnalogInput& input, const core::Installation& installed);

// What one data event did.
struct ScanBlockOutcome {
  bool Saturated = false;      // a sample used read +10 or -10 V
  bool DivisionError = false;  // the conversion failed to divide or take a logarithm
  bool LogAxisError = false;   // a value not above 0 had to be shown on a logarithmic Y axis
  bool ShotComplete = false;   // the shot's last event; the bookkeeping is back at its start
  std::int32_t NewestPoint = 0;
  bool Redraw = false;  // redraw points 1 .. DrawEnd - 1
  std::int32_t DrawEnd = 1;
};

// acquireddata: completes the points the event allows and folds each into the running average
// of its wavelength in the acquired channels' slots of `set`, converted for the devices of
// `installed` (inputs put in channel order by `detectors` with a ZEL-450 or ZEL-200/M).
ScanBlockOutcome ProcessScanBlock(ScanRun& run, const platform::VoltBlock& block,
                                  data::PlotSet& set, std::int16_t logAxis,
                                  const core::Installation& installed,
                                  spectro::SpectrometerServices& detectors);

struct ShotEndOutcome {
  bool WavelengthDone = false;  // the averages of a wavelength are complete (auto-save time)
  bool ScanComplete = false;    // the range is exhausted
};

// End of a shot: the next shot's number and average index; at the end of a wavelength its
// averaged trace becomes the next row of ScanData and the scan moves one step on.
ShotEndOutcome EndScanShot(ScanRun& run, const data::PlotSet& set);

// Get_3D_Data: the data set with every row, those a stopped run did not fill at 0.
void CopyScanData(const ScanRun& run, data::Data3D& out);

// --- Texts ------------------------------------------------------------------------------------
// What the header comment of an acquired channel says besides its units.
struct ScanCommentValues {
  double HighVoltage = 0;  // PM1, V
  bool TemperatureValid = false;
  float Temperature = 0;  // syringe controller, °C
  float ReferenceLevel = 0;
  std::string CdRangeLabel;
  double CdCalibration = 0;
};

// The comment of each acquired channel's header, lines separated by CR LF.
std::string ScanHeaderComment(const spectro::ScopeSettings& setup,
                              const data::DataSetHeader& header, const ScanCommentValues& v);

}  // namespace scankin
