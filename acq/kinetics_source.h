#pragma once
// Where a kinetics run's data come from: the acquisition board, the J-810 sampling on its own, or
// the conductimeter's protocols. A run is handed its source; which instruments are installed is
// decided above the run, by whoever builds the sources.

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acq/daq_names.h"
#include "daq/acquired_block.h"
#include "daq/board_listener.h"
#include "daq/kinetics_setup.h"
#include "daq/mode_instruments.h"
#include "libs/ptx2lib/ptx2lib.h"
#include "platform/board.h"
#include "platform/run_life.h"

namespace spectro {
class SpectrometerServices;
}

namespace daq {
class DetectorAdaptor;
}

namespace acq {

// Run without the board and without a connected J-810: nothing can deliver data.
inline constexpr const char* kNoAcquisitionSourceMessage =
    "No acquisition board and no connected J-810: there is nothing to acquire from.";

// The potentiostat channel that runs the conductimeter's protocols. The library runs the
// program's events while a call waits for the instrument: a stop asked for meanwhile is sent
// once the call has returned.
class ProtocolChannel {
 public:
  virtual ~ProtocolChannel() = default;
  // 0 when the protocol was loaded (then started); the library's code otherwise.
  virtual std::int32_t loadProtocol(const std::string& file,
                                    const std::vector<ProtocolParam>& params) = 0;
  virtual std::int32_t startChannel() = 0;
  virtual void stopChannel() = 0;
  virtual void readChannelInfo(PtxChannelInfo& info) = 0;
  virtual std::int32_t readData(std::vector<float>& block, PtxDataHeader& header) = 0;
  // A call waits for the instrument.
  virtual bool waits() const = 0;
  // A load of the technique file `file` that would be refused whatever the instrument says: no
  // link to the potentiostat, or a file that is missing, is no readable file or has a name longer
  // than the library takes. Said before any question of the run.
  virtual bool loadRefused(const std::string& file) const = 0;
};

class KineticsSource : public QObject {
  Q_OBJECT
 public:
  // What the data are: board blocks, J-810 records, or protocol rows read through the channel.
  enum class Kind { Board, J810, Conductimeter };
  // How a failure is shown: a board error or warning event (a plain box), a failed board call
  // (critical), or the refusal of a run without any source.
  enum class Failure { Event, BoardCall, NoSource };
  enum class ArmResult {
    Armed,     // the shot's data come (the J-810: its measurement has ended with its status)
    Deferred,  // the instrument's port is held by another exchange: arm again later
    Failed,    // a failure told by `failed`, or a J-810 measurement without its final status
  };

  explicit KineticsSource(QObject* parent = nullptr) : QObject(parent) {}

  virtual Kind kind() const = 0;

  // Whether the source can give a run data at all, asked before the run asks anything.
  virtual bool delivers() const { return true; }
  // Sets the source up for the run of `k` (its sampling, scans and trigger) and starts hearing
  // it. False once `failed` has told why.
  virtual bool prepare(KineticsAcquisition& k) = 0;
  // Starts the next shot.
  virtual ArmResult arm() = 0;
  // Between two shots: the input held (a titration may set it up again) and started again.
  virtual void hold() {}
  virtual bool setUpAgain(const KineticsAcquisition&) { return true; }
  virtual bool resume() { return true; }
  // Stop Now: the source stopped, errors ignored.
  virtual void stop() = 0;
  // The run goes: the source stopped as by stop(), without waiting for the instrument's answer
  // and without letting events run (a destructor calls it). The default is for a source whose
  // stop waits for nothing.
  virtual void stopWithoutWaiting() { stop(); }
  // The run ended: nothing of the source is left running or heard.
  virtual void release() {}
  // The run's start ended while it prepared the source (Stop Now, or the run went): what the
  // preparation still has to send for it goes no further. Nothing was started, so nothing is
  // stopped.
  virtual void abandon() {}
  // The source is heard (from prepare to release).
  virtual bool heard() const { return false; }
  // The conductimeter's channel; null for the other sources.
  virtual ProtocolChannel* protocolChannel() { return nullptr; }

 signals:
  // A data event of the board.
  void blockArrived(const daq::AcquiredBlock& block);
  // A piece of J-810 measurement text.
  void recordsArrived(const std::string& records);
  // The J-810 has its run's settings and is told to start now: from here on it waits for its
  // trigger (or measures).
  void measurementStarts();
  void failed(const std::string& message, acq::KineticsSource::Failure kind);
};

// The source the installation gives a kinetics run: the conductimeter when installed, else the
// board when present, else the J-810 (which refuses a run unless it is installed and connected).
KineticsSource::Kind KineticsSourceKind(const core::Installation& installed);
// The J-810's signals come through the board (to be used, and present): the sampling is limited to
// what it delivers.
bool J810OnBoard(const core::Installation& installed);

// The board's analog input: configured at Run, its data events and errors heard until the end.
// The inputs are read as the instruments' installation asks at each set-up.
class BoardKineticsSource : public KineticsSource {
  Q_OBJECT
 public:
  BoardKineticsSource(platform::Board& board, const daq::ModeInstruments& instruments,
                      QObject* parent = nullptr);
  platform::Board& board() { return *board_; }

