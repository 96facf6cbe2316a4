// Rows of a running protocol: blocks copied within the buffer, the end of a run and failing
// polls, the kept rows, the header comments and the curves drawn from them.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "cond/cond_state.h"
#include "cond/protocol_run.h"
#include "core/app_state.h"

namespace cond {
namespace {

PtxDataHeader Header(std::uint32_t rows, std::uint32_t columns, std::uint32_t technique) {
  PtxDataHeader h{};
  h.Rows = rows;
  h.Columns = columns;
  h.Technique = technique;
  return h;
}

// A block of `rows` x `columns` values numbered from `first`.
std::vector<float> Block(std::uint32_t rows, std::uint32_t columns, float first = 1) {
  std::vector<float> v(kDataBlockSize, 0.0f);
  for (std::uint32_t k = 0; k < rows * columns && k < v.size(); ++k) v[k] = first + float(k);
  return v;
}

TEST(ProtocolRun, BlocksFillTheBufferInOrderAndForeignTechniquesAreDropped) {
  ProtocolRun run;
  run.start(kProtocolZpot, 3);
  ASSERT_EQ(run.ProtocolBuffer.size(), 48u);
  EXPECT_FALSE(run.takeBlock(Header(2, 4, kTechniqueVorlex), Block(2, 4).data(), kDataBlockSize));
  EXPECT_EQ(run.ReceivedRows, 0);
  EXPECT_TRUE(run.takeBlock(Header(2, 4, kTechniqueZpot), Block(2, 4).data(), kDataBlockSize));
  EXPECT_TRUE(run.takeBlock(Header(1, 4, kTechniqueZpot), Block(1, 4, 100).data(), kDataBlockSize));
  EXPECT_EQ(run.ReceivedRows, 3);
  EXPECT_EQ(run.RowColumns, 4);
  const std::vector<float> expected = {1, 2, 3, 4, 5, 6, 7, 8, 100, 101, 102, 103};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), run.ProtocolBuffer.begin()));
  // A new start forgets everything.
  run.start(kProtocolVorlex, 2);
  EXPECT_EQ(run.ReceivedRows, 0);
  EXPECT_EQ(run.ProtocolBuffer, std::vector<float>(32, 0.0f));
}

TEST(ProtocolRun, RowsBeyondTheCountAndValuesBeyondSixteenPerRowAreDropped) {
  struct Case {
    std::int32_t expected;
    std::uint32_t rows, columns;
    std::size_t count;  // values the block really holds
    std::int32_t received;
    std::int16_t rowColumns;
  };
  const Case cases[] = {
      {4, 10, 8, kDataBlockSize, 4, 8},   // more rows than expected
      {4, 3, 40, kDataBlockSize, 3, 16},  // more than 16 values per row
      {100, 300, 8, kDataBlockSize, 100, 8},
      {100, 200, 8, 64, 8, 8},  // a header claiming more than the block holds
      {0, 5, 8, kDataBlockSize, 0, 8},
  };
  for (const Case& c : cases) {
    ProtocolRun run;
    run.start(kProtocolVorlex, c.expected);
    const std::vector<float> block = Block(c.rows, c.columns);
    run.takeBlock(Header(c.rows, c.columns, kTechniqueVorlex), block.data(), c.count);
    EXPECT_EQ(run.ReceivedRows, c.received) << c.rows << "x" << c.columns;
    EXPECT_EQ(run.RowColumns, c.rowColumns);
    EXPECT_EQ(run.ProtocolBuffer.size(), std::size_t(c.expected) * 16);
    if (c.received > 0) {
      // Row 2 starts with the first value of the block's row 2.
      EXPECT_EQ(run.ProtocolBuffer[std::size_t(c.rowColumns)], block[c.columns]);
    }
  }
}

TEST(ProtocolRun, FailedPollsAreSkippedUntilFiveSecondsThenTheRunIsLost) {
  ProtocolRun run;
  run.start(kProtocolVorlex, 10);
  const PtxDataHeader zero{};
  const PtxDataHeader running = Header(0, 0, kTechniqueVorlex);
  EXPECT_EQ(ClassifyPoll(run, -41, zero, 1000, 1000), PollResult::Skipped);
  EXPECT_EQ(ClassifyPoll(run, -10, zero, 5999, 5999), PollResult::Skipped);
  // A successful poll in between starts the count again.
  EXPECT_EQ(ClassifyPoll(run, 0, running, 6000, 6000), PollResult::Running);
  EXPECT_EQ(ClassifyPoll(run, -10, zero, 6100, 6100), PollResult::Skipped);
  EXPECT_EQ(ClassifyPoll(run, -10, zero, 11099, 11099), PollResult::Skipped);
  EXPECT_EQ(ClassifyPoll(run, -10, zero, 11100, 11100), PollResult::Lost);
  // Only technique 0 from a successful call ends the run.
  EXPECT_EQ(ClassifyPoll(run, 0, zero, 11200, 11200), PollResult::Stopped);
  // A call that waited for the library's time-out counts from its start: a silent instrument is
  // given up as soon as the wait has lasted the five seconds.
  run.start(kProtocolVorlex, 10);
  EXPECT_EQ(ClassifyPoll(run, -10, zero, 20000, 25000), PollResult::Lost);
}

