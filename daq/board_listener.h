#pragma once
// A run's hold on the board's analog input while it acquires: the input's data events go to the
// run, and an error or a warning becomes the message the user is shown before the run ends.
// Nothing is heard outside listen() .. stop(): an event that comes while no run acquires is
// dropped.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "platform/board.h"

namespace daq {

// The message of a board error or warning: its first line ("Overrun error : ..." for the
// overrun code, else "Acquisition error : " or "Acquisition warning : " with the code), a blank
// line, "Context: " with the context text, and the driver's text for the code.
std::string BoardEventMessage(bool warning, platform::BoardStatus status,
                              const std::string& context, const std::string& driverText);

class BoardListener {
 public:
  using DataHandler = std::function<void(const platform::VoltBlock& block)>;
  // The message to show for an error or a warning (BoardEventMessage with the board's text).
  using FailureHandler = std::function<void(const std::string& message)>;

  // The handlers run in the context of `owner`: nothing reaches them once it is gone.
  explicit BoardListener(QObject& owner) : owner_(owner) {}
  ~BoardListener() { stop(); }
  BoardListener(const BoardListener&) = delete;
  BoardListener& operator=(const BoardListener&) = delete;

  // Hears the analog input of `board` from now on, and no longer any other.
  void listen(platform::Board& board, DataHandler onData, FailureHandler onFailure);
  void stop();
  bool listening() const { return bool(data_); }

 private:
  QObject& owner_;
  QMetaObject::Connection data_, error_, warning_;
};

}  // namespace daq
