#include "libs/ptx2lib/firmware.h"
namespace ptx2 {
int32_t loadFirmware(const uint8_t*, int32_t*, uint8_t, bool, bool) {
  return -1;
}
int32_t loadFlash(const char*, uint8_t, bool) {
  return -1;
}
int32_t loadProgram(const char*, uint8_t, const uint8_t*, uint8_t) {
  return -1;
}
}  // namespace ptx2
