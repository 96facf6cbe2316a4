/*
 * Finds connected signals by walking the meta-object of the hub's run-time class, so a derived
 * hub's signals count.
 */
#include "platform/signal_hub.h"

#include <QMetaMethod>

namespace platform {

std::vector<std::string> SignalHub::connectedSignals() const {
  std::vector<std::string> names;
  const QMetaObject* meta = metaObject();
  // Indices below this are QObject's own methods, so a connection to destroyed() is not listed.
  for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.methodType() == QMetaMethod::Signal && isSignalConnected(method)) {
      names.push_back(method.methodSignature().toStdString());
    }
  }
  return names;
}

}  // namespace platform
