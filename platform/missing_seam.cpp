/*
 * Routes each report to one process-wide handler, or to Qt's warning log while that is empty.
 */
#include "platform/missing_seam.h"

#include <QtGlobal>
#include <utility>

namespace platform {
namespace {

MissingSeamHandler& handler() {
  // Built on first use, so other files' static initialisers can already call in.
  static MissingSeamHandler h;
  return h;
}

}  // namespace

void ReportMissingSeam(const std::string& seam) {
  if (handler()) {
    handler()(seam);
    return;
  }
  qWarning("Called before it was installed: %s", seam.c_str());
}

MissingSeamHandler SetMissingSeamHandler(MissingSeamHandler h) {
  return std::exchange(handler(), std::move(h));
}

}  // namespace platform
