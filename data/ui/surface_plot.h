#pragma once
// Hands a 3-D data set to a surface series: wavelengths along X, values along Y, times along Z.
// Long sets are thinned in time (SurfaceTimeIndexes) so the surface stays quick to draw; the
// data set itself is not changed.

#include "data/data3d.h"

class QSurface3DSeries;

namespace data {

void PlotSurface3D(QSurface3DSeries& series, const Data3D& data);

}  // namespace data
