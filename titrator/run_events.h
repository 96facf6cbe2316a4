#pragma once
// What the titrator run window hears from the rest of the program: its Run is pressed (the
// kinetics window starting a triggered titration). The run window connects while it is open;
// with no window nothing happens.

#include <QObject>
#include <string>
#include <vector>

namespace titrator {

class RunEvents : public QObject {
  Q_OBJECT

 public:
  // The names of the signals something is connected to.
  std::vector<std::string> connectedSignals() const;

 signals:
  // The run window's Run (gRun pressed): starts the titration run.
  void runPressed();
};

// The one object of the process.
RunEvents& RunSignals();

}  // namespace titrator
