#pragma once
// For as long as it lives, the process has no board and no syringe controller installed: code
// that reaches for the board in use or for the installed controller instead of what it was
// handed fails the test (the board's call reports a missing seam, the controller's ends the
// process). What was installed comes back when it goes.

#include <utility>

#include "installed_controller.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "ucn/controller_in_use.h"
#include "ucn/shot_controller.h"

namespace fxtest {

class NothingInstalled {
 public:
  NothingInstalled()
      : board_(platform::SetCurrentBoard(nullptr)),
        backEnd_(platform::SetBoardBackEnd({})),
        shots_(fxtest::InstalledController()) {
    ucn::InstallShotController(nullptr);
  }
  ~NothingInstalled() {
    ucn::InstallShotController(shots_);
    platform::SetBoardBackEnd(std::move(backEnd_));
    platform::SetCurrentBoard(board_);
  }
  NothingInstalled(const NothingInstalled&) = delete;
  NothingInstalled& operator=(const NothingInstalled&) = delete;

 private:
  platform::Board* board_;
  platform::BoardBackEnd backEnd_;
  ucn::ShotController* shots_;
};

}  // namespace fxtest
