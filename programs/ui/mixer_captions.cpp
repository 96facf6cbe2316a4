// Without a mixer description the labels keep their design captions.

#include "programs/ui/mixer_captions.h"

namespace programs {

void ShowMixerCaptions() {}

}  // namespace programs
