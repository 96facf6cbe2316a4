#pragma once
// What the acquisition windows (global mode, kinetics, spectra, chart recorder, diode array)
// offer their set-up dialogs, the main window and the autorun. A command that only some of these
// kinds have does nothing on the others; the kinds are named. The board's events go to the runs
// themselves, not through here.
//
// Logic may include this header.

#include <cstdint>

#include "data/file_selection.h"

namespace graph {

class AcquisitionWindow {
 public:
  virtual ~AcquisitionWindow() = default;

  // The main window's set-up ribbon.
  virtual void bSetup() = 0;
  // After the set-up dialog's OK: the acquisition is prepared again.
  virtual void InitDMA(std::int16_t Shift) {}  // kinetics, chart, global mode
  virtual void InitAcq() {}                    // spectra, diode array
  // The autorun asks before each shot whether the window's run waits for its trigger.
  virtual bool IsAcqReady() { return false; }
  virtual void bUpdateVMData() {}              // spectra
  virtual void LoadBlankExt(const data::FileSelection& files) {}  // spectra: the blank's file
  // Conductimetry runs of the kinetics window. Before a set-up empties the averages (clearavg):
  // whether they may go, asked as the window's own Clear asks when it holds any.
  virtual bool mayClearAverages() { return true; }
  virtual void clearavg() {}
  virtual void RunZpot() {}
  virtual void StopProtocol() {}
};

}  // namespace graph
