/*
 * Checks how a Data3D set becomes the rows and columns of a surface series: the times are thinned
 * into rows, the wavelengths all stay as columns, and an empty set leaves no row.
 */
#include "data/ui/surface_plot.h"

#include <gtest/gtest.h>

#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>

namespace {

TEST(PlotSurface3D, KeepsEveryWavelengthOfTheThinnedTimes) {
  data::Data3D d;
  d.resize(3, 450);
  for (std::size_t t = 0; t < 450; ++t) {
    d.Times[t] = 0.01 * static_cast<double>(t);
    for (std::size_t w = 0; w < 3; ++w) d.value(w, t) = static_cast<double>(w * 1000 + t);
  }
  d.Wavelengths = {400, 500, 600};
  QSurface3DSeries series;
  data::PlotSurface3D(series, d);
  const QSurfaceDataProxy* proxy = series.dataProxy();
  // Keeping one time in three makes 150 rows of the 450 times, so value(2, 3) = 2 * 1000 + 3 is
  // found at row 1.
  ASSERT_EQ(proxy->rowCount(), 150);
  ASSERT_EQ(proxy->columnCount(), 3);
  // Row 1 is time index 3; column 2 is 600 nm.
  const QVector3D p = proxy->itemAt(1, 2)->position();
  EXPECT_FLOAT_EQ(p.x(), 600);
  EXPECT_FLOAT_EQ(p.y(), 2003);
  EXPECT_FLOAT_EQ(p.z(), 0.03f);
}

TEST(PlotSurface3D, EmptySetClearsTheSeries) {
  QSurface3DSeries series;
  data::PlotSurface3D(series, data::Data3D{});
  EXPECT_EQ(series.dataProxy()->rowCount(), 0);
}

}  // namespace
