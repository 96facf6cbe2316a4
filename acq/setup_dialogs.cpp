/*
 * Defines the shared dialog routines and registers them for reset during static initialization.
 */
#include "acq/setup_dialogs.h"

#include "platform/process_reset.h"

namespace acq {

SetupDialogs gSetupDialogs;

namespace {

const bool kRegistered =
    platform::RegisterHooks<gSetupDialogs>("acq::gSetupDialogs", platform::kResetModes);

}  // namespace

}  // namespace acq
