#pragma once
// The axes of the 3-D graph in the 3-D view of the analysis and diode-array windows: titles,
// typed limits, rounded tick steps and fitting an axis to its data. The window's limit boxes
// stand for the three axes in that view: TextXmin / TextXmax the time axis (1), textY3dmin /
// textY3dmax the wavelength axis (2), TextYmin / TextYmax the value axis (3).

#include <QString>
#include <string>
#include <vector>

class QLineEdit;

namespace graph {

class Graph3D;
class GraphWindow;

// "Time (<X unit>)", "Wavelength (nm)" and the Y unit.
void Set3DAxisTitles(Graph3D& graph, const std::string& xUnit, const std::string& yUnit);

// Key handler of the six boxes in the 3-D view; boxName is "Xmin", "Xmax", "Ymin", "Ymax",
// "Zmin" or "Zmax". Enter (13) applies the pair when the maximum exceeds the minimum (else
// beeps), rewrites both boxes with their own numbers in 4 significant digits, cancels the key and
// gives the focus back to the box of that name. Digits, ".", "-", "e" and Backspace pass; other
// keys beep and are cancelled (key := 0). Keeps no range record and calls nothing on the window.
void Apply3DAxisLimits(int& key, const QString& boxName, QLineEdit& minBox, QLineEdit& maxBox,
                       Graph3D& graph, GraphWindow& window);

// Tick step of the axis from its current range (the rounded step of the 2-D axes); a range
// narrower than 1e-300 keeps its limits and gets 0.2.
void Set3DAxisTicks(Graph3D& graph, int axis);

// The value axis fitted to the data (Zscale, the window's activation), its ticks and boxes.
void AutoScale3DZAxis(Graph3D& graph, GraphWindow& window, bool showStatus);

// Axis 1 (2) set to the first and last value of the time (wavelength) vector, with its boxes and
// ticks. An empty vector changes nothing.
void Scale3DXAxisToData(Graph3D& graph, GraphWindow& window, const std::vector<double>& times,
                        bool showStatus);
void Scale3DYAxisToData(Graph3D& graph, GraphWindow& window, const std::vector<double>& wavelengths,
                        bool showStatus);

// maxBox := the axis maximum, minBox := its minimum, in 4 significant digits.
void Show3DAxisLimits(Graph3D& graph, int axis, QLineEdit& minBox, QLineEdit& maxBox);

// Text of a 3-D limit: 4 significant digits. "0" only for an exact 0 and for the 1e-300 that
// marks a first point's time or a point with no data, which is no value of its own.
QString Axis3DLimitText(double value);

}  // namespace graph
