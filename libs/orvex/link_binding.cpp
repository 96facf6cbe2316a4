// Binds the driver to the device link library when liborvex.so is loaded.

#include "libs/link/link.h"
#include "libs/orvex/frame.h"

namespace {

__attribute__((constructor)) void bindLink() {
  orvex::LinkFunctions& f = orvex::link();
  f.open = linkOpen;
  f.close = linkClose;
  f.closeAll = linkCloseAll;
  f.read = linkRead;
  f.write = linkWrite;
  f.reset = linkReset;
  f.setProtocol = linkSetProtocol;
  f.crc16 = linkCrc16;
  f.findTpType = linkFindTpType;
  f.getInfo = linkGetInfo;
}

}  // namespace
