// The fast-scan recorder on the scripted link.

#include <cstring>

#include "scripted_fixture.h"

namespace orvextest {
namespace {

// The caller's table is changed in place: the counts 10, 20, 5 become the running totals 10, 30,
// 35, and the last one is the total returned. The same array can therefore not be used for a
// second start without refilling it. The spacings stay as they are.
TEST_F(ScriptedOrvex, StartTurnsTheTableIntoRunningTotalsAndSendsIt) {
  int32_t table[6] = {10, 20, 5, 1, 4, 2};
  const int32_t start[2] = {0, 0};
  int32_t total = 0;
  link.i32(0x20000);
  EXPECT_EQ(T8_StartFastScan(h, 0, start, table, 3, &total, &status), 1);
  EXPECT_EQ(total, 35);
  EXPECT_EQ(std::vector<int32_t>(table, table + 6), (std::vector<int32_t>{10, 30, 35, 1, 4, 2}));
  // For n time bases the word count is 2n + 3: n itself, the table and the two start words. Three
  // bases give 9, a single one gives 5.
  EXPECT_EQ(link.written(), cmd(1) + le32s({9, 3, 10, 30, 35, 1, 4, 2, 0, 0}));
  EXPECT_EQ(status, 0x20000);

  link.clear();
  int32_t one[2] = {6, 3};
  const int32_t words[2] = {-4, 5};
  link.i32(0);
  EXPECT_EQ(T8_StartFastScan(h, 0, words, one, 1, &total, &status), 1);
  EXPECT_EQ(total, 6);
  EXPECT_EQ(one[0], 6);
  EXPECT_EQ(link.written(), cmd(1) + le32s({5, 1, 6, 3, -4, 5}));
}

TEST_F(ScriptedOrvex, StartWithoutWorkingMemoryWritesNothing) {
  std::vector<int32_t> table(200, 1);
  const int32_t start[2] = {0, 0};
  int32_t total = 0;
  // Makes the request for working memory fail. The call still returns 1, so 0x8000 in the status
  // is what reports it, and the total of 100 has already been worked out by then.
  orvex::allocator() = [](size_t) -> void* { return nullptr; };
  EXPECT_EQ(T8_StartFastScan(h, 0, start, table.data(), 100, &total, &status), 1);
  EXPECT_EQ(status, 0x8000);
  EXPECT_EQ(total, 100);
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(ScriptedOrvex, ClearRecorderSendsMinusOne) {
  const OrvexRecPara clear{-1};
  link.i32(0);
  EXPECT_EQ(T8_SetRecPara(h, 0, &clear, &status), 1);
  EXPECT_EQ(link.written(), cmd(99) + le32s({1, -1}));
}

// Polling sends the single byte 2 and finishing the single byte 3, with no unit in front. The
// reply is the number taken, a flag word and the status.
TEST_F(ScriptedOrvex, PollAndFinishHaveNoUnitByte) {
  int16_t flag = -1;
  int32_t taken = -1;
  link.words({12, 5, 0x20000});
  EXPECT_EQ(T8_HandleFastScan(h, 0, &flag, &taken, &status), 1);
  EXPECT_EQ(taken, 12);
  // The flag word 5 is reduced to 1: only zero or not zero is passed on.
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(status, 0x20000);
  link.words({35, 0, 0});
  EXPECT_EQ(T8_HandleFastScan(h, 1, &flag, &taken, &status), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(link.written(), "\x02\x03");

  link.clear();
  // An option other than 0 or 1 is refused before anything is sent. The status of -1 has every bit
  // set, 0x4000 included, so calls that honour that bit stay blocked until the caller resets it.
  EXPECT_EQ(T8_HandleFastScan(h, 2, &flag, &taken, &status), 0);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(ScriptedOrvex, RecorderInfoWithAShortCountIsZeroed) {
  OrvexRecInfo info{9, 9, 9};
  // With fewer than three words announced none is read: the word after the count is taken as the
  // status, and the record is zeroed.
  link.words({2, 0x40});
  EXPECT_EQ(T8_GetRecInfo(h, 0, &info, &status), 1);
  EXPECT_EQ(info.Capacity, 0);
  EXPECT_EQ(info.Recorded, 0);
  EXPECT_EQ(status, 0x40);
  link.words({4, 8192, 10, 1024, 77, 0x41});
  EXPECT_EQ(T8_GetRecInfo(h, 0, &info, &status), 1);
  EXPECT_EQ(info.Recorded, 10);
  EXPECT_EQ(info.RecWord3, 1024);
  EXPECT_EQ(status, 77) << "three words whatever the count: a fourth is taken as the status";
}

// A recorded-spectrum reply from the count on.
std::string recorded(int16_t count, int values, int16_t extraLength, int status) {
  std::string r = le16(count);
  for (int i = 0; i < values; ++i) r += le32(100 + i);
  // In wire order: a short, two information words, a second short, the word returned separately
  // (33), the time in ticks of 64 us, and the last information word. The two shorts of -1 appear
  // in none of the results checked.
  r += le16(-1) + le32(11) + le32(22) + le16(-1) + le16(33) + le32(1000) + le32(55);
  // A negative length adds no filler, as a string cannot have a negative size.
  r += le16(extraLength) + std::string(size_t(std::max<int>(extraLength, 0)), 'e') + le32(status);
  return r;
}

// Gives each output area a recognisable content before the call, so the tests can tell what was
// written from what was left alone.
class Fetch : public ScriptedOrvex {
 protected:
  struct Areas {
    int32_t values[8];
    int16_t valid = -9, word = -9;
    OrvexSpectrumInfo info{-9, -9, -9.0, -9};
    // The four bytes past the block catch a copy that runs over.
    char extra[ORVEX_EXTRA_BLOCK + 4];
  } a;
  // The last number is the pixel count, which limits how many values are kept. The array has room
  // for eight, so the fifth can be inspected.
  OrvexRecSpecRequest request{0, 16, 4};
  void SetUp() override {
    ScriptedOrvex::SetUp();
    std::memset(a.values, 0x5A, sizeof a.values);
    std::memset(a.extra, '#', sizeof a.extra);
  }
  int16_t fetch(int index) {
    return T8_GetRecSpec(h, 0, index, &request, &a.valid, a.values, &a.word, &a.info, a.extra,
                         &status);
  }
};

TEST_F(Fetch, PositiveCountFillsEveryArea) {
  link.bytes(recorded(4, 4, 3, 0x200));
  EXPECT_EQ(fetch(5), 1);
  EXPECT_EQ(link.written(), cmd(98) + le32s({4, 5, 0, 16, 4}));
  EXPECT_EQ(a.valid, 1);
  EXPECT_EQ(a.values[0], 100);
  EXPECT_EQ(a.values[3], 103);
  // The fill byte 0x5A repeated four times, so this value was not written.
  EXPECT_EQ(a.values[4], 0x5A5A5A5A);
  EXPECT_EQ(a.word, 33);
  EXPECT_EQ(a.info.InfoWord1, 11);
  EXPECT_EQ(a.info.InfoWord2, 22);
  // 1000 ticks of 64 us are 64 ms.
  EXPECT_DOUBLE_EQ(a.info.TimeMs, 64.0);
  EXPECT_EQ(a.info.InfoWord5, 55);
  // The extra block is copied without a terminator: the fill character follows directly.
  EXPECT_EQ(std::string(a.extra, 4), "eee#");
  EXPECT_EQ(status, 0x200);
}

TEST_F(Fetch, OversizeCountAndExtraBlockStayInsideTheAreas) {
  // Both lengths go beyond what is kept, 30000 values for a request of 4 and 5000 extra bytes.
  // What does not fit must still be read, or the status would be taken from the middle of the
  // data.
  link.bytes(recorded(30000, 30000, 5000, 0x300));
  EXPECT_EQ(fetch(0), 1);
  EXPECT_EQ(a.values[3], 103);
  EXPECT_EQ(a.values[4], 0x5A5A5A5A) << "only the request's pixel count is kept";
  EXPECT_EQ(std::string(a.extra, ORVEX_EXTRA_BLOCK), std::string(ORVEX_EXTRA_BLOCK, 'e'));
  EXPECT_EQ(std::string(a.extra + ORVEX_EXTRA_BLOCK, 4), "####");
  EXPECT_EQ(status, 0x300) << "the link stays in step";
  EXPECT_EQ(link.unread(), 0u);
}

TEST_F(Fetch, ZeroCountMarksTheSpectrumInvalid) {
  a.info.TimeMs = 7.5;
  // After a count of 0 the status follows at once, with no information words. The call clears the
  // integer fields itself and leaves the time alone.
  link.i16(0).i32(0x10);
  EXPECT_EQ(fetch(1), 1);
  EXPECT_EQ(a.valid, 0);
  EXPECT_EQ(a.info.InfoWord1, 0);
  EXPECT_EQ(a.info.InfoWord5, 0);
  EXPECT_EQ(a.info.TimeMs, 7.5);
  EXPECT_EQ(status, 0x10);
}

// Unlike a count of 0, a negative one ends the call before the status is read, so valid and status
// keep their old values although the result is 1.
TEST_F(Fetch, NegativeCountReturnsAtOnce) {
  link.i16(-1).i32(0x10);
  status = 0x20;
  EXPECT_EQ(fetch(1), 1);
  EXPECT_EQ(a.valid, -9);
  EXPECT_EQ(status, 0x20);
  EXPECT_EQ(link.unread(), 4u);
}

TEST_F(Fetch, EmptyExtraBlockAndACutReply) {
  link.bytes(recorded(2, 2, 0, 0x1));
  EXPECT_EQ(fetch(0), 1);
  EXPECT_EQ(a.extra[0], '#');
  link.clear();
  const std::string full = recorded(2, 2, 0, 0x1);
  // One byte is missing from the status word, the very last item, so everything before it has been
  // stored by the time the call fails.
  link.bytes(full.substr(0, full.size() - 1));
  EXPECT_EQ(fetch(0), 0);
  EXPECT_EQ(status, 0x4000);
  EXPECT_EQ(a.valid, 1) << "values stored before the failure stay";
}

TEST_F(ScriptedOrvex, RecorderVersionAlwaysUsesUnitZero) {
  char text[33];
  link.i16(32).bytes(std::string(32, 'r')).i32(1);
  // Unit 9 is passed in, yet the command goes out with unit byte 0.
  EXPECT_EQ(T8_GetRecVersionString(h, 9, text, &status), 1);
  EXPECT_EQ(link.written(), cmd(111));
  EXPECT_EQ(std::string(text), std::string(32, 'r'));
}

}  // namespace
}  // namespace orvextest
