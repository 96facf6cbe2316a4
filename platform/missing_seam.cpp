#include "platform/missing_seam.h"

#include <cstdio>

namespace platform {

namespace {

MissingSeamHandler& handler() {
  static MissingSeamHandler installed;
  return installed;
}

}  // namespace

MissingSeamHandler SetMissingSeamHandler(MissingSeamHandler next) {
  return std::exchange(handler(), std::move(next));
}

void ReportMissingSeam(const std::string& name) {
  if (handler()) {
    handler()(name);
    return;
  }
  std::fprintf(stderr, "fluxora: %s called while not installed\n", name.c_str());
}

}  // namespace platform
