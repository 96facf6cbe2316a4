// Typed numbers, the FFT count, and the checks and storing of the measurement window's values.

#include <gtest/gtest.h>

#include <limits>

#include "cond/cond_state.h"
#include "cond/measurement_values.h"

namespace cond {
namespace {

// Follows a typed text on its way into the conductimetry settings: parsed as a leading number,
// checked against the bounds of its box, then rounded or recoded and stored. The checks return an
// optional message, where no message means the form is accepted. GoodZpot and GoodVorlex supply
// accepted forms, and most cases change one box of a fresh copy so that the result can be put down
// to that box. The store tests write to the global gConductimetrySettings and therefore reset it
// before and after.
TEST(LeadingNumber, TakesTheLongestLeadingNumber) {
  // Blanks inside a number are skipped, so "1 0 0" is 100, and D marks an exponent as E does. A
  // comma ends the number, as does a second point. An exponent without digits is dropped, so "3e"
  // is 3, and text without a number gives 0.
  const std::pair<const char*, double> cases[] = {
      {"12.5", 12.5}, {" -3", -3}, {"1e3", 1000}, {"2D2", 200},  {"1,5", 1},
      {"4.5.6", 4.5}, {"abc", 0},  {"", 0},       {".5", 0.5},   {"1 0 0", 100},
      {"\t7\n", 7},   {"3e", 3},   {"+8x", 8},    {"1e-400", 0}, {"-", 0}};
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(LeadingNumber(text), value) << text;
  // Beyond the range of a double: an infinity of its sign, which no check takes, never 0.
  EXPECT_EQ(LeadingNumber("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber(" -1E400"), -std::numeric_limits<double>::infinity());
}

TEST(FftExponent, SmallestPowerOfTwoFromFourTo4096) {
  // The result is the exponent, not the count: 5 needs 8 points and gives 3, 17 needs 32 and gives
  // 5. Counts below 4, negative ones included, give 2, and those above 4096 give 12.
  const std::pair<int, int> cases[] = {{16, 4}, {2, 2},     {-5, 2},    {0, 2},
                                       {5, 3},  {4096, 12}, {5000, 12}, {17, 5}};
  for (const auto& [count, n] : cases) EXPECT_EQ(FftExponentFor(count), n) << count;
}

// Eve and Te keep the initial values of ZpotInputs, which the check also accepts.
ZpotInputs GoodZpot() {
  ZpotInputs in;
  in.InitFreq = "100000";
  in.FinalFreq = "10";
  in.NbPoints = "50";
  in.Amplitude = "10";
  in.Average = "1";
  return in;
}

TEST(ZpotChecks, FirstValueOutOfBoundsNamesItsMessageAndEndsAreAccepted) {
  EXPECT_FALSE(CheckZpotInputs(GoodZpot()));
  struct Case {
    // A pointer to member lets one loop type into whichever box the case names.
    std::string ZpotInputs::*field;
    const char* bad;
    const char* edge;
    const char* message;
  };
  // The amplitude "x" has no leading number and reads as 0, so it is refused by the ordinary lower
  // bound of 1.
  const Case cases[] = {
      {&ZpotInputs::Eve, "10.01", "-10", "Eve(V) out of bounds [-10,+10]"},
      {&ZpotInputs::Te, "0.99", "100", "Te(s) out of bounds [1,100]"},
      {&ZpotInputs::InitFreq, "200001", "1", "Initial Frequency out of bounds [1,200000]"},
      {&ZpotInputs::FinalFreq, "0", "200000", "Final Frequency out of bounds [1,200000]"},
      {&ZpotInputs::NbPoints, "1001", "1000", "Number of points out of bounds [1,1000]"},
      {&ZpotInputs::Amplitude, "x", "500", "Amplitude out of bounds [1,500]"},
      {&ZpotInputs::Average, "-1", "1", "Average out of bounds [1,1000]"},
  };
  for (const Case& c : cases) {
    ZpotInputs in = GoodZpot();
    in.*c.field = c.edge;
    EXPECT_FALSE(CheckZpotInputs(in)) << c.message;
    in.*c.field = c.bad;
    // With value_or, a form wrongly accepted fails the comparison instead of reading an empty
    // optional.
    EXPECT_EQ(CheckZpotInputs(in).value_or(""), c.message);
  }
  // The checks run in order: the first failing box is reported.
  ZpotInputs in = GoodZpot();
  // Average is spoiled first, yet Te is reported: the order of the checks decides, not the order
  // of typing.
  in.Average = "0";
  in.Te = "0";
  EXPECT_EQ(CheckZpotInputs(in).value_or(""), "Te(s) out of bounds [1,100]");
}

TEST(ZpotStore, AutoRangeIsStoredAsTwelveAndCountsRoundHalfToEven) {
  ResetCondState();
  ZpotInputs in = GoodZpot();
  // Both counts are ties: 2.5 goes down to 2 and 3.5 up to 4, where rounding halves upwards would
  // give 3 and 4.
  in.NbPoints = "2.5";
  in.Average = "3.5";
  // Item 0 is the automatic range. It is stored as code 12 together with ZpotZautorg at -1, and
  // the two must change together.
  in.IrangeItem = 0;
  in.BandwidthItem = 5;
  in.VsOc = true;
  StoreZpotInputs(in);
  // A reference to the global, so the checks after the second store see the new values.
  const ConductimetrySettings& s = gConductimetrySettings;
  EXPECT_EQ(s.Zpotnbpoints, 2);
  EXPECT_EQ(s.ZpotAverage, 4);
  EXPECT_EQ(s.ZpotIrange, 12);
  EXPECT_EQ(s.ZpotZautorg, -1);
  EXPECT_EQ(s.ZpotBandwidth, 5);
  EXPECT_EQ(s.Zpot2Bw, 5);
  EXPECT_EQ(s.ZpotOCi, 1);
  EXPECT_FLOAT_EQ(s.ZpotTs, 1.0f);
  EXPECT_FLOAT_EQ(s.ZpotdIrLim, 10);
  EXPECT_FLOAT_EQ(s.ZpotdTr, 0.1f);
  in.IrangeItem = 4;
  // Storing a fixed range over the automatic one must also put ZpotZautorg back to 0.
  StoreZpotInputs(in);
  EXPECT_EQ(s.ZpotIrange, 4);
  EXPECT_EQ(s.ZpotZautorg, 0);
  ResetCondState();
}

VorlexInputs GoodVorlex() {
  VorlexInputs in;
  in.SinFreq = "10000";
  in.SinAmp = "100";
  in.Repeat = "100";
  in.Fft = "16";
  in.K = "1";
  return in;
}

TEST(VorlexChecks, BoundsInOrderAndTheCellConstantOnlyWhenDisplayed) {
  EXPECT_FALSE(CheckVorlexInputs(GoodVorlex()));
  const std::pair<std::string VorlexInputs::*, std::pair<const char*, const char*>> cases[] = {
      {&VorlexInputs::Dc, {"-11", "DC potential out of bounds [-10,+10]"}},
      {&VorlexInputs::SinFreq, {"0.5", "Sinus Frequency out of bounds [1,200000]"}},
      {&VorlexInputs::SinAmp, {"0.4", "Sinus Amplitude out of bounds [0.5,500]"}},
      {&VorlexInputs::Repeat, {"8001", "Repeat out of bounds [10,8000]"}},
  };
  for (const auto& [field, c] : cases) {
    VorlexInputs in = GoodVorlex();
    in.*field = c.first;
    EXPECT_EQ(CheckVorlexInputs(in).value_or(""), c.second);
  }
  VorlexInputs in = GoodVorlex();
  // 500 is outside [1,100], yet it passes until ScmDisplay is set below.
  in.K = "500";
  EXPECT_FALSE(CheckVorlexInputs(in));  // any k while S/cm is not displayed
  in.ScmDisplay = true;
  EXPECT_EQ(CheckVorlexInputs(in).value_or(""), "k value out of bounds [1,100]");
  in.K = "100";
  EXPECT_FALSE(CheckVorlexInputs(in));
}

// A box of a good form typed, and the message its check gives.
template <class Inputs>
struct TypedBox {
  std::string Inputs::*field;
  const char* typed;
  std::string message;
};
template <class Inputs, class Check>
void ExpectRefusals(const Inputs& good, Check check,
                    std::initializer_list<TypedBox<Inputs>> cases) {
  for (const auto& c : cases) {
    Inputs in = good;
    in.*c.field = c.typed;
    EXPECT_EQ(check(in).value_or(""), c.message);
  }
}

// A box the settings keep in single precision is refused, naming it, when single precision
// cannot hold its number: a potential of 1e-50 V was kept as 0 V, one of 1e39 V said only that it
// was out of bounds.
TEST(TypedSingles, ABoxSinglePrecisionCannotHoldIsRefused) {
  // A single ends near 3.4e38 and its smallest positive value is about 1.4e-45, so 1e39 and 1e-50
  // fall outside at either end although a double holds both.
  const std::string beyond = " lies beyond the range of single-precision numbers.";
  const std::string tooSmall = " is too small for single precision, which would keep it as 0.";
  // Eve at 1e39 also breaks its bounds of ±10 V, but the precision message comes first. The number
  // of points is a count and not a single, so 1e400 gets the ordinary bounds message there.
  ExpectRefusals<ZpotInputs>(
      GoodZpot(), CheckZpotInputs,
      {{&ZpotInputs::Eve, "1e-50", "The value 1e-50 of Set Eve (V)" + tooSmall},
       {&ZpotInputs::Eve, "1e39", "The value 1e39 of Set Eve (V)" + beyond},
       {&ZpotInputs::Te, "1e39", "The value 1e39 of for Te (s)" + beyond},
       {&ZpotInputs::InitFreq, "1e39", "The value 1e39 of Initial Frequency (Hz)" + beyond},
       {&ZpotInputs::FinalFreq, "1e39", "The value 1e39 of Final Frequency (Hz)" + beyond},
       {&ZpotInputs::Amplitude, "1e39", "The value 1e39 of Amplitude (mV)" + beyond},
       // Beyond a double: a potential of 1e400 V was kept as 0 V without a word.
       {&ZpotInputs::Eve, "1e400", "The value 1e400 of Set Eve (V)" + beyond},
       {&ZpotInputs::NbPoints, "1e400", "Number of points out of bounds [1,1000]"}});
  ExpectRefusals<VorlexInputs>(
      GoodVorlex(), CheckVorlexInputs,
      {{&VorlexInputs::Dc, "-1e-50", "The value -1e-50 of Set DC potential (V)" + tooSmall},
       {&VorlexInputs::SinFreq, "1e39", "The value 1e39 of Sinus Frequency (Hz)" + beyond},
       {&VorlexInputs::SinAmp, "1e39", "The value 1e39 of Sinus Amplitude (mV)" + beyond},
       {&VorlexInputs::Dc, "-1e400", "The value -1e400 of Set DC potential (V)" + beyond}});
}

TEST(VorlexStore, TypedFftFollowsThePowerOfTwoRuleAndRepeatChangeIsReported) {
  ResetCondState();
  const ConductimetrySettings& s = gConductimetrySettings;
  // The stored value is the power of two itself: 100 is raised to 128, 3 to 4, and 5000 is cut to
  // 4096.
  const std::pair<const char*, int> ffts[] = {{"16", 16},     {"100", 128}, {"3", 4},
                                              {"5000", 4096}, {"0", 4},     {"-7", 4}};
  for (const auto& [typed, stored] : ffts) {
    VorlexInputs in = GoodVorlex();
    in.Fft = typed;
    StoreVorlexInputs(in);
    EXPECT_EQ(s.VorlexFFT, stored) << typed;
  }
  VorlexInputs in = GoodVorlex();
  in.Repeat = "200";
  in.K = "37.5";  // stored rounded although not displayed
  // Item 9 is stored as code 10, one higher, while the impedance form above stores item 4 as 4.
  in.IrangeItem = 9;
  // The loop left a repeat of 100, so 200 counts as a change; storing the same form again reports
  // none.
  EXPECT_TRUE(StoreVorlexInputs(in));
  EXPECT_FALSE(StoreVorlexInputs(in));
  EXPECT_EQ(s.Vorlexrepeat, 200);
  EXPECT_EQ(s.scm_k, 38);
  EXPECT_EQ(s.VorlexIrange, 10);
  EXPECT_FLOAT_EQ(s.VorlexTs, 0.1f);
  EXPECT_FLOAT_EQ(s.VorlexdIrLim, 10);
  EXPECT_FLOAT_EQ(s.VorlexdTr, 0.1f);
  ResetCondState();
}

}  // namespace
}  // namespace cond