TEST(KeptRows, ImpedanceRowsReadForTheExpectedCountWithMissingRowsZero) {
  ProtocolRun run;
  run.start(kProtocolZpot, 4);
  run.takeBlock(Header(2, 5, kTechniqueZpot), Block(2, 5).data(), kDataBlockSize);
  const ZpotData d = ReadZpotRows(run.ProtocolBuffer, 4, run.RowColumns);
  ASSERT_EQ(d.count(), 4);
  EXPECT_EQ(d.Freq[1], 1);
  EXPECT_EQ(d.Phase[1], 4);
  EXPECT_EQ(d.Freq[2], 6);
  EXPECT_EQ(d.Emod[2], 7);
  EXPECT_EQ(d.Freq[3], 0);
  EXPECT_EQ(d.Phase[4], 0);
  // Read beyond what the buffer holds: zeros, never outside it.
  const ZpotData far = ReadZpotRows(std::vector<float>(4, 1.0f), 3, 16);
  EXPECT_EQ(far.Freq[1], 1);
  EXPECT_EQ(far.Freq[2], 0);
  EXPECT_TRUE(ReadZpotRows(run.ProtocolBuffer, 0, 5).Freq.empty());
  // Without columns every row is row 1.
  EXPECT_EQ(ReadZpotRows(run.ProtocolBuffer, 2, 0).Freq[2], 1);
}

TEST(KeptRows, VorlexTimesAreRelativeToTheFirstRowAndNegativeOnesCounted) {
  std::vector<float> buffer(3 * 8, 0.0f);
  auto row = [&](int r, float secs, float ms, float us) {
    buffer[std::size_t(r) * 8 + 5] = secs;
    buffer[std::size_t(r) * 8 + 6] = ms;
    buffer[std::size_t(r) * 8 + 7] = us;
    buffer[std::size_t(r) * 8 + 1] = float(r + 1);
  };
  row(0, 10, 500, 0);
  row(1, 11, 250, 500);
  row(2, 9, 0, 0);
  const VorlexData d = ReadVorlexRows(buffer, 3, 8);
  EXPECT_EQ(d.Time[1], 0.0f);
  EXPECT_FLOAT_EQ(d.Time[2], 0.7505f);
  EXPECT_FLOAT_EQ(d.Time[3], -1.5f);
  EXPECT_EQ(d.NegativeTimes, 1);
  EXPECT_EQ(d.ReE[2], 2);
}

class HeaderTextTest : public ::testing::Test {
 protected:
  void SetUp() override { core::gDecimalSeparator = "."; }
  void TearDown() override { ResetCondState(); }
};

TEST_F(HeaderTextTest, ImpedanceCommentLinesWithTheirOptionalParts) {
  ConductimetrySettings& s = gConductimetrySettings;
  s.ZpotInitFreq = 100000;
  s.ZpotFinalFreq = 0.5f;
  s.Zpotnbpoints = 50;
  s.ZpotAmplitude = 10;
  s.ZpotAverage = 2;
  s.ZpotIrange = 12;
  s.ZpotBandwidth = 4;
  s.ZpotEi = -0.25f;
  s.ZpotTs = 1;
  EXPECT_EQ(ZpotHeaderText(),
            "Frequency : 100000 - 0.5 Hz   \r\n"
            "Nb points : 50   Amplitude : 10mV\r\n"
            "Average nb : 2   I range : auto range   Bandwidth : 5\r\n"
            "Eve : -0.25 V   Te : 1 s \r\n");
  s.ZpotLinearSpacing = 1;
  s.ZpotOCi = 1;
  s.ZpotIrange = 4;
  EXPECT_EQ(ZpotHeaderText(),
            "Frequency : 100000 - 0.5 Hz   \r\n"
            "Linear spacing\r\n"
            "Nb points : 50   Amplitude : 10mV\r\n"
            "Average nb : 2   I range : 1\xB5"
            "A   Bandwidth : 5\r\n"
            "Eve : -0.25 V   Te : 1 s (vs OC)\r\n");
}

