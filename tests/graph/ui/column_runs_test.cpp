// Column runs drawn as lines cover exactly the pixels of one-pixel-wide rectangles: clipped,
// moved, at the edges of the image and beyond them, opaque and see-through.

#include "graph/ui/column_runs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPixmap>
#include <random>

namespace graph {
namespace {

const QColor kBackground(20, 40, 60);

struct Way {
  const char* name;
  QSize size;
  QPoint shift;  // the painter's translation
  QRect clip;    // empty: none
  QColor colour;
};

// The runs of ten crowded traces, and the runs that end at or cross each edge of the image.
std::vector<ColumnRun> Runs(QSize size) {
  std::vector<ColumnRun> runs;
  std::mt19937 random(11);
  for (int band = 0; band < 10; ++band) {
    for (int c = -3; c < size.width() + 3; ++c) {
      const int top = band * size.height() / 10 - 4 + static_cast<int>(random() % 9);
      const int height = c % 7 == 0 ? 0 : static_cast<int>(random() % 25);
      runs.push_back({c, top, top + height});
    }
  }
  const int w = size.width(), h = size.height();
  for (const ColumnRun r : {ColumnRun{0, -5, 3}, ColumnRun{w - 1, h - 3, h + 4},
                            ColumnRun{-1, 0, h - 1}, ColumnRun{w, 0, h - 1}, ColumnRun{5, -9, -2},
                            ColumnRun{6, h, h + 2}, ColumnRun{7, -100, h + 100}}) {
    runs.push_back(r);
  }
  return runs;
}

// The runs of Runs(way.size), moved and clipped as `way` says, as one-pixel rectangles or as the
// graph draws them.
void DrawRuns(QPainter& painter, const Way& way, bool asRectangles) {
  painter.translate(way.shift);
  if (!way.clip.isEmpty()) painter.setClipRect(way.clip);
  const std::vector<ColumnRun> runs = Runs(way.size);
  if (asRectangles) {
    QVector<QRect> rects;
    for (const ColumnRun& r : runs)
      rects.push_back(QRect(r.column, r.top, 1, r.bottom - r.top + 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(way.colour);
    painter.drawRects(rects.constData(), static_cast<int>(rects.size()));
  } else {
    QVector<QLine> lines;
    DrawColumnRuns(painter, runs, way.colour, lines);
  }
}

QImage Drawn(const Way& way, QImage::Format format, bool asRectangles) {
  QImage image(way.size, format);
  image.fill(kBackground);
  QPainter painter(&image);
  DrawRuns(painter, way, asRectangles);
  return image;
}

TEST(ColumnRuns, LinesCoverThePixelsOfOnePixelRectangles) {
  const Way ways[] = {
      {"plain", {300, 200}, {0, 0}, {}, QColor(255, 255, 0)},
      {"moved", {300, 200}, {7, -5}, {}, QColor(0, 128, 255)},
      {"clipped inside", {300, 200}, {0, 0}, QRect(20, 15, 250, 160), QColor(255, 0, 0)},
      {"moved and clipped", {300, 200}, {-4, 9}, QRect(3, 2, 290, 190), QColor(0, 200, 0)},
      {"see-through", {300, 200}, {2, 3}, QRect(10, 10, 280, 180), QColor(255, 0, 255, 90)},
  };
  for (const Way& way : ways) {
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, QImage::Format_ARGB32}) {
      SCOPED_TRACE(testing::Message() << way.name << ", format " << format);
      const QImage rects = Drawn(way, format, true);
      const QImage lines = Drawn(way, format, false);
      QImage blank(way.size, format);
      blank.fill(kBackground);
      ASSERT_NE(rects, blank);  // the runs show
      int differ = 0;
      for (int y = 0; y < rects.height(); ++y) {
        for (int x = 0; x < rects.width(); ++x) differ += rects.pixel(x, y) != lines.pixel(x, y);
      }
      EXPECT_EQ(differ, 0);
    }
  }
}

// On a screen scaled up, a run is as wide as a pixel of the painter, not of the device.
TEST(ColumnRuns, AScaledDeviceGetsThePixelsOfRectangles) {
  const Way way{"scaled", {300, 200}, {0, 0}, QRect(4, 4, 290, 190), QColor(0, 90, 200)};
  QImage images[2];
  for (int k = 0; k < 2; ++k) {
    images[k] = QImage(2 * way.size, QImage::Format_ARGB32_Premultiplied);
    images[k].setDevicePixelRatio(2);
    images[k].fill(kBackground);
    QPainter painter(&images[k]);
    DrawRuns(painter, way, k == 0);
  }
  EXPECT_EQ(images[0], images[1]);
}

// The graph draws on its paint buffer, a pixmap.
TEST(ColumnRuns, APixmapGetsThePixelsOfRectanglesToo) {
  const Way way{"pixmap", {400, 300}, {3, 4}, QRect(5, 5, 390, 290), QColor(200, 30, 40)};
  QPixmap withRects(way.size), withLines(way.size);
  for (QPixmap* p : {&withRects, &withLines}) {
    p->fill(Qt::transparent);
    QPainter painter(p);
    DrawRuns(painter, way, p == &withRects);
  }
  EXPECT_EQ(withRects.toImage(), withLines.toImage());
}

}  // namespace
}  // namespace graph
