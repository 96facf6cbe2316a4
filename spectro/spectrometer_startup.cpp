// Without instrument drivers no spectrometer answers: the links stay down.

#include "spectro/spectrometer_startup.h"

namespace spectro {

void ReadZel250Modes() {}
void ReadZel450Settings() {}
void ReadJ810Settings() {}
void InitZel250() {}
void InitZel450() {}
void InitZel200() {}

}  // namespace spectro
