// A raw-frame client drives the simulated spectrometer through liblink.so.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libs/link/link.h"

namespace {

constexpr int32_t kTimeout = 2000;

// Each test talks to the simulator in raw bytes through one link handle. The simulator is state
// shared by the whole process, reached without a handle, so it is reset both before and after a
// test. Replies carry no framing here: a test has to read every field of an answer, wanted or not,
// or the next read starts in the middle of the old one.
class RawClient : public ::testing::Test {
 protected:
  void SetUp() override {
    simdaReset();
    // With the manual clock, simulated time moves by simdaAdvanceUs, so the tests can name exact
    // spectrum counts.
    simdaUseManualClock(1);
    h = linkOpen("");
    ASSERT_GT(h, 0);
  }
  void TearDown() override {
    linkCloseAll();
    simdaReset();
  }

  // The low 16 bits of linkWrite's result tell success; zero there is a failed transfer.
  bool write(const std::string& bytes) {
    return (linkWrite(h, bytes.data(), int32_t(bytes.size()), kTimeout) & 0xFFFF) != 0;
  }
  // Low byte first: 251 goes out as FB 00.
  void w16(int v) { write(std::string{char(v), char(v >> 8)}); }
  void w32(int32_t v) {
    std::string s(4, 0);
    for (int i = 0; i < 4; ++i) s[i] = char(uint32_t(v) >> (8 * i));
    write(s);
  }
  // A command is a zero byte, then its code, each in a write of its own. Parameters follow as a
  // 32-bit count and that many 32-bit words; without parameters the count is left out too.
  void command(int cmd, std::vector<int32_t> words = {}) {
    write(std::string{char(0)});
    write(std::string{char(cmd)});
    if (!words.empty()) {
      w32(int32_t(words.size()));
      for (int32_t w : words) w32(w);
    }
  }
  // The string is cut to the number of bytes that came, so a short or silent reply shows in its
  // size.
  std::string read(int n) {
    std::string s(size_t(n), 0);
    s.resize(size_t(linkRead(h, s.data(), n, kTimeout)));
    return s;
  }
  // The value for a short reply lies outside the 16-bit range, so no real answer can equal it.
  int r16() {
    const std::string s = read(2);
    return s.size() == 2 ? int16_t(uint8_t(s[0]) | uint8_t(s[1]) << 8) : -99999;
  }
  int32_t r32() {
    const std::string s = read(4);
    if (s.size() != 4) return -99999;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[i])) << (8 * i);
    return int32_t(v);
  }
  // The four bytes are taken over as the bits of a float. After a short reply the bits of -99999
  // (FFFE7961) make a NaN, which fails every greater or less comparison.
  float rf() {
    const int32_t bits = r32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

  // Reset, two plain files, protocol switch, size word, last file; returns the first code.
  int boot(int sizeAdjust = 0) {
    linkReset(h);
    write(std::string(600, 'a'));
    linkReset(h);
    write(std::string(2400, 'b'));
    linkSetProtocol(h);
    const int size = 40000;
    w16((size + sizeAdjust) & 0xFFFF);
    // The last file goes out in two writes, 32767 and 7233 bytes, which together make the 40000
    // announced by the size word.
    write(std::string(32767, 'c'));
    write(std::string(size - 32767, 'c'));
    w16(251);
    w16(0);
    // 250 means booted and 253 a size that does not match. The word after the code is read only to
    // clear it from the link.
    const int code = r16();
    r16();
    return code;
  }

  struct Spectrum {
    int count = 0;
    std::vector<float> values;
    int32_t info1 = 0, info2 = 0, ticks = 0, status = 0;
    int word = 0, extra = 0;
  };
  // Reads the reply field by field in the order it is sent. A count of zero or less is followed by
  // the status alone. Otherwise the loop goes by the count announced, not the one asked for, and
  // the extra block is read by its own length, so the status is found even when either differs.
  Spectrum fetch(int index, int first, int count) {
    command(98, {index, 0, first, count});
    Spectrum s;
    s.count = r16();
    if (s.count <= 0) {
      s.status = r32();
      return s;
    }
    for (int i = 0; i < s.count; ++i) s.values.push_back(rf());
    r16();
    s.info1 = r32();
    s.info2 = r32();
    r16();
    s.word = r16();
    s.ticks = r32();
    r32();
    s.extra = r16();
    read(s.extra);
    s.status = r32();
    return s;
  }

  int32_t h = 0;
};

