#pragma once
// The network link to the potentiostat: the packet layer (marker, byte order, sends with a
// deadline, one command awaiting its acknowledge) and the three client connections with their
// receive path, controller record and channel message exchanges.
//
// Everything runs on the calling thread on non-blocking sockets. Every wait pumps: the host's
// Qt events when a QCoreApplication lives on this thread, then the sockets' events (connect,
// read, write, close) through poll().

#include <cstdint>
#include <string>
#include <vector>

namespace ptx2 {

inline constexpr int kMaxPacket = 4368;
inline constexpr int kReceiveBufferSize = 32760;
inline constexpr int kHeaderSize = 14;
inline constexpr int kRecordSize = 252;
inline constexpr int kMaxMessageWords = 1023;
inline constexpr uint16_t kDefaultPortBase = 23456;

// Command codes: the command number N times 256.
enum Command : uint16_t {
  CMDE_CONTROLER_TYPE = 0x0000,
  CMDE_STOP = 0x0700,
  CMDE_BUFFER = 0x1500,
  CMDE_MSG = 0x1900,
  CMDE_TEST_CONN = 0x1C00,
  CMDE_RESEND_BUFFER = 0x1D00,
  CMDE_STOPPING_CONN = 0x1E00,
  CMDE_HT_DISPLAY_ON = 0x2A00,
  CMDE_HT_DISPLAY_OFF = 0x2B00,
  CMDE_ALLOC_MEM_KT37 = 0x4000,
  CMDE_SEND_TO_KT37 = 0x4100,
  CMDE_SEND_TO_DSP = 0x4200,
  CMDE_DLL_MSG = 0x4400,
  CMDE_GET_CHANNELS_LOAD = 0x4300,
  CMDE_DLL_MSG_GROUP = 0x6400,
  CMDE_MARK_AFTER = 0x6900,
  CMDE_MARK_BEFORE = 0x6A00,
};

struct Client {
  bool exists = false;
  int fd = -1;
  bool opening = false;
  bool wantWrite = false;
  uint16_t port = 0;
  std::string address;
  bool reportsConnected() const { return fd >= 0 && !opening; }
};

// One set of link state for the whole library.
struct LinkState {
  bool Connected = false;
  bool AckPending = false;
  int16_t ExpectedAckCommand = -1;
  uint8_t ExpectedAckChannel = 0;
  bool WriteReady[3] = {};
  bool StopSent = false;
  int protocolTimeoutMs = 20000;
  int connectWaitMs = 5000;  // for both connections to report in after Ptx2_Connect
  bool LittleEndianInstrument = false;
  bool UploadFailed = false;
  std::vector<uint8_t> rx[3];
  int kept[3] = {};
  bool ReadBusy[3] = {};
  Client clients[3];
  // How many bytes one send call may take at most (0: no limit); a test stands for a busy
  // socket with it.
  int sendLimit = 0;
  uint16_t portBase = kDefaultPortBase;

  // TEthernetCom.
  uint8_t record[kRecordSize] = {};
  bool ControllerRefused = false;
  bool ControllerTypeHigh = false;
  bool KindAccepted = false;
  // Reply of the last message to one channel.
  int16_t msgStatus = 0;
  int32_t msgCount = 0;
  uint32_t msgWords[kMaxMessageWords] = {};
  // Reply of the last group message.
  uint16_t groupReplyCounts[16] = {};
  int16_t groupErrors[16] = {};
  int32_t groupCount = 0;
  uint32_t groupWords[kMaxMessageWords] = {};
};

inline LinkState gLink;

// Fresh state as at library load (record zeroed, plugged flags 1). Settings from the
// environment: PTX2LIB_PORT_BASE (first of the three ports), PTX2LIB_PROTOCOL_TIMEOUT_MS and
// PTX2LIB_CONNECT_WAIT_MS (at most the 5 s of the connect wait).
void resetLink();
void closeAllClients();

// Packet layer.
void ReverseBytes(uint8_t* field, int n);
void FlipBytes(uint8_t* field, int n);
void SwapCommandBytes(uint8_t* field);
void CopyMarker(uint8_t* packet);
bool MatchBytes(const uint8_t* a, const uint8_t* b, int from, int count);
std::vector<uint8_t> BuildHeader(uint16_t code, uint16_t value);
// Fields in the instrument's byte order.
uint16_t readField16(const uint8_t* p);
uint32_t readField32(const uint8_t* p);
void writeField16(uint8_t* p, uint16_t v);
void writeField32(uint8_t* p, uint32_t v);
uint16_t readCommand(const uint8_t* p);

int32_t SendPacket(const uint8_t* packet, int length, int connection);
bool WaitAck(int ms);
bool SendAndAwaitAck(uint8_t* packet, int length, uint16_t code, int connection, int channel);
bool SendCommand(uint16_t code, uint16_t value, int connection, bool skip);
bool SendNoAck(uint8_t* packet, int length, uint16_t code, int connection);
bool SendReply(uint16_t code, uint16_t value, int connection);

// One round of the wait: host events, then socket events (waiting at most `ms` for them).
void pumpOnce(int ms = 1);

// Connection.
bool IsValidAddress(const std::string& text);
int32_t Connect(const std::string& address);
int32_t Disconnect();
bool CheckReady(int32_t& code);
uint16_t GetChannelState(int channel);
int32_t GetPluggedFlags(uint8_t flags[16]);
bool IsChannelPlugged(int channel);
int32_t SendMessage(int channel, uint32_t* words, int32_t& count, int max);
uint8_t SelectChannels(uint8_t selection[16], int32_t results[16]);
int32_t SendGroupMessage(uint8_t selection[16], uint32_t* words, uint16_t replyCounts[16],
                         int32_t results[16], int max, int32_t& count);
int32_t StartChannels(uint8_t selection[16], int32_t results[16]);
int32_t StopChannels(uint8_t selection[16], int32_t results[16]);
int32_t QueryChannelWords(uint8_t selection[16], int32_t results[16], int32_t firstWords[16],
                          uint8_t secondIsZero[16]);
void ReceiveSocketData(int connection);
// Cuts and handles the packets in a connection's receive buffer: its kept bytes and then
// `newBytes` more.
void scanReceived(int connection, int newBytes);

// Record fields.
uint16_t controllerVersion();
uint8_t controllerKind();
uint16_t channelStateOf(int channel);

// Uploads (file upload and firmware text); per-channel codes in results.
int32_t UploadFile(uint8_t kind, bool sumFlag, uint8_t selection[16], int32_t results[16],
                   const std::string& path);
int32_t UploadChannelFirmware(const std::string& path, const uint8_t selection[16],
                              int32_t results[16]);
bool FileByteSum(const std::string& path, uint32_t& sum);

}  // namespace ptx2
