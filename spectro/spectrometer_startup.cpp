#include "spectro/spectrometer_startup.h"

#include "spectro/spectrometer_services.h"

namespace spectro {

void ReadZel250Modes() {
  Spectrometers().ReadZel250Modes();
}
void ReadZel450Settings() {
  Spectrometers().ReadZel450Settings();
}
void ReadJ810Settings() {
  Spectrometers().ReadJ810Settings();
}
void InitZel250() {
  Spectrometers().InitZel250();
}
void InitZel450() {
  Spectrometers().InitZel450();
}
void InitZel200() {
  Spectrometers().InitZel200();
}

}  // namespace spectro
