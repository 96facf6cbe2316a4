// The set-up dialog's arithmetic and checks, and the control dialog's description lines.

#include <gtest/gtest.h>

#include <functional>

#include "diodearray/diode_array_setup.h"
#include "diodearray/diodearray_state.h"

namespace {

using namespace diodearray;

// Comma and point both serve as the decimal sign, but just one of them counts: "1,2.3" stops at
// the point and gives 1.2. An exponent without digits is dropped, so "2e" is 2, and text that does
// not begin with a number gives 0.
TEST(TypedNumbers, ReadUpToTheFirstCharacterThatCannotContinue) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"", 0},      {"abc", 0},    {"12.5nm", 12.5}, {" 3", 3},      {"-.5", -0.5},
               {"1,5", 1.5}, {"2e3", 2000}, {"2e", 2},        {"4.", 4},      {"1.2.3", 1.2},
               {"+7x", 7},   {"e5", 0},     {"0,5", 0.5},     {"1,2.3", 1.2}, {"2,5e-3", 0.0025}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadTypedNumber(c.text), c.value) << c.text;
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range check applies to
  // the rounded number: 32767.4 still fits, while 32767.5 would become 32768 and yields no value.
  EXPECT_EQ(RoundToInt16(2.5), std::int16_t(2));
  EXPECT_EQ(RoundToInt16(3.5), std::int16_t(4));
  EXPECT_EQ(RoundToInt16(32767.4), std::int16_t(32767));
  EXPECT_FALSE(RoundToInt16(32767.5));
  EXPECT_FALSE(RoundToInt16(9e99));
}

// Without a delay a row lasts integration time x averages x spectra: 2 x 10 x 100 = 2000 ms. With
// a delay of 1.5 s it is the 99 gaps that count, 99 x 1.5 s = 148500 ms, shown as 2 mn 28 s.
// Planned seconds are cut down to whole ones, so 250 ms gives 0.
TEST(SetupTimes, SummaryInMillisecondsSecondsAndMinutes) {
  struct Case {
    double t;
    std::array<float, 4> m;
    std::array<std::int16_t, 4> a;
    // The delay is in seconds, whereas t and the start, stop and time texts are in milliseconds.
    float delay;
    std::int16_t bases;
    const char* stop1;
    const char* time1;
    const char* total;
    std::int32_t planned;
  } cases[] = {
      {2, {0, 100, 0, 0}, {0, 10, 0, 0}, 0, 1, "2000", "20", "Total measurement time : 2 s", 2},
      {2,
       {0, 100, 0, 0},
       {0, 10, 0, 0},
       1.5f,
       1,
       "148500",
       "20",
       "Total measurement time : 2 mn 28 s",
       148},
      {2,
       {0, 100, 0, 0},
       {0, 10, 0, 0},
       1.5f,
       2,
       "2000",
       "20",  // delay: one time base only
       "Total measurement time : 2 s",
       2},
      {2.5, {0, 10, 0, 0}, {0, 10, 0, 0}, 0, 1, "250", "25", "Total measurement time : 250 ms", 0},
      {1,
       {0, 754321.6f, 0, 0},
       {0, 1, 0, 0},
       0,
       1,
       "754322",
       "1",
       "Total measurement time : 12 mn 34 s",
       754},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    const SetupTimes s = ComputeSetupTimes(c.t, c.m, c.a, c.delay, c.bases);
    EXPECT_EQ(s.start[1], "0");
    EXPECT_EQ(s.stop[1], c.stop1);
    EXPECT_EQ(s.time[1], c.time1);
    EXPECT_EQ(s.total, c.total);
    EXPECT_EQ(s.plannedSeconds, c.planned);
  }
}

// Each row starts where the one before stopped: 10 x 1 = 10, then 20 x 2 more makes 50, then 30 x
// 3 more makes 140. With two time bases the third row stays blank, although its counts are still
// passed in.
TEST(SetupTimes, RowsFollowEachOther) {
  const SetupTimes s = ComputeSetupTimes(1, {0, 10, 20, 30}, {0, 1, 2, 3}, 0, 3);
  EXPECT_EQ(s.start[2], "10");
  EXPECT_EQ(s.stop[2], "50");
  EXPECT_EQ(s.time[2], "2");
  EXPECT_EQ(s.start[3], "50");
  EXPECT_EQ(s.stop[3], "140");
  const SetupTimes two = ComputeSetupTimes(1, {0, 10, 20, 30}, {0, 1, 2, 3}, 0, 2);
  EXPECT_EQ(two.stop[2], "50");
  EXPECT_TRUE(two.start[3].empty());
  EXPECT_TRUE(two.stop[3].empty());
}

