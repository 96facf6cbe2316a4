#pragma once
// The acquisition board's data, error and warning events, routed to the window that owns the
// running acquisition (gAcquisitionForm): a block of volts to its acquireddata; an error or a
// warning to a message, then to its DAQError, which ends the acquisition. An event that comes
// while no window owns an acquisition is dropped.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <string>

#include "acq/board_listener.h"
#include "platform/board.h"

namespace app {

using acq::BoardEventMessage;

class BoardEventRouter : public QObject {
  Q_OBJECT
 public:
  explicit BoardEventRouter(QObject* parent = nullptr);

  // Takes the events of this input (the board's CWAI) from now on, and no longer those of the
  // previous one.
  void attach(platform::AnalogInput* input);
  platform::AnalogInput* attached() const { return input_; }

  void CWAI_AcquiredData(const platform::VoltBlock& block);
  void CWAI_DAQError(platform::BoardStatus status, const std::string& context);
  void CWAI_DAQWarning(platform::BoardStatus status, const std::string& context);

 private:
  void report(bool warning, platform::BoardStatus status, const std::string& context);

  QPointer<platform::AnalogInput> input_;
  QMetaObject::Connection data_, error_, warning_;
};

}  // namespace app
