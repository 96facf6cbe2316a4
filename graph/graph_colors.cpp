/*
 * Converts the graph colours between the global settings, their text list and the previews of the
 * colour dialog. The list runs plot area, trace colours 1..10, frame, and writing and reading must
 * keep that order. The dialog model loads the globals into its previews, edits one selected
 * element at a time and writes the globals back only in apply or restoreDefaults. Whatever sets
 * the plot area here recomputes the cursor colour afterwards, since that is derived from it.
 */
#include "graph/graph_colors.h"

#include <cmath>
#include <limits>

#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "graph/graph_state.h"

namespace graph {

namespace {

// Stored row by row, 8 swatches to a row, so swatch n is in row n / 8 and column n % 8, both from
// 0; the source lines hold 5 each and do not show the rows.
constexpr std::array<std::array<int, 3>, 40> kPalette = {{
    {255, 255, 255}, {255, 192, 192}, {255, 224, 192}, {255, 255, 192}, {192, 255, 192},
    {192, 255, 255}, {192, 192, 255}, {255, 192, 255}, {224, 224, 224}, {255, 128, 128},
    {255, 192, 128}, {255, 255, 128}, {128, 255, 128}, {128, 255, 255}, {128, 128, 255},
    {255, 128, 255}, {192, 192, 192}, {255, 0, 0},     {255, 128, 0},   {255, 255, 0},
    {0, 255, 0},     {0, 255, 255},   {0, 0, 255},     {255, 0, 255},   {128, 128, 128},
    {192, 0, 0},     {192, 64, 0},    {192, 192, 0},   {0, 192, 0},     {0, 192, 192},
    {0, 0, 192},     {192, 0, 192},   {64, 64, 64},    {128, 0, 0},     {128, 64, 0},
    {128, 128, 0},   {0, 128, 0},     {0, 128, 128},   {0, 0, 128},     {128, 0, 128},
}};

// Red is the lowest byte: (255, 128, 0) gives 255 + 256 * 128 = 33023. Each part must be 0..255 or
// it spills into the next.
std::int32_t Compose(int r, int g, int b) {
  return r + 256 * g + 65536 * b;
}

std::int32_t ListValue(const std::string& piece) {
  const double v = core::RoundHalfEven(core::ParseNumberPrefix(piece));
  // Checked before the cast, because converting a NaN or an out-of-range double to an integer is
  // undefined.
  if (!std::isfinite(v) || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(v);
}

// Cuts `list` into its first `count` values; missing values are 0.
std::array<std::int32_t, 12> SplitColorList(std::string list, int count) {
  // Starts as zeros, which is what missing pieces keep; count must not exceed 12.
  std::array<std::int32_t, 12> values{};
  for (int i = 0; i < count && !list.empty(); ++i) {
    std::string head;
    core::SplitAtSeparator(list, head, ", ");
    values[static_cast<std::size_t>(i)] = ListValue(head);
  }
  return values;
}

}  // namespace

std::string ColorListText() {
  std::string text = std::to_string(gPlotAreaColor);
  for (int k = 1; k <= data::kMaxSlots; ++k) text += ", " + std::to_string(gTraceColors[k]);
  text += ", " + std::to_string(gGraphColor);
  return text;
}

void ApplyColorList(std::string list) {
  const auto v = SplitColorList(std::move(list), 12);
  gPlotAreaColor = v[0];
  for (int k = 1; k <= data::kMaxSlots; ++k) gTraceColors[k] = v[static_cast<std::size_t>(k)];
  gGraphColor = v[11];
  graph::UpdateCursorColor();
}

void RestoreDefaultColors() {
  // Only 11 values are cut: the frame colour, twelfth in the list, comes from its own constant
  // below.
  const auto v = SplitColorList(kDefaultColorList, 11);
  gPlotAreaColor = v[0];
  for (int k = 1; k <= data::kMaxSlots; ++k) gTraceColors[k] = v[static_cast<std::size_t>(k)];
  gGridColor = kDefaultGridColor;
  gBaseLineColor = kDefaultBaseLineColor;
  gGraphColor = kDefaultGraphColor;
  graph::UpdateCursorColor();
}

std::int32_t PaletteColor(int n) {
  if (n < 0 || n >= static_cast<int>(kPalette.size())) return 0;
  const auto& c = kPalette[static_cast<std::size_t>(n)];
  return Compose(c[0], c[1], c[2]);
}

void ColorDialogModel::load() {
  selected_ = kPlotArea;
  preview_[kPlotArea] = gPlotAreaColor;
  for (int k = 1; k <= data::kMaxSlots; ++k)
    preview_[static_cast<std::size_t>(k)] = gTraceColors[k];
  preview_[kBaseLine] = gBaseLineColor;
  preview_[kGrid] = gGridColor;
  preview_[kBorder] = gGraphColor;
}

void ColorDialogModel::select(int element) {
  // An unknown code leaves the selection as it was, so selected_ stays a valid index and
  // pickSwatch and setRgb can use it unchecked.
  if (element >= 0 && element < kElementCount) selected_ = element;
}

std::int32_t ColorDialogModel::preview(int element) const {
  if (element < 0 || element >= kElementCount) return 0;
  return preview_[static_cast<std::size_t>(element)];
}

void ColorDialogModel::pickSwatch(int n) {
  if (n < 0 || n >= static_cast<int>(kPalette.size())) return;
  preview_[static_cast<std::size_t>(selected_)] = PaletteColor(n);
}

void ColorDialogModel::setRgb(int r, int g, int b) {
  auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  preview_[static_cast<std::size_t>(selected_)] = Compose(clamp(r), clamp(g), clamp(b));
}

std::array<int, 3> ColorDialogModel::selectedRgb() const {
  const std::int32_t c = selectedColor();
  // Undoes Compose: 33023 gives 255, 128 and 0.
  return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
}

void ColorDialogModel::apply() const {
  for (int k = 1; k <= data::kMaxSlots; ++k)
    gTraceColors[k] = preview_[static_cast<std::size_t>(k)];
  gPlotAreaColor = preview_[kPlotArea];
  gGridColor = preview_[kGrid];
  gBaseLineColor = preview_[kBaseLine];
  gGraphColor = preview_[kBorder];
  graph::UpdateCursorColor();
}

void ColorDialogModel::restoreDefaults() {
  RestoreDefaultColors();
  // load selects the plot area again, so the user's selection is kept aside and put back.
  const int keep = selected_;
  load();
  selected_ = keep;
}

void UpdateCursorColor() {
  // Compares the packed value, in which blue weighs most: 9437184 is 144 * 65536. The default plot
  // area, 7231054, lies below it and gets 15790320, which is 240 in each part; above it the cursor
  // takes 128 in each part.
  gCursorColor = gPlotAreaColor > 9437184 ? 8421504 : 15790320;
}

}  // namespace graph
