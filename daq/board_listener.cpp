/*
 * Connects the analog input's data, error and warning signals to a run's two handlers, and words
 * the failures for the user. listen() replaces the connections of an earlier call, and stop(),
 * which the destructor also runs, cuts them.
 */
#include "daq/board_listener.h"

namespace daq {

std::string BoardEventMessage(bool warning, platform::BoardStatus status,
                              const std::string& context, const std::string& driverText) {
  std::string first;
  // The warning flag is tested first, so an overrun code that arrives as a warning gets the plain
  // warning line with its number.
  if (warning) {
    first = "Acquisition warning : " + std::to_string(status);
  } else if (status == platform::kBoardOverrun) {
    first = "Overrun error : modify acquisition parameters (sampling period and time) ";
  } else {
    first = "Acquisition error : " + std::to_string(status);
  }
  return first + "\r\n\r\nContext: " + context + "\r\n" + driverText;
}

void BoardListener::listen(platform::Board& board, DataHandler onData, FailureHandler onFailure) {
  // Without this the old handles would be overwritten while their connections lived on, and stop()
  // could no longer cut them.
  stop();
  platform::AnalogInput* input = &board.analogInput();
  platform::DeviceTools* tools = &board.deviceTools();
  data_ = QObject::connect(input, &platform::AnalogInput::acquiredData, &owner_,
                           [onData](const platform::VoltBlock& block) { onData(block); });
  // Makes one slot for errors and one for warnings; the driver's text is fetched when the event
  // comes, so the board must still exist then.
  auto failure = [tools, onFailure](bool warning) {
    return [tools, onFailure, warning](platform::BoardStatus status, const std::string& context) {
      onFailure(BoardEventMessage(warning, status, context, tools->errorText(status)));
    };
  };
  error_ =
      QObject::connect(input, &platform::AnalogInput::acquisitionError, &owner_, failure(false));
  warning_ =
      QObject::connect(input, &platform::AnalogInput::acquisitionWarning, &owner_, failure(true));
}

void BoardListener::stop() {
  QObject::disconnect(data_);
  QObject::disconnect(error_);
  QObject::disconnect(warning_);
  // Empty handles make listening() false and a repeated stop() harmless.
  data_ = error_ = warning_ = {};
}

}  // namespace daq