// SetUp builds a detector and a form that passes all checks; a test then changes what it is about.
// The table-driven tests call SetUp again for each case, so it has to restore everything a case
// may have touched.
class SetupChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    state.PixelWavelengths.clear();
    // Pixel i lies at 200 + 0.5 x i nm, so the last one, 1023, is at 711.5 nm. The bounds quoted
    // in the refusals come from these two ends.
    for (int i = 0; i < 1024; ++i) state.PixelWavelengths.push_back(200.0f + 0.5f * i);
    state.HardwareInfo.PixelCount = 1024;
    // In microseconds: this is the 1.5 ms lower bound that the integration time messages quote.
    state.HardwareInfo.MinIntegrationUs = 1500;
    state.RecInfo.Capacity = 1000;
    gDad = state;  // the pixel search reads the module's table
    // Starting from a new form brings back the members not set below, such as timeBases, trigger
    // and the modes, after a case has changed them.
    form = SetupForm{};
    form.from = "400";
    form.to = "500";
    form.integration = "2";
    form.delay = "0";
    form.measure = {"", "100", "", ""};
    form.average = {"", "10", "", ""};
  }
  void TearDown() override { ResetDiodeArrayState(); }
  // An empty message means that the form is accepted.
  std::string check() { return CheckSetup(form, state).message; }

  DiodeArrayState state;
  SetupForm form;
};

TEST_F(SetupChecks, AcceptedFormGivesTheValuesToStore) {
  form.trigger = true;
  form.mode = 2;
  form.shutterMode = 0;
  form.delay = "1.5";
  const SetupCheck c = CheckSetup(form, state);
  ASSERT_EQ(c.message, "");
  // Pixel 400 lies exactly at 400 nm, so the last one below it is 399, at 399.5 nm. The upper end
  // of 500 nm is pixel 600, which makes the count 201.
  EXPECT_EQ(c.values.firstPixel, 399);  // the last pixel below 400 nm
  EXPECT_EQ(c.values.pixelCount, 600 - 399);
  EXPECT_FLOAT_EQ(c.values.integrationMs, 2.0f);
  EXPECT_FLOAT_EQ(c.values.measure[1], 100.0f);
  // The box of the second time base was left blank, which is stored as 0.
  EXPECT_EQ(c.values.measure[2], 0.0f);
  EXPECT_EQ(c.values.average[1], 10);
  // The delay is kept in tenths of a second, so 1.5 s becomes 15.
  EXPECT_EQ(c.values.delayTenths, 15);
  EXPECT_EQ(c.values.triggerMode, 1);
  EXPECT_EQ(c.values.mode, 2);
  EXPECT_EQ(c.values.shutterMode, 0);
}

