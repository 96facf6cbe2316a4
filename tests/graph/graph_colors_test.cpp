/*
 * These tests check the graph colours held in global variables: their text list, the profile
 * section that stores them, the default values and the palette. ColorListText writes the plot
 * area, then the traces, then the graph colour, and ApplyColorList reads them back in that order
 * and also updates the cursor colour. Grid, base line and blank colours are not in that list.
 * Since the state is global, each test has to leave it reset for the next.
 */
#include "graph/graph_colors.h"

#include <gtest/gtest.h>

#include "app/settings_catalogue.h"
#include "core/app_state.h"
#include "graph/graph_state.h"
#include "test_paths.h"

namespace graph {
namespace {

class ColorSettings : public ::testing::Test {
 protected:
  void SetUp() override { ResetGraphState(); }
  void TearDown() override { ResetGraphState(); }
};

TEST_F(ColorSettings, DefaultListIsWhatTheDefaultsWrite) {
  EXPECT_EQ(ColorListText(), kDefaultColorList);
}

TEST_F(ColorSettings, ListRoundTripsEveryColour) {
  gPlotAreaColor = 9437185;
  // A different value per slot reveals traces that are swapped or shifted in the list.
  for (int k = 1; k <= data::kMaxSlots; ++k) gTraceColors[k] = 1000 * k + 7;
  gGraphColor = 0;
  const std::string text = ColorListText();
  EXPECT_EQ(text.find(",,"), std::string::npos);
  // Without this reset the checks below would pass on the values still in memory, even if the list
  // were never applied.
  ResetGraphState();

  ApplyColorList(text);
  EXPECT_EQ(gPlotAreaColor, 9437185);
  for (int k = 1; k <= data::kMaxSlots; ++k) EXPECT_EQ(gTraceColors[k], 1000 * k + 7) << k;
  EXPECT_EQ(gGraphColor, 0);
  EXPECT_EQ(gCursorColor, 8421504);  // follows the light plot area
  EXPECT_EQ(ColorListText(), text);
}

TEST_F(ColorSettings, ShortOrOddListsLeaveMissingColoursZero) {
  ApplyColorList("255");
  EXPECT_EQ(gPlotAreaColor, 255);
  // Missing entries become 0 and do not keep the defaults that SetUp put there.
  for (int k = 1; k <= data::kMaxSlots; ++k) EXPECT_EQ(gTraceColors[k], 0);
  EXPECT_EQ(gGraphColor, 0);

  // An unreadable entry still takes up its place, so -3 lands in trace 3 and the graph colour is
  // the twelfth value, 11.
  ApplyColorList(" 255.6, abc, 1e99, -3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13");
  EXPECT_EQ(gPlotAreaColor, 256);  // leading blank skipped, rounded
  EXPECT_EQ(gTraceColors[1], 0);   // no number
  EXPECT_EQ(gTraceColors[2], 0);   // beyond a 32-bit integer
  EXPECT_EQ(gTraceColors[3], -3);
  EXPECT_EQ(gGraphColor, 11);  // the thirteenth value is ignored
}

TEST_F(ColorSettings, CursorColourContrastsWithPlotArea) {
  // The two plot area values differ by one and pin the exact point where the cursor colour
  // switches.
  ApplyColorList("9437184");
  EXPECT_EQ(gCursorColor, 15790320);
  ApplyColorList("9437185");
  EXPECT_EQ(gCursorColor, 8421504);
}

TEST_F(ColorSettings, RestoreDefaultsKeepsTheBlankColour) {
  ApplyColorList("1, 2, 3");
  // The list comparison below cannot notice these two colours, so they are changed and checked
  // separately.
  gGridColor = gBaseLineColor = 5;
  gBlankColor = 99;
  RestoreDefaultColors();
  EXPECT_EQ(ColorListText(), kDefaultColorList);
  EXPECT_EQ(gGridColor, kDefaultGridColor);
  EXPECT_EQ(gBaseLineColor, kDefaultBaseLineColor);
  EXPECT_EQ(gBlankColor, 99);
  EXPECT_EQ(gCursorColor, 15790320);
}

TEST_F(ColorSettings, ColorsSectionRoundTripsThroughTheProfile) {
  fxtest::TempDir dir;
  core::gProfilePath = dir.file("fluxora.ini");
  gPlotAreaColor = 9437185;
  for (int k = 1; k <= data::kMaxSlots; ++k) gTraceColors[k] = 65536 * k + 3;
  gGraphColor = 1;
  gBaseLineColor = 2;
  gBlankColor = 3;
  gGridColor = 4;
  app::WriteFileSettings();
  EXPECT_NE(fxtest::ReadBytes(core::gProfilePath).find("Colors=" + ColorListText()),
            std::string::npos);

  // The reset makes the values below come from the profile and not from memory.
  ResetGraphState();
  app::ReadFileSettings();
  EXPECT_EQ(gPlotAreaColor, 9437185);
  for (int k = 1; k <= data::kMaxSlots; ++k) EXPECT_EQ(gTraceColors[k], 65536 * k + 3) << k;
  EXPECT_EQ(gGraphColor, 1);
  EXPECT_EQ(gBaseLineColor, 2);
  EXPECT_EQ(gBlankColor, 3);
  EXPECT_EQ(gGridColor, 4);
  EXPECT_EQ(gCursorColor, 8421504);
  // The fixture resets only the graph state, so the core state changed through gProfilePath is
  // reset here; EXPECT failures do not stop the test before this line.
  core::ResetAppState();
}

TEST(ColorPalette, RowsOfEightSwatches) {
  EXPECT_EQ(PaletteColor(0), 16777215);
  EXPECT_EQ(PaletteColor(17), 255);                // row 2: red
  // An index is 8 * row + column, both from 0, so 26 is 3 * 8 + 2. Red is the lowest byte, green
  // counts 256 and blue 65536; index 40 lies past the last swatch and gives 0.
  EXPECT_EQ(PaletteColor(26), 192 + 256 * 64);     // row 3, column 2
  EXPECT_EQ(PaletteColor(39), 128 + 65536 * 128);  // last: purple
  EXPECT_EQ(PaletteColor(40), 0);
}

TEST(CursorColor, FollowsThePlotArea) {
  gPlotAreaColor = 9437185;
  // Assigning the plot area directly does not touch the cursor colour, so the update has to follow
  // each change.
  UpdateCursorColor();
  EXPECT_EQ(gCursorColor, 8421504);
  gPlotAreaColor = 9437184;
  UpdateCursorColor();
  EXPECT_EQ(gCursorColor, 15790320);
  // This test has no fixture to restore the globals, so it does so itself.
  ResetGraphState();
}

}  // namespace
}  // namespace graph
