#pragma once
// A device link that records every call and byte and plays back queued replies: reads deliver
// what is queued (short when too little is), writes fail on demand.

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fxtest {

struct LinkCall {
  std::string op;     // open, close, closeAll, read, write, reset, protocol, find, info
  std::string bytes;  // written bytes, or the bytes a read delivered
  int32_t count = 0;  // bytes asked for by a read
};

class ScriptedLink {
 public:
  static ScriptedLink& get();
  void clear();

  // Replies, little-endian.
  ScriptedLink& bytes(std::string_view b);
  ScriptedLink& i16(int32_t v);
  ScriptedLink& i32(int32_t v);
  ScriptedLink& f32(float v);
  ScriptedLink& words(std::initializer_list<int32_t> ws);

  // The write with this index (0 = the next one) fails, and every one after it when `sticky`.
  void failWriteAt(int index, bool sticky = false);

  std::vector<int32_t> findCodes;  // successive codes of _Find_TP_Type (then the last again)
  std::string info = "scripted link";
  std::vector<LinkCall> calls;

  std::string written() const;  // every byte written, in order
  int writeCount() const;
  std::vector<std::string> ops() const;  // e.g. "reset", "protocol", "write:2"
  size_t unread() const { return in_.size(); }

  // The ten link functions.
  static int32_t open(const char* name);
  static int32_t close(int32_t h);
  static int32_t closeAll();
  static int32_t read(int32_t h, void* data, int32_t count, int32_t timeout);
  static int32_t write(int32_t h, const void* data, int32_t count, int32_t timeout);
  static int32_t reset(int32_t h);
  static int32_t setProtocol(int32_t h);
  static int32_t crc16(const void* data, int32_t count);
  static int32_t findTpType(int32_t h, int32_t timeout, int32_t* code);
  static const char* getInfo(int32_t h);

 private:
  std::deque<uint8_t> in_;
  int writesSeen_ = 0;
  int failAt_ = -1;
  bool failSticky_ = false;
  size_t findIndex_ = 0;
};

// Little-endian byte strings for expectations.
std::string le16(int32_t v);
std::string le32(int32_t v);
std::string le32s(std::initializer_list<int32_t> ws);

}  // namespace fxtest
