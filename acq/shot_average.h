#pragma once
// The running average of the kinetics window's shots: channel c's average lives in slot c + 4,
// on the time axis of its channel. Each shown channel is averaged on its own grid and with its
// own point count, whichever channels were acquired.
//
// Arrays are 1-based (index 0 unused).

#include <cstdint>
#include <string>
#include <vector>

#include "data/data_set_header.h"
#include "data/plot_set.h"

namespace acq {

// A comment holds at most this many characters in a trace file.
inline constexpr std::size_t kMaxCommentLength = 240;

// "Average of" + n in the plain number form (a leading blank) + " file(s).".
std::string AverageCountLine(std::int32_t n);

// Rewrites the count line of an average comment for n shots: the line for n - 1 (found without
// regard to case) becomes the line for n; without it, the line for n and CR LF go in front of
// the comment, unless that makes it longer than kMaxCommentLength (then nothing changes).
void UpdateAverageComment(std::string& comment, std::int32_t n);

// Brings a shot and its average onto one X grid: the curve that ends later (by its last X) is
// resampled onto the other's X (the average when both end together), taking the other's X,
// point count, first and last X. A point of the target takes the source point that lies within
// a tolerance of it or the first one past it; equal grids leave the source unchanged. Counts
// are brought within what the arrays hold; a curve without points is left alone.
void AlignShotAndAverage(std::vector<double>& shotX, std::vector<double>& shotY,
                         std::vector<double>& averageX, std::vector<double>& averageY,
                         std::int32_t& shotCount, std::int32_t& averageCount,
                         data::DataSetHeader& shotHeader, data::DataSetHeader& averageHeader);

// Adds the shots shown (slots SlotOrder(1..PlotCount), channels 1..4) to their averages, the
// shot being number `count` (1: the averages start from these shots, with their X, point counts
// and headers). Each average is named "Average" + its channel, marked unsaved and gets its
// comment's count line; from the second shot on, shot and average are aligned first; then each
// point of the average becomes the running mean, every shot weighing the same. totalPoints
// takes the point count of channel 1 when it is shown, else that of the first channel shown.
void AddShotsToAverages(data::PlotSet& set, std::int16_t count, std::int32_t& totalPoints);

// Empties the averages of the shown channels: comment, name and values (slots 5..8).
void ClearAverages(data::PlotSet& set);

}  // namespace acq
