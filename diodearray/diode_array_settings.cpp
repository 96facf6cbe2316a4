#include "diodearray/diode_array_settings.h"

namespace diodearray {

// The diode-array state does not exist yet: there is nothing to read or write.
void ReadDiodeArraySettings() {}
void SaveDiodeArraySettings() {}

}  // namespace diodearray