  Kind kind() const override { return Kind::Board; }
  bool prepare(KineticsAcquisition& k) override;
  ArmResult arm() override;
  void hold() override;
  bool setUpAgain(const KineticsAcquisition& k) override;
  bool resume() override;
  void stop() override;
  void release() override;
  bool heard() const override { return listener_.listening(); }

 private:
  void reportFailure(platform::BoardStatus status, const char* context);
  platform::Board* board_;
  const daq::ModeInstruments& instruments_;
  BoardListener listener_{*this};
};

// The J-810 sampling on its own, over its driver; `connected` tells whether it answers.
class J810KineticsSource : public KineticsSource {
  Q_OBJECT
 public:
  // The driver the source calls, asked at each call.
  using Driver = std::function<spectro::SpectrometerServices&()>;
  J810KineticsSource(Driver driver, std::function<bool()> connected, QObject* parent = nullptr);
  J810KineticsSource(spectro::SpectrometerServices& driver, std::function<bool()> connected,
                     QObject* parent = nullptr);
  Kind kind() const override { return Kind::J810; }
  // Only while the J-810 is connected.
  bool delivers() const override { return connected_ && connected_(); }
  // Sends the run's sampling, number of points and trigger; while another exchange holds the
  // port (Run pressed during a reading) they go with the first start instead.
  bool prepare(KineticsAcquisition& k) override;
  // Holds until the measurement has ended; its records come meanwhile. The run's settings go
  // first when they could not go at Run: the instrument never starts on the previous run's.
  ArmResult arm() override;
  void stop() override;
  // "JB" posted: its reply is thrown away before the next command.
  void stopWithoutWaiting() override;
  // The settings still to go for the preparation under way are not sent.
  void abandon() override;

 private:
  struct Settings {
    double period;
    std::int32_t points;
    std::int16_t trigger;
  };
  // Sends the settings due, command by command while the start `mine` goes on (true while it is
  // the source's last and no stop came since); false when it was stopped or followed by another
  // meanwhile. Refused because another command holds the port, they stay due.
  bool sendSettings(platform::RunTurn mine);
  Driver driver_;
  std::function<bool()> connected_;
  std::optional<Settings> due_;  // the run's settings, not sent yet
  // The source is shared by the runs: each preparation is a turn, and so is each stop. A run's
  // exchange that returns after its start was stopped, or after another run's preparation, goes
  // no further.
  platform::RunLife<J810KineticsSource> life_;
  platform::RunTurn started_ = life_.next();  // the last preparation's turn
  // The turn whose preparation sends its settings now (none: no turn).
  platform::RunTurn preparing_;
};

// The conductimeter's Vorlex protocol, over the potentiostat library's channel in the settings.
class ConductimeterKineticsSource : public KineticsSource, public ProtocolChannel {
  Q_OBJECT
 public:
  explicit ConductimeterKineticsSource(QObject* parent = nullptr) : KineticsSource(parent) {}
  // A stop still due (the program ends before the events run again) goes now: the channel is
  // not left measuring. The runs have gone by then.
  ~ConductimeterKineticsSource() override;
  Kind kind() const override { return Kind::Conductimeter; }
  // The run loads and polls the protocols through the channel.
  bool prepare(KineticsAcquisition&) override { return true; }
  ArmResult arm() override { return ArmResult::Armed; }
  void stop() override { stopChannel(); }
  // The channel's stop goes once the events run again, before any other call of the library;
  // while a call waits, once that call has returned.
  void stopWithoutWaiting() override;
  ProtocolChannel* protocolChannel() override { return this; }

  std::int32_t loadProtocol(const std::string& file,
                            const std::vector<ProtocolParam>& params) override;
  std::int32_t startChannel() override;
  void stopChannel() override;
  void readChannelInfo(PtxChannelInfo& info) override;
  std::int32_t readData(std::vector<float>& block, PtxDataHeader& header) override;
  bool waits() const override;
  bool loadRefused(const std::string& file) const override;
};

// The sources of the Acquire Kinetics window's runs, and the detectors' set-up for a run: what
// the installed instruments give, chosen again at each Run (the installation may change).
class KineticsInstruments : public daq::ModeInstruments {
 public:
  // The source of a run that starts now. A run asks for it once it holds the right to acquire
  // (no other run then uses the sources).
  virtual KineticsSource& kineticsSource() = 0;
  // The detectors set up for a kinetic run sampled every `samplePeriod` s.
  virtual void prepareKineticsDetectors(double samplePeriod) = 0;
};

}  // namespace acq
