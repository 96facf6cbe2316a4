#pragma once
// Two-trace commands and the translation of the analysis window without its widgets: the
// anisotropy display inversion, the thermal analysis pair, and moving a trace to a new origin.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/plot_set.h"

namespace analysis {

// The pair of slots a two-trace command works on: the two traces of a window holding exactly
// two, else the active and the second active trace (both set). None otherwise.
std::optional<std::pair<int, int>> TracePair(const data::PlotSet& set);

// Anisotropy inversion, mode 1 EMFA (g = 0.5) or 2 T-format (g = 2): an anisotropy and
// fluorescence pair becomes the polarised pair Vh, Vv, or the other way. Returns the message
// refusing it (nothing changed) or none when done.
std::optional<std::string> InvertAnisotropy(data::PlotSet& set, int mode);

// Thermal analysis: the temperature trace ("°C") and the signal of the pair. On success temp
// and signal are the slots; otherwise the refusing message.
struct ThermalPair {
  int Temperature = 0;
  int Signal = 0;
};
std::optional<std::string> FindThermalPair(const data::PlotSet& set, ThermalPair& pair);

// Why the active trace cannot be translated (multi-column or huge), or none.
std::optional<std::string> TranslateRefusal(const data::DataSet& d);

// Moves points 1..PointCount by dx, dy (display units, which are the file's times perFileX and
// perFileY) and the stored markers (file units) by dx / perFileX; FirstX and LastX follow. A move
// that would take a value single precision held beyond what it holds is refused, nothing moved:
// the refusal's text.
std::optional<std::string> TranslateTrace(data::DataSet& d, double dx, double dy, double perFileX,
                                          double perFileY);

}  // namespace analysis
