#include "graph/ui/column_runs.h"

#include <QLine>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QTransform>

namespace graph {

// As vertical lines of a one-pixel pen with square ends, which cover the same pixels as the
// rectangles: the raster engine fills a rectangle a row at a time, a call per row, and a line a
// batch of pixels at a time, at under half the cost for the short runs of a crowded trace. A pen
// of one pixel is one pixel of the device, though: where the device has more pixels than the
// painter (a screen scaled up), the runs stay rectangles.
void DrawColumnRuns(QPainter& painter, const std::vector<ColumnRun>& runs, const QColor& colour,
                    QVector<QLine>& lines) {
  if (painter.deviceTransform().type() > QTransform::TxTranslate) {
    QVector<QRect> rects(static_cast<qsizetype>(runs.size()));
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const ColumnRun& r = runs[i];
      rects[static_cast<qsizetype>(i)] = QRect(r.column, r.top, 1, r.bottom - r.top + 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRects(rects.constData(), static_cast<int>(rects.size()));
    return;
  }
  lines.resize(static_cast<qsizetype>(runs.size()));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ColumnRun& r = runs[i];
    lines[static_cast<qsizetype>(i)] = QLine(r.column, r.top, r.column, r.bottom);
  }
  painter.setPen(QPen(colour, 0, Qt::SolidLine, Qt::SquareCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
}

}  // namespace graph
