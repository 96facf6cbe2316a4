#pragma once
// The checks of the processing parameter dialogs (smoothing, linear and logarithmic
// resampling, base line): what a typed value is taken as, what is refused with which text, and
// what is stored. The dialogs only show the texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fit/processing_params.h"

namespace analysis {

// The number a typed text starts with, "." or "," as the decimal mark whatever the locale (see
// core::TypedValue), 0 when it starts with none.
double LeadingNumber(std::string_view text);

// A time of the LogSampling dialog (stored in s) as its box shows it: in ms, to six significant
// digits.
std::string LogSamplingTimeText(float seconds);
// LogSampling OK: times typed in ms are stored in s. A refusal returns its text and stores
// nothing. A box still showing its stored time (LogSamplingTimeText) keeps that time.
std::optional<std::string> AcceptLogSampling(std::string_view stopMs, std::string_view deadMs,
                                             std::string_view perDecade,
                                             fit::ProcessingParams& params);
// AverageFilter Proceed: the count is stored even when refused.
std::optional<std::string> AcceptSmoothing(std::string_view points, fit::ProcessingParams& params);
// LinSampling OK, against ReductionSourceCount.
std::optional<std::string> AcceptLinSampling(std::string_view factor,
                                             fit::ProcessingParams& params);

// " Baseline" or " Baseline (between lines 1-2)"; other names take lines 0-2.
std::string LinesCaption(const std::string& name, bool linesOn);

}  // namespace analysis