TEST_F(RawClient, BootsAndDescribesItsHardware) {
  EXPECT_EQ(simdaBooted(), 0);
  EXPECT_EQ(boot(), 250);
  EXPECT_EQ(simdaBooted(), 1);
  EXPECT_EQ(simdaLastBootBytes(), 40000);

  command(48);
  ASSERT_EQ(r16(), 256);
  const std::string block = read(256);
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(uint8_t(block[2]) | uint8_t(block[3]) << 8, 1024);  // pixels
  double c0;
  std::memcpy(&c0, block.data() + 36, 8);
  EXPECT_EQ(c0, 200.0);
  EXPECT_EQ(std::string(block.data() + 60), "FLUXORA simulated diode array");
  r32();
  EXPECT_EQ(read(1).size(), 0u) << "nothing left unread";
  EXPECT_EQ(simdaCommand(0), 48);
}

TEST_F(RawClient, BootIsRefusedWhenTheSizeWordDoesNotMatchTheLastFile) {
  // 40001 bytes are announced and 40000 sent.
  EXPECT_EQ(boot(+1), 253);
  EXPECT_EQ(simdaBooted(), 0);
  command(48);  // an unbooted processor answers nothing
  EXPECT_EQ(read(2).size(), 0u);
}

TEST_F(RawClient, TriggeredThreeTimeBaseSeriesFollowsTheTableAndShowsTheDecay) {
  ASSERT_EQ(boot(), 250);
  simdaSetDecayMs(40);
  command(16, {10000, 1, 0, 0, 1024, 1});  // 10 ms
  r32();
  command(18, {1, 8, 1, 0});  // wait for the trigger, no delay
  r32();
  command(64, {8, 1});  // shutter open
  r32();
  EXPECT_EQ(simdaShutterOpen(), 1);
  // 5 spectra of 1 scan, 3 of 2, 2 of 4, as running totals.
  command(1, {3, 5, 8, 10, 1, 2, 4, 0, 0});
  EXPECT_NE(r32() & (1 << 17), 0) << "armed: waiting for the trigger";

  // Half a second without a trigger records nothing: the count stays 0 and the second word still
  // says that the series is running.
  simdaAdvanceUs(500000);
  write(std::string{char(2)});  // poll
  EXPECT_EQ(r32(), 0);
  EXPECT_EQ(r32(), 1);
  r32();

  command(161);  // software trigger
  r32();
  // The spectra end at 50, 70, 90 and 110 ms after the trigger, so 5 + 2 = 7 are complete at 95
  // ms.
  simdaAdvanceUs(95000);  // 5 x 10 + 2 x 20 ms taken, the third of 20 ms not yet
  write(std::string{char(2)});
  EXPECT_EQ(r32(), 7);
  r32();
  r32();
  simdaAdvanceUs(200000);
  write(std::string{char(3)});  // finish
  EXPECT_EQ(r32(), 10);
  EXPECT_EQ(r32(), 0);
  EXPECT_EQ(r32() & (1 << 17), 0);

  command(96);
  ASSERT_EQ(r32(), 3);
  r32();
  EXPECT_EQ(r32(), 10);
  r32();
  r32();

  // Start times, each the sum of the exposures before it: the last begins at 110 + 4 x 10 = 150
  // ms. Ticks are units of 64 µs, rounded down, so 10 ms reads as 156.
  const int expectedMs[10] = {0, 10, 20, 30, 40, 50, 70, 90, 110, 150};
  // 1024 pixels span 600 nm from 200 nm, which puts 430 nm at pixel 392.
  const int bandPixel = int((430 - 200) / (600.0 / 1024));
  float previousBand = 0;
  for (int i = 0; i < 10; ++i) {
    const Spectrum s = fetch(i, 0, 1024);
    ASSERT_EQ(s.count, 1024) << i;
    EXPECT_EQ(s.ticks, expectedMs[i] * 1000 / 64) << i;
    EXPECT_EQ(s.word, i < 5 ? 1 : i < 8 ? 2 : 4) << i;
    EXPECT_EQ(s.extra, 0);
    // The band recovers as the sample decays.
    EXPECT_GT(s.values[bandPixel], previousBand) << i;
    previousBand = s.values[bandPixel];
    EXPECT_LT(s.values[0], 8000) << "the lamp is weak at the blue end";
    EXPECT_GT(s.values[480], 20000) << "near the lamp's maximum";
  }
  EXPECT_EQ(fetch(10, 0, 1024).count, 0);
  EXPECT_EQ(fetch(0, 1000, 100).count, 24) << "the window ends at the last pixel";
}

