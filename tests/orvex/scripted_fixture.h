#pragma once
// Driver code against the scripted link: every byte written is recorded, replies are queued.

#include <gtest/gtest.h>

#include <vector>

#include "libs/orvex/frame.h"
#include "scripted_link.h"

namespace orvextest {

using fxtest::le16;
using fxtest::le32;
using fxtest::le32s;
using fxtest::ScriptedLink;

inline std::vector<int32_t>& sleeps() {
  static std::vector<int32_t> s;
  return s;
}
// The driver's clock in these tests: it moves by the driver's own waits and by the time each
// read of the link takes.
inline int64_t& scriptedNow() {
  static int64_t now = 0;
  return now;
}
inline int32_t& scriptedReadMs() {
  static int32_t ms = 0;
  return ms;
}

class ScriptedOrvex : public ::testing::Test {
 protected:
  void SetUp() override {
    link.clear();
    orvex::LinkFunctions& f = orvex::link();
    f.open = ScriptedLink::open;
    f.close = ScriptedLink::close;
    f.closeAll = ScriptedLink::closeAll;
    f.read = [](int32_t handle, void* data, int32_t count, int32_t timeout) {
      scriptedNow() += scriptedReadMs();
      return ScriptedLink::read(handle, data, count, timeout);
    };
    f.write = ScriptedLink::write;
    f.reset = ScriptedLink::reset;
    f.setProtocol = ScriptedLink::setProtocol;
    f.crc16 = ScriptedLink::crc16;
    f.findTpType = ScriptedLink::findTpType;
    f.getInfo = ScriptedLink::getInfo;
    sleeps().clear();
    scriptedNow() = 0;
    scriptedReadMs() = 0;
    previousSleeper_ = orvex::sleeper();
    previousClock_ = orvex::monotonicClock();
    orvex::sleeper() = [](int32_t ms) {
      sleeps().push_back(ms);
      scriptedNow() += ms;
    };
    orvex::monotonicClock() = [] { return scriptedNow(); };
  }
  void TearDown() override {
    orvex::allocator() = [](size_t n) { return std::malloc(n); };
    orvex::sleeper() = previousSleeper_;
    orvex::monotonicClock() = previousClock_;
  }

  // Unit byte and command byte as the driver writes them.
  static std::string cmd(int command, int unit = 0) { return {char(unit), char(command)}; }

  ScriptedLink& link = ScriptedLink::get();
  OrvexStatus status = 0;
  static constexpr int32_t h = 7;

 private:
  orvex::Sleeper previousSleeper_ = nullptr;
  orvex::Clock previousClock_ = nullptr;
};

}  // namespace orvextest
