/*
 * Stands in for the device link with one shared object: the static link functions take no object,
 * so they work on the instance get() returns. A test queues replies in in_ and arms failures
 * there, lets the code under test call the functions, then looks at calls. Handles and time-outs
 * are ignored, and nothing waits. State lasts from one test to the next until clear().
 */
#include "scripted_link.h"

#include <algorithm>

namespace fxtest {

ScriptedLink& ScriptedLink::get() {
  static ScriptedLink link;
  return link;
}

// Assigns in place, so references from get() stay good while replies, recorded calls, find codes
// and an armed failure all go.
void ScriptedLink::clear() {
  *this = ScriptedLink{};
}

ScriptedLink& ScriptedLink::bytes(std::string_view b) {
  in_.insert(in_.end(), b.begin(), b.end());
  return *this;
}
ScriptedLink& ScriptedLink::i16(int32_t v) {
  return bytes(le16(v));
}
ScriptedLink& ScriptedLink::i32(int32_t v) {
  return bytes(le32(v));
}
// Sends the float's bit pattern, not its rounded value: 1.0f is 0x3F800000 and goes out as 00 00
// 80 3F.
ScriptedLink& ScriptedLink::f32(float v) {
  int32_t bits;
  std::memcpy(&bits, &v, 4);
  return i32(bits);
}
ScriptedLink& ScriptedLink::words(std::initializer_list<int32_t> ws) {
  for (int32_t w : ws) i32(w);
  return *this;
}

// Counts from the writes already seen, failed ones included: after three writes, index 1 sets
// failAt_ to 4, the fifth write.
void ScriptedLink::failWriteAt(int index, bool sticky) {
  failAt_ = writesSeen_ + index;
  failSticky_ = sticky;
}

std::string ScriptedLink::written() const {
  std::string all;
  for (const LinkCall& c : calls)
    if (c.op == "write") all += c.bytes;
  return all;
}

int ScriptedLink::writeCount() const {
  int n = 0;
  for (const LinkCall& c : calls) n += c.op == "write";
  return n;
}

// Reads are left out; a failed write appears as "failedWrite", without a size.
std::vector<std::string> ScriptedLink::ops() const {
  std::vector<std::string> out;
  for (const LinkCall& c : calls) {
    if (c.op == "write")
      out.push_back("write:" + std::to_string(c.bytes.size()));
    else if (c.op != "read")
      out.push_back(c.op);
  }
  return out;
}

int32_t ScriptedLink::open(const char* name) {
  get().calls.push_back({"open", name ? name : "", 0});
  return 7;
}
int32_t ScriptedLink::close(int32_t) {
  get().calls.push_back({"close", "", 0});
  return 1;
}
int32_t ScriptedLink::closeAll() {
  get().calls.push_back({"closeAll", "", 0});
  return 1;
}

int32_t ScriptedLink::read(int32_t, void* data, int32_t count, int32_t) {
  ScriptedLink& s = get();
  // With 2 bytes queued and 4 asked for, 2 are delivered and returned; a count of zero or less
  // takes none.
  const size_t n = count > 0 ? std::min(s.in_.size(), size_t(count)) : 0;
  std::string got(s.in_.begin(), s.in_.begin() + long(n));
  s.in_.erase(s.in_.begin(), s.in_.begin() + long(n));
  std::memcpy(data, got.data(), n);
  s.calls.push_back({"read", got, count});
  return int32_t(n);
}

int32_t ScriptedLink::write(int32_t, const void* data, int32_t count, int32_t) {
  ScriptedLink& s = get();
  // A failing write uses up its index too, so a retry goes through unless the failure is sticky.
  const int index = s.writesSeen_++;
  if (s.failAt_ >= 0 && (index == s.failAt_ || (s.failSticky_ && index > s.failAt_))) {
    s.calls.push_back({"failedWrite", "", count});
    return 0x10000;  // high half set, low half 0: not written
  }
  s.calls.push_back({"write", std::string(static_cast<const char*>(data), size_t(count)), count});
  return 1;
}

int32_t ScriptedLink::reset(int32_t) {
  get().calls.push_back({"reset", "", 0});
  return 1;
}
int32_t ScriptedLink::setProtocol(int32_t) {
  get().calls.push_back({"protocol", "", 0});
  return 1;
}

// Bitwise CRC, high bit first, polynomial 0x1021, starting at 0xFFFF, which is also the result for
// no bytes. Not recorded in calls.
int32_t ScriptedLink::crc16(const void* data, int32_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = 0xFFFF;
  for (int32_t i = 0; i < count; ++i) {
    crc ^= uint16_t(p[i]) << 8;
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? uint16_t(crc << 1 ^ 0x1021) : uint16_t(crc << 1);
  }
  return crc;
}

int32_t ScriptedLink::findTpType(int32_t, int32_t, int32_t* code) {
  ScriptedLink& s = get();
  s.calls.push_back({"find", "", 0});
  // Codes {3, 5} give 3, 5, 5 and so on; with no codes, *code is left untouched.
  if (!s.findCodes.empty()) *code = s.findCodes[std::min(s.findIndex_++, s.findCodes.size() - 1)];
  return 1;
}

const char* ScriptedLink::getInfo(int32_t) {
  get().calls.push_back({"info", "", 0});
  return get().info.c_str();
}

std::string le16(int32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
std::string le32(int32_t v) {
  // Unsigned, so the top byte of a negative value shifts down without its sign.
  const uint32_t u = uint32_t(v);
  return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
}
std::string le32s(std::initializer_list<int32_t> ws) {
  std::string s;
  for (int32_t w : ws) s += le32(w);
  return s;
}

}  // namespace fxtest
