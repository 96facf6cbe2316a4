/*
 * Builds a new array with one row for each kept time and one point per wavelength in it, then
 * hands it to the series' proxy, which takes ownership and drops the array it held. Inconsistent
 * data gives an empty array, so the old surface disappears.
 */
#include "data/ui/surface_plot.h"

#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>

namespace data {

void PlotSurface3D(QSurface3DSeries& series, const Data3D& data) {
  auto* rows = new QSurfaceDataArray;
  if (data.isConsistent()) {
    const std::vector<std::int32_t> kept =
        SurfaceTimeIndexes(static_cast<std::int32_t>(data.timeCount()));
    rows->reserve(static_cast<qsizetype>(kept.size()));
    const qsizetype nW = static_cast<qsizetype>(data.wavelengthCount());
    for (std::int32_t t : kept) {
      // Created at full width because setPosition fills existing elements.
      auto* row = new QSurfaceDataRow(nW);
      const float z = static_cast<float>(data.Times[static_cast<std::size_t>(t)]);
      for (qsizetype w = 0; w < nW; ++w) {
        (*row)[w].setPosition(
            QVector3D(static_cast<float>(data.Wavelengths[static_cast<std::size_t>(w)]),
                      static_cast<float>(
                          data.value(static_cast<std::size_t>(w), static_cast<std::size_t>(t))),
                      z));
      }
      rows->append(row);
    }
  }
  series.dataProxy()->resetArray(rows);
}

}  // namespace data
