/*
 * Plays the instrument end of a byte link: receive() takes one write at a time, a boot state
 * machine decides what its bytes mean, and replies are appended to out_ in little-endian order.
 * resetProcessor(), setProtocol() and a handshake must come in that order before in_ collects
 * commands, which runCommand() takes off one by one. No timer runs: triggering and arming note
 * times and a state, and updateRecorder() later works out which spectra the elapsed clock covers
 * and keeps them in stored_. Single and recorded spectra both come from makeSpectrum(), which uses
 * the parameters and shutter as they stand at that call.
 */
#include "sim/diode_array/spectrometer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace sim {

namespace {

int32_t le32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
  // shift into the sign bit of an int.
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24);
}
int le16(const uint8_t* p) {
  return int(p[0]) | int(p[1]) << 8;
}

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putF64(uint8_t* p, double v) {
  uint64_t bits;
  // Copying the bits and shifting them out gives the same byte order on a host of either
  // endianness.
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}

// Commands whose parameters are a counted list of 32-bit words.
bool isCounted(int cmd) {
  switch (cmd) {
    case 1:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 27:
    case 64:
    case 98:
    case 99:
    case 202:
    case 203:
      return true;
    default:
      return false;
  }
}

// Uniform noise in [-1, 1] from a seed and a pixel, reproducible between runs.
double noise(uint32_t seed, uint32_t pixel) {
  uint32_t x = seed * 0x9E3779B1u ^ (pixel + 0x7F4A7C15u) * 0x85EBCA77u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return (x & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
}

constexpr char kFirmware[] = "FLUXORA SIMDA FIRMWARE 1.00";
constexpr char kRecorder[] = "FLUXORA SIMDA RECORDER 1.00";

}  // namespace

DiodeArraySpectrometer::DiodeArraySpectrometer() {
  // Real time is counted from construction, so nowUs() starts near 0 as the manual clock does.
  epochUs_ = std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count();
}

void DiodeArraySpectrometer::setPixels(int pixels) {
  pixels_ = std::clamp(pixels, 128, 2048);
  // The read window goes back to the whole detector, since the old one could reach past a smaller
  // pixel count. c1() follows pixels_ by itself.
  specPara_[3] = 0;
  specPara_[4] = pixels_;
}

void DiodeArraySpectrometer::useManualClock(bool on) {
  manualClock_ = on;
  // Manual time restarts at 0 on each call, whichever way the clock is switched.
  manualUs_ = 0;
}

int64_t DiodeArraySpectrometer::nowUs() const {
  if (manualClock_) return manualUs_;
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count() -
         epochUs_;
}

// Clears the link buffers, boot progress and recorder. Parameters, shutter, command log and the
// time of the last trigger survive.
void DiodeArraySpectrometer::resetProcessor() {
  state_ = State::Loading;
  in_.clear();
  out_.clear();
  sizeWord_ = -1;
  lastFileBytes_ = 0;
  awaitZero_ = false;
  rec_ = Rec::Cleared;
  stored_.clear();
}

void DiodeArraySpectrometer::setProtocol() {
  // Without a preceding resetProcessor() there is no loader to take the last file, so the call has
  // no effect.
  if (state_ == State::Unbooted) return;
  state_ = State::LastFile;
  sizeWord_ = -1;
  lastFileBytes_ = 0;
  awaitZero_ = false;
}

void DiodeArraySpectrometer::putShort(int16_t v) {
  out_.push_back(uint8_t(v));
  out_.push_back(uint8_t(uint16_t(v) >> 8));
}

