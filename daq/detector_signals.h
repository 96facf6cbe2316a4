#pragma once
// The signals that a kinetic acquisition reads through the DEK detector sets of the ZEL-450 and
// ZEL-200, as codes of board inputs: 1 and 2 the two photomultipliers of a DEK-450 on set 1,
// 3 the photomultiplier of a DEK-250 on set 2, 4 that of a DEK-250 on set 1, 6 the reference
// diode, 7 and 8 the external inputs.

#include <array>
#include <cstdint>

#include "spectro/driver_record.h"

namespace daq {
struct AcquisitionSetupForm;
}

namespace daq {

// The signal codes to acquire from the channel and reference boxes of a set-up form, in order
// (list 1-based): CN(1) gives 1 with a DEK-450 on set 1, else 4; the reference diode 6 when a
// DEK-250 set uses it; with the DEK-450 the second photomultiplier 2 for CD, LD and anisotropy
// (mode1 4, 5, 8), else the diode 6 when cRef(1) is ticked; CN(3) gives 3 with a DEK-250 on
// set 2, else CN(3) and CN(4) give the external inputs 7 and 8. Each code once. The sets are
// those the drivers found.
void BuildSignalList(const AcquisitionSetupForm& form, std::array<std::int16_t, 9>& list,
                     std::int16_t& count, std::int16_t mode1,
                     const spectro::DekSetPresence& detectorSets);

}  // namespace daq
