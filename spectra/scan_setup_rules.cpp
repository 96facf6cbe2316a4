/*
 * Turns the typed scan range into numbers a scan set-up can hold. CheckScanRange reads the boxes
 * through ValOf, lets ScanBoxesRefusal stop it first, then corrects the boxes in place and fills
 * the values from the corrected text. StoreScanRange copies those values without checking any
 * wavelength, so it relies on an outcome with Ok set. The boxes may already have been edited when
 * an outcome is not Ok.
 */
#include "spectra/scan_setup_rules.h"

#include <cctype>
#include <cmath>

#include "core/numeric.h"
#include "core/vb_text.h"

namespace spectra {

namespace {

std::string Dot(float v) {
  return core::ShownNumber(v);
}

}  // namespace

double ValOf(const std::string& typed) {
  // Takes blanks, one sign, then digits and points, and stops at anything else: "12.5 nm" gives
  // 12.5, and "1e3" gives 1 because an exponent is not read.
  const std::string text = core::WithDotMark(typed);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t j = i;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
  while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) {
    ++j;
  }
  std::string number = text.substr(i, j - i);
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  // Digits beyond the range of a double read as an infinity of their sign, which the checks
  // refuse, never as 0; too small ones read 0, the nearest.
  return core::ParseDoubleC(number.c_str());
}

void WavelengthLimits(bool zel250, float& low, float& high) {
  low = zel250 ? 200.0f : 0.0f;
  high = zel250 ? 1010.0f : 820.0f;
}

std::optional<std::string> ScanBoxesRefusal(const ScanRangeBoxes& boxes) {
  // FixedWaveEnd is not narrowed here: CheckScanRange keeps it in double for the count, which
  // refuses it when too large.
  core::TypedSingles narrow;
  narrow(ValOf(boxes.LowerEnd), "Begin (nm)", boxes.LowerEnd);
  narrow(ValOf(boxes.UpperEnd), "End (nm)", boxes.UpperEnd);
  narrow(ValOf(boxes.FixedWave), "Detection Wavelength Begin (nm)", boxes.FixedWave);
  narrow(ValOf(boxes.FixedWaveStep), "Detection Wavelength Step (nm)", boxes.FixedWaveStep);
  if (narrow.refused()) return narrow.refusal();
  return std::nullopt;
}

ScanRangeOutcome CheckScanRange(ScanRangeBoxes& boxes, std::int16_t mode, bool zel250, bool warn) {
  ScanRangeOutcome out;
  if (mode != 0) {
    boxes.FixedWave = "0";
    boxes.Multiple = false;
  }
  // A box single precision cannot hold is refused before any box is corrected.
  if (auto refusal = ScanBoxesRefusal(boxes)) {
    out.Messages.push_back(std::move(*refusal));
    return out;
  }
  // Also catches ends typed in reverse: Begin 500 and End 400 differ by -100, so End becomes 510.
  if (ValOf(boxes.UpperEnd) - ValOf(boxes.LowerEnd) < 10) {
    boxes.UpperEnd = core::VbStrText(ValOf(boxes.LowerEnd) + 10);
  }
  ScanRangeValues& v = out.Values;
  // Single precision holds them (ScanBoxesRefusal, above).
  v.Upper = static_cast<float>(ValOf(boxes.UpperEnd));
  v.Lower = static_cast<float>(ValOf(boxes.LowerEnd));
  v.Fixed = static_cast<float>(ValOf(boxes.FixedWave));
  v.Step = static_cast<float>(ValOf(boxes.FixedWaveStep));
  if (ValOf(boxes.FixedWaveEnd) < v.Fixed) boxes.FixedWaveEnd = Dot(v.Fixed);
  // The count is worked out in double: a zero, negative or very fine step is refused.
  v.Count = 1;
  if (boxes.Multiple) {
    const double span = ValOf(boxes.FixedWaveEnd) - v.Fixed;
    if (!(v.Step > 0)) {
      out.Messages.push_back(kBadStepText);
      return out;
    }
    const double count = core::RoundHalfEven(span / v.Step + 1);
    // Written as a negation so that a NaN is refused too, and placed before the cast, which is
    // undefined for a value outside 16 bits.
    if (!(count <= 32767)) {
      out.Messages.push_back(kTinyStepText);
      return out;
    }
    v.Count = static_cast<std::int16_t>(count);
    if (v.Count > 10) {
      // Ten wavelengths have nine gaps, and the division is between whole numbers. From 300 to 500
      // by 10 the count is 21; the step becomes 200 / 9 = 22 and the end 22 x 9 + 300 = 498.
      v.Step = static_cast<float>(static_cast<std::int64_t>(core::RoundHalfEven(span)) / 9);
      boxes.FixedWaveStep = Dot(v.Step);
      boxes.FixedWaveEnd = Dot(v.Step * 9 + v.Fixed);
      out.Messages.push_back(kStepIncreasedText);
      v.Count = 10;
    }
  }
  // Worked out from the rounded count, since it can pass the typed end: 300 to 345 by 10 gives
  // 5.5, rounded to 6, and a last wavelength of 350.
  v.Last = v.Step * static_cast<float>(v.Count - 1) + v.Fixed;
  float low = 0, high = 0;
  WavelengthLimits(zel250, low, high);
  // The fixed wavelengths are held to 0 even where the scanned ones start at 200, because a mode
  // other than 0 sets the fixed one to 0.
  const struct {
    float value, low;
  } checks[] = {{v.Upper, low}, {v.Lower, low}, {v.Fixed, 0}, {v.Last, 0}};
  for (const auto& c : checks) {
    if (c.low <= c.value && c.value <= high) continue;
    out.Beep = true;
    if (warn) {
      out.Messages.push_back("Wavelength must be within [" + core::ShownNumber(c.low) + ", " +
                             core::ShownNumber(high) + "]");
    }
    return out;
  }
  out.Ok = true;
  return out;
}