void DiodeArraySpectrometer::putWord(int32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// A negative n appends nothing. from must not be negative, because it is converted to size_t; the
// callers clamp it first.
void DiodeArraySpectrometer::putFloats(const std::vector<float>& v, int32_t from, int32_t n) {
  // A spectrum's bytes go into the reply at once: a byte at a time they cost more than the
  // program's whole read of them.
  std::vector<uint8_t>& bytes = scratch_;
  bytes.resize(size_t(std::max(0, n)) * 4);
  for (int32_t i = 0; i < n; ++i) {
    const size_t at = size_t(from) + size_t(i);
    const float f = at < v.size() ? v[at] : 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int b = 0; b < 4; ++b) bytes[size_t(i) * 4 + size_t(b)] = uint8_t(bits >> (8 * b));
  }
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

// Built afresh for each reply, so a command that changes one of these flags already shows the
// change in its own closing status.
int32_t DiodeArraySpectrometer::status() const {
  uint32_t s = 0;
  if (rec_ == Rec::Armed) s |= 1u << 17;
  if (ad16_) s |= 1u << 19;
  if (resetMode_) s |= 1u << 22;
  if (refLoaded_) s |= 1u << 27;
  return int32_t(s);
}

// The caller supplies 260 bytes. Bytes 36 to 39 stay zero, a gap that puts the doubles on an
// 8-byte boundary; command 48 leaves it out on the wire.
void DiodeArraySpectrometer::hardwareBlock(uint8_t* b) const {
  std::memset(b, 0, 260);
  put16(b + 0, 2);  // detector type
  put16(b + 2, uint16_t(pixels_));
  put16(b + 4, 3);   // converter
  put16(b + 6, 1);   // analog outputs
  put16(b + 8, 2);   // digital I/O boards
  put16(b + 10, 0);  // polynomial calibration
  put32(b + 12, 4711);
  put32(b + 16, 815);
  put32(b + 20, 154300);
  put32(b + 24, 154410);
  put32(b + 28, 1000);      // shortest integration, µs: the 1 ms a first start sets
  put32(b + 32, 10000000);  // longest integration, µs
  putF64(b + 40, c0());
  putF64(b + 48, c1());
  putF64(b + 56, 0.0);
  std::strcpy(reinterpret_cast<char*>(b + 64), "FLUXORA simulated diode array");
}

void DiodeArraySpectrometer::receive(const uint8_t* data, size_t n) {
  const bool shortWord = n == 2;
  const int value = shortWord ? le16(data) : -1;
  switch (state_) {
    case State::Unbooted:
      return;  // a processor without a program answers nothing
    case State::Loading:
      if (n == 1 && data[0] == 1) {  // the probe program runs and reports its blocks
        // The probe reply announces 268 bytes while hardwareBlock() fills 260; the last 8 stay
        // zero.
        uint8_t block[268] = {};
        hardwareBlock(block);
        putWord(1);
        putWord(268);
        out_.insert(out_.end(), block, block + 268);
      } else if (shortWord && value == 251) {
        putShort(253);  // no program to start
        putShort(0);
        state_ = State::Unbooted;
      }
      return;  // boot data of the first files is taken as it comes
    case State::LastFile:
      // Second half of the handshake: after 251 the next write must be a two-byte 0, and anything
      // else drops the processor back to Unbooted.
      if (awaitZero_) {
        awaitZero_ = false;
        if (!shortWord || value != 0) {
          state_ = State::Unbooted;
          return;
        }
        for (int i = 0; i < repeat251; ++i) {
          putShort(251);
          putShort(int16_t(i));
        }
        putShort(250);
        putShort(0);
        state_ = State::Ready;
        return;
      }
      // The first write of two or more bytes gives the expected length modulo 65536; counting
      // starts with the write after it.
      if (sizeWord_ < 0) {
        if (n < 2) return;
        sizeWord_ = le16(data);
        data += 2;
        n -= 2;
        return;
      }
      if (shortWord && value == 251) {
        // Only the low 16 bits can be compared. A file of 70000 bytes matches a size word of 4464,
        // as 70000 - 65536 = 4464. An empty file is refused.
        if (lastFileBytes_ > 0 && (lastFileBytes_ & 0xFFFF) == sizeWord_) {
          awaitZero_ = true;
        } else {
          putShort(253);  // the program did not arrive whole
          putShort(0);
          state_ = State::Unbooted;
        }
        return;
      }
      lastFileBytes_ += int64_t(n);
      return;
    case State::Ready:
      // 252 and 251 count as handshake words only while in_ is empty; otherwise the two bytes may
      // be the middle of a command that arrived in pieces.
      if (in_.empty() && shortWord && value == 252) return;  // handshake acknowledgement
      if (in_.empty() && shortWord && value == 251) {
        // A new 251 repeats the handshake without loading the program again.
        state_ = State::LastFile;
        awaitZero_ = true;
        return;
      }
      in_.insert(in_.end(), data, data + n);
      parseCommands();
      return;
  }
}

void DiodeArraySpectrometer::parseCommands() {
  while (!in_.empty() && runCommand()) {
  }
}

void DiodeArraySpectrometer::trigger() {
  // Noted in any recorder state, because single spectra measure their decay from the last trigger.
  // Only an armed recorder starts on it; a running one keeps its time zero.
  triggerUs_ = nowUs();
  if (rec_ == Rec::Armed) {
    t0Us_ = triggerUs_;
    // The delay is in ticks of 64 µs: a value of 10 starts the recording 640 µs after the trigger.
    startUs_ = triggerUs_ + int64_t(trigPara_[3]) * 64;
    rec_ = Rec::Running;
  }
}

std::vector<float> DiodeArraySpectrometer::makeSpectrum(double tUs, int accumulations,
                                                        uint32_t seed) const {
  std::vector<float> v(pixels_);
  // The lamp signal grows with integration time: 10000 µs gives a scale of 1, and it is held
  // between 0.01 and 2.
  const double scale = std::clamp(specPara_[0] / 10000.0, 0.01, 2.0);
  // The absorbing band fades exponentially after the trigger and is at full strength before it.
  // With decayMs_ 50, at 50 ms the factor is about 0.37, so the peak absorbance falls from 0.8 to
  // about 0.29.
  const double decay = tUs < 0 ? 1.0 : std::exp(-tUs / 1000.0 / decayMs_);
  // Averaging lowers noise with the square root of the count: 9 accumulations give an amplitude of
  // 5 instead of 15.
  const double noiseAmp = 15.0 / std::sqrt(double(std::max(1, accumulations)));
  for (int p = 0; p < pixels_; ++p) {
    const double lambda = c0() + c1() * p;
    double value = 600.0 + 0.05 * p;
    // A closed shutter leaves just the dark level and noise.
    if (shutter_) {
      const double lamp =
          (30000.0 * std::exp(-std::pow((lambda - 480.0) / 180.0, 2)) + 1500.0) * scale;
      const double absorbance = 0.8 * std::exp(-std::pow((lambda - 430.0) / 25.0, 2)) * decay;
      value += lamp * std::pow(10.0, -absorbance);
    }
    value += noiseAmp * noise(seed, uint32_t(p));
    v[p] = float(std::clamp(value, 0.0, 65535.0));
  }
  return v;
}

// Replays the schedule from startUs_ on each call and adds the spectra that are now complete, so
// how often it is called does not change their times. With 10000 µs integration and 2
// accumulations a spectrum takes 20 ms; 45 ms after the start two are stored.
void DiodeArraySpectrometer::updateRecorder() {
  if (rec_ == Rec::Armed && autoTriggerMs_ >= 0 && nowUs() >= armedAtUs_ + autoTriggerMs_ * 1000) {
    // The trigger is dated to the moment it was due, not to this call, so a late poll still yields
    // the right start time.
    const int64_t at = armedAtUs_ + int64_t(autoTriggerMs_) * 1000;
    triggerUs_ = t0Us_ = at;
    startUs_ = at + int64_t(trigPara_[3]) * 64;
    rec_ = Rec::Running;
  }
  if (rec_ != Rec::Running) return;
  const int target = std::max(0, total_ + spectraDelta);
  const int64_t now = nowUs();
  const int64_t integrationUs = std::max<int32_t>(1, specPara_[0]);
  int64_t offset = 0;
  int index = 0;
  for (size_t b = 0; b < perBase_.size() || index < target; ++b) {
    // Spectra beyond the table (a recorder that takes too many) repeat the last time base.
    const size_t base = std::min(b, perBase_.empty() ? 0 : perBase_.size() - 1);
    const int count = b < perBase_.size() ? perBase_[b] : target - index;
    const int accum = perBase_.empty() ? 1 : std::max(1, accum_[base]);
    for (int k = 0; k < count && index < target; ++k, ++index) {
      const int64_t duration = integrationUs * accum;
      // This spectrum is still being integrated; the recorder stays Running and a later call
      // resumes here.
      if (startUs_ + offset + duration > now) return;
      // Spectra stored by earlier calls are skipped but still add to the offset.
      if (index >= int(stored_.size())) {
        Spectrum s;
        // Negative when the trigger delay is negative; makeSpectrum() then treats the spectrum as
        // taken before the trigger.
        const int64_t fromTrigger = startUs_ - t0Us_ + offset;
        // A run without a trigger passes -1, so its sample does not decay. The seed mixes index
        // and run serial, giving different noise per spectrum and run.
        s.values = makeSpectrum(triggered_ ? double(fromTrigger) : -1.0, accum,
                                uint32_t(index) * 7919u + spectrumSerial_);
        s.ticks = int32_t(fromTrigger / 64);
        s.timeBase = int32_t(base);
        s.accumulations = accum;
        stored_.push_back(std::move(s));
      }
      offset += duration;
    }
    if (b >= perBase_.size() && index >= target) break;
  }
  if (int(stored_.size()) >= target) rec_ = Rec::Ended;
}

int DiodeArraySpectrometer::recorded() {
  updateRecorder();
  return int(stored_.size());
}

// Closes a spectrum reply with 22 fixed bytes, an optional counted block and the status word.
// Callers therefore return without adding a status of their own.
void DiodeArraySpectrometer::sendSpectrumTail(int16_t word, int32_t info1, int32_t info2,
                                              int32_t ticks, bool extra) {
  putShort(0);
  putWord(info1);
  putWord(info2);
  putShort(0);
  putShort(word);
  putWord(ticks);
  putWord(0);
  if (extra) {
    putShort(int16_t(extraBlock));
    for (int i = 0; i < extraBlock; ++i) out_.push_back(uint8_t(0xA5));
  }
  putStatus();
}

// Takes one whole command off in_ and queues its reply. False means either that bytes are still to
// come, with in_ untouched, or that the count was garbled and in_ was emptied.
bool DiodeArraySpectrometer::runCommand() {
  const uint8_t first = in_[0];
  if (first == 2 || first == 3) {  // recorder poll and finish carry no unit byte
    in_.erase(in_.begin());
    log_.push_back(first);
    updateRecorder();
    // Finishing stops the recording but keeps its spectra readable through command 98.
    if (first == 3 && rec_ != Rec::Cleared) rec_ = Rec::Ended;
    putWord(int32_t(stored_.size()));
    putWord(rec_ == Rec::Armed || rec_ == Rec::Running ? 1 : 0);
    putStatus();
    return true;
  }
  if (in_.size() < 2) return false;
  const int unit = first, cmd = in_[1];
  size_t need = 2;
  std::vector<int32_t> w;
  if (isCounted(cmd)) {
    if (in_.size() < 6) return false;
    const int32_t count = le32(&in_[2]);
    if (count < 0 || count > 4096) {  // garbled: drop what we have
      in_.clear();
      return false;
    }
    // Unit, command and count take 6 bytes, then 4 per word: command 16 with six words needs 30
    // bytes before it runs.
    need = 6 + size_t(count) * 4;
    if (in_.size() < need) return false;
    for (int32_t i = 0; i < count; ++i) w.push_back(le32(&in_[6 + 4 * i]));
  } else if (cmd == 177) {
    // This command has four more bytes ahead of its count. The data is only measured so that it
    // can be skipped.
    if (in_.size() < 10) return false;
    const int32_t count = le32(&in_[6]);
    if (count < 0 || count > 4096) {
      in_.clear();
      return false;
    }
    need = 10 + size_t(count) * 4;
    if (in_.size() < need) return false;
  }
  in_.erase(in_.begin(), in_.begin() + need);
  log_.push_back(unit << 8 | cmd);
  // Parameters the sender left out read as 0.
  auto word = [&](size_t i) { return i < w.size() ? w[i] : 0; };

  switch (cmd) {
    case 16:
      for (size_t i = 0; i < 6; ++i) specPara_[i] = word(i);
      break;
    case 32:
      putWord(6);
      for (int32_t v : specPara_) putWord(v);
      break;
    case 18:
      for (size_t i = 0; i < 4; ++i) trigPara_[i] = word(i);
      break;
    case 34:
      putWord(4);
      for (int32_t v : trigPara_) putWord(v);
      break;
    case 64:
      if (word(0) == trigPara_[1] || word(0) == 8 || word(0) == 0) shutter_ = word(1) != 0;
      break;
    case 161:
      triggered_ = true;
      trigger();
      break;
    case 176:
      break;
    case 19:
      refBuffer_[0] = word(0);
      break;
    case 35:
      putWord(2);
      putWord(refBuffer_[0]);
      putWord(refBuffer_[1]);
      break;
    case 177:
      refLoaded_ = true;
      break;
    case 17:
      dio_ = word(0);
      break;
    case 33:
      putWord(1);
      putWord(dio_ & 0xFFEF);  // cover closed: input bit 4 low
      break;
    case 20:
      dac_ = word(0);
      break;
    case 36:
      putWord(1);
      putWord(dac_);
      break;
    case 21:
      mpc_ = word(0);
      break;
    case 37:
      putWord(1);
      putWord(mpc_);
      break;
    case 27:
      for (size_t i = 0; i < 3; ++i) flash_[i] = word(i);
      break;
    case 43:
      putWord(3);
      putWord(flash_[0]);
      // Sent as a power of two: a stored 3 goes out as 8. The mask keeps the shift between 0 and
      // 15.
      putWord(int32_t(1u << (flash_[1] & 15)));
      putWord(int32_t(1u << (flash_[2] & 15)));
      break;
    case 202:
      resetMode_ = word(0) == 1;
      break;
    case 203:
      ad16_ = word(0) == 1;
      break;
    case 48: {
      uint8_t rec[260];
      hardwareBlock(rec);
      uint8_t wire[256];
      std::memcpy(wire, rec, 36);
      // Closes the gap at 36 to 39, so 260 bytes become 36 + 24 + 196 = 256.
      std::memcpy(wire + 36, rec + 40, 24);
      std::memcpy(wire + 60, rec + 64, 196);
      putShort(int16_t(hwLength));
      for (int i = 0; i < hwLength; ++i) out_.push_back(i < 256 ? wire[i] : 0);
      break;
    }
    case 49:
    case 111: {
      const char* text = cmd == 49 ? kFirmware : kRecorder;
      const size_t len = std::strlen(text);
      putShort(int16_t(versionLength));
      // Padded with spaces or cut to versionLength: the 27 characters gain 5 spaces at the default
      // 32.
      for (int i = 0; i < versionLength; ++i) out_.push_back(size_t(i) < len ? text[i] : ' ');
      break;
    }
    case 99:
      if (word(0) == -1) {
        rec_ = Rec::Cleared;
        stored_.clear();
      }
      break;
    case 1: {
      const int32_t n = word(0);
      // The list is n, n running totals, n accumulation counts and two words not read here, 2n + 3
      // in all. A list of another length leaves the current recording as it was.
      if (n < 1 || w.size() != size_t(2 * n + 3)) break;
      perBase_.assign(size_t(n), 0);
      accum_.assign(size_t(n), 1);
      int32_t previous = 0;
      for (int32_t i = 0; i < n; ++i) {
        // Totals 5 and 12 become 5 and 7 spectra, with total_ 12.
        perBase_[i] = std::max(0, w[1 + i] - previous);  // the table holds running totals
        previous = w[1 + i];
        accum_[i] = w[1 + n + i];
      }
      total_ = std::max(0, w[n]);
      stored_.clear();
      ++spectrumSerial_;
      armedAtUs_ = nowUs();
      if (trigPara_[0] != 0) {
        rec_ = Rec::Armed;
        triggered_ = true;
      } else {
        rec_ = Rec::Running;
        triggered_ = false;
        // Without a trigger the recording starts at once and the delay in trigPara_[3] is not
        // applied.
        t0Us_ = startUs_ = armedAtUs_;
      }
      break;
    }
    case 96:
      updateRecorder();
      putWord(3);
      putWord(int32_t(8 * 1024 * 1024 / pixels_));
      putWord(int32_t(stored_.size()));
      putWord(pixels_);
      break;
    case 98: {
      updateRecorder();
      const int32_t index = word(0);
      const int32_t from = std::clamp(word(2), 0, pixels_);
      // The window is cut to the detector: with 1024 pixels, 100 asked from pixel 1000 become 24.
      const int32_t asked = std::clamp(word(3), 0, pixels_ - from);
      if (index < 0 || index >= int32_t(stored_.size()) || asked == 0) {
        putShort(0);
        break;
      }
      const Spectrum& s = stored_[size_t(index)];
      const int32_t n = asked + countExtra;
      putShort(int16_t(n));
      putFloats(s.values, from, n);
      sendSpectrumTail(int16_t(s.accumulations), index, s.timeBase, s.ticks, true);
      return true;
    }
    case 10:
    case 11:
    case 12: {
      // Each refused request counts down, so a value of 2 makes two requests answer with a zero
      // count before one succeeds.
      if (notReady > 0) {
        --notReady;
        putShort(0);
        break;
      }
      const int32_t from = std::clamp(specPara_[3], 0, pixels_);
      const int32_t asked = std::clamp(specPara_[4], 0, pixels_ - from);
      const int64_t now = nowUs();
      // triggerUs_ is -1 until the first trigger, and the sample is then undecayed.
      const double t = triggerUs_ >= 0 ? double(now - triggerUs_) : -1.0;
      const std::vector<float> v = makeSpectrum(t, std::max(1, specPara_[1]), ++spectrumSerial_);
      const int32_t n = asked + countExtra;
      putShort(int16_t(n));
      putFloats(v, from, n);
      sendSpectrumTail(int16_t(specPara_[1]), int32_t(spectrumSerial_), cmd - 10, int32_t(now / 64),
                       false);
      return true;
    }
    default:
      // This word stands in place of the status. Just the unit and command bytes were consumed, so
      // whatever follows them is read as the next command.
      putWord(1);  // bit 0: invalid parameter in function call
      return true;
  }
  // Commands that leave the switch by break end here: setters answer with the status alone,
  // queries with their data first.
  putStatus();
  return true;
}

}  // namespace sim
