#include "graph/window_events.h"

#include <QMetaMethod>

namespace graph {

void WindowEvents::reset() {
  disconnect();
}

std::vector<std::string> WindowEvents::connectedSignals() const {
  std::vector<std::string> names;
  const auto note = [&](const QMetaMethod& signal) {
    if (isSignalConnected(signal)) names.push_back(signal.methodSignature().toStdString());
  };
  note(QMetaMethod::fromSignal(&WindowEvents::deviceMenusNeeded));
  note(QMetaMethod::fromSignal(&WindowEvents::spectrometerPanelStale));
  note(QMetaMethod::fromSignal(&WindowEvents::detectorModeStale));
  note(QMetaMethod::fromSignal(&WindowEvents::statusMessageShown));
  note(QMetaMethod::fromSignal(&WindowEvents::statusMessageHidden));
  return names;
}

WindowEvents& WindowSignals() {
  static WindowEvents events;
  return events;
}

}  // namespace graph