// A box the set-up keeps in single precision is refused, naming it, when single precision cannot
// hold its number: a delay of 1e-50 s was taken for no delay at all, a wavelength of 1e39 for an
// infinity out of bounds.
TEST_F(SetupChecks, ABoxSinglePrecisionCannotHoldIsRefused) {
  const std::string beyond = " lies beyond the range of single-precision numbers.";
  const std::string tooSmall = " is too small for single precision, which would keep it as 0.";
  struct Case {
    // Points to the text box to fill; null selects the measurement box given by the next member
    // instead.
    std::string SetupForm::*box;
    int measure;  // the measurement box of this time base, else 0
    // The message quotes this text as typed. A float ends near 3.4e38, so 1e39 is beyond it, and
    // 1e-50 is far below the smallest value above 0 that a float can hold.
    const char* typed;
    std::string message;
  } cases[] = {
      {&SetupForm::from, 0, "1e39", "The value 1e39 of Wavelength from" + beyond},
      {&SetupForm::to, 0, "1e39", "The value 1e39 of Wavelength to" + beyond},
      {&SetupForm::integration, 0, "1e-50", "The value 1e-50 of Integration time" + tooSmall},
      {nullptr, 1, "1e39", "The value 1e39 of Number of measurement of time base 1" + beyond},
      {&SetupForm::delay, 0, "1e-50", "The value 1e-50 of Delay between measurements" + tooSmall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    SetUp();
    (c.box ? form.*c.box : form.measure[static_cast<std::size_t>(c.measure)]) = c.typed;
    EXPECT_EQ(check(), c.message);
  }
}

// Each case spoils a form that would otherwise pass, so the message shows which check caught it.
// The window must be wider than 10 nm: 400 to 410 is refused, while BoundaryValuesAccepted lets
// 410.01 through.
TEST_F(SetupChecks, EachRefusalInOrder) {
  struct Case {
    const char* name;
    std::function<void(SetupForm&)> change;
    const char* message;
  } cases[] = {
      {"below the detector", [](SetupForm& f) { f.from = "199"; },
       "Wavelength out of bounds : 200 - 711.5 nm"},
      {"above the detector", [](SetupForm& f) { f.to = "712"; },
       "Wavelength out of bounds : 200 - 711.5 nm"},
      {"window of 10 nm", [](SetupForm& f) { f.to = "410"; }, "Spectrum must be at least 10 nm"},
      {"integration 33 ms", [](SetupForm& f) { f.integration = "33"; },
       "Integration time out of bounds : 1.5 - 32 ms"},
      {"integration below the minimum", [](SetupForm& f) { f.integration = "1.4"; },
       "Integration time out of bounds : 1.5 - 32 ms"},
      {"too many spectra",
       [](SetupForm& f) {
         f.timeBases = 2;
         // 500 + 491 makes 991 spectra, one more than the 990 allowed with a capacity of 1000.
         f.measure = {"", "500", "491", ""};
         f.average = {"", "1", "1", ""};
       },
       "Too many spectra. (Max : 990)"},
      {"1001 averages", [](SetupForm& f) { f.average[1] = "1001"; }, "Only 1000 averages allowed."},
      {"averages beyond 16 bits", [](SetupForm& f) { f.average[1] = "9e99"; },
       "Only 1000 averages allowed."},
      {"one spectrum", [](SetupForm& f) { f.measure[1] = "1"; }, "Incorrect measurement number"},
      {"no averages", [](SetupForm& f) { f.average[1] = "0"; }, "Incorrect average number"},
      {"delay 0.4 s", [](SetupForm& f) { f.delay = "0.4"; }, "Delay time must be over 0.5 s"},
      {"delay too short for 300 averages",
       [](SetupForm& f) {
         // A delay of 0.5 s passes the check for the shortest delay, but 300 averages of 2 ms need
         // 600 ms, which does not fit into it.
         f.delay = "0.5";
         f.average[1] = "300";
       },
       "Delay time is too short"},
      {"delay beyond 16 bits", [](SetupForm& f) { f.delay = "9e9"; }, "Delay time is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.change(form);
    EXPECT_EQ(check(), c.message);
  }
}

// The accepting side of the limits in EachRefusalInOrder: a changed comparison there, such as
// less-than for less-or-equal, fails here.
TEST_F(SetupChecks, BoundaryValuesAccepted) {
  struct Case {
    const char* name;
    std::function<void(SetupForm&)> change;
  } cases[] = {
      {"window of 10.01 nm", [](SetupForm& f) { f.to = "410.01"; }},
      {"integration 32 ms", [](SetupForm& f) { f.integration = "32"; }},
      {"990 spectra",
       [](SetupForm& f) {
         f.timeBases = 2;
         f.measure = {"", "500", "490", ""};
         f.average = {"", "1", "1", ""};
       }},
      {"1000 averages", [](SetupForm& f) { f.average[1] = "1000"; }},
      {"delay 0.6 s for 300 averages",
       [](SetupForm& f) {
         // 300 averages of 2 ms take exactly 0.6 s, so a delay equal to the measuring time is
         // allowed.
         f.delay = "0.6";
         f.average[1] = "300";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.change(form);
    EXPECT_EQ(check(), "");
  }
}

// A converter code without a known rate, such as 7, leaves the end of the line blank and does not
// spoil the rest of it.
TEST(DeviceInfo, TypeLinesAndMissingDescription) {
  struct Case {
    std::uint16_t detector, converter;
    const char* line;
  } cases[] = {
      {0, 0, "Spectrometer type : QTR/15 - KORMI / 100kHz"},
      {2, 3, "Spectrometer type : QTR/16 -LUVEN / 500kHz"},
      {1, 2, "Spectrometer type : GAV/16 -KORMI / 416kHz"},
      {3, 5, "Spectrometer type : GAV/16 -LUVEN / 200kHz"},
      {3, 7, "Spectrometer type : GAV/16 -LUVEN / "},
  };
  for (const auto& c : cases) {
    OrvexHardwareInfo h{};
    h.DetectorType = c.detector;
    h.ConverterKind = c.converter;
    EXPECT_EQ(SpectrometerTypeLine(h), c.line);
  }
  DiodeArrayState s;
  // Nothing has been read into this state yet, so the first line reports the error and the other
  // five stay empty.
  auto lines = DeviceInfoLines(s);
  EXPECT_EQ(lines[0], " Error reading parameters");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(lines[i], "");

  s.HardwareInfo.PixelCount = 1024;
  s.HardwareInfo.MinIntegrationUs = 2000;
  s.HardwareInfo.Number1 = 4711;
  s.HardwareInfo.Number2 = 815;
  // The wavelength range is taken from the module's global table and not from the state passed in,
  // so the table is set on gDad here.
  gDad.PixelWavelengths = {200.0f, 711.5f};
  lines = DeviceInfoLines(s);
  EXPECT_EQ(lines[1], "1024 pixels");
  // 2000 microseconds are shown as 2.0 ms; the upper end is the same 32 ms that the set-up check
  // allows.
  EXPECT_EQ(lines[2], "Integration time : [ 2.0 - 32 ms ]");
  EXPECT_EQ(lines[3], "Wavelength range : [ 200.00 - 711.50 nm ]");
  EXPECT_EQ(lines[4], "Spectrometer serial number : 4711");
  EXPECT_EQ(lines[5], "Module serial number : 815");
  // There is no fixture here to clean up, so the test itself clears the table it put into gDad.
  ResetDiodeArrayState();
}

}  // namespace
