#pragma once
// A simulated potentiostat with up to 16 channels, reached as the real one is:
//
// - over TCP on 127.0.0.1, on three consecutive ports (the command connection and two more);
//   every packet starts with "PTX Cmde", then the command number, the length and a value in
//   the instrument's byte order; channel messages come as packets 68 (one channel) and 100
//   (a group of channels);
// - over a serial line (a pseudo-terminal): frames of 16-bit little-endian words with a
//   length word first and a checksum last.
//
// It answers the controller-type question with its record, keeps each channel's state and
// technique words, takes firmware uploads (kernel blocks and transfer, text firmware) and
// serves data rows and messages. Faults can be injected: silence, refused or late
// acknowledges, a bad checksum, replies in small pieces, a short controller record.
//
// Everything runs on a thread of its own; the methods are safe to call from any thread.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct SimChannel {
  bool plugged = true;
  uint16_t state = 5;  // 5: measurement firmware runs; 0: none
  bool running = false;
  std::array<uint32_t, 4> info = {0x1234, 11, 22, 33};
  // Technique words received by offset (message 16), and the count of files declared by the
  // last message 17.
  std::map<uint32_t, uint32_t> technique;
  int32_t declaredFiles = -1;
  std::vector<std::vector<uint32_t>> techniqueBlocks;  // each message 16 as received
  uint32_t techniqueRefuseAtOffset = 0xFFFFFFFF;       // a block reaching it is refused
  bool refuseEnd = false;                              // message 17 refused
  float techniqueVersion = 4.0f;
  // Data served by message 18: rows of `columns` values; the first of each row is a count of
  // time-base ticks.
  uint32_t rows = 0, columns = 0;
  float timeBase = 0.0f;
  std::vector<uint32_t> dataWords;  // raw words after the header
  std::string message;
  int16_t forcedStatus = 0;  // a non-zero status answers every message to this channel
  // Firmware.
  bool kernelLoaded = false;
  bool textLoaded = false;
  bool failKernel = false;     // stays at state 0 after a kernel transfer
  bool refuseTextEnd = false;  // does not confirm the end of a text upload
  int32_t loadCounter = 10;
  bool nothingToLoad = false;
  std::vector<uint32_t> textWords;
  // Measuring cell. A channel started (message 6) with technique word 0 of 104 (impedance
  // spectrum) or 123 (Vorlex kinetics) measures a cell instead of serving `dataWords`; the
  // technique files of the bench lay their words out as: word 0 the technique number, word 1
  // the row count, word 2 the first (or sine) frequency as an instrument float, word 3 the last
  // frequency, word 4 1 for linear spacing (the last two for 104 only). Message 18 then answers
  // blocks of at most `cellRowsPerBlock` rows with the running technique, and once every row is
  // out (or after message 7) a block of no rows with technique 0.
  //   104: R-C cell, columns frequency, |E|, |I|, phase of Z (rad), 0.
  //   123: a resistance drifting slowly upwards, columns counter, Re E, Im E, Re I, Im I, whole
  //        seconds, milliseconds, microseconds; one row every 50 ms.
  uint32_t cellTechnique = 0;  // the technique measuring, 0 none
  uint32_t cellRows = 0;       // rows of the run
  uint32_t cellSent = 0;
  float cellFirstFreq = 0, cellLastFreq = 0;
  bool cellLinear = false;
  uint32_t cellRowsPerBlock = 8;
  uint32_t cellExtraRows = 0;  // rows sent beyond the count (fault)
  uint32_t cellColumns = 0;    // 0: the technique's own; more columns are padded with zeros
  bool refuseStart = false;    // message 6 answered with a status of 5
};

struct PotentiostatSimConfig {
  bool littleEndian = true;
  uint16_t version = 900;
  uint8_t kind = 1;
  uint8_t typeByte = 1;
  uint16_t portBase = 0;  // 0: three free consecutive ports
  int channels = 16;      // channels present (plugged); the others are not
};

class PotentiostatSim {
 public:
  explicit PotentiostatSim(PotentiostatSimConfig config = {});
  ~PotentiostatSim();
  PotentiostatSim(const PotentiostatSim&) = delete;
  PotentiostatSim& operator=(const PotentiostatSim&) = delete;

  bool start();
  void stop();
  uint16_t portBase() const { return portBase_; }

  // Faults.
  void setSilent(bool on);                     // reads everything, answers nothing
  void setLateReplyMs(int ms);                 // every reply waits this long
  void setSplitReplies(int pieceBytes);        // replies go out in pieces of this size
  void setRefused(uint16_t command, bool on);  // acknowledges with status 0x00 0x01
  void setIgnored(uint16_t command, bool on);  // never acknowledged
  void setShortControllerRecord(bool on);
  void setDspLateMs(int ms);  // the channel transfer acknowledge comes this late

  // Sends raw bytes on a connection (0..2) as they are.
  void sendRaw(int connection, const std::vector<uint8_t>& bytes);
  // Builds a packet in the simulator's byte order.
  std::vector<uint8_t> packet(uint16_t command, uint16_t value,
                              const std::vector<uint8_t>& payload = {}) const;

  // Commands received, as (connection, command number), in order.
  std::vector<std::pair<int, int>> received();
  void clearReceived();
  // Waits up to ms for at least count commands to have been received; false on time-out.
  bool waitReceived(std::size_t count, int ms);
  // Raw packets received on a connection.
  std::vector<std::vector<uint8_t>> packets(int connection);
  // Channel messages received (message words), per channel 1..16, in order.
  std::vector<std::vector<uint32_t>> messages(int channel);
  bool clientConnected(int connection);

