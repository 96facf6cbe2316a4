// The three client connections to the potentiostat, the receive path and the channel message
// exchanges.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "libs/ptx2lib/tcp_link.h"

namespace ptx2 {

void closeClient(int connection);

namespace {

// Holds no terminating NUL, so it is compared by length and not as a C string.
constexpr char kMarker[8] = {'P', 'T', 'X', ' ', 'C', 'm', 'd', 'e'};

uint16_t le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Four numbers 0..999 separated by dots, the address to open; false when one is above 255.
bool addressOf(const std::string& text, in_addr& out) {
  unsigned v[4] = {};
  int k = 0;
  size_t start = 0;
  for (; k < 4; ++k) {
    const size_t dot = k < 3 ? text.find('.', start) : text.size();
    v[k] = static_cast<unsigned>(std::stoul(text.substr(start, dot - start)));
    if (v[k] > 255) return false;
    start = dot + 1;
  }
  out.s_addr = htonl(v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3]);
  return true;
}

// Opens a client as a non-blocking stream socket; false on a socket error.
bool openClient(int connection) {
  Client& c = gLink.clients[connection];
  // Closing first keeps a descriptor from an earlier opening from being overwritten and leaked.
  closeClient(connection);
  in_addr addr{};
  if (!addressOf(c.address, addr)) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(c.port);
  sa.sin_addr = addr;
  // A non-blocking connect normally reports EINPROGRESS, which means the opening is under way and
  // not that it failed.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return false;
  }
  c.fd = fd;
  c.opening = true;  // the connect event follows from the wait
  return true;
}

bool isMarkerAt(const uint8_t* p) {
  return std::memcmp(p, kMarker, 8) == 0;
}

// Takes the instrument's record, which the version, kind, channel state and plugged-flag lookups
// read afterwards. The caller has checked that the packet holds kRecordSize bytes after the
// marker.
void handleControllerType(const uint8_t* pkt, int length) {
  uint8_t* r = gLink.record;
  std::memcpy(r, pkt + 8, kRecordSize);
  // The record shows its own byte order: if this field reads 9200 as little-endian, nothing is
  // flipped. Otherwise the multi-byte fields used here are turned round once, so that later
  // readers can use le16 for either kind of instrument.
  if (le32(r + 244) == 9200) {
    gLink.LittleEndianInstrument = true;
  } else {
    gLink.LittleEndianInstrument = false;
    for (int off : {4, 6, 12, 14}) FlipBytes(r + off, 2);
    FlipBytes(r + 8, 4);
    for (int i = 0; i < 16; ++i) {
      FlipBytes(r + 18 + 2 * i, 2);
      FlipBytes(r + 50 + 2 * i, 2);
      FlipBytes(r + 82 + 4 * i, 2);
      FlipBytes(r + 162 + 2 * i, 2);
    }
  }
  // Versions below 660 number the kinds one higher, so a stored 4 becomes 3. A 0 wraps to 255,
  // which is not an accepted kind. This must follow the flipping, since it reads the version.
  if (le16(r + 12) < 660) r[251] = static_cast<uint8_t>(r[251] - 1);
  const uint8_t kind = r[251];
  gLink.KindAccepted = kind == 1 || (kind >= 3 && kind <= 10);
  gLink.ControllerRefused = !(le16(r + 12) >= 840 && gLink.KindAccepted);
  gLink.ControllerTypeHigh = r[250] > 8;
}

void put16(uint8_t* p, uint16_t v) {
  p[0] = v & 0xFF;
  p[1] = v >> 8;
}

// Refreshes the channel tables inside the record. Packet offsets are 6 lower than record offsets,
// so packet byte 12 lands at record byte 18. put16 stores little-endian whatever the instrument's
// order, to match what handleControllerType left there.
void handleChannelsLoad(const uint8_t* pkt, int length) {
  if (length < 188) return;  // the last field ends at 188
  uint8_t* r = gLink.record;
  for (int i = 0; i < 16; ++i) {
    put16(r + 18 + 2 * i, readField16(pkt + 12 + 2 * i));
    put16(r + 50 + 2 * i, readField16(pkt + 44 + 2 * i));
    put16(r + 82 + 4 * i, readField16(pkt + 76 + 4 * i));
    r[84 + 4 * i] = pkt[78 + 4 * i];
    r[85 + 4 * i] = pkt[79 + 4 * i];
    r[146 + i] = pkt[140 + i];
    put16(r + 162 + 2 * i, readField16(pkt + 156 + 2 * i));
  }
}

