#pragma once
// The graph colour settings as the profile holds them ("Colors" list) and the editing model of
// the colour dialog. Colours are 24-bit values R + 256 G + 65536 B.

#include <array>
#include <cstdint>
#include <string>

namespace graph {

// The profile's default "Colors" list: plot area, the ten trace colours, graph frame.
inline constexpr const char* kDefaultColorList =
    "7231054, 12189695, 8781696, 16760973, 255, 65535, 16776960, 16777215, 16711935, 52224, "
    "12632319, 16769242";

// gPlotAreaColor, gTraceColors(1..10), gGraphColor as whole numbers joined by ", ".
std::string ColorListText();

// Sets gPlotAreaColor, gTraceColors(1..10) and gGraphColor from a "Colors" list cut at each
// ", ": each piece is read as a leading number and rounded; missing pieces give 0, pieces beyond
// the twelfth are ignored, and a value that is no 32-bit integer gives 0. Then the cursor colour
// follows the plot area.
void ApplyColorList(std::string list);

// The dialog's Default: plot area and trace colours from the default list, grid, baseline and
// frame colours to their defaults, cursor colour recomputed. The blank colour is left alone.
void RestoreDefaultColors();

// Swatch n (0..39) of the dialog's palette, 5 rows of 8.
std::int32_t PaletteColor(int n);

// What the colour dialog edits: one preview colour per element, applied to the settings only by
// Apply (or replaced by the defaults with Default).
class ColorDialogModel {
 public:
  // Element codes (SelectedObject).
  static constexpr int kPlotArea = 0;  // 1..10: trace colour n
  static constexpr int kBaseLine = 11;
  static constexpr int kGrid = 12;
  static constexpr int kBorder = 13;
  static constexpr int kElementCount = 14;

  // Previews from the current settings, plot area selected.
  void load();

  int selectedObject() const { return selected_; }
  void select(int element);
  std::int32_t preview(int element) const;
  std::int32_t selectedColor() const { return preview(selected_); }

  // The selected element takes swatch n's colour (n outside 0..39: nothing).
  void pickSwatch(int n);
  // The selected element takes r + 256 g + 65536 b (each clamped to 0..255).
  void setRgb(int r, int g, int b);

  // Red, green and blue of the selected element's preview.
  std::array<int, 3> selectedRgb() const;

  // The settings take the previews (trace, plot area, grid, baseline, frame), then the cursor
  // colour follows.
  void apply() const;
  // The settings take their defaults at once and the previews follow them.
  void restoreDefaults();

 private:
  int selected_ = kPlotArea;
  std::array<std::int32_t, kElementCount> preview_{};
};

// gCursorColor contrasting with the plot area: grey on a light area, near white on a dark one.
void UpdateCursorColor();

}  // namespace graph
