#pragma once
// The wavelength calibration of one monochromator, without its window: the user corrects the
// shown wavelength until it names the line really delivered; the offset is the difference
// between the uncalibrated position and the shown wavelength.

#include <cstdint>

namespace core {
struct Installation;
}

namespace spectro {

struct MonochromatorPosition;

class CalibrationModel {
 public:
  // The monochromator gCalibrationMonochromator of the drive whose position is given (it outlives
  // the model), with the installed spectrometer's limits: +-20 nm with a ZEL-250, +-100 nm with a
  // ZEL-450 or a ZEL-200/M.
  CalibrationModel(MonochromatorPosition& position, const core::Installation& installed);

  int monochromator() const { return k_; }
  bool wholeNanometres() const { return zel250_; }
  double upper() const { return upper_; }
  double lower() const { return lower_; }
  float shown() const { return shown_; }
  float corrected() const { return corrected_; }
  float delta() const { return corrected_ - shown_; }
  void setShown(float nm) { shown_ = nm; }

  // A ZEL-250 standing at exactly 0 nm cannot be calibrated.
  bool allowed() const;
  // Where a stepped monochromator (ZEL-450, ZEL-200/M) stands is known: one a board failure
  // stopped part-way, or a search that found no reference, has no position an offset could be
  // worked out from until its reference is found again.
  bool positionKnown() const;
  // Lower (raising the delta) or raise the shown wavelength by one step (1 nm on a ZEL-250,
  // else 0.25 nm) after snapping it to 0.25 nm, the delta kept within the limits.
  void stepDown();
  void stepUp();
  // Clears the offset in memory; the monochromator stands at its uncalibrated position, read
  // where it stands now.
  void reset();
  // The offset OK stores: rounded to whole nanometres, halves to even, on a ZEL-250.
  float offset() const;
  bool offsetInRange() const;
  // Stores the offset and the shown wavelength (taken to where the monochromator stands now),
  // then writes both offsets.
  void store();

 private:
  // Where the monochromator stands is read again: moved since it was read (a move that ended
  // while the dialog was open), the shown wavelength goes with it, the delta chosen kept, so
  // that what is stored is where the stepper stands.
  void follow();

  MonochromatorPosition* position_;
  int k_ = 0;
  bool zel250_ = false;
  bool stepped_ = false;
  double upper_ = 0;
  double lower_ = 0;
  float shown_ = 0;
  float corrected_ = 0;
};

}  // namespace spectro