// Leaves the reply in gLink for SendMessage to collect after the acknowledgement. With a nonzero
// status or a short packet the count stays at the 0 that SendMessage set before sending.
void handleMessageReply(const uint8_t* pkt, int length) {
  const bool v900 = controllerVersion() >= 900;
  const int countAt = v900 ? 20 : 18, wordsAt = v900 ? 24 : 22;
  gLink.msgStatus = static_cast<int16_t>(readField16(pkt + 12));
  if (gLink.msgStatus != 0 || length < wordsAt) return;
  // The declared count is not enough by itself: a 32-byte packet in the 900 layout has room for
  // (32 - 24) / 4 = 2 words, so a declared 5 is cut to 2 and nothing past the packet is read.
  const int fit = (length - wordsAt) / 4;
  const uint32_t declared = readField32(pkt + countAt);
  const int n =
      static_cast<int>(std::min<uint32_t>({declared, uint32_t(kMaxMessageWords), uint32_t(fit)}));
  gLink.msgCount = n;
  for (int i = 0; i < n; ++i) gLink.msgWords[i] = readField32(pkt + wordsAt + 4 * i);
}

void handleGroupReply(const uint8_t* pkt, int length) {
  const bool v900 = controllerVersion() >= 900;
  // Sixteen entries start at byte 12, so the count follows at 12 + 16 * 8 = 140 from version 900
  // on and at 12 + 16 * 6 = 108 before. SendGroupMessage builds its request with the same offsets,
  // and the two must change together.
  const int entry = v900 ? 8 : 6, countAt = v900 ? 140 : 108, wordsAt = v900 ? 144 : 110;
  if (length < wordsAt) return;
  for (int i = 0; i < 16; ++i) {
    const uint8_t* e = pkt + 12 + entry * i;
    gLink.groupReplyCounts[i] = readField16(e + (v900 ? 4 : 2));
    gLink.groupErrors[i] = static_cast<int16_t>(readField16(e + (v900 ? 6 : 4)));
  }
  const int fit = (length - wordsAt) / 4;
  const int n = std::min<int>({readField16(pkt + countAt), kMaxMessageWords, fit});
  gLink.groupCount = n;
  for (int i = 0; i < n; ++i) gLink.groupWords[i] = readField32(pkt + wordsAt + 4 * i);
}

// The two bytes after the header say whether the instrument refused the command; a packet too
// short to hold them refused nothing.
bool refused(const uint8_t* pkt, int length) {
  return length >= kHeaderSize + 2 && pkt[14] == 0x00 && pkt[15] == 0x01;
}

// Ends the wait for a command once its answer arrives. ExpectedAckCommand is meaningful only while
// AckPending is set, as it is -1 at rest.
void applyAckRule(const uint8_t* pkt, int length, uint16_t command, uint16_t value) {
  if (!gLink.AckPending) return;
  const uint16_t expected = static_cast<uint16_t>(gLink.ExpectedAckCommand);
  bool match = command == expected;
  // A general message can also answer, by naming the command's high byte: for an expected 0x0500
  // the bytes after the header are 0x00, 0x05. Commands with a nonzero low byte cannot be answered
  // this way.
  if (!match && command == CMDE_MSG && length >= kHeaderSize + 2)
    match = pkt[14] == 0x00 && pkt[15] == (expected >> 8) && (expected & 0xFF) == 0;
  if (!match) return;
  // An expected channel of 0 or above 16 accepts an answer for whichever channel.
  if (!(value == gLink.ExpectedAckChannel || gLink.ExpectedAckChannel == 0 ||
        gLink.ExpectedAckChannel > 16))
    return;
  gLink.AckPending = false;
  gLink.ExpectedAckCommand = -1;
  gLink.ExpectedAckChannel = 0;
}

