/*
 * Plays the instrument's end of a potentiostat link, over three neighbouring loopback TCP ports or
 * over a pseudo-terminal. Each of the two classes runs one thread that cuts the incoming bytes
 * into frames, works out the answers with its mutex held and writes them with the mutex released.
 * Channel messages from both links end in runChannelMessage, which acts on a SimChannel. The
 * calling program changes faults and channel contents, and reads the recorded traffic, under the
 * same mutex. The TCP class serves after start(), the serial one from its constructor on.
 */
#include "sim/potentiostat_sim.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

namespace sim {
namespace {

// Opens each packet in both directions; the reader searches for it to find where a packet begins.
// There is no closing zero, so it is compared and copied by its length of 8.
const uint8_t kMark[8] = {'P', 'T', 'X', ' ', 'C', 'm', 'd', 'e'};

// Gives a listening socket that the caller must close, or -1 with nothing left open. SO_REUSEADDR
// lets a fixed port be bound again soon after an earlier run used it.
int listenOn(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Repeats until the kernel has taken the whole buffer, since send() may accept a part.
// MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that would
// end the process; on such an error the rest is dropped and the reading side notices the loss.
void writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) {
      if (k < 0 && errno == EINTR) continue;
      return;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
}

void sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// Packs a float as a signed 8-bit exponent on top, a sign bit at 23 and 23 bits of fraction f, the
// mantissa being 1 + f or, when negative, -2 + f. 1.5 becomes 0x00400000. -2 is -2 x 2^0, hence
// the exponent one lower for negative powers of two, and becomes 0x00800000. Zero has the word
// 0x80000000, which also stands in for subnormals, infinities and NaN.
uint32_t toInstrumentFloat(float v) {
  if (v == 0.0f || !std::isnormal(v)) return 0x80000000u;
  int e = 0;
  // v = mant * 2^e with 1 <= |mant| < 2
  float a = std::fabs(v);
  const uint32_t bits = std::bit_cast<uint32_t>(a);
  e = static_cast<int>((bits >> 23) & 0xFF) - 127;
  const uint32_t frac = bits & 0x7FFFFF;
  if (v > 0) return (static_cast<uint32_t>(e) & 0xFF) << 24 | frac;
  // Negative: (-2 + f) * 2^E.
  if (frac == 0) return (static_cast<uint32_t>(e - 1) & 0xFF) << 24 | 1u << 23;
  // 1 + frac must equal 2 - f, so the stored fraction is the complement of the IEEE one. -3 is
  // -1.5 x 2^1: exponent 1, fraction one half, word 0x01C00000.
  return (static_cast<uint32_t>(e) & 0xFF) << 24 | 1u << 23 | (0x800000u - frac);
}

float fromInstrumentFloat(uint32_t w) {
  if (w == 0x80000000u) return 0.0f;
  // The signed cast restores negative exponents: a top byte of 0xFF is -1, so 0xFF000000 reads as
  // 0.5.
  const int e = static_cast<int8_t>(w >> 24);
  const double f = static_cast<double>(w & 0x7FFFFFu) / 8388608.0;
  const double m = (w & 0x800000u) ? -2.0 + f : 1.0 + f;
  return static_cast<float>(std::ldexp(m, e));
}

namespace {

// The cell is a resistor in series with a resistor and capacitor in parallel. Its impedance falls
// from 1100 Ohm at low frequency to 100 Ohm at high, with the corner near 159 Hz.
constexpr double kCellSeries = 100.0;     // Ohm
constexpr double kCellParallel = 1000.0;  // Ohm
constexpr double kCellCapacity = 1e-6;    // F
constexpr double kVorlexRowTime = 0.05;   // s between two Vorlex rows

// Looks the offset up without inserting it; a word that was not loaded reads as 0.
uint32_t techniqueWord(const SimChannel& ch, uint32_t offset) {
  const auto it = ch.technique.find(offset);
  return it == ch.technique.end() ? 0 : it->second;
}

// A cell run begins when a channel holding one of the two techniques starts.
void startCell(SimChannel& ch) {
  // Word 0 is the technique's number, word 1 its row count and word 2 the first frequency as an
  // instrument float. For 104, word 3 is the last frequency and a 1 in word 4 asks for linear
  // spacing. With another technique cellTechnique stays 0, and data requests are answered from the
  // channel's preset rows.
  const uint32_t t = techniqueWord(ch, 0);
  if (t != 104 && t != 123) {
    ch.cellTechnique = 0;
    return;
  }
  ch.cellTechnique = t;
  ch.cellRows = techniqueWord(ch, 1);
  ch.cellSent = 0;
  ch.cellFirstFreq = fromInstrumentFloat(techniqueWord(ch, 2));
  ch.cellLastFreq = t == 104 ? fromInstrumentFloat(techniqueWord(ch, 3)) : 0.0f;
  ch.cellLinear = t == 104 && techniqueWord(ch, 4) == 1;
}

// Row k (from 0) of the running cell technique.
std::vector<float> cellRow(const SimChannel& ch, uint32_t k) {
  if (ch.cellTechnique == 104) {
    // Runs from 0 at the first row to 1 at the last; a single row takes 0, which avoids dividing
    // by zero. From 1000 to 10 in three rows the geometric sweep gives 1000, 100, 10 and the
    // linear one 1000, 505, 10. An end at or below zero has no geometric sweep and falls back to
    // linear.
    const double span = ch.cellRows > 1 ? double(k) / double(ch.cellRows - 1) : 0.0;
    const double fi = ch.cellFirstFreq, ff = ch.cellLastFreq;
    const double f =
        ch.cellLinear || fi <= 0 || ff <= 0 ? fi + (ff - fi) * span : fi * std::pow(ff / fi, span);
    const std::complex<double> z =
        kCellSeries +
        kCellParallel / std::complex<double>(1.0, 2 * M_PI * f * kCellParallel * kCellCapacity);
    // The columns are frequency, excitation amplitude, current amplitude e / |z|, the phase of z
    // in radians and a zero.
    const double e = 0.01;
    return {float(f), float(e), float(e / std::abs(z)), float(std::arg(z)), 0.0f};
  }
  // The time is derived from the row number and split into whole seconds, milliseconds and
  // microseconds: row 21 is at 1.05 s and gives 1, 50, 0. The resistance grows by 2 Ohm per
  // second, so that successive rows differ.
  const double t = k * kVorlexRowTime;
  const std::complex<double> z(500.0 + 2.0 * t, -10.0);
  const std::complex<double> e(0.1, 0.0);
  const std::complex<double> i = e / z;
  const double secs = std::floor(t);
  // Without the small addend a product just under 150 would floor to 149, and the microseconds
  // would then round to 1000.
  const double ms = std::floor((t - secs) * 1000.0 + 1e-9);
  const double us = std::round(((t - secs) * 1000.0 - ms) * 1000.0);
  return {float(k),        float(e.real()), float(e.imag()), float(i.real()),
          float(i.imag()), float(secs),     float(ms),       float(us)};
}

// Appends the next rows of the run to a reply whose 13 header words the caller has already set up.
// The channel may ask for more columns than the technique has, but not fewer.
void cellBlock(SimChannel& ch, std::vector<uint32_t>& out) {
  const uint32_t own = ch.cellTechnique == 104 ? 5 : 8;
  const uint32_t columns = std::max(own, ch.cellColumns);
  const uint32_t total = ch.cellRows + ch.cellExtraRows;
  const uint32_t left = ch.running && ch.cellSent < total ? total - ch.cellSent : 0;
  // A reply holds at most 1022 words, 13 of them header: that leaves room for 201 rows of 5
  // columns or 126 rows of 8.
  const uint32_t rows = std::min({left, ch.cellRowsPerBlock, (1022u - 13u) / columns});
  // With no rows left, or after a stop, the header goes out with zero rows and the cell run is
  // over; later requests see the preset rows again.
  if (rows == 0) {
    ch.running = false;
    ch.cellTechnique = 0;
    return;
  }
  out[0] = rows;
  out[1] = columns;
  out[3] = ch.cellTechnique;
  for (uint32_t r = 0; r < rows; ++r) {
    std::vector<float> row = cellRow(ch, ch.cellSent + r);
    // Columns beyond the technique's own are filled with zeros, so that the row width matches the
    // header.
    row.resize(columns, 0.0f);
    for (float v : row) out.push_back(toInstrumentFloat(v));
  }
  ch.cellSent += rows;
}

}  // namespace

// Builds the text of a technique file: a title, the number, then one named value per line, with CR
// LF endings. The order matters: counted from the number as 0, the first entries stand at the
// offsets startCell reads. An unknown number gives an empty text.
std::string benchTechniqueFile(uint32_t technique) {
  std::vector<std::string> lines;
  if (technique == 104) {
    lines = {"EIS technique version 4",
             "\t104;",
             "z.ns\t50;",
             "z.fi\t0;",
             "z.ff\t0;",
             "1_sweep\t0;",
             "1_OCi\t0;",
             "1_Ei\t0;",
             "1_Ts\t0;",
             "1_dIr_lim\t0;",
             "1_dTr\t0;",
             "z.ampl\t0;",
             "z.nr\t1;",
             "1_ir\t0;",
             "1_bw\t4;",
             "1_nstcor\t0;",
             "1_zautorg\t0;",
             "2_bw\t4;"};
  } else if (technique == 123) {
    lines = {"Vorlex technique version 4",
             "\t123;",
             "z.ns\t100;",
             "z.fi\t0;",
             "1_bw\t4;",
             "1_ir\t3;",
             "1_OCi\t0;",
             "1_Ei\t0;",
             "1_Ts\t0;",
             "1_dTr\t0;",
             "1_dIr_lim\t0;",
             "z.ampl\t0;",
             "z.nstcor\t0;",
             "z.nfft\t16;"};
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Makes a kernel image of little-endian words: three header words, the records and a closing 0. A
// record is a count n followed by n + 1 words, recordWords in total, so recordWords must be at
// least 2. Two records of 10 words give 24 words, 96 bytes. The fixed seed makes the same
// arguments yield the same image.
std::vector<uint8_t> makeKernelImage(int records, int recordWords, uint32_t start) {
  std::vector<uint32_t> w = {1, start, 0};
  std::mt19937 rng(7);
  for (int r = 0; r < records; ++r) {
    const uint32_t n = static_cast<uint32_t>(recordWords - 2);
    w.push_back(n);
    for (uint32_t i = 0; i < n + 1; ++i) w.push_back(rng());
  }
  w.push_back(0);
  std::vector<uint8_t> bytes;
  for (uint32_t v : w)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return bytes;
}

// Makes eight hex digits per word from a fixed seed, then CR LF: three words give 26 characters.
std::string makeFirmwareText(int words) {
  std::string s = "ffffffffaa9955";
  static const char* hex = "0123456789abcdef";
  std::mt19937 rng(11);
  while (static_cast<int>(s.size()) < 8 * words) s += hex[rng() % 16];
  // The fixed beginning has 14 digits, so for a single word it has to be cut to 8.
  s.resize(static_cast<size_t>(8 * words));
  return s + "\r\n";
}

// ---------------------------------------------------------------- TCP

PotentiostatSim::PotentiostatSim(PotentiostatSimConfig config) : cfg_(config) {
  // Channels count from 1 to 16 here, while the packets number them from 0.
  for (int i = 1; i <= 16; ++i) ch_[i].plugged = i <= cfg_.channels;
}

PotentiostatSim::~PotentiostatSim() {
  stop();
}

// Needs three ports in a row. With a configured base there is one try; otherwise up to 50 random
// bases from 20000 to 59999, seeded from process id and time so that simulators running side by
// side seldom pick the same ports.
bool PotentiostatSim::start() {
  std::mt19937 rng(
      static_cast<unsigned>(::getpid()) ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 50; ++attempt) {
    const uint16_t base =
        cfg_.portBase ? cfg_.portBase : static_cast<uint16_t>(20000 + rng() % 40000);
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) ok = (listen_[i] = listenOn(base + i)) >= 0;
    if (ok) {
      portBase_ = base;
      break;
    }
    // A base counts only if its three ports open; a partial set is closed before the next try.
    for (int& fd : listen_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    if (cfg_.portBase) return false;
  }
  // The pipe must not block, because run() drains it by reading until nothing is left.
  if (listen_[0] < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  stop_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

// The byte in the pipe ends the poll at once. The thread is joined before the descriptors are
// closed, since it uses them without the mutex. Descriptors are reset to -1, so a second call
// finds nothing to do.
void PotentiostatSim::stop() {
  if (thread_.joinable()) {
    stop_ = true;
    const char b = 1;
    (void)!::write(wake_[1], &b, 1);
    thread_.join();
  }
  for (int* fds : {listen_, conn_})
    for (int i = 0; i < 3; ++i) {
      if (fds[i] >= 0) ::close(fds[i]);
      fds[i] = -1;
    }
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// Reading follows readLittle_, writing follows the configured order. The two can differ until the
// client has been sent the controller record.
uint16_t PotentiostatSim::rd16(const uint8_t* p) const {
  return readLittle_ ? static_cast<uint16_t>(p[0] | p[1] << 8)
                     : static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t PotentiostatSim::rd32(const uint8_t* p) const {
  const bool le = readLittle_;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(p[le ? i : 3 - i]) << (8 * i);
  return v;
}
void PotentiostatSim::wr16(uint8_t* p, uint16_t v) const {
  p[cfg_.littleEndian ? 0 : 1] = v & 0xFF;
  p[cfg_.littleEndian ? 1 : 0] = v >> 8;
}
void PotentiostatSim::wr32(uint8_t* p, uint32_t v) const {
  for (int i = 0; i < 4; ++i) p[cfg_.littleEndian ? i : 3 - i] = (v >> (8 * i)) & 0xFF;
}
// The command is a 16-bit field of which the low byte alone is used; packet() fills it the same
// way.
int PotentiostatSim::commandOf(const uint8_t* p) const {
  return readLittle_ ? p[0] : p[1];
}

// Layout: mark in bytes 0 to 7, command at 8, total length at 10, value at 12, payload from 14.
// The length counts the header too, so a two-byte status makes a packet of 16.
std::vector<uint8_t> PotentiostatSim::packet(uint16_t command, uint16_t value,
                                             const std::vector<uint8_t>& payload) const {
  std::vector<uint8_t> p(14 + payload.size(), 0);
  std::memcpy(p.data(), kMark, 8);
  p[cfg_.littleEndian ? 8 : 9] = static_cast<uint8_t>(command);
  wr16(&p[10], static_cast<uint16_t>(p.size()));
  wr16(&p[12], value);
  std::copy(payload.begin(), payload.end(), p.begin() + 14);
  return p;
}

// A silent simulator still records the packets it receives, but does not act on them: no channel
// message is carried out and no answer queued.
void PotentiostatSim::setSilent(bool on) {
  std::lock_guard l(mutex);
  silent_ = on;
}
// Applies before each queued packet on the three connections, whereas setDspLateMs holds back just
// the answer to command 66.
void PotentiostatSim::setLateReplyMs(int ms) {
  std::lock_guard l(mutex);
  lateMs_ = ms;
}
void PotentiostatSim::setDspLateMs(int ms) {
  std::lock_guard l(mutex);
  dspLateMs_ = ms;
}
// The number of bytes per write, to make the client put a reply together from pieces; 0 sends it
// whole.
void PotentiostatSim::setSplitReplies(int n) {
  std::lock_guard l(mutex);
  split_ = n;
}
void PotentiostatSim::setShortControllerRecord(bool on) {
  std::lock_guard l(mutex);
  shortRecord_ = on;
}
// A refusal shows in the answers that carry a status: commands 42, 43, 64, 65 and 66. An ignored
// command gets no answer at all.
void PotentiostatSim::setRefused(uint16_t command, bool on) {
  std::lock_guard l(mutex);
  if (on)
    refused_.insert(command);
  else
    refused_.erase(command);
}
void PotentiostatSim::setIgnored(uint16_t command, bool on) {
  std::lock_guard l(mutex);
  if (on)
    ignored_.insert(command);
  else
    ignored_.erase(command);
}

// Queues the bytes unchanged and wakes the thread, which does the sending. The pipe exists from
// start() on. Bytes for a connection without a client are dropped.
void PotentiostatSim::sendRaw(int connection, const std::vector<uint8_t>& bytes) {
  {
    std::lock_guard l(mutex);
    outQueue_[connection].push_back(bytes);
  }
  const char b = 1;
  (void)!::write(wake_[1], &b, 1);
}

std::vector<std::pair<int, int>> PotentiostatSim::received() {
  std::lock_guard l(mutex);
  return received_;
}
// Waits until count packets have come since the last clearReceived(); packets already there count,
// and a timeout gives false. A packet is recorded before it is answered, so true does not mean
// that the reply has gone out.
bool PotentiostatSim::waitReceived(std::size_t count, int ms) {
  std::unique_lock l(mutex);
  return receivedChanged_.wait_for(l, std::chrono::milliseconds(ms),
                                   [&] { return received_.size() >= count; });
}
// Clears the traffic records only; the upload, its block counts and the channels keep their
// contents.
void PotentiostatSim::clearReceived() {
  std::lock_guard l(mutex);
  received_.clear();
  for (auto& p : packets_) p.clear();
  for (auto& m : messages_) m.clear();
  log_.clear();
}
// Indexed by connection, 0 to 2, while messages() is indexed by channel, 1 to 16.
std::vector<std::vector<uint8_t>> PotentiostatSim::packets(int c) {
  std::lock_guard l(mutex);
  return packets_[c];
}
std::vector<std::vector<uint32_t>> PotentiostatSim::messages(int c) {
  std::lock_guard l(mutex);
  return messages_[c];
}
bool PotentiostatSim::clientConnected(int c) {
  std::lock_guard l(mutex);
  return conn_[c] >= 0;
}
// f runs with the mutex held, so it must not call this object's locking methods, and the thread
// waits until it returns.
void PotentiostatSim::withChannel(int c, const std::function<void(SimChannel&)>& f) {
  std::lock_guard l(mutex);
  f(ch_[c]);
}
std::vector<uint8_t> PotentiostatSim::uploadedBytes() {
  std::lock_guard l(mutex);
  return upload_;
}
std::vector<uint16_t> PotentiostatSim::blockWordCounts() {
  std::lock_guard l(mutex);
  return blockCounts_;
}
uint32_t PotentiostatSim::allocatedSize() {
  std::lock_guard l(mutex);
  return allocSize_;
}
std::vector<std::string> PotentiostatSim::log() {
  std::lock_guard l(mutex);
  return log_;
}

void PotentiostatSim::reply(int connection, std::vector<uint8_t> bytes, int delayMs) {
  // Called on the thread, lock held; the writes happen after the lock is released by run().
  outQueue_[connection].push_back(std::move(bytes));
  if (delayMs > 0) log_.push_back("delay " + std::to_string(delayMs));
}

// One round waits at most 50 ms, takes connections and bytes, handles each complete packet and
// then sends what was queued. The poll set is rebuilt every round because connections come and go.
void PotentiostatSim::run() {
  while (!stop_) {
    pollfd fds[7];
    // Says what each poll entry is: -1 the wake pipe, 10 to 12 a listening socket, 0 to 2 a
    // connection. Seven entries suffice for one pipe, three listeners and three clients.
    int kind[7];
    int n = 0;
    {
      std::lock_guard l(mutex);
      fds[n] = {wake_[0], POLLIN, 0};
      kind[n++] = -1;
      for (int i = 0; i < 3; ++i) {
        fds[n] = {listen_[i], POLLIN, 0};
        kind[n++] = 10 + i;
        if (conn_[i] >= 0) {
          fds[n] = {conn_[i], POLLIN, 0};
          kind[n++] = i;
        }
      }
    }
    ::poll(fds, static_cast<nfds_t>(n), 50);
    for (int k = 0; k < n; ++k) {
      if (!fds[k].revents) continue;
      if (kind[k] == -1) {
        char buf[64];
        while (::read(wake_[0], buf, sizeof buf) > 0) {
        }
      } else if (kind[k] >= 10) {
        const int i = kind[k] - 10;
        const int fd = ::accept4(listen_[i], nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          std::lock_guard l(mutex);
          // A port serves one client; a new one replaces the old, and half a packet from the old
          // one is thrown away.
          if (conn_[i] >= 0) ::close(conn_[i]);
          conn_[i] = fd;
          if (i == 0) peerUnaware_ = true;
          in_[i].clear();
        }
      } else {
        const int i = kind[k];
        uint8_t buf[8192];
        const ssize_t got = ::recv(fds[k].fd, buf, sizeof buf, 0);
        std::lock_guard l(mutex);
        if (got <= 0) {
          // If an accept in this same round has replaced the connection, conn_ already holds the
          // new descriptor, which must stay open.
          if (conn_[i] == fds[k].fd) {
            ::close(conn_[i]);
            conn_[i] = -1;
          }
          continue;
        }
        in_[i].insert(in_[i].end(), buf, buf + got);
        // Cut whole packets.
        while (true) {
          auto& b = in_[i];
          size_t c = 0;
          while (c + 8 <= b.size() && std::memcmp(&b[c], kMark, 8) != 0) ++c;
          if (c + 8 > b.size()) {
            // The last 7 bytes may be the beginning of a mark whose rest is still to come, so they
            // are kept.
            if (b.size() > 7) b.erase(b.begin(), b.end() - 7);
            break;
          }
          if (b.size() - c < 14) {
            b.erase(b.begin(), b.begin() + static_cast<long>(c));
            break;
          }
          // Until the library has had the controller record it writes in the order it last
          // knew: tell it by the question's length field (14).
          if (peerUnaware_) readLittle_ = b[c + 10] == 14 && b[c + 11] == 0;
          const uint16_t len = rd16(&b[c + 10]);
          // A length shorter than the header cannot be a packet; the search goes on behind this
          // mark.
          if (len < 14) {
            b.erase(b.begin(), b.begin() + static_cast<long>(c + 8));
            continue;
          }
          // Anything before the mark is dropped, and the started packet waits for its remaining
          // bytes.
          if (b.size() - c < len) {
            b.erase(b.begin(), b.begin() + static_cast<long>(c));
            break;
          }
          std::vector<uint8_t> p(b.begin() + static_cast<long>(c),
                                 b.begin() + static_cast<long>(c + len));
          b.erase(b.begin(), b.begin() + static_cast<long>(c + len));
          handle(i, p);
        }
      }
    }
    // Write what is queued, outside the lock.
    std::vector<std::vector<uint8_t>> out[3];
    int fd[3];
    int late, split;
    {
      std::lock_guard l(mutex);
      for (int i = 0; i < 3; ++i) {
        // Taking the queues by swap keeps the lock short. A packet queued after this point goes
        // out in the next round, which the wake byte starts.
        out[i].swap(outQueue_[i]);
        fd[i] = conn_[i];
      }
      late = lateMs_;
      split = split_;
    }
    for (int i = 0; i < 3; ++i) {
      for (auto& bytes : out[i]) {
        if (fd[i] < 0) continue;
        // A leading delay marker: the first four bytes "WAIT" and a count of milliseconds.
        size_t from = 0;
        if (bytes.size() >= 8 && std::memcmp(bytes.data(), "WAIT", 4) == 0) {
          int ms;
          std::memcpy(&ms, bytes.data() + 4, 4);
          sleepMs(ms);
          from = 8;
        }
        sleepMs(late);
        if (split > 0) {
          // The pause keeps the pieces from reaching the client as one read.
          for (size_t p = from; p < bytes.size(); p += static_cast<size_t>(split)) {
            writeAll(fd[i], bytes.data() + p, std::min(bytes.size() - p, size_t(split)));
            sleepMs(2);
          }
        } else {
          writeAll(fd[i], bytes.data() + from, bytes.size() - from);
        }
      }
    }
  }
}

int16_t PotentiostatSim::channelMessage(int c, const std::vector<uint32_t>& w,
                                        std::vector<uint32_t>& out, bool serial) {
  return runChannelMessage(ch_[c], w, out, serial);
}

// Carries out one channel message for either link: w[0] is its code, out takes the reply words and
// the return value is the status, 0 for success. A forced status comes first, so the message then
// has no effect on the channel. The caller holds the mutex that guards ch.
int16_t runChannelMessage(SimChannel& ch, const std::vector<uint32_t>& w,
                          std::vector<uint32_t>& out, bool serial) {
  out.clear();
  if (w.empty()) return 2;
  if (ch.forcedStatus) return ch.forcedStatus;
  switch (w[0]) {
    case 1: {  // text firmware block: offset, n, words
      if (w.size() < 3) return 3;
      // Offset and count are in words, and the store grows as needed: offset 4 with 2 words makes
      // it 6 long. Words missing from a short message leave what was there, zero if new.
      const uint32_t off = w[1], n = w[2];
      if (ch.textWords.size() < off + n) ch.textWords.resize(off + n);
      for (uint32_t i = 0; i < n && 3 + i < w.size(); ++i) ch.textWords[off + i] = w[3 + i];
      if (!serial) out = {0};
      return 0;
    }
    case 2:
      if (ch.refuseTextEnd) {
        out = {0};
        return 0;
      }
      ch.textLoaded = true;
      // The load counter goes down over serial and up over TCP; code 4 reports it.
      if (serial)
        ch.loadCounter -= 1;
      else
        ch.loadCounter += 1;
      out = {1};
      return 0;
    case 4:
      out = {static_cast<uint32_t>(ch.loadCounter), ch.nothingToLoad ? 0u : 1u};
      return 0;
    case 5:
      // The version travels as a hundredfold float: 4 goes out as 400.
      out = {toInstrumentFloat(ch.techniqueVersion * 100.0f)};
      return 0;
    case 6:
      if (ch.refuseStart) return 5;
      ch.running = true;
      startCell(ch);
      return 0;
    case 7:
      ch.running = false;
      return 0;
    case 10:
      out = {ch.info[0], ch.info[1], ch.info[2], ch.info[3], 0, 0};
      return 0;
    case 16: {
      if (w.size() < 3) return 3;
      const uint32_t off = w[1], n = w[2];
      // The block is recorded before the check, so refused ones can be inspected too.
      ch.techniqueBlocks.push_back(w);
      // A block reaching past the set limit or past 16384 words is turned down as a whole by reply
      // word 1, while the status stays 0.
      if (off + n > ch.techniqueRefuseAtOffset || off + n > 16384) {
        out = {1};
        return 0;
      }
      for (uint32_t i = 0; i < n && 3 + i < w.size(); ++i) ch.technique[off + i] = w[3 + i];
      out = {0};
      return 0;
    }
    case 17:
      ch.declaredFiles = w.size() > 1 ? static_cast<int32_t>(w[1]) : -1;
      out = {ch.refuseEnd ? 1u : 0u};
      return 0;
    case 18: {
      // A data reply is 13 header words followed by the values. During a cell run the rows are
      // computed; otherwise the channel's preset values are sent.
      out.assign(13, 0);
      if (ch.cellTechnique != 0) {
        out[5] = 0x80000000u;
        cellBlock(ch, out);
        return 0;
      }
      out[0] = ch.rows;
      out[1] = ch.columns;
      out[2] = 7;
      out[3] = ch.running ? 3 : 0;
      out[5] = ch.timeBase == 0.0f ? 0x80000000u : toInstrumentFloat(ch.timeBase);
      out[6] = toInstrumentFloat(1.5f);
      out[7] = toInstrumentFloat(-2.0f);
      out[8] = 0x1AB;
      out[9] = 0x4;
      out[10] = 0x2CD;
      out[11] = toInstrumentFloat(100.0f);
      for (uint32_t v : ch.dataWords) {
        // Same ceiling as in cellBlock: at most 1009 values follow the header.
        if (out.size() >= 1022) break;
        out.push_back(v);
      }
      return 0;
    }
    case 23:
      // The channel reaches state 5 only with both the kernel and the text firmware loaded;
      // otherwise its state is left alone.
      if (ch.kernelLoaded && ch.textLoaded) ch.state = 5;
      return 0;
    case 24:
      out = {0};
      // Sends one character per word, after a leading 0.
      for (char chr : ch.message) out.push_back(static_cast<uint8_t>(chr));
      return 0;
    default:
      return 0;
  }
}

// Runs on the thread with the mutex held and queues at most one answer. The packet is recorded
// first, so that waitReceived() also sees ignored commands.
void PotentiostatSim::handle(int i, const std::vector<uint8_t>& p) {
  const int cmd = commandOf(&p[8]);
  received_.emplace_back(i, cmd);
  receivedChanged_.notify_all();
  packets_[i].push_back(p);
  if (silent_ || ignored_.count(cmd)) return;
  const uint16_t value = rd16(&p[12]);
  std::vector<uint8_t> status16(2, 0);
  if (refused_.count(cmd)) status16 = {0x00, 0x01};
  const bool v900 = cfg_.version >= 900;
  switch (cmd) {
    case 0: {                            // controller type
      // The offsets below are those in the whole packet, less the 14 header bytes that packet()
      // puts in front.
      std::vector<uint8_t> rec(246, 0);  // packet bytes 14..259
      wr16(&rec[20 - 14], cfg_.version);
      for (int k = 0; k < 16; ++k) {
        wr16(&rec[26 + 2 * k - 14], ch_[k + 1].state);
        rec[202 + k - 14] = ch_[k + 1].plugged ? 1 : 0;
      }
      wr32(&rec[252 - 14], 9200);
      rec[258 - 14] = cfg_.typeByte;
      rec[259 - 14] = cfg_.kind;
      auto pk = packet(0, 0, rec);
      // The client learns the byte order from this record, so from here on packets are read in the
      // configured order instead of guessing it.
      peerUnaware_ = false;
      readLittle_ = cfg_.littleEndian;
      if (shortRecord_) {
        pk.resize(100);
        // The length field is rewritten too, so the cut record still arrives as a complete packet.
        wr16(&pk[10], 100);
      }
      reply(i, pk);
      return;
    }
    case 28:  // test connection: the library's answer
    case 25:  // message: the library's answer on connections 2 and 3
      return;
    case 67: {  // channel states
      // The first channel's state sits where other packets have their value.
      std::vector<uint8_t> pk = packet(67, 0, std::vector<uint8_t>(188 - 14, 0));
      for (int k = 0; k < 16; ++k) wr16(&pk[static_cast<size_t>(12 + 2 * k)], ch_[k + 1].state);
      reply(i, pk);
      return;
    }
    case 68: {  // message to one channel
      // From version 900 on, the channel, the count and the words sit 2 bytes further on.
      const int countAt = v900 ? 20 : 18, wordsAt = v900 ? 24 : 22, chAt = v900 ? 16 : 14;
      const uint32_t chan = rd32(&p[static_cast<size_t>(chAt)]) + 1;
      const uint32_t n = rd32(&p[static_cast<size_t>(countAt)]);
      std::vector<uint32_t> w;
      // Stops at the end of the packet even if the count promises more words.
      for (uint32_t k = 0; k < n && wordsAt + 4 * k + 4 <= p.size(); ++k)
        w.push_back(rd32(&p[wordsAt + 4 * k]));
      if (chan < 1 || chan > 16) return;
      messages_[chan].push_back(w);
      std::vector<uint32_t> out;
      const int16_t st = channelMessage(static_cast<int>(chan), w, out, false);
      std::vector<uint8_t> pl(static_cast<size_t>(wordsAt - 14 + 4 * out.size()), 0);
      std::vector<uint8_t> pk = packet(68, 0, pl);
      // The channel's status takes the place of the value field.
      wr16(&pk[12], static_cast<uint16_t>(st));
      wr32(&pk[static_cast<size_t>(chAt)], chan - 1);
      wr32(&pk[static_cast<size_t>(countAt)], static_cast<uint32_t>(out.size()));
      for (size_t k = 0; k < out.size(); ++k) wr32(&pk[wordsAt + 4 * k], out[k]);
      reply(i, pk);
      return;
    }
    case 100: {  // message to a group of channels
      // Sixteen entries start at byte 12: 8 bytes each end at 140, 6 bytes each at 108, where the
      // word count follows.
      const int entry = v900 ? 8 : 6, countAt = v900 ? 140 : 108, wordsAt = v900 ? 144 : 110;
      const uint16_t n = rd16(&p[static_cast<size_t>(countAt)]);
      std::vector<uint32_t> w;
      for (uint32_t k = 0; k < n && wordsAt + 4 * k + 4 <= p.size(); ++k)
        w.push_back(rd32(&p[wordsAt + 4 * k]));
      std::vector<uint32_t> all;
      std::vector<uint8_t> pk(static_cast<size_t>(wordsAt), 0);
      for (int k = 0; k < 16; ++k) {
        if (!p[static_cast<size_t>(12 + entry * k)]) continue;
        messages_[k + 1].push_back(w);
        std::vector<uint32_t> out;
        const int16_t st = channelMessage(k + 1, w, out, false);
        pk[static_cast<size_t>(12 + entry * k)] = 1;
        // Each selected entry gets its own word count and status. The words of the channels follow
        // one another after the table, so the client needs these counts to divide them: two
        // channels with 2 words each make a total of 4.
        wr16(&pk[static_cast<size_t>(12 + entry * k + (v900 ? 4 : 2))],
             static_cast<uint16_t>(out.size()));
        wr16(&pk[static_cast<size_t>(12 + entry * k + (v900 ? 6 : 4))], static_cast<uint16_t>(st));
        all.insert(all.end(), out.begin(), out.end());
      }
      std::memcpy(pk.data(), kMark, 8);
      pk[cfg_.littleEndian ? 8 : 9] = 100;
      wr16(&pk[static_cast<size_t>(countAt)], static_cast<uint16_t>(all.size()));
      for (uint32_t v : all) {
        const size_t at = pk.size();
        pk.resize(at + 4);
        wr32(&pk[at], v);
      }
      // The length can be filled in only now that the words have been appended.
      wr16(&pk[10], static_cast<uint16_t>(pk.size()));
      reply(i, pk);
      return;
    }
    case 64: {  // allocation on the controller board
      const uint16_t len = rd16(&p[10]);
      uint32_t size;
      uint8_t alloc, kind = 0;
      // The place of size and flags depends on the firmware version; below 800 there is no kind,
      // and it counts as 0.
      if (cfg_.version < 800) {
        size = rd32(&p[12]);
        alloc = p[16];
      } else if (cfg_.version < 900) {
        size = rd32(&p[14]);
        alloc = p[18];
        kind = p[19];
      } else {
        size = rd32(&p[16]);
        alloc = p[14];
        kind = p[15];
      }
      log_.push_back((alloc ? "alloc " : "release ") + std::to_string(size) + " length " +
                     std::to_string(len));
      // A release or a refused request leaves the previous upload in place, where uploadedBytes()
      // can still read it.
      if (alloc && !refused_.count(cmd)) {
        allocSize_ = size;
        uploadKind_ = kind;
        upload_.clear();
        blockCounts_.clear();
      }
      reply(i, packet(64, 0, status16));
      return;
    }
    case 65: {  // one data block
      const uint16_t words = rd16(&p[12]);
      blockCounts_.push_back(words);
      // The bytes to take follow from the allocated size, not from the block's own count: 10000
      // bytes come as 4344, 4344 and 1312.
      const size_t remaining = allocSize_ > upload_.size() ? allocSize_ - upload_.size() : 0;
      const size_t take = std::min<size_t>(remaining, 4344);
      if (take > 2u * words) log_.push_back("block count leaves out its last byte");
      std::vector<uint8_t> data(p.begin() + 14, p.begin() + 14 + static_cast<long>(take));
      // For kind 0 on a big-endian instrument the bytes of each counted word are swapped before
      // they are stored; a single last byte stays as it is.
      if (uploadKind_ == 0 && !cfg_.littleEndian)
        for (size_t k = 0; k + 1 < data.size() && k < 2u * words; k += 2)
          std::swap(data[k], data[k + 1]);
      upload_.insert(upload_.end(), data.begin(), data.end());
      reply(i, packet(65, 0, status16));
      return;
    }
    case 66: {  // transfer to the channels
      const bool v8 = cfg_.version >= 800 && cfg_.version < 900;
      const uint8_t kind = p[28];
      const uint8_t sumValid = p[29];
      const uint32_t sum = rd32(&p[v8 ? 30 : 32]);
      // The client's checksum is compared with the plain sum of the stored bytes. A mismatch is
      // logged and does not stop the transfer.
      uint32_t mine = 0;
      for (uint8_t b : upload_) mine += b;
      if (!sumValid || sum != mine) log_.push_back("transfer sum mismatch");
      if (!refused_.count(cmd) && kind == 0)
        for (int k = 0; k < 16; ++k)
          if (p[static_cast<size_t>(12 + k)]) {
            // A new kernel discards the text firmware, which must be loaded again before message
            // 23 can raise the state from 1 to 5.
            SimChannel& c = ch_[k + 1];
            c.kernelLoaded = !c.failKernel;
            c.textLoaded = false;
            c.state = c.failKernel ? 0 : 1;
          }
      auto pk = packet(66, 0, status16);
      if (dspLateMs_ > 0) {
        // Puts the wait marker in front of the packet; run() strips it and sleeps there, so
        // replies due after it on the other connections wait as well.
        std::vector<uint8_t> wait(8, 0);
        std::memcpy(wait.data(), "WAIT", 4);
        std::memcpy(wait.data() + 4, &dspLateMs_, 4);
        wait.insert(wait.end(), pk.begin(), pk.end());
        pk = wait;
      }
      reply(i, pk);
      return;
    }
    default:  // every other command: a plain acknowledge
      reply(i, packet(static_cast<uint16_t>(cmd), value,
                      cmd == 42 || cmd == 43 ? status16 : std::vector<uint8_t>{}));
      return;
  }
}

// ---------------------------------------------------------------- serial

PotentiostatSerialSim::PotentiostatSerialSim() {
  char name[128] = {};
  // Without a terminal no thread is started. The slave end is kept open here because on Linux
  // reads from the master fail while nobody holds the slave.
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
  device_ = name;
  termios t{};
  tcgetattr(master_, &t);
  // Raw mode keeps the terminal from echoing or translating bytes of the binary frames.
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
  thread_ = std::thread([this] { run(); });
}

// The thread sees the flag after its poll of at most 20 ms and is joined before the descriptors it
// uses are closed.
PotentiostatSerialSim::~PotentiostatSerialSim() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PotentiostatSerialSim::setSilent(bool on) {
  std::lock_guard l(mutex_);
  silent_ = on;
}
void PotentiostatSerialSim::setBadChecksum(bool on) {
  std::lock_guard l(mutex_);
  badChecksum_ = on;
}
void PotentiostatSerialSim::setShortReplies(bool on) {
  std::lock_guard l(mutex_);
  short_ = on;
}
void PotentiostatSerialSim::setLateReplyMs(int ms) {
  std::lock_guard l(mutex_);
  lateMs_ = ms;
}
// A negative value makes the identification report the channel's own state.
void PotentiostatSerialSim::setIdentState(int s) {
  std::lock_guard l(mutex_);
  identState_ = s;
}
void PotentiostatSerialSim::withChannel(const std::function<void(SimChannel&)>& f) {
  std::lock_guard l(mutex_);
  f(ch_);
}
std::vector<std::vector<uint16_t>> PotentiostatSerialSim::frames() {
  std::lock_guard l(mutex_);
  return frames_;
}
std::vector<std::vector<uint32_t>> PotentiostatSerialSim::messages() {
  std::lock_guard l(mutex_);
  return messages_;
}
std::vector<std::vector<uint16_t>> PotentiostatSerialSim::kernelRecords() {
  std::lock_guard l(mutex_);
  return records_;
}

void PotentiostatSerialSim::run() {
  std::vector<uint8_t> in;
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    uint8_t buf[4096];
    const ssize_t got = ::read(master_, buf, sizeof buf);
    if (got <= 0) continue;
    in.insert(in.end(), buf, buf + got);
    while (in.size() >= 2) {
      // The length word counts the words before the checksum: L = 2 makes 3 words, 6 bytes. A
      // frame with L = 2046 has no checksum and takes 4092 bytes.
      const int L = in[0] | in[1] << 8;
      // An impossible length means the stream is out of step; dropping one byte at a time finds
      // the next plausible frame.
      if (L < 2 || L > 2046) {
        in.erase(in.begin());
        continue;
      }
      const size_t bytes = L == 2046 ? 4092 : 2u * L + 2;
      if (in.size() < bytes) break;
      std::vector<uint16_t> f(bytes / 2);
      for (size_t k = 0; k < f.size(); ++k)
        f[k] = static_cast<uint16_t>(in[2 * k] | in[2 * k + 1] << 8);
      in.erase(in.begin(), in.begin() + static_cast<long>(bytes));
      answer(f);
    }
  }
}

void PotentiostatSerialSim::send(std::vector<uint16_t> w) {
  // w: length word, status, payload; the checksum is appended unless L is 2046.
  const int L = w[0];
  bool bad, shortReply;
  int late;
  {
    // The settings are copied so that the delay and the write run without the mutex.
    std::lock_guard l(mutex_);
    bad = badChecksum_;
    shortReply = short_;
    late = lateMs_;
  }
  if (L < 2046) {
    uint32_t sum = 0;
    for (uint16_t v : w) sum += v;
    // The checksum is the sum of the words modulo 65536: the reply 2, 0 goes out as 2, 0, 2.
    w.push_back(static_cast<uint16_t>(sum + (bad ? 1 : 0)));
  }
  std::vector<uint8_t> b;
  for (uint16_t v : w) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
  }
  if (shortReply) b.resize(b.size() / 2);
  sleepMs(late);
  size_t off = 0;
  while (off < b.size()) {
    const ssize_t k = ::write(master_, b.data() + off, b.size() - off);
    if (k <= 0) break;
    off += static_cast<size_t>(k);
  }
}

// Answers one frame: f[0] is the length, f[1] the command, then come the payload and the checksum.
// The reply is built under the mutex and sent after it is released, because send() locks it again.
void PotentiostatSerialSim::answer(const std::vector<uint16_t>& f) {
  const int L = f[0];
  bool silent;
  std::vector<uint16_t> reply;
  {
    std::lock_guard l(mutex_);
    frames_.push_back(f);
    silent = silent_;
    if (L < 2046) {
      uint32_t sum = 0;
      for (int k = 0; k < L; ++k) sum += f[static_cast<size_t>(k)];
      if (static_cast<uint16_t>(sum) != f[static_cast<size_t>(L)]) {
        reply = {2, 1};  // refused: bad checksum
        goto out;
      }
    }
    switch (f[1]) {
      case 9033:
        reply = {8, 0, static_cast<uint16_t>(identState_ >= 0 ? identState_ : ch_.state), 0, 0, 0,
                 0, 0};
        break;
      case 2058:
        // Echoes the frame without its checksum, with status 0 in place of the command.
        reply.assign(f.begin(), f.begin() + std::min<int>(L, 2046));
        reply[1] = 0;
        break;
      case 9200: {
        std::vector<uint32_t> w;
        // Two 16-bit words make one message word, low half first: 0x1234 and 0x0001 give
        // 0x00011234.
        for (int k = 2; k + 1 < L; k += 2) w.push_back(f[k] | uint32_t(f[k + 1]) << 16);
        messages_.push_back(w);
        std::vector<uint32_t> out;
        const int16_t st = runChannelMessage(ch_, w, out, true);
        // The length covers itself, the status and two words per reply word: two reply words give
        // 6.
        reply = {static_cast<uint16_t>(2 + 2 * out.size()), static_cast<uint16_t>(st)};
        for (uint32_t v : out) {
          reply.push_back(v & 0xFFFF);
          reply.push_back(static_cast<uint16_t>(v >> 16));
        }
        break;
      }
      case 8001:
        records_.push_back(f);
        reply = {2, 0};
        break;
      case 8002:
        ch_.kernelLoaded = true;
        reply = {2, 0};
        break;
      case 2001:
        // Gives ten times the word sent, 70 for 7, once command 8002 has marked the kernel as
        // loaded; before that 0.
        reply = {3, 0, static_cast<uint16_t>(ch_.kernelLoaded ? 10 * f[2] : 0)};
        break;
      default:
        reply = {2, 0};
    }
  }
out:
  if (!silent) send(reply);
  {
    std::lock_guard l(mutex_);
    // Counted after the sending, and for silent frames too, so that waitAllAnswered() does not
    // return while a reply is still being written.
    ++answered_;
  }
  answeredChanged_.notify_all();
}

// Compares the answers with the frames received so far; it is therefore also true at once when no
// frame has arrived yet.
bool PotentiostatSerialSim::waitAllAnswered(int ms) {
  std::unique_lock l(mutex_);
  return answeredChanged_.wait_for(l, std::chrono::milliseconds(ms),
                                   [this] { return answered_ == frames_.size(); });
}

}  // namespace sim
