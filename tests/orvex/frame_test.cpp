// The call frame: framing operations, the sticky link failure and the reply bounds.

#include "scripted_fixture.h"

namespace orvextest {
namespace {

using orvex::Frame;

// The expected list of writes matters as much as the bytes: each operation issues its own write,
// and a counted send issues two, 4 bytes for the count and then the words.
TEST_F(ScriptedOrvex, SendOperationsWriteLittleEndianFieldsOneWriteEach) {
  Frame f(h);
  const int32_t words[2] = {0x01020304, -2};
  // Only the low eight bits are sent, so 0x1FF goes out as 0xFF.
  EXPECT_TRUE(f.sendByte(0x1FF));
  EXPECT_TRUE(f.sendShort(-2));
  EXPECT_TRUE(f.sendWord(0x11223344));
  EXPECT_TRUE(f.sendWords(2, words));
  EXPECT_TRUE(f.sendCountedWords(2, words));
  // With no words even the count is left out: this call and the empty sendBytes succeed without
  // adding a write.
  EXPECT_TRUE(f.sendCountedWords(0, words));
  EXPECT_TRUE(f.sendBytes(0, "x"));
  EXPECT_EQ(link.written(), std::string("\xFF") + le16(-2) + le32(0x11223344) +
                                le32s({0x01020304, -2}) + le32s({2, 0x01020304, -2}));
  EXPECT_EQ(link.ops(), (std::vector<std::string>{"write:1", "write:2", "write:4", "write:8",
                                                  "write:4", "write:8"}));
}

TEST_F(ScriptedOrvex, ReceiveOperationsSucceedOnlyWhenEveryByteArrives) {
  Frame f(h);
  link.i16(-3).i32(70000).bytes("\x01\x00\x02");
  int16_t s = 0;
  int32_t w = 0;
  EXPECT_TRUE(f.receiveShort(&s));
  EXPECT_EQ(s, -3);
  EXPECT_TRUE(f.receiveWord(&w));
  EXPECT_EQ(w, 70000);
  int16_t shorts[2] = {9, 9};
  EXPECT_FALSE(f.receiveShorts(2, shorts)) << "3 of 4 bytes";
  // Zero words need neither bytes nor an area, so the null pointer is never touched.
  EXPECT_TRUE(f.receiveWords(0, nullptr));
}

// Five words are announced and two fit. The other three are read and thrown away; otherwise the
// next read would return 3 instead of 99.
TEST_F(ScriptedOrvex, BoundedReadKeepsWhatFitsAndStaysInStep) {
  Frame f(h);
  link.words({1, 2, 3, 4, 5}).i32(99);
  int32_t area[3] = {0, 0, -7};
  EXPECT_TRUE(f.receiveWordsBounded(5, 2, area));
  EXPECT_EQ(area[0], 1);
  EXPECT_EQ(area[1], 2);
  EXPECT_EQ(area[2], -7) << "nothing past the bound";
  int32_t next = 0;
  EXPECT_TRUE(f.receiveWord(&next));
  EXPECT_EQ(next, 99);
}

TEST_F(ScriptedOrvex, StickyLinkFailureStopsEveryCallWithoutTraffic) {
  // Bit 0x4000 alone does the blocking. The second bit is there to show that the whole word is
  // left as it was.
  status = 0x4000 | 0x20000;
  OrvexSpecPara para{};
  OrvexRecInfo info{};
  char version[33];
  EXPECT_EQ(SPC_SetSpecPara(h, 0, &para, &status), 0);
  EXPECT_EQ(SPC_Trigger(h, 0, &status), 0);
  EXPECT_EQ(T8_GetRecInfo(h, 0, &info, &status), 0);
  EXPECT_EQ(SPC_GetVersionStr(h, 0, version, &status), 0);
  EXPECT_TRUE(link.calls.empty());
  EXPECT_EQ(status, 0x4000 | 0x20000) << "the status word keeps its value";
}

TEST_F(ScriptedOrvex, SimpleCommandWithNoWordsWritesOnlyUnitAndCommand) {
  link.i32(0x10000);
  // The unit is cut to its low byte, so 0x105 goes out as 5, ahead of the command byte. With no
  // words there is no count word either.
  EXPECT_EQ(orvex::runSimpleCommand(h, 0x105, 161, nullptr, 0, &status), 1);
  EXPECT_EQ(link.written(), cmd(161, 5));
  EXPECT_EQ(status, 0x10000);
}

TEST_F(ScriptedOrvex, StatusWordArrivingShortIsALinkFailure) {
  link.bytes(std::string("\x01\x02\x03", 3));
  EXPECT_EQ(SPC_Trigger(h, 0, &status), 0);
  EXPECT_EQ(status, 0x4000);
}

TEST_F(ScriptedOrvex, FailedWriteIsALinkFailure) {
  link.failWriteAt(1);
  // The status reply is queued on purpose: a read attempted after the failed write would leave
  // fewer than 4 bytes unread.
  link.i32(0);
  EXPECT_EQ(SPC_ResetDark(h, 0, &status), 0);
  EXPECT_EQ(status, 0x4000);
  EXPECT_EQ(link.unread(), 4u) << "nothing read after the failed write";
}

// The reply runs from the count to the status word. In the expected values, -5 marks a word the
// call must leave alone, since the test fills its area with -5 beforehand.
struct QueryCase {
  const char* name;
  std::string reply;
  int16_t result;
  int32_t count, first, second, status;
};

class QueryCommand : public ScriptedOrvex, public ::testing::WithParamInterface<QueryCase> {};

// The call is told that the area holds two words, and the third array element is there to catch a
// write past them.
TEST_P(QueryCommand, StoresCountAndWordsWithinTheArea) {
  const QueryCase& c = GetParam();
  link.bytes(c.reply);
  int32_t words[3] = {-5, -5, -5};
  int32_t count = -5;
  EXPECT_EQ(orvex::runQueryCommand(h, 0, 157, words, 2, &count, &status), c.result);
  EXPECT_EQ(count, c.count);
  EXPECT_EQ(words[0], c.first);
  EXPECT_EQ(words[1], c.second);
  EXPECT_EQ(words[2], -5) << "the area's end is never passed";
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(link.unread(), 0u);
}

// A count of zero or below is stored as 0 and also clears the first word. A count of 4 is reported
// in full although two words are kept; the surplus is read so that 0x400 is still found as the
// status. In the cut reply the count of 3 and the one word that arrived stay stored, but the call
// fails with 0x4000.
INSTANTIATE_TEST_SUITE_P(
    Replies, QueryCommand,
    ::testing::Values(QueryCase{"two", le32s({2, 10, 20, 0x100}), 1, 2, 10, 20, 0x100},
                      QueryCase{"none", le32s({0, 0x200}), 1, 0, 0, -5, 0x200},
                      QueryCase{"negative", le32s({-1, 0x300}), 1, 0, 0, -5, 0x300},
                      QueryCase{"above_area", le32s({4, 1, 2, 3, 4, 0x400}), 1, 4, 1, 2, 0x400},
                      QueryCase{"cut_short", le32s({3, 1}), 0, 3, 1, -5, 0x4000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvextest
