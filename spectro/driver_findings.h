#pragma once
// What the spectrometer drivers found or were configured with. The services object that drives
// the instruments owns one record and hands it to the driver functions that read or write it;
// the rest of the program asks the services.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/board.h"
#include "spectro/monochromator_motion.h"

namespace spectro {

// Whose drive and board a record stands for: the program's own, whose part lives in the program's
// state (what the settings read and write and the main window shows), or one of its own (a bench
// over another board, a benchmark's). Every record says which when it is made: none is the
// program's by default, so a record made for a board of its own never writes the program's state.
enum class DriveOwner { Program, Own };

// Presence of the DEK detector sets of the ZEL-450/200 (flags).
struct DekSetPresence {
  std::int16_t Dek450OnSet1 = 0;
  std::int16_t Dek250OnSet1 = 0;
  std::int16_t Dek250OnSet2 = 0;
};

// The detector settings that the DEK control words carry. The first six fields belong to the
// DEK-450 on set 1. Flags are -1 and 0.
struct DekControl {
  std::int16_t AutoHV = 0;          // the DEK-450 regulates its high voltage itself
  std::int16_t FilterCode = 0;      // time-constant code of the DEK-450, 1..8
  std::int16_t CDRange = 0;         // 1, 3, 10, 30, 100
  std::int16_t ShutterClosed = 0;   // 1: the instrument's shutter is closed
  std::int16_t SignalKind = 0;      // 1 plain, 2 CD, 3 polarisation
  std::int16_t PMx10 = 0;           // "PM gain x 10"
  std::int16_t Set1FilterCode = 0;  // DEK-250 on set 1
  std::int16_t Set1AutoHV = 0;      // software regulation of a DEK-250 on set 1
  std::int16_t Set2FilterCode = 0;  // DEK-250 on set 2
  std::int16_t RefDiodeGain = 0;    // reference-diode gain code 1..8
  std::int16_t Set2AutoHV = 0;      // software regulation of the DEK-250 on set 2
};

// The DEK control state of one board: what its detector sets' words last carried, shared by every
// driver over the board (the words are latched on the board, whichever driver sent them). Every
// reader and writer goes through the record of the drivers it was handed
// (SpectrometerServices::dekControl, DriverFindings::dekControl): the program's own board keeps
// its state in gDekControl, any other board here, so that a shutter, filter or regulation change
// through another bench never goes into the program board's next word nor shows in the main
// window. scripts/check_layers refuses gDekControl outside this record.
struct DekControlState {
  explicit DekControlState(DriveOwner owner) : program(owner == DriveOwner::Program) {}

  bool program;  // the program's own board
  DekControl own;
  // "PM gain x 10" as the set-ups over this board chose it (flag): the DEK-450 word carries it
  // from the next word that sets the signal kind. The board's, whichever bench's set-up ticked it.
  std::int16_t pmGainX10 = 0;

  DekControl& control();
  const DekControl& control() const;

  // The record becomes the program's board's, or stops being it, and its state goes with it.
  void becomeProgramBoard();
  void leaveProgramBoard();
};

// Where the monochromators of one drive stand. Every reader and writer of a wavelength or of the
// readiness goes through the record of the drive it was handed (SpectrometerServices::position),
// never through the storage behind it: the program's own drive keeps its wavelengths and
// readiness in gCurrentWavelengths and gMonochromatorsReady (what the settings read before any
// bench exists lands there), any other drive (a bench's over a board of its own) keeps them here,
// so that a move on one board never changes what another board's drive believes, and a window
// handed another bench shows, stores and calibrates that bench's drive. scripts/check_layers
// refuses the storage's names outside this record.
struct MonochromatorPosition {
  explicit MonochromatorPosition(DriveOwner owner) : program(owner == DriveOwner::Program) {}

  bool program;                             // the program's own drive
  std::array<std::int32_t, 2> steps{};      // whole steps from the reference (16 per nm)
  std::array<std::int16_t, 2> direction{};  // last direction level: 1 down, 0 up
  std::array<float, 2> ownWavelengths{};
  std::int16_t ownReady = 0;
  // A board call failed while the stepper moved, or a search stepped it without finding the
  // reference: its steps no longer say where it stopped, so its moves are refused until a reference search finds the reference again. The board's, like
  // the steps, whoever's storage holds the wavelengths.
  std::array<bool, 2> lost{};

  // Where each monochromator stands, nm.
  std::array<float, 2>& wavelengths();
  const std::array<float, 2>& wavelengths() const;
  float wavelength(std::int16_t m) const { return wavelengths()[m == 0 ? 0 : 1]; }
  // Where the stepper of m stands is known: no board failure stopped it part-way, and no search
  // stepped it without finding the reference, since its last reference search found it.
  bool known(std::int16_t m) const { return !lost[m == 0 ? 0 : 1]; }
  // The reference search has succeeded (flag).
  std::int16_t& ready();
  std::int16_t ready() const;

  // The record becomes the program's drive, or stops being it, and where the drive stands goes
  // with it: taken into, or out of, the program's storage.
  void becomeProgramDrive();
  void leaveProgramDrive();
};

// The monochromators of one board: their one mover and where they stand. Every driver over the
// board works on the same record (a bench hands its drivers the board's), since there is one
// stepper per monochromator whichever driver steps it.
struct Monochromators {
  explicit Monochromators(DriveOwner owner, platform::BoardLife board = {})
      : position(owner), board(board) {}

