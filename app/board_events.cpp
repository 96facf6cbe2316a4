/*
 * Passes the signals of one attached analog input to whichever window owns the acquisition when an
 * event arrives. The owner is looked up anew for each event rather than stored, so a change of
 * owner needs no new connection.
 */
#include "app/board_events.h"

#include "acq/daq_board.h"
#include "core/app_state.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "platform/msgbox.h"

namespace app {

BoardEventRouter::BoardEventRouter(QObject* parent) : QObject(parent) {}

void BoardEventRouter::attach(platform::AnalogInput* input) {
  // Dropping the old connections first keeps a repeated attach of the same input from delivering
  // each event twice; before the first attach the handles are empty and this does nothing.
  disconnect(data_);
  disconnect(error_);
  disconnect(warning_);
  input_ = input;
  if (!input) return;
  data_ = connect(input, &platform::AnalogInput::acquiredData, this,
                  &BoardEventRouter::CWAI_AcquiredData);
  error_ = connect(input, &platform::AnalogInput::acquisitionError, this,
                   &BoardEventRouter::CWAI_DAQError);
  warning_ = connect(input, &platform::AnalogInput::acquisitionWarning, this,
                     &BoardEventRouter::CWAI_DAQWarning);
}

void BoardEventRouter::CWAI_AcquiredData(const platform::VoltBlock& block) {
  // The cast yields null both for no owner and for a window of another type, and the block is then
  // dropped.
  if (auto* owner = dynamic_cast<graph::AcquisitionWindow*>(graph::gAcquisitionForm))
    owner->acquireddata(block);
}

void BoardEventRouter::report(bool warning, platform::BoardStatus status,
                              const std::string& context) {
  if (!graph::gAcquisitionForm) return;
  const std::string driverText = acq::BoardInUse().deviceTools().errorText(status);
  platform::MsgBox(BoardEventMessage(warning, status, context, driverText));
  // The owner may have closed while the message was shown: it then released the acquisition.
  if (auto* owner = dynamic_cast<graph::AcquisitionWindow*>(graph::gAcquisitionForm))
    owner->DAQError();
}

void BoardEventRouter::CWAI_DAQError(platform::BoardStatus status, const std::string& context) {
  report(false, status, context);
}

void BoardEventRouter::CWAI_DAQWarning(platform::BoardStatus status, const std::string& context) {
  report(true, status, context);
}

}  // namespace app
