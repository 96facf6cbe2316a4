#pragma once
// What the application core calls of the spectrometer drivers and of their control panels: the
// instrument panel of the main window, its Device button and the device installation. The
// program owns the services object in use and hands it to what needs it; tests hand their own to
// see what is sent.
//
// The default object drives the instruments: the ZEL-250 and the J-810 over the spectrometer
// serial port, the ZEL-450/200 through the acquisition board. A J-810 reading that fails gives
// the value last known.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "spectro/driver_record.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/j810_driver.h"
#include "spectro/spectro_state.h"

namespace platform {
class Board;
}

namespace spectro {

// What came of a J-810 wavelength move.

class SpectrometerServices {
 public:
  // Over the board that carries the ZEL-450/200's monochromators, DEK sets and shutter, the
  // photomultiplier high voltages and the ZEL-250 adaptor's lines; it outlives the services.
  explicit SpectrometerServices(platform::Board& board)
      : board_(&board), findings_(std::make_unique<DriverRecord>()) {}
  virtual ~SpectrometerServices() = default;
  SpectrometerServices(const SpectrometerServices&) = delete;
  SpectrometerServices& operator=(const SpectrometerServices&) = delete;
  // The board the drivers work on.
  platform::Board& board() const { return *board_; }
  void setBoard(platform::Board& board) { board_ = &board; }

  // --- Start-up settings and initialisation ---------------------------------------------------
  virtual void ReadZel250Modes();
  virtual void ReadZel450Settings();
  virtual void ReadJ810Settings(bool boardPresent);
  // Each sets its link flag (gZel250Connected, the J-810's in findings()) when the instrument
  // answers and reports its own failures.
  virtual void InitZel250();
  virtual void InitJ810();
  virtual void InitZel450();
  virtual void InitZel200();

  // --- What the drivers found or were configured with --------------------------------------
  // The ZEL-450/200's emission monochromator is in use.
  virtual bool emissionMonochromatorInUse() const;
  // The DEK detector sets found on the ZEL-450/200.
  virtual DekSetPresence detectorSets() const;
  // The J-810 answered its connection sequence.
  virtual bool j810Connected() const;
  // The record these come from, which the driver functions are handed.
  DriverRecord& findings() const { return *findings_; }
  // Where the monochromators these drivers move stand.
  MonochromatorPosition& position() const { return findings_->position(); }
  // What the DEK words carry.
  DekControl& dekControl() const { return findings_->dekControl(); }
  // "PM gain x 10" as the set-ups chose it: each set-up shows and stores it here.
  std::int16_t& pmGainX10() const { return findings_->pmGainX10(); }
  // The photomultipliers' high voltages, whether they are switched on, their regulation and the
  // reference diode's level.
  HighVoltageState& highVoltage() const { return gHighVoltage; }

  // --- Wavelengths ------------------------------------------------------------------------------
  // Whole nanometres, the calibration offset removed, within 200..1010; 200 while not connected.
  virtual std::int16_t ReadZel250Wavelength(std::int16_t& index);
  virtual float ReadJ810Wavelength();
  // True when the value is allowed; otherwise shows the range message and gives false. The flags
  // are 1 to add the calibration offset of the monochromator and to allow 0.
  virtual bool CheckZel250Wavelength(std::int16_t value, std::int16_t index, std::int16_t addOffset,
                                     std::int16_t zeroAllowed);
  virtual bool CheckZel450Wavelength(std::int16_t value, std::int16_t index, std::int16_t addOffset,
                                     std::int16_t zeroAllowed);
  virtual bool CheckJ810Wavelength(float value);
  virtual void ConfigureZel250ExcitationSlit();
  virtual void ConfigureZel250EmissionSlit();
  // True when the instrument took the move (false: refused by the driver's mover, which said
  // why, or not answered).
  virtual bool SetZel250ExcitationWavelength(std::int16_t& nm);
  virtual bool SetZel250EmissionWavelength(std::int16_t& nm);
  // A move the J-810 did not acknowledge may still have turned its grating: the instrument is
  // asked where it stands, which becomes nm.
  virtual J810Move SetJ810Wavelength(float& nm);
  // Moves monochromator 0 or 1 of the ZEL-450/200 and records where it stands; false when the
  // board failed or the driver's mover refused the move (it has said why). `by` is the claim of
  // the run that moves, null for anyone else.
  virtual bool MoveMonochromator(std::int16_t index, float nm, const MotionClaim* by = nullptr);

