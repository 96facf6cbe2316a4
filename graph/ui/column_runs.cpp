#include "graph/ui/column_runs.h"

#include <QLine>
#include <QPainter>
#include <QPen>

namespace graph {

// As vertical lines of a one-pixel pen with square ends, which cover the same pixels as the
// rectangles: the raster engine fills a rectangle a row at a time, a call per row, and a line a
// batch of pixels at a time, at under half the cost for the short runs of a crowded trace.
void DrawColumnRuns(QPainter& painter, const std::vector<ColumnRun>& runs, const QColor& colour,
                    QVector<QLine>& lines) {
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
