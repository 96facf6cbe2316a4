#pragma once
// The right to acquire: one acquisition at a time on the board, whichever window runs it. The
// board owns it (Board::acquisitionRight); the program's instrument bench hands it to the runs of
// every mode. A run takes the right before anything of its start that lets events run (a
// question, a parameter exchange), keeps it to its end, and only the run that holds it gives it
// back: when it ends, when its start fails, or when the run goes.

#include <memory>
#include <string>

namespace platform {

class AcquisitionRight;

// The right held. Move-only; it gives the right back when released or destroyed. The right is the
// board's, not the bench's: a hold that outlives the bench keeps the board's right taken until it
// is released or destroyed, and then gives it back to the board.
class AcquisitionHold {
 public:
  AcquisitionHold() = default;
  AcquisitionHold(AcquisitionHold&& other) noexcept = default;
  AcquisitionHold& operator=(AcquisitionHold&& other) noexcept;
  ~AcquisitionHold() { release(); }
  AcquisitionHold(const AcquisitionHold&) = delete;
  AcquisitionHold& operator=(const AcquisitionHold&) = delete;

  // The right is held.
  explicit operator bool() const { return held_ != nullptr; }
  // Takes the right for this holder: false while it is held, by another or by this holder
  // already (a start entered again from one of its own questions). A refused take never gives
  // back what this holder holds.
  bool take(AcquisitionRight& right);
  void release();

 private:
  friend class AcquisitionRight;
  explicit AcquisitionHold(std::shared_ptr<bool> held) : held_(std::move(held)) {}
  std::shared_ptr<bool> held_;
};

// A copy is the same right.
class AcquisitionRight {
 public:
  // The right, or an empty hold while another holds it.
  AcquisitionHold take();
  // Some run holds the right: an acquisition runs.
  bool held() const { return *held_; }

 private:
  std::shared_ptr<bool> held_ = std::make_shared<bool>(false);
};

// Work on the board or on its instruments outside any run (the board's reset, an instrument's
// start or connection) takes the right as a run does: a run's data would be lost or wrong under
// it, and a run started inside its waits would meet the board half set up. While a run holds the
// right, it is refused with "An acquisition is running: stop it before <doing>." (titled
// `title`) and the hold answered is empty.
[[nodiscard]] AcquisitionHold TakeOutsideRuns(AcquisitionRight& right, const std::string& doing,
                                              const std::string& title = std::string());

}  // namespace platform
