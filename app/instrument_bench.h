#pragma once
// The instruments of the program, built once at start-up over the board in use and owned by the
// bench: the board's kinetics source, the J-810's and the conductimeter's, the diode-array driver,
// the ZEL-250 detector adaptor; it hands out the board's right to acquire, which every mode's
// runs share. What the
// profile says is installed (the installation may change while the program runs) decides which
// source a run is handed when it starts.

#include <functional>
#include <memory>
#include <string>

#include "acq/kinetics_source.h"
#include "acq/panel_adaptor.h"
#include "daq/acquisition_right.h"
#include "daq/detector_adaptor.h"
#include "diodearray/orvex_driver.h"
#include "titrator/peltier.h"

namespace spectro {
class SpectrometerServices;
}

namespace app {

// The spectrometer drivers the program uses: those a test installed, else those of the program's
// bench, else drivers over no board (settings read and written while no bench exists; every
// board call refused). The bench hands them to the runs and windows; the rest of app/ reaches
// them here.
spectro::SpectrometerServices& Spectrometers();
// Installs services (null: the program's own) and returns the previous ones (null for its own).
spectro::SpectrometerServices* SetSpectrometers(spectro::SpectrometerServices* services);

// Starts an instrument whose link is down (`start`: its connection sends the instrument its
// set-up, and the ZEL-250's writes the board's lines), unless a run holds the board's right: then
// refused with a message saying what to do (stop the run before `doing`), nothing started, false.
bool StartInstrumentOutsideRuns(platform::Board& board, const std::string& doing,
                                const std::function<void()>& start);

// The Peltier set-point's outputs of the devices the profile says are installed now, on the
// bench's board.
class InstalledPeltierOutputs : public titrator::PeltierLink {
 public:
  explicit InstalledPeltierOutputs(platform::Board& board) : board_(board) {}
  titrator::PeltierOutputs peltierOutputs() override;
  platform::Board& board() override { return board_; }

 private:
  platform::Board& board_;
};

class InstrumentBench : public acq::KineticsInstruments, public diodearray::DiodeArrayInstruments {
 public:
  // Over the board in use, the spectrometer driver and the potentiostat library. The program
  // builds one, at start-up.
  InstrumentBench();
  // Over the board given, which outlives the bench: the bench's spectrometer drivers work on that
  // board, and the right to acquire is that board's.
  explicit InstrumentBench(platform::Board& board);
  ~InstrumentBench() override;
  InstrumentBench(const InstrumentBench&) = delete;
  InstrumentBench& operator=(const InstrumentBench&) = delete;

  // The conductimeter when installed, else the board when present, else the J-810 (which
  // refuses a run unless it is installed and connected): a run asks when it starts.
  acq::KineticsSource& kineticsSource() override;
  platform::Board& board() override { return *board_; }
  // The controller the program installed; null before it has one.
  ucn::ShotController* shotController() override;
  daq::AcquisitionRight& acquisitionRight() override { return board_->acquisitionRight(); }
  // The ZEL-250 adaptor's and the ZEL-450 detector sets' kinetics set-up, for those installed.
  void prepareKineticsDetectors(double samplePeriod) override;
  // The detector adaptor in use: the bench's own unless a test installs its own (null: the
  // bench's own again); an installed one outlives its use.
  daq::DetectorAdaptor& detectorAdaptor() override { return *adaptorInUse_; }
  void setDetectorAdaptor(daq::DetectorAdaptor* adaptor) {
    adaptorInUse_ = adaptor ? adaptor : &adaptor_;
  }
  // The adaptor as the spectrometer panels reach it: for the window kind active when they call.
  spectro::AdaptorLink& panelAdaptor() { return panelAdaptor_; }

  // What the profile says is installed now.
  core::Installation installation() const override;
  // The spectrometer drivers in use: the bench's own, over its board, unless a test installed
  // others (SetSpectrometers).
  spectro::SpectrometerServices& spectrometers() override;

  // The diode-array driver: the program's library.
  diodearray::OrvexDriver& orvexDriver() override { return orvex_; }

  // The Peltier controller's set-point outputs.
  titrator::PeltierLink& peltierLink() { return peltier_; }

  acq::BoardKineticsSource& boardSource() { return boardSource_; }
  acq::J810KineticsSource& j810Source() { return j810_; }
  acq::ConductimeterKineticsSource& conductimeterSource() { return conductimeter_; }

 private:
  platform::Board* board_;
  std::unique_ptr<spectro::SpectrometerServices> services_;
  acq::BoardKineticsSource boardSource_;
  acq::J810KineticsSource j810_;
  acq::ConductimeterKineticsSource conductimeter_;
  diodearray::LibraryOrvexDriver orvex_;
  InstalledPeltierOutputs peltier_;
  daq::DetectorAdaptor adaptor_;
  daq::DetectorAdaptor* adaptorInUse_ = &adaptor_;
  acq::PanelAdaptor panelAdaptor_;
};

}  // namespace app
