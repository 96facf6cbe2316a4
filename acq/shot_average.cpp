/*
 * Folds each shown channel's shot into its running average in place, and empties the averages.
 * AddShotsToAverages trims the point counts to what the arrays hold, starts the average from the
 * shot or calls AlignShotAndAverage, then computes the mean point by point. Alignment changes
 * whichever curve ends later, so the shot in the plot set may itself be resampled. ClearAverages
 * leaves no points behind, which makes the next shot start afresh whatever its count.
 */
#include "acq/shot_average.h"

#include <algorithm>
#include <cctype>

#include "acq/daq_names.h"
#include "daq/kinetics_setup.h"

namespace acq {

namespace {

constexpr int kChannels = 4;
constexpr float kToleranceFactor = 0.0005f;

bool IsChannel(int c) {
  return c >= 1 && c <= kChannels;
}

// Points that both arrays of a curve really hold, at most `count`.
std::int32_t HeldPoints(const std::vector<double>& X, const std::vector<double>& Y,
                        std::int32_t count) {
  // Index 0 is unused, so an array of 101 elements holds 100 points. Empty arrays give -1 here,
  // which ends up as 0 points.
  const auto held = static_cast<std::int32_t>(std::min(X.size(), Y.size())) - 1;
  return std::clamp(count, 0, std::max(held, 0));
}

float MeanStep(const std::vector<double>& X, std::int32_t n) {
  if (n < 1) return 0;
  const auto last = static_cast<float>(X[static_cast<std::size_t>(n)]);
  const auto first = static_cast<float>(X[1]);
  return (last - first) / static_cast<float>(n);
}

// The source curve resampled onto the target's X: the source takes the target's X and count.
void Resample(std::vector<double>& sourceX, std::vector<double>& sourceY, std::int32_t& sourceCount,
              data::DataSetHeader& sourceHeader, const std::vector<double>& targetX,
              std::int32_t targetCount, float e) {
  const std::int32_t ns = sourceCount;
  std::vector<double> y(static_cast<std::size_t>(targetCount) + 1, 0.0);
  y[1] = sourceY[1];
  // The source index only moves forward. With source X 0, 1, 2 and target X 0, 2, the second
  // target point skips X = 1, since 2 - 1 exceeds the tolerance, and takes the value at X = 2. The
  // index stops at the last source point, which then serves the remaining targets; a source of one
  // point starts there.
  std::int32_t i = std::min(2, ns);
  for (std::int32_t j = 2; j <= targetCount; ++j) {
    const double xt = targetX[static_cast<std::size_t>(j)];
    while (xt - sourceX[static_cast<std::size_t>(i)] > e && i < ns) ++i;
    y[static_cast<std::size_t>(j)] = sourceY[static_cast<std::size_t>(i)];
    if (i != ns) ++i;
  }
  sourceX.assign(targetX.begin(), targetX.begin() + targetCount + 1);
  sourceY = std::move(y);
  sourceCount = targetCount;
  sourceHeader.FirstX = static_cast<float>(sourceX[1]);
  sourceHeader.LastX = static_cast<float>(sourceX[static_cast<std::size_t>(targetCount)]);
  sourceHeader.PointCount = targetCount;
}

bool EqualNoCase(char a, char b) {
  // tolower is undefined for negative char values, so accented characters go through unsigned char
  // first.
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

std::string AverageCountLine(std::int32_t n) {
  const std::string number = n >= 0 ? " " + std::to_string(n) : std::to_string(n);
  return "Average of" + number + " file(s).";
}

void UpdateAverageComment(std::string& comment, std::int32_t n) {
  const std::string previous = AverageCountLine(n - 1);
  const auto found =
      std::search(comment.begin(), comment.end(), previous.begin(), previous.end(), EqualNoCase);
  if (found != comment.end()) {
    const auto at = static_cast<std::size_t>(found - comment.begin());
    comment.replace(at, previous.size(), AverageCountLine(n));
    return;
  }
  // The line and its CR LF take 23 characters for n = 1, so a comment longer than 217 characters
  // stays as it is. The next shot then finds no line to replace and tries this again.
  std::string updated = AverageCountLine(n) + "\r\n" + comment;
  if (updated.size() <= kMaxCommentLength) comment = std::move(updated);
}

void AlignShotAndAverage(std::vector<double>& shotX, std::vector<double>& shotY,
                         std::vector<double>& averageX, std::vector<double>& averageY,
                         std::int32_t& shotCount, std::int32_t& averageCount,
                         data::DataSetHeader& shotHeader, data::DataSetHeader& averageHeader) {
  shotCount = HeldPoints(shotX, shotY, shotCount);
  averageCount = HeldPoints(averageX, averageY, averageCount);
  if (shotCount < 1 || averageCount < 1) return;

  // With equal grids the tolerance is about a thousandth of one step: enough for rounding, too
  // little to reach a neighbouring point.
  const float e =
      kToleranceFactor * (MeanStep(shotX, shotCount) + MeanStep(averageX, averageCount));
  // With rising X, the curve that ends later has a point at or past each X of the other, so it is
  // the one resampled.
  if (shotX[static_cast<std::size_t>(shotCount)] >
      averageX[static_cast<std::size_t>(averageCount)]) {
    const std::vector<double> grid = averageX;
    Resample(shotX, shotY, shotCount, shotHeader, grid, averageCount, e);
  } else {
    const std::vector<double> grid = shotX;
    Resample(averageX, averageY, averageCount, averageHeader, grid, shotCount, e);
  }
}

void AddShotsToAverages(data::PlotSet& set, std::int16_t count, std::int32_t& totalPoints) {
  if (count < 1) return;
  const int shown = std::clamp<int>(set.PlotCount, 0, kChannels);
  for (int i = 1; i <= shown; ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    data::DataSet& shot = set.Slot[static_cast<std::size_t>(c)];
    data::DataSet& average = set.Slot[static_cast<std::size_t>(c + kAverageSlotOffset)];
    shot.PointCount = HeldPoints(shot.X, shot.Y, shot.PointCount);

    // A first shot, or an average that lost its points: the average starts from this shot.
    const bool start = count == 1 || HeldPoints(average.X, average.Y, average.PointCount) < 1;
    if (start) {
      const auto n = static_cast<std::size_t>(shot.PointCount);
      average.X.assign(shot.X.begin(), shot.X.begin() + static_cast<std::ptrdiff_t>(n) + 1);
      average.Y.assign(n + 1, 0.0);
      average.PointCount = shot.PointCount;
      // The whole header is copied, so the file kind and the comment's count line have to be set
      // after this.
      average.Header = shot.Header;
    }
    average.FileName = "Average" + std::to_string(c);
    average.Header.FileKind = data::kInNoFile;
    UpdateAverageComment(average.Header.Comment, count);
    if (!start) {
      AlignShotAndAverage(shot.X, shot.Y, average.X, average.Y, shot.PointCount, average.PointCount,
                          shot.Header, average.Header);
    }

    // Shots already in the average weigh as much as this one. An average restarted above holds
    // zeros, so it becomes this shot's values whatever the count.
    const double weight = start ? 0.0 : static_cast<double>(count - 1);
    const double divisor = start ? 1.0 : static_cast<double>(count);
    const std::int32_t n = std::min(shot.PointCount, average.PointCount);
    for (std::int32_t p = 1; p <= n; ++p) {
      double& a = average.Y[static_cast<std::size_t>(p)];
      // For shot 3, an average of 4 and a new value of 7 give (2 * 4 + 7) / 3 = 5.
      a = (weight * a + shot.Y[static_cast<std::size_t>(p)]) / divisor;
    }
  }

  // Done after the loop because alignment may have changed a shot's point count. When neither
  // channel 1 nor a valid first channel is shown, totalPoints keeps its value.
  const bool channel1Shown = std::find(set.SlotOrder.begin() + 1, set.SlotOrder.begin() + 1 + shown,
                                       1) != set.SlotOrder.begin() + 1 + shown;
  if (channel1Shown) {
    totalPoints = set.Slot[1].PointCount;
  } else if (shown >= 1 && IsChannel(set.SlotOrder[1])) {
    totalPoints = set.Slot[static_cast<std::size_t>(set.SlotOrder[1])].PointCount;
  }
}

void ClearAverages(data::PlotSet& set) {
  const int shown = std::clamp<int>(set.PlotCount, 0, kChannels);
  for (int i = 1; i <= shown; ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    data::DataSet& average = set.Slot[static_cast<std::size_t>(c + kAverageSlotOffset)];
    average.Header.Comment.clear();
    average.FileName.clear();
  }
  // The values of all four averages go, shown or not, so a channel shown later cannot continue an
  // old mean. One element is left because index 0 is unused.
  for (int c = 1; c <= kChannels; ++c) {
    data::DataSet& average = set.Slot[static_cast<std::size_t>(c + kAverageSlotOffset)];
    average.Y.assign(1, 0.0);
    average.PointCount = 0;
  }
}

}  // namespace acq
