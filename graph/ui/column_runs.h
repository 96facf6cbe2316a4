#pragma once
// A trace's column runs on a raster painter: each run fills rows top..bottom of its column, the
// pixels a one-pixel-wide rectangle would fill on an aliased painter.

#include <QColor>
#include <QVector>
#include <vector>

#include "graph/trace_columns.h"

class QLine;
class QPainter;

namespace graph {

// Draws the runs in colour with the painter's clip and transform; the painter's pen and brush
// are left changed. `lines` is scratch space, kept by the caller to spare an allocation at every
// replot.
void DrawColumnRuns(QPainter& painter, const std::vector<ColumnRun>& runs, const QColor& colour,
                    QVector<QLine>& lines);

}  // namespace graph
