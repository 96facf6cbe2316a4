/*
 * Checks how the texts typed in the scan set-up's boxes become scan settings. CheckScanRange reads
 * the boxes into numbers, refuses or adjusts them and writes adjusted values back into the boxes,
 * so the caller's boxes can change. CheckScanBoxes judges the order of the ends and the repeat
 * count, and StoreScanRange copies accepted values into the set-up, split between the scanned and
 * the fixed monochromator. The question asked before plots, blank or baseline are cleared is
 * checked word for word.
 */
#include "spectra/scan_setup_rules.h"

#include <gtest/gtest.h>

namespace spectra {
namespace {

// The defaults describe one fixed wavelength of 350 nm and one repeat; the step of 0 is accepted
// because it is read only for a series.
ScanRangeBoxes Boxes(const char* lower, const char* upper, const char* fixed = "350",
                     const char* end = "350", const char* step = "0", bool multiple = false) {
  ScanRangeBoxes b;
  b.LowerEnd = lower;
  b.UpperEnd = upper;
  b.FixedWave = fixed;
  b.FixedWaveEnd = end;
  b.FixedWaveStep = step;
  b.ScanRepeat = "1";
  b.Multiple = multiple;
  return b;
}

// Leading blanks are skipped, reading stops at the first character that cannot belong to the
// number, and a text without a number gives 0. The last case is 1e-401, too small for a double,
// and reads as 0.
TEST(ValOf, ReadsTheLeadingNumber) {
  EXPECT_EQ(ValOf(" 410"), 410);
  EXPECT_EQ(ValOf("12.5nm"), 12.5);
  EXPECT_EQ(ValOf("-3"), -3);
  EXPECT_EQ(ValOf(""), 0);
  EXPECT_EQ(ValOf("abc"), 0);
  EXPECT_EQ(ValOf("0." + std::string(400, '0') + "1"), 0);
}

// Digits beyond the range of a double are refused, naming the box, where they read a wavelength
// of 0 nm (which the scan took where its range starts at 0).
TEST(CheckScanRange, DigitsBeyondTheRangeOfADoubleAreRefused) {
  ScanRangeBoxes b = Boxes("400", "500", std::string(400, '9').c_str());
  const ScanRangeOutcome r = CheckScanRange(b, 0, false, true);
  EXPECT_FALSE(r.Ok);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0], "The value " + std::string(400, '9') +
                               " of Detection Wavelength Begin (nm) lies beyond the range of "
                               "single-precision numbers.");
}

// A range of 5 nm is widened to 10 by raising its upper end, and the box gets the new text with a
// leading blank, which ValOf skips. The series 300 to 500 by 10 would need 21 wavelengths but is
// held to 10: 200 / 9 = 22.2 gives a step of 22, and the end becomes 300 + 9 * 22 = 498.
TEST(CheckScanRange, NarrowRangesWidenAndLongSeriesWidenTheirStep) {
  ScanRangeBoxes narrow = Boxes("400", "405");
  ScanRangeOutcome r = CheckScanRange(narrow, 0, true, true);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(narrow.UpperEnd, " 410");
  EXPECT_EQ(r.Values.Upper, 410);

  ScanRangeBoxes series = Boxes("400", "500", "300", "500", "10", true);
  r = CheckScanRange(series, 0, true, true);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Values.Count, 10);
  EXPECT_EQ(r.Values.Step, 22);
  EXPECT_EQ(series.FixedWaveStep, "22");
  EXPECT_EQ(series.FixedWaveEnd, "498");
  EXPECT_EQ(r.Messages, std::vector<std::string>{kStepIncreasedText});

  // Another mode has one fixed wavelength of 0.
  ScanRangeBoxes transmittance = Boxes("400", "500", "300", "500", "10", true);
  r = CheckScanRange(transmittance, 1, true, true);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Values.Count, 1);
  EXPECT_EQ(r.Values.Fixed, 0);
  EXPECT_FALSE(transmittance.Multiple);
}

// The ZEL-250 scan must lie within 200 to 1010 nm, but its fixed wavelengths may go down to 0. In
// the series case the scan range itself is valid, so the refusal comes from the series end of
// 1100.
TEST(CheckScanRange, WavelengthsOutsideTheInstrumentsLimitsAreRefused) {
  struct Case {
    const char* what;
    ScanRangeBoxes boxes;
    bool zel250;
    const char* message;
  };
  const Case cases[] = {
      {"ZEL-250 begin 150", Boxes("150", "400"), true, "Wavelength must be within [200, 1010]"},
      {"ZEL-250 end 1020", Boxes("400", "1020"), true, "Wavelength must be within [200, 1010]"},
      {"ZEL-250 series end", Boxes("400", "500", "900", "1100", "100", true), true,
       "Wavelength must be within [0, 1010]"},
      {"ZEL-450 end 830", Boxes("400", "830"), false, "Wavelength must be within [0, 820]"},
  };
  // Each case is copied because CheckScanRange takes boxes it may rewrite, and the table is const.
  for (Case c : cases) {
    const ScanRangeOutcome r = CheckScanRange(c.boxes, 0, c.zel250, true);
    EXPECT_FALSE(r.Ok) << c.what;
    EXPECT_TRUE(r.Beep) << c.what;
    EXPECT_EQ(r.Messages, std::vector<std::string>{c.message}) << c.what;
  }
  // With the last argument false the refusal still beeps but gives no text.
  ScanRangeBoxes quiet = Boxes("150", "400");
  const ScanRangeOutcome r = CheckScanRange(quiet, 0, true, false);
  EXPECT_TRUE(r.Beep);
  EXPECT_TRUE(r.Messages.empty());
}

