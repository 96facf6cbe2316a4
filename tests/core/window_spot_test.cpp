// The spot a window kept above the others takes so that it covers no control: nearest the place
// it would take, clear of every rectangle to keep clear, inside the screen; and when nothing is
// clear, the spot covering least.

#include "core/window_spot.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using core::ClearSpot;

const QRect kScreen(0, 0, 1000, 800);
const QRect kMenus(0, 0, 1000, 100);  // menus and toolbars across the top

struct SpotCase {
  const char* what;
  QSize frame;
  std::vector<QRect> keepClear;
  QPoint preferred;
  QPoint expected;
  bool clear;
  std::vector<QRect> ratherClear = {};  // windows staying above the one placed
};

class ClearSpotTest : public ::testing::TestWithParam<SpotCase> {};

TEST_P(ClearSpotTest, TakesTheNearestClearSpot) {
  const SpotCase& c = GetParam();
  const core::WindowSpot spot =
      ClearSpot(kScreen, c.frame, c.keepClear, c.preferred, c.ratherClear);
  EXPECT_EQ(spot.topLeft, c.expected);
  EXPECT_EQ(spot.clear, c.clear);
  const QRect placed(spot.topLeft, c.frame);
  if (c.frame.width() <= kScreen.width() && c.frame.height() <= kScreen.height()) {
    EXPECT_TRUE(kScreen.contains(placed));
  }
  if (c.clear) {
    for (const QRect& r : c.keepClear) EXPECT_FALSE(placed.intersects(r)) << r.x() << "," << r.y();
    for (const QRect& r : c.ratherClear) EXPECT_FALSE(placed.intersects(r)) << r.x() << "," << r.y();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearSpotTest,
    ::testing::Values(
        SpotCase{"nothing to avoid: where it was asked", {300, 200}, {}, {40, 50}, {40, 50}, true},
        SpotCase{"asked beyond the screen: pulled back in",
                 {300, 200},
                 {},
                 {900, 700},
                 {700, 600},
                 true},
        SpotCase{"under the toolbars when that is clear",
                 {300, 200},
                 {kMenus},
                 {0, 100},
                 {0, 100},
                 true},
        SpotCase{"asked over the toolbars: just below them",
                 {300, 200},
                 {kMenus},
                 {0, 0},
                 {0, 100},
                 true},
        // A run button 50 px under the toolbars: below it is nearer than right of it.
        SpotCase{"a button under the corner: below it",
                 {300, 300},
                 {kMenus, QRect(50, 150, 80, 30)},
                 {0, 100},
                 {0, 180},
                 true},
        // Buttons down the left, along the bottom and one in the middle: under the middle one is
        // nearer than right of it.
        SpotCase{"between buttons: the nearest gap",
                 {400, 300},
                 {kMenus, QRect(0, 100, 40, 700), QRect(0, 760, 1000, 40), QRect(300, 300, 40, 40)},
                 {0, 100},
                 {40, 340},
                 true},
        // A window taller than the room under the toolbars covers the least it can: part of
        // them, not the button at the bottom.
        SpotCase{"no clear spot: the least covered",
                 {300, 760},
                 {kMenus, QRect(0, 780, 100, 20)},
                 {0, 100},
                 {100, 40},
                 false},
        // Run buttons down the left, a window that stays on top on the right: lying under that
        // window hides far more of the one placed than covering one button would, yet the
        // button is what the user must reach.
        SpotCase{"no clear spot: under a window staying above rather than over a button",
                 {500, 400},
                 {kMenus, QRect(20, 110, 100, 40), QRect(20, 300, 100, 40),
                  QRect(20, 500, 100, 40), QRect(20, 700, 100, 40)},
                 {0, 100},
                 {120, 100},
                 false,
                 {QRect(450, 100, 550, 700)}},
        SpotCase{"a window staying above left clear when there is room",
                 {300, 300},
                 {kMenus},
                 {600, 100},
                 {150, 100},
                 true,
                 {QRect(450, 100, 550, 700)}},
        SpotCase{"larger than the screen: its top-left",
                 {1200, 900},
                 {kMenus},
                 {0, 100},
                 {0, 0},
                 false}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// No spot clear at the window's size: the room between what it must leave clear, down to its least
// size, that keeps most of the window, nearest where it would go; none when no room is that large.
TEST(ClearRoomTest, TakesTheLargestRoomLeftClear) {
  struct Case {
    const char* what;
    QSize wanted;
    QSize least;
    std::vector<QRect> keepClear;
    QRect expected;
  } const cases[] = {
      // A window beside the main window at the right, from under the toolbars to the bottom.
      {"beside a window at the right: all of the room at its left",
       {660, 550}, {220, 170}, {kMenus, QRect(506, 200, 494, 600)}, QRect(0, 100, 506, 550)},
      {"the room larger than the window: its own size, where it would go",
       {300, 200}, {220, 170}, {kMenus, QRect(506, 200, 494, 600)}, QRect(0, 100, 300, 200)},
      // The strip above that window is wider, the room beside it larger: the larger is taken.
      {"two rooms: the one that keeps more of it",
       {900, 600}, {220, 60}, {kMenus, QRect(300, 200, 700, 600)}, QRect(0, 100, 300, 600)},
      // Beside the button the room runs down to the bottom: more than above it.
      {"a button in the room: the larger part of it clear of the button",
       {900, 700}, {220, 170}, {kMenus, QRect(500, 0, 500, 800), QRect(0, 500, 80, 30)},
       QRect(80, 100, 420, 700)},
      {"no room as large as its least size",
       {660, 550}, {220, 170}, {kMenus, QRect(150, 100, 850, 700)}, QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect room = core::ClearRoom(kScreen, c.wanted, c.least, c.keepClear, {0, 100});
    EXPECT_EQ(room, c.expected) << room.x() << "," << room.y() << " " << room.width() << "x"
                                << room.height();
  }
}

}  // namespace
