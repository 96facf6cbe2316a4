/*
 * Carries out what the user enters on the spectrometer panel: typed wavelengths, single steps and
 * the reference diode gain. Wavelengths go through MoveZel450To to the driver services, and the
 * panel is refreshed afterwards whether or not the move succeeded, so it shows the recorded state.
 */
#include "spectro/zel450_panel.h"

#include <algorithm>

#include "core/app_state.h"
#include "core/vb_text.h"
#include "spectro/dek_sets.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"

namespace spectro {

bool MoveZel450To(SpectrometerServices& drivers, DriverRecord& found, std::int16_t monochromator,
                  float nm) {
  if (!drivers.MoveMonochromator(monochromator, nm)) return false;
  // The drive accepts a move of an unused emission monochromator without recording it, so the
  // wavelength is kept here.
  if (monochromator == 1 && found.emissionMonoInUse != core::kTrue)
    found.position().wavelengths()[1] = nm;
  return true;
}

std::optional<float> ApplyTypedZel450Wavelength(SpectrometerServices& drivers,
                                                std::int16_t monochromator, float typed) {
  // A quarter nanometre is 4 motor steps, so a snapped wavelength falls on a whole step.
  const float w = SnapToQuarterNm(typed);
  std::optional<float> reached;
  if (CheckZel450Wavelength(static_cast<std::int32_t>(core::RoundHalfEven(w)), monochromator, 0,
                            1) &&
      MoveZel450To(drivers, drivers.findings(), monochromator, w))
    reached = w;
  UpdateSpectrometerPanel();
  return reached;
}

float StepZel450Target(float current, float step) {
  // From outside the range, a step back stops at the nearer limit first: -10 with a step of 25
  // gives 0, not 15.
  if (step < 0 && current > kZel450HighNm) return kZel450HighNm;
  if (step > 0 && current < 0) return 0;
  return std::clamp(current + step, 0.0f, kZel450HighNm);
}

bool MoveZel450ByStep(SpectrometerServices& drivers, std::int16_t monochromator, float target,
                      std::int16_t windowKind) {
  DriverRecord& found = drivers.findings();
  const bool moved = MoveZel450To(drivers, found, monochromator, target);
  UpdateSpectrometerPanel();
  std::int16_t derive = 1, none1 = 0, none2 = 0, none3 = 0, none4 = 0, none5 = 0, none6 = 0;
  drivers.ApplyDetectorSettings(windowKind, derive, none1, none2, none3, none4, none5, none6);
  return moved;
}

void ApplyZel450RefDiodeGain(SpectrometerServices& drivers, int position) {
  // Positions 0 to 7 become codes 1 to 8.
  const auto code = static_cast<std::int16_t>(std::clamp(position, 0, 7) + 1);
  DekControl& control = drivers.dekControl();
  control.RefDiodeGain = code;
  // ReadZel450Settings copies this record into the control, so both must hold the same code.
  Records().adaptor.PhotodiodeGain = code;
  WriteDek250Set2Control(drivers.board(), control);
}

}  // namespace spectro