  // Channel state, under the simulator's lock.
  void withChannel(int channel, const std::function<void(SimChannel&)>& f);
  // Upload details: file bytes received by block, word counts of the blocks.
  std::vector<uint8_t> uploadedBytes();
  std::vector<uint16_t> blockWordCounts();
  uint32_t allocatedSize();
  std::vector<std::string> log();  // remarks about what the library sent

  // Handles a channel message (shared by both links); returns the status.
  int16_t channelMessage(int channel, const std::vector<uint32_t>& words,
                         std::vector<uint32_t>& reply, bool serial);

  std::mutex mutex;  // guards everything the thread and callers share

 private:
  void run();
  void handle(int connection, const std::vector<uint8_t>& p);
  void reply(int connection, std::vector<uint8_t> bytes, int delayMs = 0);
  uint16_t rd16(const uint8_t* p) const;
  uint32_t rd32(const uint8_t* p) const;
  void wr16(uint8_t* p, uint16_t v) const;
  void wr32(uint8_t* p, uint32_t v) const;
  int commandOf(const uint8_t* p) const;

  PotentiostatSimConfig cfg_;
  uint16_t portBase_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int listen_[3] = {-1, -1, -1};
  int conn_[3] = {-1, -1, -1};
  int wake_[2] = {-1, -1};
  std::vector<uint8_t> in_[3];
  std::vector<std::vector<uint8_t>> outQueue_[3];
  std::condition_variable receivedChanged_;
  std::array<SimChannel, 17> ch_;
  bool silent_ = false;
  bool peerUnaware_ = true;
  bool readLittle_ = false;
  int lateMs_ = 0;
  int dspLateMs_ = 0;
  int split_ = 0;
  bool shortRecord_ = false;
  std::set<int> refused_, ignored_;
  std::vector<std::pair<int, int>> received_;
  std::vector<std::vector<uint8_t>> packets_[3];
  std::vector<std::vector<uint32_t>> messages_[17];
  std::vector<uint8_t> upload_;
  std::vector<uint16_t> blockCounts_;
  uint32_t allocSize_ = 0;
  uint8_t uploadKind_ = 0;
  std::vector<std::string> log_;
};

// The serial instrument on a pseudo-terminal: device() is the path a port opens.
class PotentiostatSerialSim {
 public:
  PotentiostatSerialSim();
  ~PotentiostatSerialSim();
  PotentiostatSerialSim(const PotentiostatSerialSim&) = delete;
  PotentiostatSerialSim& operator=(const PotentiostatSerialSim&) = delete;

  const std::string& device() const { return device_; }
  bool ok() const { return master_ >= 0; }

  void setSilent(bool on);
  void setBadChecksum(bool on);   // replies carry a wrong checksum
  void setShortReplies(bool on);  // replies stop half-way
  void setLateReplyMs(int ms);
  void setIdentState(int state);  // state answered to the identification; -1: channel's
  void withChannel(const std::function<void(SimChannel&)>& f);
  // Frames received (words, checksum included), in order.
  std::vector<std::vector<uint16_t>> frames();
  std::vector<std::vector<uint32_t>> messages();
  std::vector<std::vector<uint16_t>> kernelRecords();
  // Waits up to ms until every frame received has had its reply sent (or none, when silent);
  // true when so.
  bool waitAllAnswered(int ms);

 private:
  void run();
  void answer(const std::vector<uint16_t>& frame);
  void send(std::vector<uint16_t> words);

  int master_ = -1, slave_ = -1;
  std::string device_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  SimChannel ch_;
  bool silent_ = false, badChecksum_ = false, short_ = false;
  int lateMs_ = 0;
  int identState_ = -1;
  std::vector<std::vector<uint16_t>> frames_;
  std::vector<std::vector<uint32_t>> messages_;
  std::vector<std::vector<uint16_t>> records_;
  std::size_t answered_ = 0;  // frames answered (or left unanswered) so far
  std::condition_variable answeredChanged_;
};

// What a channel answers to a message (both links); returns the status.
int16_t runChannelMessage(SimChannel& ch, const std::vector<uint32_t>& words,
                          std::vector<uint32_t>& reply, bool serial);

// The instrument's float word of a value (8-bit exponent, sign, 23-bit fraction), and back.
uint32_t toInstrumentFloat(float v);
float fromInstrumentFloat(uint32_t word);

// The technique files of the bench and of the tests ("eisp.ecc" for 104, "vorlex_eis.ecc" for
// 123), as the library reads them: a first line naming the version, then one word a line,
// "name<TAB>value;", laid out as the measuring cell reads them (see SimChannel). Empty for any
// other technique.
std::string benchTechniqueFile(uint32_t technique);

// Synthetic firmware files with the layouts the loaders expect.
// A kernel image: a header of three little-endian words (1, start address, 0), then records of
// `recordWords` words, then a record count of 0.
std::vector<uint8_t> makeKernelImage(int records, int recordWords, uint32_t start = 0x8000);
// A firmware text: "ffffffffaa9955" and hexadecimal digits, `words` groups of 8 in all, then
// CR LF.
std::string makeFirmwareText(int words);

}  // namespace sim