TEST_F(HeaderTextTest, VorlexCommentLinesWithTheirOptionalParts) {
  ConductimetrySettings& s = gConductimetrySettings;
  s.VorlexSinFreq = 10000;
  s.VorlexSinAmplitude = 100;
  s.Vorlexrepeat = 100;
  s.VorlexFFT = 16;
  s.VorlexIrange = 3;
  s.Vorlexbandwidth = 0;
  EXPECT_EQ(VorlexHeaderText(),
            "Frequency : 10000 Hz   Amplitude : 100mV\r\n"
            "Repeat : 100   FFT points : 16\r\n"
            "I range : 100nA   Bandwidth : 1\r\n"
            "Ecel : 0 V\r\n"
            "\r\n");
  s.VorlexNSC = 1;
  s.VorlexOCi = 1;
  s.VorlexEi = 1.5f;
  s.scm_display = 1;
  s.scm_k = 12;
  EXPECT_EQ(VorlexHeaderText(),
            "Frequency : 10000 Hz   Amplitude : 100mV\r\n"
            "Repeat : 100   FFT points : 16\r\n"
            "Non stationnary correction\r\n"
            "I range : 100nA   Bandwidth : 1\r\n"
            "Ecel : 1.5 V  (Vs OC)\r\n"
            "k= 12\r\n");
}

TEST(ImpedanceViews, NyquistAndFrequencyViewsOfKnownImpedances) {
  ZpotData d;
  d.Freq = {0, 1000, 10, 100};
  d.Emod = {0, 2, 2, 1};
  d.Imod = {0, 0.01f, 0.02f, 0};  // the last row: zero current, SafeDivide's substitute
  d.Phase = {0, 0, float(-M_PI / 2), 0};
  const ImpedanceView ny = NyquistView(d);
  EXPECT_NEAR(ny.ReZ.X[1], 200, 1e-4);
  EXPECT_NEAR(ny.ReZ.Y[1], 0, 1e-9);
  EXPECT_NEAR(ny.ReZ.X[2], 0, 1e-5);
  EXPECT_NEAR(ny.ReZ.Y[2], 100, 1e-5);  // -ImZ of a capacitive point is positive
  EXPECT_TRUE(std::isfinite(ny.ReZ.X[3]));
  EXPECT_NEAR(ny.FirstX, std::min({ny.ReZ.X[1], ny.ReZ.X[2], ny.ReZ.X[3]}), 1e-9);
  const ImpedanceView fr = FrequencyView(d);
  EXPECT_EQ(fr.ReZ.X[1], 1000);
  EXPECT_EQ(fr.MinusImZ.X[2], 10);
  EXPECT_NEAR(fr.MinusImZ.Y[2], 100, 1e-5);
  EXPECT_EQ(fr.FirstX, 10);
  EXPECT_EQ(fr.LastX, 1000);
}

// A Vorlex run whose every row has the impedance z (E = z, I = 1).
VorlexData Flat(std::vector<double> re, double im = 0) {
  VorlexData d;
  const std::size_t n = re.size() + 1;
  for (auto* a : {&d.Col0, &d.ReE, &d.ImE, &d.ReI, &d.ImI, &d.Time}) a->assign(n, 0.0f);
  for (std::size_t k = 1; k < n; ++k) {
    d.ReE[k] = float(re[k - 1]);
    d.ImE[k] = float(im);
    d.ReI[k] = 1;
    d.Time[k] = float(k - 1);
  }
  return d;
}

TEST(VorlexViews, OhmKiloOhmAndConductivityUnitsOnBothSidesOfTheirLimits) {
  struct Case {
    std::vector<double> re;
    double im;
    std::int16_t scm;
    const char* unit;
    double firstY;
  };
  const Case cases[] = {
      {{500, 999.9}, 0, 0, "Ohm", 500}, {{500, 1000}, 0, 0, "kOhm", 0.5},
      {{-1000, 5}, 0, 0, "kOhm", -1},   {{-999, 5}, 0, 0, "Ohm", -999},
      {{2, 4}, -4, 1, "mS/cm", 500},  // k = 1: 0.5 S/cm shown as 500 mS/cm
      {{1, 4}, -4, 1, "S/cm", 1},     // exactly 1 S/cm keeps S/cm
      {{-1, 4}, -4, 1, "S/cm", -1},
  };
  for (const Case& c : cases) {
    const VorlexView v = VorlexCurves(Flat(c.re, c.im), c.scm, 1);
    EXPECT_EQ(v.YUnit, c.unit) << c.re[0] << " " << c.re[1];
    EXPECT_NEAR(v.ReZ.Y[1], c.firstY, 1e-9);
  }
  // -ImZ of E = 100 - 50j over I = 1 is 50; both curves share the time axis from 0.
  const VorlexView v = VorlexCurves(Flat({100, 100}, -50), 0, 1);
  EXPECT_NEAR(v.MinusImZ.Y[2], 50, 1e-9);
  EXPECT_EQ(v.FirstX, 0);
  EXPECT_EQ(v.LastX, 1);
  EXPECT_EQ(v.ReZ.X, v.MinusImZ.X);
}

}  // namespace
}  // namespace cond