  MonochromatorMotion motion;
  MonochromatorPosition position;
  // How many times the drive repeats each level of a step pulse (the ZEL-450's motor speed
  // factor): measured on these steppers, or read from the settings for the program's drive. 0
  // (one pulse per step) while neither has given it.
  std::int16_t speedFactor = 0;
  // The board whose steppers these are (none known: a record of drivers made on their own). A
  // move whose wait let the board go ends there, touching it no more.
  platform::BoardLife board;
};

// What the J-810's link showed the drivers: part of their record, so that a command whose reply
// is waited for records what it learnt in the record it holds.
struct J810Findings {
  std::int16_t connected = 0;  // the J-810 answered its connection sequence (flag)
  // Where the J-810's monochromator stands is known: false after a move it took without
  // acknowledging it and a read of its wavelength that failed, until a move or a read succeeds.
  bool wavelengthKnown = true;
  // The J-810's lamp (1 on, 0 off) as it was last read or acknowledged; none before.
  std::optional<std::int16_t> lamp;
};

// What the drivers found or were configured with, as plain values: the part of their record that
// the program's first bench takes over from the drivers over no board (DriverFindings::found).
struct DriverFound {
  // The ZEL-450/200's emission monochromator is in use (flag): the settings file's choice, the
  // configuration's, or what the ZEL-250 and J-810 settings readers impose.
  std::int16_t emissionMonoInUse = 0;
  DekSetPresence dekSets;  // the DEK sets the ZEL-450/200 detection found
  std::int16_t dekDetectionTicks = 0;  // readings the last detection made on the board, 0..3
  // What the J-810's link showed these drivers.
  J810Findings j810;

  std::int16_t& j810Connected() { return j810.connected; }
  std::int16_t j810Connected() const { return j810.connected; }
  bool& j810WavelengthKnown() { return j810.wavelengthKnown; }
  bool j810WavelengthKnown() const { return j810.wavelengthKnown; }
  std::optional<std::int16_t>& j810Lamp() { return j810.lamp; }
  const std::optional<std::int16_t>& j810Lamp() const { return j810.lamp; }
};

// The drivers' record: what they found, the monochromators they move and the DEK state of their
// board. Only made shared (Make), never copied nor moved, so that every record has an owner that a
// call waiting on it can share (HeldFindings): a hold always keeps the record it was handed.
struct DriverFindings : DriverFound, std::enable_shared_from_this<DriverFindings> {
 private:
  struct MadeShared {
    explicit MadeShared() = default;
  };

 public:
  static std::shared_ptr<DriverFindings> Make(DriveOwner owner) {
    return std::make_shared<DriverFindings>(MadeShared{}, owner);
  }
  DriverFindings(MadeShared, DriveOwner owner)
      : monochromators(std::make_shared<Monochromators>(owner)),
        dek(std::make_shared<DekControlState>(owner)) {}
  DriverFindings(const DriverFindings&) = delete;
  DriverFindings& operator=(const DriverFindings&) = delete;

  // What they found, alone: taken over by another record's drivers as values.
  DriverFound& found() { return *this; }
  const DriverFound& found() const { return *this; }

  // The monochromators this driver moves: those of its board, shared by every driver over it.
  std::shared_ptr<Monochromators> monochromators;
  // The DEK control state of the board these drivers send their words to.
  std::shared_ptr<DekControlState> dek;
  // The drivers that own this record have gone (their bench closed, the program quitting) while
  // a call held it: that call touches them no more.
  bool driversGone = false;
  // A J-810 measurement these drivers started waits for its end (armed for its trigger, or
  // measuring): their moves are refused meanwhile; another bench's are not.
  bool j810MeasurementWaits = false;

  // Their one mover.
  MonochromatorMotion& motion() const { return monochromators->motion; }
  // Begins a move on that mover (MonochromatorMotion::begin), which keeps the monochromators'
  // record alive until it ends.
  std::optional<MonochromatorMotion::Move> beginMove(const MotionClaim* by = nullptr) const {
    return motion().begin(by, monochromators);
  }
  // The board of these monochromators has gone (inside a move's wait).
  bool boardGone() const { return monochromators->board.gone(); }
  MonochromatorPosition& position() const { return monochromators->position; }
  // The motor speed factor of these monochromators' drive.
  std::int16_t& speedFactor() const { return monochromators->speedFactor; }
  // What the board's DEK words carry.
  DekControl& dekControl() const { return dek->control(); }
  // "PM gain x 10" as the set-ups over the board chose it.
  std::int16_t& pmGainX10() const { return dek->pmGainX10; }
};

// The drivers' record held by a call that may wait (a move, a reference search, an instrument's
// reply), as a move holds its monochromators: the drivers that own the record may go inside the
// wait, and the record stays until the call ends, so that what the call reads or records after
// the wait is still there. Every driver and panel function that may wait takes the record so,
// never by reference, and the services hand it out so (SpectrometerServices::findings); a caller
// that reads the record after such a call reads it through its own hold (scripts/check_layers
// refuses a reference outside the drive's files). The record of a hold that is itself a
// temporary is not handed out by reference (`*services.findings()` does not compile): it would
// outlive the hold.
class HeldFindings {
 public:
  HeldFindings(DriverFindings& found)  // not explicit: a call is handed the record and holds it
      : found_(found.shared_from_this()) {}
  HeldFindings(std::shared_ptr<DriverFindings> found)  // the services' own hold
      : found_(std::move(found)) {}

  DriverFindings& operator*() const& { return *found_; }
  DriverFindings& operator*() const&& = delete;
  DriverFindings* operator->() const { return found_.get(); }

 private:
  std::shared_ptr<DriverFindings> found_;
};

}  // namespace spectro
