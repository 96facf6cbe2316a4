#pragma once
// A process-wide QObject through which a lower layer tells a higher one: the higher layer
// connects to its signals while it listens. The tests reset it and ask what is still connected.

#include <QObject>
#include <string>
#include <vector>

namespace platform {

class SignalHub : public QObject {
 public:
  // Back to the start: every connection gone.
  void reset() { disconnect(); }
  // The signatures of the hub's own signals that something is connected to.
  std::vector<std::string> connectedSignals() const;
};

}  // namespace platform
