// The overview bar's arithmetic: share of the trace in view, rectangle on the track, dragging,
// and the file size labels.

#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "graph/overview_bar.h"
#include "test_paths.h"

namespace graph {
namespace {

TEST(OverviewBar, ShareOfTheTraceInViewAndItsCaption) {
  struct Case {
    double first, last, xMin, xMax;
    const char* caption;
  };
  const Case cases[] = {
      {0, 100, 20, 30, "Display 10 % of Active File"},
      {0, 100, 0, 0.5, "Display 0.50 % of Active File"},
      {0, 100, 50, 150, "Display 50 % of Active File"},
      {0, 100, 200, 300, "Display 0 % of Active File"},
      {0, 100, -50, -10, "Display 0 % of Active File"},
      {0, 100, -10, 200, "Display 100 % of Active File"},
      {0, 1000, 0, 372, "Display 37 % of Active File"},
      {0, 1000, 0, 3.72, "Display 0.37 % of Active File"},
      {0, 1000, 0, 365, "Display 36 % of Active File"},  // halves to the even neighbour
      {0, 1000, 0, 375, "Display 38 % of Active File"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayedShareCaption(DisplayedShare(c.first, c.last, c.xMin, c.xMax)), c.caption)
        << c.xMin << ".." << c.xMax;
  }
  // The decimal mark stays "." whatever the locale.
  core::gDecimalSeparator = ",";
  EXPECT_EQ(DisplayedShareCaption(0.5), "Display 0.50 % of Active File");
  core::gDecimalSeparator = ".";
}

TEST(OverviewBar, RectangleOnTheTrackAndDragging) {
  // View 20..30 of 0..100 on a 200-pixel track.
  auto r = OverviewRectFor(0, 100, 20, 30, 200);
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->left, 40);
  EXPECT_DOUBLE_EQ(r->width, 20);
  // Never narrower than 10 pixels, never clipped to the track.
  r = OverviewRectFor(0, 100, 0, 0.5, 200);
  EXPECT_DOUBLE_EQ(r->width, 10);
  r = OverviewRectFor(0, 100, 150, 250, 200);
  EXPECT_DOUBLE_EQ(r->left, 300);
  // A trace whose first X equals its last has no bar.
  EXPECT_FALSE(OverviewRectFor(5, 5, 0, 10, 200));

  // The left edge back to an axis minimum, also past the track's end.
  EXPECT_DOUBLE_EQ(OverviewDragMinimum(0, 100, 40, 200), 20);
  EXPECT_DOUBLE_EQ(OverviewDragMinimum(0, 100, 260, 200), 130);

  float offset = -1;
  EXPECT_TRUE(BeginOverviewDrag(40, 20, 40, offset));
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(BeginOverviewDrag(40, 20, 60, offset));
  EXPECT_EQ(offset, 20);
  EXPECT_FALSE(BeginOverviewDrag(40, 20, 60.5f, offset));
  EXPECT_FALSE(BeginOverviewDrag(40, 20, 39, offset));
}

TEST(OverviewBar, TraceSpanInDisplayUnits) {
  data::PlotSet set;
  set.ActiveSlot = 2;
  set.Slot[2].Header.FirstX = 0.5f;
  set.Slot[2].Header.LastX = 2;
  set.XUnit = "s";
  double first = 0, last = 0;
  ActiveTraceSpan(set, first, last);
  EXPECT_EQ(first, 0.5);
  EXPECT_EQ(last, 2);
  set.XMilli = -1;
  ActiveTraceSpan(set, first, last);
  EXPECT_EQ(first, 500);
  EXPECT_EQ(last, 2000);
  // Wavelengths shown as wavenumbers: the ends exchange.
  set.XUnit = "nm";
  set.Slot[2].Header.FirstX = 400;
  set.Slot[2].Header.LastX = 500;
  ActiveTraceSpan(set, first, last);
  EXPECT_DOUBLE_EQ(first, 20000);
  EXPECT_DOUBLE_EQ(last, 25000);
}

TEST(OverviewBar, FileSizeAndPointLabels) {
  fxtest::TempDir dir;
  const std::string path = dir.file("trace.fxw");
  fxtest::WriteBytes(path, std::string(1234, 'x'));

  struct Case {
    const char* what;
    std::int16_t fileKind;
    std::int16_t decimation;
    std::string file;
    const char* bytes;
    const char* points;
  };
  const Case cases[] = {
      {"acquired, never saved", data::kInNoFile, 0, "", "", "101 Points"},
      {"read from a file", data::kBinaryTraceFile, 0, path, " 1234 Bytes", "101 Points"},
      {"decimated huge trace", data::kBinaryTraceFile, 8, path, " 1234 Bytes", "800000 Points"},
      {"file gone since loading", data::kAsciiTraceFile, 0, dir.file("gone.fxa"), "", "101 Points"},
  };
  for (const Case& c : cases) {
    data::PlotSet set;
    set.ActiveSlot = 3;
    data::DataSet& s = set.Slot[3];
    s.PointCount = 101;
    s.FileName = c.file.empty() ? "Tmp0001" : c.file;
    s.Header.FileKind = c.fileKind;
    s.Header.Decimation = c.decimation;
    s.Header.PointCount = 800000;
    EXPECT_EQ(FileBytesText(set), c.bytes) << c.what;
    EXPECT_EQ(FilePointsText(set), c.points) << c.what;
  }
}

}  // namespace
}  // namespace graph
