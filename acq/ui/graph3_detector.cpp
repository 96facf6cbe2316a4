// The detector set-up of the kinetics window: the advanced gain and offset dialog and the
// detector configuration applied when the window becomes active. Without the detector adaptor
// and detector-set drivers there is nothing to configure.

#include "acq/ui/graph3.h"

namespace acq {

void Graph3::ShowSpecialSetup() {}

void Graph3::ApplyAdaptorForKinetics() {}

void Graph3::ApplyDetectorSetsForKinetics() {}

}  // namespace acq