// Handles one whole packet; false when it must not acknowledge anything.
bool handlePacket(int connection, const uint8_t* pkt, int length, uint16_t command,
                  uint16_t value) {
  if (length <= kHeaderSize) {
    // A header alone is a short command: the connection test needs nothing more.
    if (command == CMDE_TEST_CONN) SendReply(CMDE_TEST_CONN, value, connection);
    return true;
  }
  switch (command) {
    case CMDE_CONTROLER_TYPE:
      // A reply shorter than the record is ignored and acknowledges nothing.
      if (length < 8 + kRecordSize) return false;
      handleControllerType(pkt, length);
      break;
    case CMDE_MSG:
      if (connection != 0) SendReply(CMDE_MSG, value, connection);
      break;
    case CMDE_TEST_CONN:
      SendReply(CMDE_TEST_CONN, value, connection);
      break;
    case CMDE_HT_DISPLAY_ON:
    case CMDE_HT_DISPLAY_OFF:
      if (!refused(pkt, length)) gLink.record[243] = command == CMDE_HT_DISPLAY_ON ? 1 : 0;
      break;
    case CMDE_ALLOC_MEM_KT37:
    case CMDE_SEND_TO_KT37:
    case CMDE_SEND_TO_DSP:
      // The flag records the refusal, while the packet still counts as an answer, so the wait ends
      // and the sender has to look at UploadFailed.
      if (refused(pkt, length)) gLink.UploadFailed = true;
      break;
    case CMDE_GET_CHANNELS_LOAD:
      handleChannelsLoad(pkt, length);
      break;
    case CMDE_DLL_MSG:
      handleMessageReply(pkt, length);
      break;
    case CMDE_DLL_MSG_GROUP:
      handleGroupReply(pkt, length);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void ReceiveSocketData(int connection) {
  // ReadBusy stops a nested pump, started from a handler, from reading this connection while its
  // packets are being handled. The Release object clears it on every way out, including an
  // exception.
  if (!gLink.Connected || gLink.ReadBusy[connection]) return;
  gLink.ReadBusy[connection] = true;
  struct Release {
    int c;
    ~Release() { gLink.ReadBusy[c] = false; }
  } release{connection};
  Client& cl = gLink.clients[connection];
  if (cl.fd < 0) return;
  const int kept = gLink.kept[connection];
  // New bytes go behind the part packet left by the previous read, so a packet may arrive in
  // several pieces.
  const ssize_t got = ::recv(cl.fd, gLink.rx[connection].data() + kept,
                             static_cast<size_t>(kReceiveBufferSize - kept), MSG_DONTWAIT);
  if (got <= 0) return;
  scanReceived(connection, static_cast<int>(got));
}

// Walks through the received bytes marker by marker, handles each whole packet and puts an
// unfinished tail back at the start of the buffer. Bytes between packets that belong to no marker
// are skipped.
void scanReceived(int connection, int newBytes) {
  std::vector<uint8_t>& buf = gLink.rx[connection];
  int& kept = gLink.kept[connection];
  // Work on a copy: handlers may re-enter the pump and this connection's buffer.
  std::vector<uint8_t> data(buf.begin(), buf.begin() + kept + newBytes);
  // The copy now owns the old tail, and only keepFrom sets a new one. Without this reset, handled
  // bytes would be scanned again after the next read.
  kept = 0;
  const int end = static_cast<int>(data.size());
  int pos = 0;
  auto keepFrom = [&](int from) {
    const int n = end - from;
    std::memcpy(buf.data(), data.data() + from, static_cast<size_t>(n));
    kept = n;
  };
  while (true) {
    int c = -1;
    for (int i = pos; i + 8 <= end; ++i)
      if (isMarkerAt(&data[i])) {
        c = i;
        break;
      }
    if (c < 0) {
      // Keep a marker cut by the end of this read for the next one.
      for (int i = std::max(pos, end - 7); i < end; ++i)
        if (std::memcmp(&data[i], kMarker, static_cast<size_t>(end - i)) == 0) {
          keepFrom(i);
          break;
        }
      return;
    }
    if (end - c < kHeaderSize) return keepFrom(c);
    const uint8_t* p = &data[c];
    const uint16_t command = readCommand(p + 8);
    // The byte order must be known before readField16 decodes this packet's length, so the raw
    // length bytes are compared with 260 first. handleControllerType sets the flag again from the
    // record itself.
    if (command == CMDE_CONTROLER_TYPE) gLink.LittleEndianInstrument = le16(p + 10) == 260;
    const int length = readField16(p + 10);
    const uint16_t value = readField16(p + 12);
    // A zero length marks a bare header. It can still acknowledge a command on connection 0, and
    // the search resumes just behind its marker.
    if (length == 0) {
      if (connection == 0) applyAckRule(p, kHeaderSize, command, value);
      pos = c + 8;
      continue;
    }
    // A length that no packet can have is corrupt: skip the marker and look again.
    if (length < kHeaderSize || length > kReceiveBufferSize) {
      pos = c + 8;
      continue;
    }
    // The kept part is shorter than length, which is at most kReceiveBufferSize, so the next read
    // has room for at least one more byte.
    if (end - c < length) return keepFrom(c);
    bool corrupt = false;
    // A second marker within the stated length means that two packets ran together, so the
    // handlers do not see the data. Only a CMDE_BUFFER packet is asked for again.
    for (int i = 8; i + 8 <= length; ++i)
      if (isMarkerAt(p + i)) {
        corrupt = true;
        break;
      }
    bool ack = true;
    if (corrupt) {
      if (command == CMDE_BUFFER) SendReply(CMDE_RESEND_BUFFER, value, connection);
    } else {
      ack = handlePacket(connection, p, length, command, value);
    }
    // Runs after the handler, so the reply is already in gLink when the waiting sender sees
    // AckPending drop. Connections 1 and 2 do not acknowledge commands.
    if (connection == 0 && ack) applyAckRule(p, length, command, value);
    pos = c + length;
    if (pos >= end) return;
  }
}

uint16_t controllerVersion() {
  return le16(gLink.record + 12);
}
uint8_t controllerKind() {
  return gLink.record[251];
}
// Channels count from 1 here, so channel 1 reads offset 18 and channel 16 offset 48. The range is
// left to the caller, as GetChannelState does.
uint16_t channelStateOf(int channel) {
  return le16(gLink.record + 18 + 2 * (channel - 1));
}

// Checks the form only: four groups of one to three digits and three dots. Whether each group fits
// in a byte is decided when the socket is opened.
bool IsValidAddress(const std::string& text) {
  if (text.empty() || text.size() > 15) return false;
  auto toNumber = [](const std::string& s, int& v) {
    if (s.empty() || s.size() > 3) return false;
    for (char ch : s)
      if (ch < '0' || ch > '9') return false;
    v = std::stoi(s);
    return v <= 999;
  };
  std::string rest = text;
  for (int k = 0; k < 3; ++k) {
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || dot < 1 || dot > 3) return false;
    int v;
    if (!toNumber(rest.substr(0, dot), v)) return false;
    rest.erase(0, dot + 1);
  }
  int v;
  return rest.find('.') == std::string::npos && toNumber(rest, v);
}

// Starts the connection and returns without waiting for it: 0 means that the first client is
// opening. clientConnected then opens the second and the third in turn. An invalid address is
// refused before the present connection is touched.
int32_t Connect(const std::string& address) {
  if (!IsValidAddress(address)) return -13;
  gLink.Connected = false;
  gLink.AckPending = false;
  for (int i = 0; i < 3; ++i) {
    Client& c = gLink.clients[i];
    c.exists = true;
    closeClient(i);
    c.port = static_cast<uint16_t>(gLink.portBase + i);
    c.address = address;
  }
  gLink.ControllerRefused = false;
  gLink.ControllerTypeHigh = false;
  if (!openClient(0)) return -11;
  return 0;
}

// Carries the opening on, one client at a time: 0 identifies the instrument and opens 1, and 1
// opens 2. An error on one of them takes all three down.
void clientConnected(int connection, int error) {
  if (error != 0) {
    gLink.Connected = false;
    closeAllClients();
    return;
  }
  if (connection == 0) {
    // State left from an earlier connection is cleared before the first command, since a stale
    // busy flag would block reading its answer.
    for (bool& b : gLink.ReadBusy) b = false;
    gLink.Connected = true;
    gLink.AckPending = false;
    gLink.StopSent = false;
    gLink.ExpectedAckCommand = -1;
    gLink.ExpectedAckChannel = 0;
    // The controller record is needed before other work, because the packet layouts depend on the
    // version in it. Failure here ends the connection, whereas the result of the display command
    // below is ignored.
    if (!SendCommand(CMDE_CONTROLER_TYPE, 0, 0, false)) {
      gLink.Connected = false;
      closeAllClients();
      return;
    }
    SendCommand(CMDE_HT_DISPLAY_ON, 0, 0, false);
    if (gLink.Connected) openClient(1);
  } else if (connection == 1) {
    openClient(2);
  }
}

// Losing connection 0 ends the whole link, since commands are acknowledged there. Losing another
// closes just that client.
void clientDisconnected(int connection) {
  if (connection == 0) {
    closeAllClients();
    gLink.Connected = false;
  } else {
    closeClient(connection);
  }
}

// Returns 0 at once when there is nothing to disconnect. If the stopping command fails it returns
// -10 with the clients still open, so the call can be repeated.
int32_t Disconnect() {
  if (!gLink.Connected || !gLink.clients[0].exists || !gLink.clients[1].exists ||
      !gLink.clients[2].exists)
    return 0;
  if (!SendCommand(CMDE_STOPPING_CONN, 0, 0, gLink.StopSent)) return -10;
  gLink.StopSent = true;
  closeAllClients();
  gLink.Connected = false;
  // Our own closes take effect at once; the wait stays for clients that report otherwise.
  const auto start = std::chrono::steady_clock::now();
  auto anyConnected = [] {
    return std::any_of(std::begin(gLink.clients), std::end(gLink.clients),
                       [](const Client& c) { return c.reportsConnected(); });
  };
  while (anyConnected() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    pumpOnce();
  const int32_t result = anyConnected() ? -10 : 0;
  for (Client& c : gLink.clients) c.exists = false;
  return result;
}

// A missing or unaccepted instrument (-1) takes precedence over a command still waiting for its
// answer (-12).
bool CheckReady(int32_t& code) {
  if (!gLink.Connected || !gLink.KindAccepted)
    code = -1;
  else if (gLink.AckPending)
    code = -12;
  else
    code = 0;
  return code == 0;
}

// Asks the instrument for fresh channel tables and then reads the state from the record. Returns 4
// for a bad channel, a closed link or a failed request.
uint16_t GetChannelState(int channel) {
  if (!gLink.Connected || channel < 1 || channel > 16) return 4;
  if (!SendCommand(CMDE_GET_CHANNELS_LOAD, 0, 0, gLink.StopSent)) return 4;
  return channelStateOf(channel);
}

int32_t GetPluggedFlags(uint8_t flags[16]) {
  std::memcpy(flags, gLink.record + 194, 16);
  return 0;
}

bool IsChannelPlugged(int channel) {
  return channel >= 1 && channel <= 16 && gLink.record[194 + channel - 1] != 0 && gLink.Connected;
}

// Sends count words to one channel and replaces them with the reply. The caller's array must hold
// max words, because all of them are cleared before the reply is copied in. A nonzero result
// leaves both words and count unchanged.
int32_t SendMessage(int channel, uint32_t* words, int32_t& count, int max) {
  if (!words || count == 0 || max == 0 || max > kMaxMessageWords || count > max || count < 0 ||
      channel < 1 || channel > 16)
    return -4;
  if (gLink.record[194 + channel - 1] == 0) return -3;
  const bool v900 = controllerVersion() >= 900;
  const int wordsAt = v900 ? 24 : 22;
  // Two words make a packet of 24 + 8 = 32 bytes from version 900 on, and of 22 + 8 = 30 bytes
  // before.
  const int length = wordsAt + 4 * count;
  std::vector<uint8_t> pkt(static_cast<size_t>(length), 0);
  CopyMarker(pkt.data());
  pkt[8] = 0x00;
  pkt[9] = CMDE_DLL_MSG >> 8;
  writeField16(&pkt[10], static_cast<uint16_t>(length));
  writeField16(&pkt[12], 0);
  // The packet counts channels from 0, while this function's argument counts from 1.
  writeField32(&pkt[v900 ? 16 : 14], static_cast<uint32_t>(channel - 1));
  writeField32(&pkt[v900 ? 20 : 18], static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) writeField32(&pkt[wordsAt + 4 * i], words[i]);
  // Cleared before sending, so an answer that carries no usable words cannot pass off the previous
  // reply as its own.
  gLink.msgStatus = 0;
  gLink.msgCount = 0;
  if (!SendAndAwaitAck(pkt.data(), length, CMDE_DLL_MSG, 0, 0)) return -10;
  const int32_t result = gLink.msgStatus;
  if (result == 0) {
    const int n = std::min(gLink.msgCount, max);
    std::fill(words, words + max, 0u);
    std::copy(gLink.msgWords, gLink.msgWords + n, words);
    count = n;
  }
  return result;
}

// Drops channels that are not plugged or already have an error, and returns the first one left,
// counted from 1, or 255 if none is. The results must come in as 0 for channels that should take
// part. With channels 2 and 5 selected and 2 unplugged, results[1] becomes -3 and 5 is returned.
uint8_t SelectChannels(uint8_t selection[16], int32_t results[16]) {
  uint8_t first = 255;
  for (int i = 0; i < 16; ++i) {
    if (!selection[i]) continue;
    if (gLink.record[194 + i] == 0) {
      selection[i] = 0;
      results[i] = -3;
    } else if (results[i] != 0) {
      selection[i] = 0;
    } else if (first == 255) {
      first = static_cast<uint8_t>(i + 1);
    }
  }
  return first;
}

// Sends the same words to all channels that SelectChannels leaves selected. A return of 0 means
// that the exchange took place, so each channel's own outcome has to be read from results. The
// selection is changed in place.
int32_t SendGroupMessage(uint8_t selection[16], uint32_t* words, uint16_t replyCounts[16],
                         int32_t results[16], int max, int32_t& count) {
  try {
    std::fill(replyCounts, replyCounts + 16, 0);
    if (!words || count <= 0 || max <= 0 || count > kMaxMessageWords || count > max ||
        max > kMaxMessageWords)
      return -4;
    if (SelectChannels(selection, results) == 255) return -7;
    const bool v900 = controllerVersion() >= 900;
    const int entry = v900 ? 8 : 6, countAt = v900 ? 140 : 108, wordsAt = v900 ? 144 : 110;
    const int length = wordsAt + 4 * count;
    std::vector<uint8_t> pkt(static_cast<size_t>(length), 0);
    CopyMarker(pkt.data());
    pkt[8] = 0x00;
    pkt[9] = CMDE_DLL_MSG_GROUP >> 8;
    writeField16(&pkt[10], static_cast<uint16_t>(length));
    for (int i = 0; i < 16; ++i) pkt[12 + entry * i] = selection[i];
    writeField16(&pkt[countAt], static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) writeField32(&pkt[wordsAt + 4 * i], words[i]);
    std::fill(std::begin(gLink.groupReplyCounts), std::end(gLink.groupReplyCounts), 0);
    std::fill(std::begin(gLink.groupErrors), std::end(gLink.groupErrors), 0);
    gLink.groupCount = 0;
    if (!SendAndAwaitAck(pkt.data(), length, CMDE_DLL_MSG_GROUP, 0, 0)) return -10;
    const int n = std::min(gLink.groupCount, max);
    count = n;
    std::fill(words, words + max, 0u);
    std::copy(gLink.groupWords, gLink.groupWords + n, words);
    for (int i = 0; i < 16; ++i) {
      replyCounts[i] = gLink.groupReplyCounts[i];
      // An error set before sending, such as -3 for an unplugged channel, is kept over the
      // instrument's entry.
      if (results[i] == 0) results[i] = gLink.groupErrors[i];
    }
    return 0;
  } catch (...) {
    return -6;
  }
}

namespace {
// Sends a single command word and drops the reply words, so callers learn the outcome from the
// return code and results. The array is larger than the request because the reply is written into
// it.
int32_t groupCommand(uint32_t word, uint8_t selection[16], int32_t results[16]) {
  try {
    uint32_t words[100] = {word};
    uint16_t counts[16];
    int32_t count = 1;
    return SendGroupMessage(selection, words, counts, results, 100, count);
  } catch (...) {
    return -6;
  }
}
}  // namespace

int32_t StartChannels(uint8_t selection[16], int32_t results[16]) {
  return groupCommand(6, selection, results);
}

int32_t StopChannels(uint8_t selection[16], int32_t results[16]) {
  return groupCommand(7, selection, results);
}

// Queries the selected channels one after another with separate messages. The return value is 0
// even if some fail, and their codes are in results, where entries of unselected channels stay
// untouched.
int32_t QueryChannelWords(uint8_t selection[16], int32_t results[16], int32_t firstWords[16],
                          uint8_t secondIsZero[16]) {
  try {
    std::fill(firstWords, firstWords + 16, 0);
    std::fill(secondIsZero, secondIsZero + 16, 0);
    for (int i = 0; i < 16; ++i) {
      if (!selection[i]) continue;
      // Built anew for each channel, since SendMessage overwrites the array and the count with the
      // reply.
      uint32_t words[100] = {4, static_cast<uint32_t>(i + 1)};
      int32_t count = 2;
      results[i] = SendMessage(i + 1, words, count, 100);
      if (results[i] == 0) {
        firstWords[i] = static_cast<int32_t>(words[0]);
        // SendMessage clears the words past the reply, so a reply of fewer than two words also
        // sets this flag.
        secondIsZero[i] = words[1] == 0;
      }
    }
    return 0;
  } catch (...) {
    return -6;
  }
}

}  // namespace ptx2