TEST_F(RawClient, ClosedShutterGivesDarkCountsOnly) {
  ASSERT_EQ(boot(), 250);
  command(16, {10000, 1, 0, 0, 1024, 1});
  r32();
  command(10);
  ASSERT_EQ(r16(), 1024);
  float highest = 0;
  for (int i = 0; i < 1024; ++i) highest = std::max(highest, rf());
  EXPECT_LT(highest, 700);
  EXPECT_GT(highest, 550);
  // The rest of this reply is 26 bytes, two fewer than fetch() reads after the values of a
  // spectrum.
  read(26);
  EXPECT_EQ(read(1).size(), 0u) << "nothing left unread";
}

TEST_F(RawClient, FreeRunningSeriesStartsAtOnceAndTakesTooManyOnDemand) {
  ASSERT_EQ(boot(), 250);
  simdaFault(SIMDA_SPECTRA_DELTA, 2);
  command(16, {2000, 1, 0, 0, 1024, 1});
  r32();
  command(18, {0, 0, 1, 0});
  r32();
  command(1, {1, 4, 1, 0, 0});
  r32();
  simdaAdvanceUs(1000000);
  // Four spectra are asked for and the fault adds two.
  EXPECT_EQ(simdaRecorded(), 6);
}

struct TransportCase {
  const char* name;
  SimdaFault fault;
  int value;
  int delivered;  // bytes of the 4-byte status reply the first read gets
  bool laterArrives;
};

