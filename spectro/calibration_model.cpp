/*
 * Edits a wavelength calibration as two numbers: shown_, which the steps move, and corrected_, the
 * wavelength with the stored offset added back. The gap between them becomes the new offset, and
 * store or reset writes offset and wavelength to the shared state.
 */
#include "spectro/calibration_model.h"

#include "core/installed_devices.h"
#include "core/vb_text.h"
#include "spectro/driver_record.h"
#include "spectro/spectro_settings_file.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace spectro {

CalibrationModel::CalibrationModel(MonochromatorPosition& position,
                                   const core::Installation& installed)
    : position_(&position) {
  k_ = gCalibrationMonochromator == 1 ? 1 : 0;
  zel250_ = installed.zel250;
  stepped_ = installed.scanningSpectrometer();
  if (installed.scanningSpectrometer()) {
    upper_ = 100;
    lower_ = -100;
  } else if (zel250_) {
    upper_ = 20;
    lower_ = -20;
  }
  shown_ = position.wavelengths()[k_];
  corrected_ = shown_ + gCalibrationOffset[k_];
}

bool CalibrationModel::allowed() const {
  return !(zel250_ && position_->wavelengths()[k_] == 0);
}

bool CalibrationModel::positionKnown() const {
  return !stepped_ || position_->known(static_cast<std::int16_t>(k_));
}

// Lowering shown_ widens the gap to corrected_, so the upper limit stops this direction and the
// lower limit stops stepUp. The snap happens even at the limit.
void CalibrationModel::stepDown() {
  shown_ = SnapToQuarterNm(shown_);
  if (corrected_ - shown_ >= upper_) return;
  shown_ -= zel250_ ? 1.0f : 0.25f;
}

void CalibrationModel::stepUp() {
  shown_ = SnapToQuarterNm(shown_);
  if (corrected_ - shown_ > lower_) shown_ += zel250_ ? 1.0f : 0.25f;
}

void CalibrationModel::follow() {
  const float corrected = position_->wavelengths()[k_] + gCalibrationOffset[k_];
  if (corrected == corrected_) return;
  // Taken before corrected_ changes, so the edited gap survives a move of the monochromator.
  const float d = delta();
  corrected_ = corrected;
  shown_ = corrected_ - d;
}

void CalibrationModel::reset() {
  follow();
  gCalibrationOffset[k_] = 0;
  shown_ = corrected_;
  position_->wavelengths()[k_] = shown_;
}

float CalibrationModel::offset() const {
  const float d = delta();
  return zel250_ ? static_cast<float>(core::RoundHalfEven(d)) : d;
}

bool CalibrationModel::offsetInRange() const {
  const float d = offset();
  return d >= lower_ && d <= upper_;
}

void CalibrationModel::store() {
  // Catches up with the position first, since the offset and wavelength written below both depend
  // on it.
  follow();
  gCalibrationOffset[k_] = offset();
  position_->wavelengths()[k_] = shown_;
  WriteSpectrometerOffsets();
}

}  // namespace spectro