// A series whose step is zero, negative or so fine that its count leaves 16 bits is refused
// with a message naming the box, instead of dividing by zero or overflowing.
TEST(CheckScanRange, UnusableSeriesStepsAreRefused) {
  struct Case {
    const char* step;
    const char* message;
  };
  // The step of .001 would make 200 / .001 + 1 = 200001 wavelengths, far above the 16-bit limit of
  // 32767.
  const Case cases[] = {{"0", kBadStepText}, {"-5", kBadStepText}, {".001", kTinyStepText}};
  for (const Case& c : cases) {
    ScanRangeBoxes b = Boxes("400", "500", "300", "500", c.step, true);
    const ScanRangeOutcome r = CheckScanRange(b, 0, true, true);
    EXPECT_FALSE(r.Ok) << c.step;
    EXPECT_EQ(r.Messages, std::vector<std::string>{c.message}) << c.step;
  }
  // A single wavelength does not read the step.
  ScanRangeBoxes single = Boxes("400", "500", "300", "500", "0", false);
  EXPECT_TRUE(CheckScanRange(single, 0, true, true).Ok);
}

// No message means the boxes are accepted. The repeat count must be at least 1 and fit in 16 bits,
// so 32767 passes and 40000 does not. Equal ends pass here.
TEST(CheckScanBoxes, OrderAndRepeats) {
  struct Case {
    const char* lower;
    const char* upper;
    const char* repeats;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"500", "400", "1", kLowerAboveUpperText},   {"400", "500", "0", kNoRepeatText},
      {"400", "500", "40000", kTooManyRepeatText}, {"400", "500", "32767", std::nullopt},
      {"400", "400", "1", std::nullopt},
  };
  for (const Case& c : cases) {
    ScanRangeBoxes b = Boxes(c.lower, c.upper);
    b.ScanRepeat = c.repeats;
    EXPECT_EQ(CheckScanBoxes(b), c.message) << c.lower << " " << c.upper << " " << c.repeats;
  }
}

// Monochromator 1 scans, so range, speed, duration and repeats go to index 1 and the fixed series
// to index 0. The series 300 to 320 by 10 counts (320 - 300) / 10 + 1 = 3 wavelengths. LowerEnd[0]
// stays 0, as the fixed side's scan range is not written.
TEST(StoreScanRange, WritesTheScannedAndTheFixedMonochromator) {
  spectro::ScanSetup setup;
  setup.ScannigMonochromator = 1;
  ScanRangeBoxes b = Boxes("400", "500", "300", "320", "10", true);
  b.ScanRepeat = "3";
  const ScanRangeOutcome r = CheckScanRange(b, 0, true, true);
  ASSERT_TRUE(r.Ok);
  StoreScanRange(setup, r.Values, b, 5, 2);
  EXPECT_EQ(setup.LowerEnd[1], 400);
  EXPECT_EQ(setup.UpperEnd[1], 500);
  EXPECT_EQ(setup.Speed[1], 5);
  EXPECT_EQ(setup.AcquisitionDuration[1], 2);
  EXPECT_EQ(setup.ScanRepeat[1], 3);
  EXPECT_EQ(setup.FixedWavelength[0], 300);
  EXPECT_EQ(setup.FixedWavelengthStep[0], 10);
  EXPECT_EQ(setup.FixedWavelengthNb[0], 3);
  EXPECT_EQ(setup.LowerEnd[0], 0);
}

// The flags stand for plots, blank and baseline, in that order. Only the first name is
// capitalised, the last is joined with "and", and with nothing to clear the text is empty.
TEST(ClearQuestionText, NamesWhatWillBeCleared) {
  EXPECT_EQ(ClearQuestionText(false, false, false), "");
  EXPECT_EQ(ClearQuestionText(true, true, true),
            "Plots, blank and baseline will be cleared.\r\n Do you want to continue ?");
  EXPECT_EQ(ClearQuestionText(false, true, false),
            "Blank will be cleared.\r\n Do you want to continue ?");
  EXPECT_EQ(ClearQuestionText(true, false, true),
            "Plots and baseline will be cleared.\r\n Do you want to continue ?");
}

}  // namespace
}  // namespace spectra
