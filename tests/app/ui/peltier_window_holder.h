#pragma once
// A Peltier window held for a test on the board the test sets up (`Bench`, made first and
// ended last), closed at the end without the question about an unsaved sequence.

#include <QPointer>

#include "app/instrument_bench.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "titrator/ui/peltier_window.h"

namespace fxtest {

template <class Bench>
struct PeltierWindowHolder {
  Bench bench;
  app::InstalledPeltierOutputs outputs{platform::BoardInUse()};
  QPointer<titrator::TempReg> window;

  // The window, on the board; its timer stopped, so that the test says when it reads.
  titrator::TempReg& open() {
    window = new titrator::TempReg(outputs);
    window->Timer1.stop();
    return *window;
  }
  ~PeltierWindowHolder() {
    if (window) {
      window->Sequence.SequenceSaved = true;
      window->close();
      delete window.data();
    }
  }
};

}  // namespace fxtest
