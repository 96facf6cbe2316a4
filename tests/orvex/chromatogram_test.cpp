// The chromatogram recorder and the accessories on the scripted link.

#include <cstring>

#include "scripted_fixture.h"

namespace orvextest {
namespace {

// Each of the three commands consumes one of the queued status words and sends nothing after its
// command code.
TEST_F(ScriptedOrvex, ChromatogramCommandsAndParameters) {
  link.words({0, 0, 0});
  EXPECT_EQ(CHR_AquiStart(h, 0, &status), 1);
  EXPECT_EQ(CHR_AquiStop(h, 0, &status), 1);
  EXPECT_EQ(CHR_ResetTimer(h, 0, &status), 1);
  EXPECT_EQ(link.written(), cmd(151) + cmd(152) + cmd(146));

  link.clear();
  link.i32(0);
  OrvexSamplePara p{};
  p.SampleTime1 = 1.5;
  p.SampleWord1 = 1;
  p.SampleWord5 = 5;
  p.SampleTime2 = 0.0027;
  p.SampleWord7 = 7;
  EXPECT_EQ(CHR_SetSamplePara(h, 0, p, &status), 1);
  // The 9 is the number of words that follow. Times go out in thousandths, cut to whole numbers:
  // 1.5 becomes 1500 and 0.0027 becomes 2. SampleTime2 stands between SampleWord5 and SampleWord6.
  EXPECT_EQ(link.written(), cmd(154) + le32s({9, 1500, 1, 0, 0, 0, 5, 2, 0, 7}));

  link.clear();
  link.i32(0);
  EXPECT_EQ(CHR_SetChrPara(h, 0, 4, 5, 6, &status), 1);
  EXPECT_EQ(link.written(), cmd(156) + le32s({3, 4, 5, 6}));
}

TEST_F(ScriptedOrvex, SampleParametersFromFewerOrMoreWords) {
  OrvexSamplePara p;
  // The fill pattern shows which bytes the call writes: absent words must become 0, while the
  // padding must keep 0x77.
  std::memset(&p, 0x77, sizeof p);
  // The reply is the word count 3, three data words and then the status. The first word, 2500, is
  // scaled back to 2.5.
  link.words({3, 2500, 8, 9, 0x50});
  EXPECT_EQ(CHR_GetSamplePara(h, 0, &p, &status), 1);
  EXPECT_DOUBLE_EQ(p.SampleTime1, 2.5);
  EXPECT_EQ(p.SampleWord2, 9);
  EXPECT_EQ(p.SampleWord3, 0) << "missing words give 0";
  EXPECT_EQ(p.SampleTime2, 0.0);
  EXPECT_EQ(p.Padding[0], 0x77);
  EXPECT_EQ(status, 0x50);

  link.i32(20);
  // Each word is its index times 1000, so a result names its source: SampleTime2 is word 6 (6000 /
  // 1000 = 6.0) and SampleWord7 is word 8.
  for (int i = 0; i < 20; ++i) link.i32(i * 1000);
  link.i32(0x51);
  EXPECT_EQ(CHR_GetSamplePara(h, 0, &p, &status), 1);
  EXPECT_DOUBLE_EQ(p.SampleTime2, 6.0);
  EXPECT_EQ(p.SampleWord7, 8000);
  EXPECT_EQ(status, 0x51) << "words beyond twelve are dropped";
}

TEST_F(ScriptedOrvex, ChromatogramParametersCountTraces) {
  int32_t words[96] = {};
  // Starting at -1 shows that the call sets the trace count. Seven words make two traces here, yet
  // all seven are copied.
  int16_t traces = -1;
  link.words({7, 1, 2, 3, 4, 5, 6, 7, 0x60});
  EXPECT_EQ(CHR_GetChrPara(h, 0, words, &traces, &status), 1);
  EXPECT_EQ(traces, 2);
  EXPECT_EQ(words[6], 7);
  EXPECT_EQ(status, 0x60);
}

class Chromatogram : public ScriptedOrvex {
 protected:
  // One trace: key, point count, ticks, value count, values.
  void trace(int32_t key, std::vector<int32_t> ticks, std::vector<int32_t> values) {
    link.i32(key).i32(int32_t(ticks.size()));
    for (int32_t t : ticks) link.i32(t);
    link.i32(int32_t(values.size()));
    for (int32_t v : values) link.i32(v);
  }
  // Calls the reader with the fixture's own arrays, whose 16 entries bound how many traces a
  // script may announce through this helper.
  int16_t getChr() { return CHR_GetChr(h, 0, 5, &count, keys, points, &status); }
  int32_t count = -1, keys[16] = {}, points[16] = {};
};

// Trace buffers stay inside the library and are looked up by key. The next read drops them, even
// one without traces, so pointers such as times must not be used after it.
TEST_F(Chromatogram, TracesAreKeptUntilTheNextRead) {
  link.i16(2);
  trace(40, {1000, 2000}, {7, 8});
  trace(41, {}, {});
  link.i32(0x70);
  EXPECT_EQ(getChr(), 1);
  // The 5 that getChr passes does not appear on the link; the command is followed by a single word
  // 1.
  EXPECT_EQ(link.written(), cmd(150) + le32(1));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(keys[1], 41);
  EXPECT_EQ(points[0], 2);
  const float* times = CHR_GetChrTimeData(40);
  ASSERT_NE(times, nullptr);
  // A tick counts 0.064, so 2000 ticks give 128.
  EXPECT_FLOAT_EQ(times[1], 128.0f);
  ASSERT_NE(CHR_GetChrChromData(40), nullptr);
  EXPECT_EQ(CHR_GetChrChromData(40)[1], 8);
  EXPECT_EQ(CHR_GetChrChromData(99), nullptr);

  link.i16(0).i32(0x71);
  EXPECT_EQ(getChr(), 1);
  // After an empty read count still holds the old 2, so a caller has to set it beforehand to
  // notice that no trace came.
  EXPECT_EQ(count, 2) << "not written for an empty read";
  EXPECT_EQ(CHR_GetChrTimeData(40), nullptr) << "the previous buffers are gone";
}

// The keys run from 100 to 108. The ninth trace is read and the call succeeds, but both lookups
// return null for its key.
TEST_F(Chromatogram, OnlyTheFirstEightTracesHaveAddresses) {
  link.i16(9);
  for (int k = 0; k < 9; ++k) trace(100 + k, {k}, {k});
  link.i32(0);
  EXPECT_EQ(getChr(), 1);
  EXPECT_NE(CHR_GetChrTimeData(107), nullptr);
  EXPECT_EQ(CHR_GetChrTimeData(108), nullptr);
  EXPECT_EQ(CHR_GetChrChromData(108), nullptr);
}

TEST_F(Chromatogram, MoreTracesThanTheCallersArraysAreReadButNotReported) {
  int32_t manyKeys[ORVEX_MAX_TRACES + 1], manyPoints[ORVEX_MAX_TRACES + 1];
  // The extra element behind each array is a guard that must still be -1 after the call.
  manyKeys[ORVEX_MAX_TRACES] = manyPoints[ORVEX_MAX_TRACES] = -1;
  link.i16(ORVEX_MAX_TRACES + 6);
  for (int k = 0; k < ORVEX_MAX_TRACES + 6; ++k) trace(k, {}, {});
  link.i32(0x72);
  EXPECT_EQ(CHR_GetChr(h, 0, 0, &count, manyKeys, manyPoints, &status), 1);
  EXPECT_EQ(count, ORVEX_MAX_TRACES);
  EXPECT_EQ(manyKeys[ORVEX_MAX_TRACES - 1], ORVEX_MAX_TRACES - 1);
  EXPECT_EQ(manyKeys[ORVEX_MAX_TRACES], -1);
  EXPECT_EQ(manyPoints[ORVEX_MAX_TRACES], -1);
  EXPECT_EQ(status, 0x72) << "the link stays in step";
}

TEST_F(Chromatogram, HugeTraceIsExhaustedMemoryAndACutReplyALinkFailure) {
  // The reply stops after the announced 20000000 points. The call returns 1 all the same, so only
  // the status 0x8000 reveals that no trace was delivered.
  link.i16(1).i32(5).i32(20000000);
  EXPECT_EQ(getChr(), 1);
  EXPECT_EQ(status, 0x8000);

  link.clear();
  status = 0;
  link.i16(2);
  trace(1, {5}, {6});
  link.i32(2).i32(2);  // second trace cut short
  EXPECT_EQ(getChr(), 0);
  EXPECT_EQ(status, 0x4000);
  // The first trace is already in the caller's arrays when the second breaks off, so after a
  // result of 0 they may be partly filled.
  EXPECT_EQ(keys[0], 1);

  status = 0;
  EXPECT_EQ(CHR_GetChr(h, 0, 0, nullptr, keys, points, &status), 1);
  EXPECT_EQ(status, 0x2000);
}

TEST_F(ScriptedOrvex, ChromatogramSpectrumDropsWordAndExtraBlock) {
  int32_t values[4] = {};
  int16_t count = -1;
  OrvexSpectrumInfo info{};
  // The count of 2 is followed by the two values and the info fields. The word 10 becomes TimeMs
  // at 0.064 per tick, which gives 0.64.
  link.i16(2).words({5, 6}).i16(0).i32(11).i32(22).i16(0).i16(33).i32(10).i32(55);
  // A block with its own 16-bit length follows the info. All 40 bytes have to be taken off the
  // link, or the status would be read from the middle of them.
  link.i16(40).bytes(std::string(40, 'e')).i32(0x90);
  EXPECT_EQ(CHR_GetSpec(h, 0, 1, &count, values, 0, &info, &status), 1);
  EXPECT_EQ(link.written(), cmd(148));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[1], 6);
  EXPECT_EQ(info.InfoWord5, 55);
  EXPECT_DOUBLE_EQ(info.TimeMs, 0.64);
  EXPECT_EQ(status, 0x90);
  // A negative count is reported as 0, and the status is expected right after it, with no values
  // or info fields between.
  link.i16(-3).i32(0x91);
  EXPECT_EQ(CHR_GetSpec(h, 0, 0, &count, values, 0, &info, &status), 1);
  EXPECT_EQ(count, 0);
}

TEST_F(ScriptedOrvex, EepromReadAndWrite) {
  char buffer[64];
  link.i16(64).bytes(std::string(64, 'm')).i32(1);
  EXPECT_EQ(CHR_ReadEeprom(h, 0, buffer, &status), 1);
  EXPECT_EQ(std::string(buffer, 64), std::string(64, 'm'));
  // Any length but 64 is refused: here the buffer receives a message in place of data, although
  // the status is still read and the call returns 1. A caller has to look at the text to tell the
  // two apart.
  link.i16(32).i32(2);
  EXPECT_EQ(CHR_ReadEeprom(h, 0, buffer, &status), 1);
  EXPECT_STREQ(buffer, "Error, incorrect datasize");
  EXPECT_EQ(status, 2);
  link.i16(32);
  EXPECT_EQ(CHR_ReadEeprom(h, 0, buffer, &status), 0);
  EXPECT_EQ(status, 0x4000);

  link.clear();
  status = 0;
  int16_t done = 5;
  // A reply of 0 leaves done untouched, so the 5 survives; the reply of 1 below sets it. Callers
  // should give it a value before the call.
  link.i16(0).i32(3);
  EXPECT_EQ(CHR_WriteEeprom(h, 0, std::string(64, 'w').data(), &done, &status), 1);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(link.written(), cmd(145) + le16(64) + std::string(64, 'w'));
  link.i16(1).i32(3);
  EXPECT_EQ(CHR_WriteEeprom(h, 0, std::string(64, 'w').data(), &done, &status), 1);
  EXPECT_EQ(done, 1);
}

TEST_F(ScriptedOrvex, BufferInfoVersionLambdasAndClear) {
  int32_t info[3] = {};
  link.words({3, 10, 2, 1, 0});
  EXPECT_EQ(CHR_GetBufferInfo(h, 0, info, &status), 1);
  EXPECT_EQ(info[1], 2);
  char text[33];
  link.i16(32).bytes(std::string(32, 'c')).i32(0);
  EXPECT_EQ(CHR_GetChromrecVersionString(h, 4, text, &status), 1);
  // One guard element lies behind the longest list that is stored.
  float lambdas[ORVEX_MAX_VALUES + 1];
  lambdas[ORVEX_MAX_VALUES] = -1;
  int32_t count = 0;
  link.i32(ORVEX_MAX_VALUES + 1);
  for (int i = 0; i <= ORVEX_MAX_VALUES; ++i) link.f32(float(i));
  link.i32(0x5);
  EXPECT_EQ(CHR_GetLambdas(h, 0, lambdas, &count, &status), 1);
  // The count reported is the one the instrument sent, one more than the values stored. A caller
  // must limit it before using it as a loop bound, unlike the count from CHR_GetChr, which is
  // already limited.
  EXPECT_EQ(count, ORVEX_MAX_VALUES + 1);
  EXPECT_EQ(lambdas[ORVEX_MAX_VALUES - 1], float(ORVEX_MAX_VALUES - 1));
  EXPECT_EQ(lambdas[ORVEX_MAX_VALUES], -1.0f);
  EXPECT_EQ(status, 0x5);
  EXPECT_EQ(link.written(), cmd(96) + cmd(111, 4) + cmd(158));

  link.clear();
  // The plus sign turns each lambda into a plain function pointer, giving the list a single
  // element type. Null outputs are refused before the link is used, with result 1 and status
  // 0x2000, so 1 alone does not mean that data arrived.
  for (auto call : {+[](OrvexStatus* s) { return CHR_GetBufferInfo(7, 0, nullptr, s); },
                    +[](OrvexStatus* s) { return CHR_GetChromrecVersionString(7, 0, nullptr, s); },
                    +[](OrvexStatus* s) { return CHR_GetLambdas(7, 0, nullptr, nullptr, s); }}) {
    status = 0;
    EXPECT_EQ(call(&status), 1);
    EXPECT_EQ(status, 0x2000);
  }
  EXPECT_TRUE(link.calls.empty());

  status = 0;
  link.i32(0);
  EXPECT_EQ(CHR_ClearBuffers(h, 0, &status), 1);
  EXPECT_EQ(link.written(), cmd(99) + le32s({1, -1}));
  // No status is queued for this second call, so it ends as a link failure.
  EXPECT_EQ(CHR_ClearBuffers(h, 0, &status), 0);
  EXPECT_EQ(status, 0x4000);
}

// The twenty values are fixed in the library, so even a handle of 0 works.
TEST_F(ScriptedOrvex, AccessoryInfoNeedsNoLink) {
  OrvexAccessoryInfo info{};
  EXPECT_EQ(ACC_GetAccessoryInfo(0, 0, &info), 1);
  const int32_t expected[20] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 1, 123, 0, 0, 0, 0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(info.Values[i], expected[i]) << i;
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(ScriptedOrvex, AccessoryStatusNeedsThreeWords) {
  int32_t out[3] = {};
  link.words({3, 1, 2, 3, 0x10});
  EXPECT_EQ(ACC_Status(h, 0, 0, out, &status), 1);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(status, 0x10);
  // With a count of 2 the call stops right after reading it and leaves the old status in place.
  // The two data words and the status, 12 bytes, stay on the link and would be taken for the next
  // reply.
  link.words({2, 1, 2, 0x11});
  EXPECT_EQ(ACC_Status(h, 0, 0, out, &status), 0);
  EXPECT_EQ(status, 0x10);
  EXPECT_EQ(link.unread(), 12u);
}

TEST_F(ScriptedOrvex, ChangerAndAcknowledge) {
  const int32_t words[2] = {8, 9};
  link.words({0, 0});
  EXPECT_EQ(ACC_Changer(h, 0, 2, words, &status), 1);
  EXPECT_EQ(ACC_Changer(h, 0, 0, words, &status), 1);
  // With a count of 0 only the command is sent, without a zero count after it.
  EXPECT_EQ(link.written(), cmd(208) + le32s({2, 8, 9}) + cmd(208));
  link.clear();
  EXPECT_EQ(ACC_Changer(h, 0, -1, words, &status), 1);
  EXPECT_EQ(status, 0x2000);
  EXPECT_TRUE(link.calls.empty());

  status = 0;
  int32_t ack[ORVEX_ACK_WORDS + 1];
  ack[ORVEX_ACK_WORDS] = -1;
  // Two words more than the caller's array holds are sent. They are read and dropped, so that the
  // status 0x12 is still found behind them.
  link.i32(ORVEX_ACK_WORDS + 2);
  for (int i = 0; i < ORVEX_ACK_WORDS + 2; ++i) link.i32(i);
  link.i32(0x12);
  EXPECT_EQ(ACC_Acknowledge(h, 0, 0, ack, &status), 1);
  EXPECT_EQ(ack[ORVEX_ACK_WORDS - 1], ORVEX_ACK_WORDS - 1);
  EXPECT_EQ(ack[ORVEX_ACK_WORDS], -1);
  EXPECT_EQ(status, 0x12);
}

// One call sends command 64 twice, first with the words 4 and 3, then with 7 and 3, and each needs
// its own status reply. The channel is not range-checked: -2 below goes out as it is.
TEST_F(ScriptedOrvex, MultiplexerSendsTwoLineCommands) {
  link.words({0, 0});
  EXPECT_EQ(ACC_MUX(h, 0, 3, &status), 1);
  EXPECT_EQ(link.written(), cmd(64) + le32s({2, 4, 3}) + cmd(64) + le32s({2, 7, 3}));
  link.clear();
  EXPECT_EQ(ACC_MUX(h, 0, -2, &status), 0);
  EXPECT_EQ(status, 0x4000);
  EXPECT_EQ(link.written(), cmd(64) + le32s({2, 4, -2})) << "the first failure ends the call";
}

// The input word is tested with the mask 0x10. 0x10000 has that bit clear and reads as closed,
// while 0x10 reads as open.
TEST_F(ScriptedOrvex, CoverIsClosedWhenInputBitFourIsLow) {
  link.words({1, 0x10000, 0});
  EXPECT_EQ(ACC_CoverClosed(h, 0, &status), 1);
  link.words({1, 0x10, 0});
  EXPECT_EQ(ACC_CoverClosed(h, 0, &status), 0);
  // A count other than 1 makes the input word unusable. The zeros behind it would otherwise read
  // as closed, so the result 0 shows that the count is checked.
  link.words({2, 0, 0, 0});
  EXPECT_EQ(ACC_CoverClosed(h, 0, &status), 0) << "an unreadable input word";
  link.clear();
  // An open cover and a silent link both return 0; only the status 0x4000 tells them apart.
  EXPECT_EQ(ACC_CoverClosed(h, 0, &status), 0);
  EXPECT_EQ(status, 0x4000);
}

}  // namespace
}  // namespace orvextest
