// Any bytes through the potentiostat library's network receive path and its serial frame
// reader.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "libs/ptx2lib/serial_link.h"
#include "libs/ptx2lib/tcp_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Each input on a fresh link: an input then reaches the same code however often and after
  // whatever it runs, so that the corpus minimised from long runs keeps what they reached.
  ptx2::resetLink();
  // The first byte chooses the byte order, the message layout and the connection.
  ptx2::gLink.LittleEndianInstrument = data[0] & 1;
  ptx2::gLink.record[12] = 0;
  ptx2::gLink.record[13] = (data[0] & 2) ? 0x03 : 0x04;  // version 768 or 1024
  const int connection = (data[0] >> 2) % 3;
  ptx2::gLink.Connected = true;
  ptx2::gLink.AckPending = (data[0] & 0x20) != 0;
  ptx2::gLink.ExpectedAckCommand = static_cast<int16_t>(ptx2::CMDE_DLL_MSG);
  // The bytes come in two reads, cut in the middle: a packet or marker cut by the first is kept
  // for the second.
  const size_t total = std::min<size_t>(size - 1, ptx2::kReceiveBufferSize);
  for (const auto& [from, to] : {std::pair{size_t{0}, total / 2}, std::pair{total / 2, total}}) {
    const int kept = ptx2::gLink.kept[connection];
    const int n = static_cast<int>(std::min<size_t>(to - from, ptx2::kReceiveBufferSize - kept));
    std::memcpy(ptx2::gLink.rx[connection].data() + kept, data + 1 + from, static_cast<size_t>(n));
    ptx2::scanReceived(connection, n);
  }

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  const size_t frame = std::min<size_t>(size, 4092);
  if (::write(sv[1], data, frame) < 0) {
  }
  ::shutdown(sv[1], SHUT_WR);
  ptx2::gSerial.readTimeoutMs = 1;
  ptx2::gSerial.useDescriptor(sv[0]);
  ptx2::gSerial.WaitForPTXack();
  ptx2::gSerial.useDescriptor(-1);
  ::close(sv[0]);
  ::close(sv[1]);
  return 0;
}
