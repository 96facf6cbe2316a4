/*
 * Paints the three pictures with QPainter into pixmaps of the size the caller asks for, so no
 * image files are needed. Each function fills a fresh pixmap, draws from back to front and returns
 * it; nothing is shared between calls. Positions follow from the size, but pen widths and a few
 * small margins are fixed in pixels, so very small pictures look coarser. A QGuiApplication must
 * exist before any of them is called, as QPixmap requires.
 */
#include "app/ui/about_artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace app {
namespace {

// A new QPixmap has undefined content, so it is filled before anything is painted on it.
QPixmap blank(int w, int h, const QColor& fill) {
  QPixmap pixmap(w, h);
  pixmap.fill(fill);
  return pixmap;
}

}  // namespace

QPixmap DrawBanner(int width, int height) {
  QPixmap pixmap = blank(width, height, Qt::black);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  // A first-order rise across the whole banner, behind the name.
  QPainterPath trace;
  for (int x = 0; x <= width; x += 2) {
    const double t = double(x) / width;
    // The curve starts 6 pixels above the bottom and flattens near the top: with a height of 60, y
    // goes from 54 at the left to about 8.3 at the right.
    const double y = height - 6 - (height - 14) * (1 - std::exp(-5 * t));
    if (x == 0) {
      trace.moveTo(x, y);
    } else {
      trace.lineTo(x, y);
    }
  }
  p.setPen(QPen(QColor(255, 150, 40), 2));
  p.drawPath(trace);

  QFont font("Sans Serif");
  font.setBold(true);
  // The size is in pixels, not points, so the name keeps its share of the banner on any screen: a
  // height of 60 gives 36.
  font.setPixelSize(height * 6 / 10);
  font.setLetterSpacing(QFont::PercentageSpacing, 110);
  p.setFont(font);
  QLinearGradient shade(0, 0, 0, height);
  shade.setColorAt(0, QColor(220, 250, 255));
  shade.setColorAt(1, QColor(40, 170, 230));
  p.setPen(QPen(QBrush(shade), 1));
  p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, "FLUX-ORA");
  return pixmap;
}

QPixmap DrawMixerPicture(int side) {
  QPixmap pixmap = blank(side, side, QColor(250, 250, 245));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The drawing is laid out on a grid of 12 units a side; a side of 72 makes one unit 6 pixels.
  const double u = side / 12.0;
  p.setPen(QPen(QColor(40, 40, 60), 1.2));
  // Two syringes, plungers at the top.
  const QColor fluids[2] = {QColor(90, 160, 230), QColor(230, 120, 90)};
  for (int i = 0; i < 2; ++i) {
    // The barrels start at 2 and 7 units and are 3 wide, so their centres are at 3.5 and 8.5,
    // where the lines to the mixer begin.
    const double x = u * (2 + 5 * i);
    p.setBrush(QColor(225, 230, 235));
    p.drawRect(QRectF(x, u * 1, u * 3, u * 6));
    p.setBrush(fluids[i]);
    p.drawRect(QRectF(x, u * 3.5, u * 3, u * 3.5));
    p.setBrush(QColor(70, 70, 80));
    p.drawRect(QRectF(x + u * 0.5, u * 0.2, u * 2, u * 0.8));
  }
  // Lines into the mixer, then the observation cell.
  p.setPen(QPen(QColor(40, 40, 60), 1.5));
  p.drawLine(QPointF(u * 3.5, u * 7), QPointF(u * 6, u * 9));
  p.drawLine(QPointF(u * 8.5, u * 7), QPointF(u * 6, u * 9));
  p.setBrush(QColor(160, 110, 200));
  // Drawn last, the cell covers the point where the two lines meet: its top is at 8.4 units and
  // they join at 9.
  p.drawEllipse(QPointF(u * 6, u * 9.8), u * 1.4, u * 1.4);
  return pixmap;
}

QPixmap DrawTracePicture(int side) {
  QPixmap pixmap = blank(side, side, QColor(250, 250, 245));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double m = side / 8.0;
  p.setPen(QPen(QColor(40, 40, 60), 1.2));
  p.drawLine(QPointF(m, m * 0.6), QPointF(m, side - m));
  p.drawLine(QPointF(m, side - m), QPointF(side - m * 0.6, side - m));
  const double w = side - 2 * m, h = side - 2.2 * m;
  QPainterPath curve;
  for (int i = 0; i <= 40; ++i) {
    const double t = i / 40.0;
    // The last 2 pixels lift the curve off the time axis. With a side of 72, y runs from 8.8 at
    // the start to about 60 at the end, and the axis is at 63.
    const QPointF pt(m + w * t, side - m - h * std::exp(-4 * t) - 2);
    if (i == 0) {
      curve.moveTo(pt);
    } else {
      curve.lineTo(pt);
    }
  }
  p.setPen(QPen(QColor(200, 60, 40), 1.6));
  p.drawPath(curve);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 110, 200));
  for (int i = 1; i <= 9; ++i) {
    const double t = i / 10.0;
    // The scatter is computed, not random, so the picture is the same each time. It stays within
    // 1.8 pixels: i = 1 gives -0.6, i = 3 gives 1.8 and i = 7 gives -1.8.
    const double noise = ((i * 37) % 7 - 3) * 0.6;
    p.drawEllipse(QPointF(m + w * t, side - m - h * std::exp(-4 * t) - 2 + noise), 1.6, 1.6);
  }
  return pixmap;
}

}  // namespace app