// Has to run before CheckScanRange, which raises an upper end below the lower one and would hide
// the first failure.
std::optional<std::string> CheckScanBoxes(const ScanRangeBoxes& boxes) {
  if (!(ValOf(boxes.UpperEnd) >= ValOf(boxes.LowerEnd))) return kLowerAboveUpperText;
  const double repeats = ValOf(boxes.ScanRepeat);
  if (!(repeats > 0)) return kNoRepeatText;
  if (core::RoundHalfEven(repeats) > 32767) return kTooManyRepeatText;
  return std::nullopt;
}

void StoreScanRange(spectro::ScanSetup& setup, const ScanRangeValues& v, const ScanRangeBoxes& b,
                    std::int16_t speed, std::int16_t duration) {
  // Scanned values go to index s and fixed ones to the other index; the opposite halves of these
  // arrays keep what they held.
  const std::size_t s = setup.ScannigMonochromator == 1 ? 1 : 0;
  const std::size_t f = 1 - s;
  setup.UpperEnd[s] = v.Upper;
  setup.LowerEnd[s] = v.Lower;
  setup.Speed[s] = speed;
  setup.AcquisitionDuration[s] = duration;
  const double repeats = core::RoundHalfEven(ValOf(b.ScanRepeat));
  // A repeat of 0.4 passes CheckScanBoxes as above 0 but rounds to 0, so it is stored as 1.
  setup.ScanRepeat[s] = static_cast<std::int16_t>(repeats >= 1 && repeats <= 32767 ? repeats : 1);
  setup.FixedWavelength[f] = v.Fixed;
  setup.FixedWavelengthStep[f] = v.Step;
  setup.FixedWavelengthNb[f] = v.Count;
}

// The fuller combinations are tested first; a plain test of plots at the top would leave the blank
// and baseline unmentioned.
std::string ClearQuestionText(bool plots, bool blank, bool baseLine) {
  std::string line;
  if (plots && blank && baseLine) {
    line = "Plots, blank and baseline will be cleared.";
  } else if (plots && blank) {
    line = "Plots and blank will be cleared.";
  } else if (plots && baseLine) {
    line = "Plots and baseline will be cleared.";
  } else if (plots) {
    line = "Plots will be cleared.";
  } else if (blank && baseLine) {
    line = "Blank and baseline will be cleared.";
  } else if (blank) {
    line = "Blank will be cleared.";
  } else if (baseLine) {
    line = "Baseline will be cleared.";
  } else {
    return {};
  }
  return line + "\r\n Do you want to continue ?";
}

}  // namespace spectra