// Deriving from WithParamInterface as well lets the existing fixture take parameters.
class TransportFault : public RawClient, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(TransportFault, ShowsAtTheLink) {
  const TransportCase& c = GetParam();
  ASSERT_EQ(boot(), 250);
  simdaFault(c.fault, c.value);
  command(176);  // dark reset: the reply is the status word alone
  EXPECT_EQ(read(4).size(), size_t(c.delivered));
  // Only the late reply is still to come, whole; after the other faults a second read finds
  // nothing.
  EXPECT_EQ(read(4).size(), c.laterArrives ? 4u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, TransportFault,
                         ::testing::Values(TransportCase{"short", SIMDA_SHORT_REPLY, 1, 3, false},
                                           TransportCase{"silence", SIMDA_SILENCE, 0, 0, false},
                                           TransportCase{"late", SIMDA_LATE, 0, 0, true},
                                           TransportCase{"garbage", SIMDA_GARBAGE, 0, 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RawClient, AutomaticTriggerFiresAfterItsDelay) {
  // The variable is set only around the reset, which is where the simulator must pick it up. The
  // reset also calls for the manual clock to be chosen again.
  setenv("FLUXORA_SIMDA_AUTOTRIGGER_MS", "50", 1);
  simdaReset();
  unsetenv("FLUXORA_SIMDA_AUTOTRIGGER_MS");
  simdaUseManualClock(1);
  ASSERT_EQ(boot(), 250);
  command(16, {10000, 1, 0, 0, 1024, 1});
  r32();
  command(18, {1, 8, 1, 0});
  r32();
  command(1, {1, 3, 1, 0, 0});
  r32();
  simdaAdvanceUs(49000);
  EXPECT_EQ(simdaRecorded(), 0);
  simdaAdvanceUs(31000);  // trigger at 50 ms: three spectra of 10 ms end by 80 ms
  EXPECT_EQ(simdaRecorded(), 3);
}

TEST_F(RawClient, UnpluggedLinkFailsEveryTransfer) {
  ASSERT_EQ(boot(), 250);
  simdaFault(SIMDA_UNPLUG, 1);
  EXPECT_EQ(linkWrite(h, "\0", 1, kTimeout) & 0xFFFF, 0);
  EXPECT_EQ(linkReset(h), 0);
  int32_t code = 5;
  EXPECT_EQ(linkFindTpType(h, kTimeout, &code), 0);
  simdaFault(SIMDA_UNPLUG, 0);
  // Once plugged in again, the same handle works without a new boot.
  command(176);
  EXPECT_EQ(read(4).size(), 4u);
}

TEST_F(RawClient, ProtocolFaultsChangeWhatTheInstrumentAnnounces) {
  simdaFault(SIMDA_REPEAT_251, 2);
  // Booted by hand, since boot() reads a single code: the fault gives 251 twice, each answered
  // with 252, before 250 comes.
  linkReset(h);
  linkSetProtocol(h);
  w16(3);
  write("abc");
  w16(251);
  w16(0);
  EXPECT_EQ(r16(), 251);
  r16();
  w16(252);
  EXPECT_EQ(r16(), 251);
  r16();
  w16(252);
  EXPECT_EQ(r16(), 250);
  r16();

  simdaFault(SIMDA_HW_LENGTH, 255);
  command(48);
  EXPECT_EQ(r16(), 255);
  read(255 + 4);
  simdaFault(SIMDA_VERSION_LENGTH, 31);
  command(49);
  EXPECT_EQ(r16(), 31);
  read(31 + 4);

  simdaFault(SIMDA_COUNT_EXTRA, 3);
  simdaFault(SIMDA_EXTRA_BLOCK, 40);
  command(16, {2000, 1, 0, 0, 1024, 1});
  r32();
  command(18, {0, 0, 1, 0});
  r32();
  command(1, {1, 1, 1, 0, 0});
  r32();
  simdaAdvanceUs(10000);
  const Spectrum s = fetch(0, 0, 16);
  // 16 pixels asked for plus the 3 of the fault.
  EXPECT_EQ(s.count, 19);
  EXPECT_EQ(s.extra, 40);
  EXPECT_EQ(read(1).size(), 0u) << "nothing left unread";

  simdaSetFindCode(-60);
  int32_t code = 0;
  linkFindTpType(h, kTimeout, &code);
  EXPECT_EQ(code, -60);
}

TEST(LinkLibrary, AbsentInstrumentCannotBeOpened) {
  setenv("FLUXORA_SIMDA_ABSENT", "1", 1);
  EXPECT_LE(linkOpen(""), 0);
  unsetenv("FLUXORA_SIMDA_ABSENT");
  const int32_t h = linkOpen("");
  EXPECT_GT(h, 0);
  EXPECT_EQ(linkClose(h), 1);
  // A handle already closed gives 0.
  EXPECT_EQ(linkClose(h), 0);
}

TEST(LinkLibrary, ChecksumIsCcittWithStartFfff) {
  // 29B1 is the published check value of this CRC for the digits 1 to 9; with no bytes the start
  // value comes back unchanged.
  EXPECT_EQ(linkCrc16("123456789", 9), 0x29B1);
  EXPECT_EQ(linkCrc16("", 0), 0xFFFF);
}

}  // namespace
