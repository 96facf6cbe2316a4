/*
 * Hands callers the installed detector adaptor, or a default one created on first use. The default
 * only records the automatic regulation flag.
 */
#include "acq/detector_adaptor.h"

#include <utility>

#include "acq/acq_state.h"

namespace acq {
namespace {

DetectorAdaptor& defaultAdaptor() {
  static DetectorAdaptor adaptor;
  return adaptor;
}

DetectorAdaptor* gInstalled = nullptr;

}  // namespace

void DetectorAdaptor::ApplyAdaptorSettings(std::int16_t&, std::int16_t&, std::int16_t&,
                                           std::int16_t&) {}

void DetectorAdaptor::SetAdaptorAutoHV(std::int16_t& on) {
  gAdaptorAutoHV = on;
}

DetectorAdaptor& Adaptor() {
  return gInstalled ? *gInstalled : defaultAdaptor();
}

DetectorAdaptor* SetAdaptor(DetectorAdaptor* adaptor) {
  // The pointer is not owned: whoever installs an adaptor keeps it alive until it is replaced.
  return std::exchange(gInstalled, adaptor);
}

}  // namespace acq
