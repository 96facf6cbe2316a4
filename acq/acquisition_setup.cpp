/*
 * Keeps the time-base rows of the kinetics set-up dialog in step with a working record, and turns
 * the completed form into a record to commit. Row handlers use StoreTimeBases to copy the rows
 * into the working record and get a row's end time, and PeriodClick carries that end down as the
 * start of the next row. PeriodClick does nothing until LoadTimeBaseRows has set RowsReady.
 * BuildSetupFromForm works on copies of the record, the references and the gain index, and hands
 * them back only when its checks pass.
 */
#include "acq/acquisition_setup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "acq/daq_names.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/detector_signals.h"
#include "daq/kinetics_setup.h"
#include "spectro/spectro_state.h"

namespace acq {
namespace {

constexpr int kDefaultPeriodIndex = 9;  // 10 ms

// Brings a count or row number into 1..kScopeMaxTimeBases, so the result is a valid index of the
// rows, whose entry 0 is unused.
int rowCount(std::int16_t n) {
  return std::clamp<int>(n, 1, kScopeMaxTimeBases);
}

double number(std::string_view text) {
  return core::TypedValue(text);
}

// A count made from a number: rounded, and kept within the 32-bit range (beyond it a count is
// only ever "too many").
std::int32_t countOf(double v) {
  // Not-a-number fails both range tests below and would reach the cast, so it is taken as 0 here.
  if (std::isnan(v)) return 0;
  const double r = core::RoundHalfEven(v);
  // Converting a double outside the 32-bit range is undefined in C++, so values at or beyond a
  // limit, infinities included, return that limit before the cast.
  if (r >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (r <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// The record keeps points in 16 bits: 40000 becomes 32767 instead of wrapping to a negative count.
std::int16_t toPoints(std::int32_t n) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(n, -32768, 32767));
}

// A row with no selection has PeriodIndex -1, which is read as entry 0, the 10 µs period.
float periodOf(const TimeBaseRow& row) {
  return kSamplingPeriods[static_cast<std::size_t>(
      std::clamp(row.PeriodIndex, 0, kSamplingPeriodCount - 1))];
}

std::int16_t flag(bool b) {
  return b ? core::kTrue : core::kFalse;
}

}  // namespace

// ----- Sampling periods --------------------------------------------------------------------------

std::string SamplingPeriodListText(bool eastAsian) {
  // The byte B5 is the micro sign in Latin-1, a single byte and not UTF-8. The escape ends at the
  // s, which is not a hexadecimal digit.
  const std::string micro = eastAsian ? " us" : " \xB5s";
  std::string text;
  // These six entries and the thirteen below must keep the order of kSamplingPeriods, since a list
  // position is used as an index of that table.
  for (const char* v : {" 10", "20", "50", "100", "200", "500"}) text += v + micro + ", ";
  return text +
         "1 ms, 2 ms, 5 ms, 10 ms, 20 ms, 50 ms, 100 ms, 200 ms, 500 ms, 1 s, 2 s, 5 s, 10 s";
}

int NearestSamplingPeriodIndex(float period) {
  for (int i = 0; i < kSamplingPeriodCount; ++i) {
    if (kSamplingPeriods[static_cast<std::size_t>(i)] == period) return i;
  }
  // Written as a negated test so that not-a-number is caught along with zero and negative periods;
  // the logarithm below needs a positive, finite value.
  if (!(period > 0) || !std::isfinite(period)) return kDefaultPeriodIndex;
  int best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < kSamplingPeriodCount; ++i) {
    // The distance is the logarithm of the ratio, as the table spans six decades. For example 3.4
    // ms takes 5 ms (ratio 1.47) and not 2 ms (ratio 1.7), although 2 ms is closer by difference.
    const double d = std::fabs(
        std::log(static_cast<double>(period) / kSamplingPeriods[static_cast<std::size_t>(i)]));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// ----- Time-base rows ----------------------------------------------------------------------------

std::int32_t RowPointsValue(std::string_view text) {
  return countOf(number(text));
}

void LoadTimeBaseRows(TimeBaseRows& rows, ScopeSettings& work) {
  for (int i = 1; i <= kScopeMaxTimeBases; ++i) {
    const auto k = static_cast<std::size_t>(i);
    TimeBaseRow& row = rows.Row[k];
    rows.RowsReady = false;
    row.PeriodIndex = NearestSamplingPeriodIndex(work.Period[k]);
    // The period is replaced by its table value before the end time is computed, so the end shown
    // belongs to the period shown.
    work.Period[k] = kSamplingPeriods[static_cast<std::size_t>(row.PeriodIndex)];
    rows.RowsReady = true;
    row.End = core::ShownNumber(TotalAcquisitionTime(static_cast<std::int16_t>(i), work));
    row.Start = i > 1 ? rows.Row[k - 1].End : "0";
    row.Points = std::to_string(work.Points[k]);
  }
  work.TimeBasesNb = static_cast<std::int16_t>(rowCount(work.TimeBasesNb));
  rows.Count = work.TimeBasesNb;
  // Comes after the loop because it recomputes rows 2 and 3 through PeriodClick, which copies
  // every row back into the working record and so needs all of them filled.
  CountOptionClick(rows, work, rows.Count);
}

std::string FormatEndTime(double value) {
  return core::ShownEndTime(static_cast<float>(value));
}

float StoreTimeBases(TimeBaseRows& rows, ScopeSettings& work, int row, std::int32_t points) {
  work.TimeBasesNb = static_cast<std::int16_t>(rowCount(rows.Count));
  for (int k = 1; k <= kScopeMaxTimeBases; ++k) {
    const auto i = static_cast<std::size_t>(k);
    work.Period[i] = periodOf(rows.Row[i]);
    work.Points[i] = toPoints(RowPointsValue(rows.Row[i].Points));
  }
  const int r = rowCount(static_cast<std::int16_t>(row));
  // Replaces the count just read from the row's text: EndTimeToPoints passes a limited count here
  // before the text holds it.
  work.Points[static_cast<std::size_t>(r)] = toPoints(points);
  return static_cast<float>(TotalAcquisitionTime(static_cast<std::int16_t>(r), work));
}

void PeriodClick(TimeBaseRows& rows, ScopeSettings& work, int row) {
  if (!rows.RowsReady || row < 1 || row > kScopeMaxTimeBases) return;
  const auto i = static_cast<std::size_t>(row);
  TimeBaseRow& r = rows.Row[i];
  // Takes over the end that the row above has just been given; this is how a change in one row
  // moves the later ones in time.
  if (row > 1) r.Start = rows.Row[i - 1].End;
  r.End = FormatEndTime(StoreTimeBases(rows, work, row, RowPointsValue(r.Points)));
  // A later time base never samples faster than the one before it; the new selection runs the
  // handler again, which also ripples down.
  if (row > 1 && r.PeriodIndex < rows.Row[i - 1].PeriodIndex) {
    r.PeriodIndex = rows.Row[i - 1].PeriodIndex;
    // This repeats only once: the index now equals that of the row above, so the test fails, and
    // the end time is computed again with the slower period. With 10 ms in row 1 and 1 ms in row
    // 2, row 2 becomes 10 ms, and row 3 is then held to that.
    PeriodClick(rows, work, row);
    return;
  }
  if (row < kScopeMaxTimeBases) PeriodClick(rows, work, row + 1);
}

void CheckPointsEntry(TimeBaseRows& rows, ScopeSettings& work, int row) {
  if (row < 1 || row > kScopeMaxTimeBases) return;
  TimeBaseRow& r = rows.Row[static_cast<std::size_t>(row)];
  const std::int32_t n = RowPointsValue(r.Points);
  // A text without a number reads as 0 and so becomes 10 points. A count within the limits leaves
  // the text as typed.
  if (n < kMinRowPoints) r.Points = std::to_string(kMinRowPoints);
  if (n > kMaxRowPoints) r.Points = std::to_string(kMaxRowPoints);
  r.End = FormatEndTime(StoreTimeBases(rows, work, row, RowPointsValue(r.Points)));
  if (row < kScopeMaxTimeBases) PeriodClick(rows, work, row + 1);
}

std::optional<std::string> EndTimeToPoints(TimeBaseRows& rows, ScopeSettings& work, int row) {
  if (row < 1 || row > kScopeMaxTimeBases) return std::nullopt;
  TimeBaseRow& r = rows.Row[static_cast<std::size_t>(row)];
  // The shown end is rounded, so reading it back could change the points. In row 1 at 10 µs, 15
  // points end at 0.00014 s, shown as 0.0001, which would convert to 11 points.
  if (daq::ShowsTotalAcquisitionTime(r.End, static_cast<std::int16_t>(row), work))
    return std::nullopt;
  // The end is taken in single precision: one it cannot hold leaves the row as its points have
  // it, the box showing their end again.
  core::TypedSingles narrow;
  const float end =
      narrow(number(r.End), "End Time (s) of time base " + std::to_string(row), r.End);
  if (narrow.refused()) {
    r.End = FormatEndTime(StoreTimeBases(rows, work, row, RowPointsValue(r.Points)));
    return narrow.refusal();
  }
  // The start is the end before, which the dialog wrote.
  const auto start = static_cast<float>(number(r.Start));
  std::int32_t n = 0;
  if (end > start) {
    const double span = (static_cast<double>(end) - start) / periodOf(r);
    n = countOf(span);
    // The first row takes one point more than it has periods: from 0 to 1 s at 10 ms gives 100
    // periods and 101 points, while row 2 from 1 s to 2 s gets 100. The limit test keeps the
    // increment from overflowing.
    if (row == 1 && n < std::numeric_limits<std::int32_t>::max()) ++n;
  }
  // An end at or before the start leaves n at 0, so it becomes 10 points here and the end is
  // recomputed to match.
  if (n < kMinRowPoints || n > kMaxRowPoints) {
    n = std::clamp(n, kMinRowPoints, kMaxRowPoints);
    r.End = FormatEndTime(StoreTimeBases(rows, work, row, n));
  }
  r.Points = std::to_string(n);
  if (row < kScopeMaxTimeBases) PeriodClick(rows, work, row + 1);
  return std::nullopt;
}

void CountOptionClick(TimeBaseRows& rows, ScopeSettings& work, std::int16_t n) {
  rows.Count = static_cast<std::int16_t>(rowCount(n));
  // Both counts are set before the loop, since each PeriodClick copies rows.Count into the working
  // record again.
  work.TimeBasesNb = rows.Count;
  for (int k = 2; k <= kScopeMaxTimeBases; ++k) {
    // Rows beyond the count are hidden but still recomputed, so they follow on from the rows above
    // when a larger count shows them.
    rows.Row[static_cast<std::size_t>(k)].Visible = k <= rows.Count;
    PeriodClick(rows, work, k);
  }
}

// ----- OK of SetUp3 ------------------------------------------------------------------------------

std::int16_t OfferedGainIndex(std::int16_t gainIndex, const core::Installation& installed,
                              const spectro::DekSetPresence& detectorSets) {
  // With the DEK-450 on set 1 a stored index of 5 becomes 4; an index of 0 becomes 1 with either
  // list.
  const int last = installed.zel450 && detectorSets.Dek450OnSet1 ? 4 : kCdGainCount;
  return static_cast<std::int16_t>(std::clamp<int>(gainIndex, 1, last));
}

SetupOkResult BuildSetupFromForm(AcquisitionSetupForm& form, TimeBaseRows& rows,
                                 const ScopeSettings& work, bool titrationMode,
                                 const core::Installation& installed,
                                 const spectro::DekSetPresence& detectorSets) {
  SetupOkResult result;
  ScopeSettings s = work;
  spectro::ChannelReferences refs = spectro::gChannelReferences;
  std::int16_t gainIndex = gCdCalibration.GainIndex;
  auto refuse = [&](std::string text, bool warning) {
    result.Refusal = SetupRefusal{std::move(text), warning};
    return result;
  };
  core::TypedSingles narrow;  // the boxes kept in single precision

  // Signal types and display options.
  s.Mode1 = form.ComboMode[1].selectedData().value_or(kSignalFluorescence);
  // A list with nothing selected counts as fluorescence.
  s.Mode2 = form.ComboMode[2].selectedData().value_or(kSignalFluorescence);
  // For the remaining signal types the option buttons are not read, and the display mode stays
  // that of the working copy.
  if (s.Mode1 == kSignalCD || s.Mode1 == kSignalLD || s.Mode1 == kSignalAnisotropy) {
    s.Displaymode = form.Optd1[1].Value ? 1 : 2;
  }
  if (s.Mode2 == kSignalCD || s.Mode2 == kSignalAnisotropy) {
    s.Displaymode2 = form.Optd1[2].Value ? 1 : 2;
  }

  // Display channels.
  if (!CollectSelectedChannels(form, s.Channels, s.ChannelCount, s.Mode1, s.Mode2, s.Displaymode,
                               s.Displaymode2, installed, detectorSets)) {
    return result;
  }

  // Board inputs (a later device replaces the list of an earlier one), then the
  // temperature input.
  if (installed.scanningSpectrometer()) {
    acq::BuildSignalList(form, s.Ch, s.ChCount, s.Mode1, detectorSets);
  }
  if (installed.zel250) GetAdaptorChannels(form, s.ChCount, s.Ch);
  if (installed.externalDevice || installed.j810) {
    std::array<std::int16_t, 5> checked{};
    GetCheckedChannels(form, checked, s.ChCount);
    // Clears the whole list first, so that no input from an earlier device's list remains after
    // the copied entries.
    s.Ch.fill(0);
    std::copy(checked.begin(), checked.end(), s.Ch.begin());
  }
  // Taken before the temperature input is added, so Chsetnb counts only the inputs set for the
  // signals.
  s.Chsetnb = s.ChCount;
  if (installed.peltier) AddTemperatureChannel(installed, s.ChCount, s.Ch);

  // Anisotropy format and G factor.
  if (s.Mode1 == kSignalAnisotropy) {
    if (installed.zel450 && detectorSets.Dek450OnSet1) {
      s.MeasureMode = 1;
    } else {
      s.MeasureMode = 2;
      refs.G = TypedReferenceSingle(form.TextG[1], kGFactorBox, 1, narrow);
    }
  }
  if (s.Mode2 == kSignalAnisotropy) {
    s.MeasureMode2 = 2;
    // With anisotropy on both signals this box is read last, so its G factor is the one kept.
    refs.G = TypedReferenceSingle(form.TextG[2], kGFactorBox, 2, narrow);
  }

  // Time bases.
  const bool j810Serial = installed.j810Serial();
  std::int64_t total = 0;
  for (int i = 1; i <= rowCount(rows.Count); ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float p = periodOf(rows.Row[k]);
    // The limit and the table entry are the same float literal, so 500 µs passes this exact
    // comparison and 200 µs is refused.
    if (j810Serial && p < 0.0005f) {
      return refuse("J-810 acquisition period must be at least 500us.", false);
    }
    // With three or more inputs this refuses the 10 µs and 20 µs periods; 50 µs is accepted.
    if (p < 0.00005f && s.ChCount > 2) {
      return refuse("Only 2 channels available with high speed acquisition", false);
    }
    const std::int32_t points = RowPointsValue(rows.Row[k].Points);
    s.Period[k] = p;
    s.Points[k] = toPoints(points);
    // Adds the count as typed, not the 16-bit one stored above: 40000 counts in full and is
    // refused. The 64-bit sum cannot overflow with three 32-bit counts.
    total += points;
  }
  s.TimeBasesNb = static_cast<std::int16_t>(rowCount(rows.Count));
  if (total > kMaxTotalPoints) return refuse("Too many sampling points", true);
  // The board must be able to count and buffer the scans of one shot.
  if (!j810Serial) {
    // Works from the periods, points and input count in s, so it has to follow the loop that
    // stores them.
    const KineticsSampling sampling =
        ComputeKineticsSampling(s, installed.useBoard && installed.j810);
    const int inputs = std::max<int>(s.ChCount, 2);  // a single input is read with a neighbour
    if (auto problem = AcquisitionSizeProblem(sampling.TotalScans, sampling.SamplePeriod, inputs)) {
      return refuse(*problem, true);
    }
  }

  // The G factor boxes were read through the same narrow object, so the single test below covers
  // them as well as these levels.
  ReadReferenceLevels(form, s.Mode1, s.Mode2, refs, narrow);
  // A reference single precision cannot hold keeps nothing.
  if (narrow.refused()) return refuse(narrow.refusal(), true);

  s.Reference1 = flag(form.cRef[1].Value);
  s.Reference2 = flag(form.cRef[2].Value);
  // List entries count from 0 and gain indexes from 1. With nothing selected the index is negative
  // and the stored gain is kept.
  if (s.Mode1 == kSignalCD && form.Listgaincd[1].ListIndex >= 0) {
    gainIndex = static_cast<std::int16_t>(form.Listgaincd[1].ListIndex + 1);
  }
  gainIndex = OfferedGainIndex(gainIndex, installed, detectorSets);
  s.TitrationMode = flag(titrationMode);

  result.Commit = SetupCommit{s, refs, gainIndex};
  return result;
}

}  // namespace acq
