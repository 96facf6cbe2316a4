/*
 * Forwards the calls of the application core to the free driver functions, handing them the board,
 * the driver record or both. The drivers note in that record what they find, and queries such as
 * detectorSets() and j810Connected() read it back without asking an instrument, so their answers
 * are as fresh as the last driver call. Some driver outcomes are simplified on the way: serial
 * statuses become a bool, and a failed J-810 reading becomes the value last known. The helpers at
 * the end are pure arithmetic on a wavelength and a sampling period.
 */
#include "spectro/spectrometer_services.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/app_state.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "spectro/dek_sets.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/j810_driver.h"
#include "spectro/j810_fields.h"
#include "spectro/serial_link.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/zel250_driver.h"
#include "spectro/zel450_drive.h"

namespace spectro {

void OpenPanel(SpectrometerServices& drivers, std::function<void()> SpectrometerPanels::*panel) {
  // Checked at once, so that a missing factory is reported at the request and not after the wait
  // for the monochromators.
  if (!(gSpectrometerPanels.*panel)) {
    platform::ReportMissingSeam("spectro::gSpectrometerPanels (a control panel)");
    return;
  }
  // Asked for while a monochromator moves (from the main window during a typed wavelength's
  // move), the panel opens once the move has ended: it shows and works on where the
  // monochromator then stands.
  WhenMonochromatorsStill(drivers.findings().motion(), &drivers.findings().motion().events(),
                          [panel] {
                            // Looked up again because this may run long after the check above;
                            // calling an empty std::function would throw.
                            if (const std::function<void()>& open = gSpectrometerPanels.*panel)
                              open();
                          });
}

void SpectrometerServices::ReadZel250Modes() {
  // The spectro:: qualifier is needed in these forwarders: inside a member the plain name finds
  // the member first. That would not compile here, and where the parameters match, as in
  // CheckJ810Wavelength, the method would call itself without end.
  spectro::ReadZel250Modes(*findings_);
}
void SpectrometerServices::ReadJ810Settings(bool boardPresent) {
  spectro::ReadJ810Settings(*findings_, boardPresent);
}
void SpectrometerServices::InitZel250() {
  spectro::InitZel250(board());
}
bool SpectrometerServices::emissionMonochromatorInUse() const {
  return findings_->emissionMonoInUse != 0;
}

DekSetPresence SpectrometerServices::detectorSets() const {
  return findings_->dekSets;
}

bool SpectrometerServices::j810Connected() const {
  return findings_->j810Connected() != 0;
}

void SpectrometerServices::InitJ810() {
  spectro::InitJ810(*findings_);
}

std::int16_t SpectrometerServices::ReadZel250Wavelength(std::int16_t& index) {
  return spectro::ReadZel250Wavelength(index);
}

float SpectrometerServices::ReadJ810Wavelength() {
  DriverRecord& found = *findings_;
  // A failed read comes back as an empty optional, and the recorded position of index 0 stands in
  // for it: with 450 nm recorded, the caller gets 450 and no sign of the failure.
  return spectro::ReadJ810Wavelength(found).value_or(found.position().wavelength(0));
}

bool SpectrometerServices::CheckZel250Wavelength(std::int16_t value, std::int16_t index,
                                                 std::int16_t addOffset, std::int16_t zeroAllowed) {
  return spectro::CheckZel250Wavelength(value, index, addOffset, zeroAllowed);
}

void SpectrometerServices::ConfigureZel250ExcitationSlit() {
  spectro::ConfigureZel250ExcitationSlit();
}
void SpectrometerServices::ConfigureZel250EmissionSlit() {
  spectro::ConfigureZel250EmissionSlit();
}
bool SpectrometerServices::SetZel250ExcitationWavelength(std::int16_t& nm) {
  // Any status but acceptance gives false, a busy port included, so the caller cannot tell the
  // causes apart.
  return spectro::SetZel250ExcitationWavelength(*findings_, nm) == core::kSerialAccepted;
}
bool SpectrometerServices::SetZel250EmissionWavelength(std::int16_t& nm) {
  return spectro::SetZel250EmissionWavelength(*findings_, nm) == core::kSerialAccepted;
}
J810Move SpectrometerServices::SetJ810Wavelength(float& nm) {
  return spectro::MoveJ810Wavelength(*findings_, nm);
}
bool SpectrometerServices::SetJ810HighVoltage(double& volts) {
  const std::int16_t status = spectro::SetJ810HighVoltage(*findings_, volts);
  // Only a busy port gives false, unlike the wavelength setters above. Any other status gives
  // true, so true means the command was not turned away, not that the instrument confirmed the
  // voltage.
  if (status != core::kSerialPortBusy) return true;
  link::SayFailure(status, "J-810", "high voltage");
  return false;
}
std::int16_t SpectrometerServices::SetJ810AcquisitionParams(double period, std::int32_t scans,
                                                            std::int16_t trigger,
                                                            const std::function<bool()>& goesOn) {
  return spectro::SetJ810AcquisitionParams(*findings_, period, scans, trigger, goesOn);
}
std::int16_t SpectrometerServices::StartJ810Measurement(J810RecordSink records) {
  // The sink is moved into the driver, so it must not be used here after this call.
  return spectro::StartJ810Measurement(*findings_, std::move(records));
}
void SpectrometerServices::StopJ810Measurement() {
  spectro::StopJ810Measurement(*findings_);
}
void SpectrometerServices::PostJ810Stop() {
  spectro::PostJ810Stop(*findings_);
}
void SpectrometerServices::ReadJ810Meters() {
  spectro::ReadJ810Meters(*findings_);
}
double SpectrometerServices::ComputeJ810CD(double cd, double dc) {
  // Both readings are narrowed to single precision first, so the double result carries about seven
  // significant digits of them.
  return spectro::ComputeJ810CD(static_cast<float>(cd), static_cast<float>(dc));
}

bool SpectrometerServices::CheckZel450Wavelength(std::int16_t value, std::int16_t index,
                                                 std::int16_t addOffset, std::int16_t zeroAllowed) {
  return spectro::CheckZel450Wavelength(value, index, addOffset, zeroAllowed);
}

bool SpectrometerServices::CheckJ810Wavelength(float value) {
  return spectro::CheckJ810Wavelength(value);
}

bool SpectrometerServices::MoveMonochromator(std::int16_t index, float nm, const MotionClaim* by) {
  return spectro::MoveMonochromator(board(), *findings_, index, nm, by);
}

float SpectrometerServices::ReadJ810HighVoltage() {
  // The value last known, for a read that fails.
  const auto known = static_cast<float>(highVoltage().volts[0]);
  // The fallback was taken before this call, so it is the level from before the read, whatever the
  // read does to the shared high-voltage state.
  return spectro::ReadJ810HighVoltage(*findings_).value_or(known);
}

void SpectrometerServices::ApplyDetectorSettings(std::int16_t windowKind,
                                                 std::int16_t& deriveSignal, std::int16_t& setAuto1,
                                                 std::int16_t& auto1, std::int16_t& applyHV1,
                                                 std::int16_t& setAuto2, std::int16_t& auto2,
                                                 std::int16_t& applyHV2) {
  // The high voltages go through this object, so that a test's services see them.
  spectro::ApplyDetectorSettings(board(), *findings_, windowKind, deriveSignal, setAuto1, auto1,
                                 applyHV1, setAuto2, auto2, applyHV2,
                                 [this](int set, double volts) {
                                   // Calls the virtual setters, so an override receives these
                                   // voltages too. volts is the lambda's own copy: a setter that
                                   // changes it through its reference does not alter the driver's
                                   // value.
                                   if (set == 1) {
                                     SetHighVoltageSet1(volts);
                                   } else {
                                     // Any set number other than 1 ends up here.
                                     SetHighVoltageSet2(volts);
                                   }
                                 });
}

void SpectrometerServices::ApplyDetectorGain(std::int16_t code) {
  // GetFilterCode gives such a code for a sampling period: 1 ms gives 6.
  spectro::ApplyDetectorGain(board(), *findings_, code);
}

void SpectrometerServices::MapSignalsToChannels(std::int16_t windowKind,
                                                std::array<double, 9>& means,
                                                const std::array<std::int16_t, 9>& Ch,
                                                std::int16_t Chsetnb, std::int16_t Mode1,
                                                std::int16_t Reference1, std::int16_t Reference2) {
  // The means are overwritten in place, so a caller that still needs them by board input must copy
  // them first.
  spectro::MapSignalsToChannels(*findings_, windowKind, means, Ch, Chsetnb, Mode1, Reference1,
                                Reference2);
}

void SpectrometerServices::ReadZel450Settings() {
  spectro::ReadZel450Settings(*findings_);
}
void SpectrometerServices::InitZel450() {
  spectro::InitZel450(board(), *findings_);
}
void SpectrometerServices::InitZel200() {
  spectro::InitZel200(board(), *findings_);
}

void SpectrometerServices::SetHighVoltageSet1(double& volts) {
  spectro::SetHighVoltageSet1(board(), volts);
}

void SpectrometerServices::SetHighVoltageSet2(double& volts) {
  spectro::SetHighVoltageSet2(board(), volts);
}

void SpectrometerServices::OpenZel450Shutter(std::int16_t& wait) {
  spectro::OpenZel450Shutter(board(), *findings_, wait);
}

void SpectrometerServices::CloseZel450Shutter() {
  spectro::CloseZel450Shutter(board(), *findings_);
}

// Splits off the whole nanometres and compares the rest with the midpoints between quarters; a
// value on a midpoint goes up. 500.3 gives 500.25, and 500.375 gives 500.5. As floor rounds
// downwards, the fraction is never negative, even below zero: -0.3 splits into -1 and 0.7 and
// gives -0.25.
float SnapToQuarterNm(float nm) {
  const float whole = std::floor(nm);
  const float fraction = nm - whole;
  if (fraction < 0.125f) return whole;
  if (fraction < 0.375f) return whole + 0.25f;
  if (fraction < 0.625f) return whole + 0.5f;
  if (fraction < 0.875f) return whole + 0.75f;
  // From 0.875 on, the nearest quarter is the next whole nanometre: 499.9 gives 500.
  return whole + 1;
}

// The limits must be tested in ascending order, as the first one above the period decides. They
// are exclusive: exactly 75e-6 gives 4, not 3. Zero or a negative period gives 3.
std::int16_t GetFilterCode(double period) {
  if (period < 75e-6) return 3;
  if (period < 150e-6) return 4;
  if (period < 500e-6) return 5;
  if (period < 1.5e-3) return 6;
  if (period < 5e-3) return 7;
  return 8;
}

}  // namespace spectro