  // --- High voltages, detector sets and shutter ---------------------------------------------
  virtual float ReadJ810HighVoltage();
  // False when another command holds the port (a run measures): nothing went out, and the user
  // was told the instrument is busy.
  virtual bool SetJ810HighVoltage(double& volts);
  // Board analog output 0 (set 1) or 1 (set 2).
  virtual void SetHighVoltageSet1(double& volts);
  virtual void SetHighVoltageSet2(double& volts);
  // (1) re-derive the set-1 signal kind and modulator level; (2) apply (3) as the set-1 automatic
  // HV; (4) apply the board's PM1 high voltage to set 1 unless the set-1 DEK-450 regulates; (5)
  // apply (6) as the set-2 automatic HV; (7) apply its PM2 one to set 2 when a DEK-250 is on set 2.
  // The signal kind is that of the set-up of windowKind, the window that acquires.
  virtual void ApplyDetectorSettings(std::int16_t windowKind, std::int16_t& deriveSignal,
                                     std::int16_t& setAuto1, std::int16_t& auto1,
                                     std::int16_t& applyHV1, std::int16_t& setAuto2,
                                     std::int16_t& auto2, std::int16_t& applyHV2);
  // wait = True waits 250 ms for the shutter.
  virtual void OpenZel450Shutter(std::int16_t& wait);
  virtual void CloseZel450Shutter();

  // --- Kinetic acquisitions -------------------------------------------------------------------
  // Writes the time-constant code into the control word of every detected DEK set.
  virtual void ApplyDetectorGain(std::int16_t code);
  // The J-810's kinetics parameters: sampling period (s), number of points, external trigger;
  // no further command once goesOn (when given) answers false. The outcome of the last command
  // (kSerialPortBusy: refused, another command holds the port).
  virtual std::int16_t SetJ810AcquisitionParams(double period, std::int32_t scans,
                                                std::int16_t trigger,
                                                const std::function<bool()>& goesOn = {});
  // Starts ("JS") and stops ("JB") a J-810 kinetics measurement; its records go to `records`.
  // The start returns the outcome once the measurement has ended (kSerialAccepted: it ended with
  // its final status).
  virtual std::int16_t StartJ810Measurement(J810RecordSink records);
  virtual void StopJ810Measurement();
  // "JB" without waiting for its reply (PostJ810Stop), for a run that goes.
  virtual void PostJ810Stop();
  // With the ZEL-450 or ZEL-200: the means of one point, by board input 1..8, rearranged in
  // place into channel order by the rules of the window kind that acquires.
  virtual void MapSignalsToChannels(std::int16_t windowKind, std::array<double, 9>& means,
                                    const std::array<std::int16_t, 9>& Ch, std::int16_t Chsetnb,
                                    std::int16_t Mode1, std::int16_t Reference1,
                                    std::int16_t Reference2);

  // --- J-810 meters -----------------------------------------------------------------------------
  // Reads the J-810's CD, DC and HT meters into gJ810Meters (kept when the read fails).
  virtual void ReadJ810Meters();
  // The CD in millidegrees of a CD and a DC meter reading; 0 when DC is 0.
  virtual double ComputeJ810CD(double cd, double dc);

 private:
  platform::Board* board_;
  std::unique_ptr<DriverRecord> findings_;
};

// The DEK time-constant code for a sampling period in seconds: below 75 us 3, below 150 us 4,
// below 500 us 5, below 1.5 ms 6, below 5 ms 7, else 8.
std::int16_t GetFilterCode(double period);

// The factories of the control panels, each shown modally: the program installs them once at
// start-up (the windows live above the drivers).
struct SpectrometerPanels {
  std::function<void()> ctrlZel250;
  std::function<void()> ctrlJ810;
  std::function<void()> ctrlZel450;
  std::function<void()> configZel450;
  std::function<void()> testDevice;  // the detector adaptor's factory test window
};
inline SpectrometerPanels gSpectrometerPanels;

// Opens a control panel through its factory once the monochromators of drivers stand; one not
// installed is reported as a missing seam.
void OpenPanel(SpectrometerServices& drivers, std::function<void()> SpectrometerPanels::*panel);

// The wavelength rounded to 0.25 nm.
float SnapToQuarterNm(float nm);

}  // namespace spectro
