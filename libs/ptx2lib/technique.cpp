#include "libs/ptx2lib/technique.h"
namespace ptx2 {
int32_t loadProtocol(uint8_t, const char*, uint8_t, const ProtocolParam*, uint16_t, bool, bool) {
  return -1;
}
}  // namespace ptx2
