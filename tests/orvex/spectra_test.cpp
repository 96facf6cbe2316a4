// Single spectra, converter data and scans on the scripted link.

#include <cstring>

#include "scripted_fixture.h"

namespace orvextest {
namespace {

// The 26 bytes after the values of a spectrum reply.
std::string spectrumTail(int status) {
  // Field widths are 2+4+4+2+2+4+4+4 = 26. The tests read 11, 22 and 55 back as i1, i2 and i5 and
  // 33 as word; the 1000 ticks come back as 64.0 ms, 0.064 ms each.
  return le16(-1) + le32(11) + le32(22) + le16(-1) + le16(33) + le32(1000) + le32(55) +
         le32(status);
}
// The 16 bytes after the values of a converter reply.
std::string converterTail(int word, int ticks, int second, int status) {
  // 2+2+4+4+4 = 16 bytes, with the status last as in the spectrum block, so a reply cut short
  // loses its status first.
  return le16(-1) + le16(word) + le32(ticks) + le32(second) + le32(status);
}

// Holds one output variable per result of the calls. They start at -9, a value the replies here do
// not send, so a result left unwritten shows up in the comparisons.
class Spectra : public ScriptedOrvex {
 protected:
  int16_t count = -9, word = -9;
  // Four values longer than the driver may fill: the spare ones take an overrun without harm to
  // the fixture and show it.
  int32_t values[ORVEX_MAX_VALUES + 4];
  int32_t i1 = -9, i2 = -9, i5 = -9, second = -9;
  double ms = -9;
  void SetUp() override {
    // The base must run first, since it empties the link and puts the scripted functions in place
    // of the real ones.
    ScriptedOrvex::SetUp();
    // Each untouched value then reads 0x5A5A5A5A, which the oversize test looks for behind the
    // last permitted one.
    std::memset(values, 0x5A, sizeof values);
  }
  int16_t getSpec(int16_t kind) {
    return SPC_GetSpec(h, 0, kind, &count, values, &word, &i1, &i2, &i5, &ms, &status);
  }
};

TEST_F(Spectra, KindsOutsideTheirRangeSendNothing) {
  int16_t samples[4];
  OrvexSpectrumInfo info{};
  // The nearest values on either side of the accepted kinds 0 to 2.
  for (int16_t kind : {int16_t(-1), int16_t(3)}) {
    status = 0;
    EXPECT_EQ(getSpec(kind), 0);
    EXPECT_EQ(status, -1);
    status = 0;
    EXPECT_EQ(SPC_GetADData(h, 0, kind, &count, values, &word, &second, &ms, &status), 0);
    status = 0;
    EXPECT_EQ(SPC_GetAD16Data(h, 0, kind, &count, samples, &word, &second, &ms, &status), 0);
    status = 0;
    EXPECT_EQ(CHR_GetSpec(h, 0, kind, &count, values, 0, &info, &status), 0);
    EXPECT_EQ(status, -1);
  }
  // Checked once after the loop, so it covers all four functions with both kinds.
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(Spectra, SpectrumReplyIsCountValuesAndTheBlockOf26) {
  link.i16(2).words({7, 8}).bytes(spectrumTail(0x300));
  EXPECT_EQ(getSpec(2), 1);
  // Unit and command go out together in one write of 2 bytes; kind 2 is command 12.
  EXPECT_EQ(link.ops(), (std::vector<std::string>{"write:2"}));
  EXPECT_EQ(link.written(), cmd(12));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[1], 8);
  EXPECT_EQ(word, 33);
  EXPECT_EQ(i1, 11);
  EXPECT_EQ(i2, 22);
  EXPECT_EQ(i5, 55);
  EXPECT_DOUBLE_EQ(ms, 64.0);
  EXPECT_EQ(status, 0x300);
}

TEST_F(Spectra, NoSpectrumReadyAndAMissingStatusWord) {
  // A count of 0 is followed by the status word alone, without values or block, and still counts
  // as success.
  link.i16(0).i32(0x5);
  EXPECT_EQ(getSpec(0), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(status, 0x5);
  // Nothing is queued behind the count here, so the status read fails: the call returns 0 and
  // leaves the 0x5 of the call before in place.
  link.i16(-2);
  EXPECT_EQ(getSpec(0), 0);
  EXPECT_EQ(count, -2);
  EXPECT_EQ(status, 0x5) << "no link-failure bit";
  // Only 20 of the 26 bytes arrive. Unlike a missing status after a bare count, a block cut short
  // does set 0x4000.
  link.i16(3).words({1, 2, 3}).bytes(spectrumTail(0).substr(0, 20));
  EXPECT_EQ(getSpec(0), 0);
  EXPECT_EQ(status, 0x4000);
}

TEST_F(Spectra, OversizeSpectrumStaysInsideItsArea) {
  link.i16(ORVEX_MAX_VALUES + 3);
  for (int i = 0; i < ORVEX_MAX_VALUES + 3; ++i) link.i32(i);
  // The three surplus values must be read and dropped; if they stayed in the link, the block would
  // be taken from the wrong place and the status would not be 0x9.
  link.bytes(spectrumTail(0x9));
  EXPECT_EQ(getSpec(1), 1);
  EXPECT_EQ(values[ORVEX_MAX_VALUES - 1], ORVEX_MAX_VALUES - 1);
  EXPECT_EQ(values[ORVEX_MAX_VALUES], 0x5A5A5A5A);
  EXPECT_EQ(status, 0x9);
}

TEST_F(Spectra, SpecExPollsEveryQuarterOfTheAccumulationTime) {
  for (int i = 0; i < 3; ++i) link.i16(0).i32(0);
  link.i16(1).i32(42).bytes(spectrumTail(0x7));
  OrvexSpectrumInfo info{};
  // 10 ms times 5 accumulations is 50 ms; a quarter is 12.5, cut to a wait of 12 ms.
  const OrvexSpecPara para{10.0f, 5, 0, 0, 1, 1};
  EXPECT_EQ(SPC_GetSpecEx(h, 0, 0, para, &count, values, &word, &info, &status), 1);
  EXPECT_EQ(sleeps(), (std::vector<int32_t>{12, 12, 12}));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(values[0], 42);
  EXPECT_EQ(info.InfoWord1, 11);
  EXPECT_DOUBLE_EQ(info.TimeMs, 64.0);
  // Each poll sends the command again: three empty replies and the one with data make four writes.
  EXPECT_EQ(link.writeCount(), 4);
}

TEST_F(Spectra, SpecExGivesUpAfterItsBound) {
  // More empty replies than the polls can use up, so the time bound ends the loop and not an empty
  // link.
  for (int i = 0; i < 400; ++i) link.i16(0).i32(0);
  OrvexSpectrumInfo info{};
  const OrvexSpecPara para{10.0f, 5, 0, 0, 1, 1};  // 50 ms: bound 2000 + 200 ms
  EXPECT_EQ(SPC_GetSpecEx(h, 0, 0, para, &count, values, &word, &info, &status), 0);
  EXPECT_EQ(status, 0x4000);
  // Reads take no time here, so the waits alone move the clock: 183 of them make 2196 ms, still
  // inside the bound, and the 184th makes 2208.
  EXPECT_EQ(sleeps().size(), 184u) << "12 ms x 184 passes 2200 ms";
}

TEST_F(Spectra, SpecExChecksItsAreasAndShortWaits) {
  const OrvexSpecPara para{2.0f, 1, 0, 0, 1, 1};
  // A null info area is reported through the status only: the return value is still 1, and nothing
  // is sent.
  EXPECT_EQ(SPC_GetSpecEx(h, 0, 0, para, &count, values, &word, nullptr, &status), 1);
  EXPECT_EQ(status, 0x2000);
  EXPECT_TRUE(link.calls.empty());
  status = 0;
  OrvexSpectrumInfo info{};
  // A quarter of 2 ms is cut to 0, yet the sleeper is still called once between the two polls.
  link.i16(0).i32(0).i16(-1).i32(0x8);
  EXPECT_EQ(SPC_GetSpecEx(h, 0, 0, para, &count, values, &word, &info, &status), 1);
  EXPECT_EQ(sleeps(), (std::vector<int32_t>{0}));
  EXPECT_EQ(count, -1) << "a negative count ends the wait";
}

TEST_F(Spectra, ConverterDataWithItsBlockOf16) {
  link.i16(2).words({-5, 6}).bytes(converterTail(9, 2, 77, 0x11));
  EXPECT_EQ(SPC_GetADData(h, 0, 1, &count, values, &word, &second, &ms, &status), 1);
  EXPECT_EQ(link.written(), cmd(14));
  EXPECT_EQ(values[0], -5);
  EXPECT_EQ(word, 9);
  EXPECT_EQ(second, 77);
  // Two ticks of 0.064 ms.
  EXPECT_DOUBLE_EQ(ms, 0.128);
  EXPECT_EQ(status, 0x11);
}

TEST_F(Spectra, SixteenBitDataIsChecked) {
  const int16_t sent[3] = {100, -200, 300};
  // The checksum covers the three samples as sent, 6 bytes, without the count before them or the
  // fields after them.
  const int crc = ScriptedLink::crc16(sent, 6);
  int16_t samples[ORVEX_MAX_VALUES];
  link.i16(3).i16(100).i16(-200).i16(300).i16(crc).i16(4).i32(10).i32(5).i32(0x21);
  EXPECT_EQ(SPC_GetAD16Data(h, 0, 2, &count, samples, &word, &second, &ms, &status), 1);
  // Unlike the spectrum command, unit and command byte go out in two writes of one byte each.
  EXPECT_EQ(link.ops(), (std::vector<std::string>{"write:1", "write:1"}));
  EXPECT_EQ(samples[1], -200);
  EXPECT_EQ(status, 0x21);

  status = 0;
  // One sample differs from what the checksum was made of. The fields behind it are still read,
  // which is why status becomes 0x22 although the call returns -2.
  link.i16(3).i16(100).i16(-201).i16(300).i16(crc).i16(4).i32(10).i32(5).i32(0x22);
  EXPECT_EQ(SPC_GetAD16Data(h, 0, 2, &count, samples, &word, &second, &ms, &status), -2);
  EXPECT_EQ(samples[1], -201) << "the samples stay";
  EXPECT_EQ(status, 0x22) << "no link-failure bit";
}

TEST_F(Spectra, ScanStartsReadsAndStopsOverSeveralRecords) {
  link.i32(0);
  EXPECT_EQ(SPC_StartScan(h, 0, 5, &status), 1);
  EXPECT_EQ(link.written(), cmd(192) + le32s({2, 2001, 99}));

  // Forgets the start command, so that written() shows what the next call alone sends.
  link.clear();
  link.i16(1).i32(3).bytes(converterTail(1, 1, 1, 0x1));
  EXPECT_EQ(SPC_GetScan(h, 0, 0, &count, values, &word, &second, &ms, &status), 1);
  EXPECT_EQ(link.written(), "") << "reads only";
  EXPECT_EQ(values[0], 3);

  link.clear();
  link.i16(3).words({1, 2, 3}).bytes(converterTail(1, 1, 1, 0x1));
  link.i16(2).words({8, 9}).bytes(converterTail(2, 2, 2, 0x2));
  // A count of 0 ends the records. Its status replaces that of the last record, while count and
  // word keep what the last record gave.
  link.i16(0).i32(0x33);
  EXPECT_EQ(SPC_StopScan(h, 0, &count, values, &word, &second, &ms, &status), 1);
  EXPECT_EQ(link.written(), cmd(193));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[0], 8);
  EXPECT_EQ(values[1], 9);
  EXPECT_EQ(values[2], 3) << "the second record overwrote only its own values";
  EXPECT_EQ(word, 2);
  EXPECT_EQ(status, 0x33);

  link.clear();
  link.i32(0);
  EXPECT_EQ(SPC_ResetScan(h, 0, &status), 1);
  EXPECT_EQ(link.written(), cmd(160));
}

}  // namespace
}  // namespace orvextest
