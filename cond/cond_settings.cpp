#include "cond/cond_settings.h"

namespace cond {

// The conductimetry set-up holds no value of its own yet: nothing to write.
void SaveConductimetrySettings() {}

}  // namespace cond
