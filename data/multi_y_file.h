#pragma once
// The multi-column ASCII trace file: several traces that share their X values in one text file
// (one X column or one X step, then one Y column per trace, each with its Y unit and comment).
// Key lines, number texts and the reading of numbers are those of the single ASCII trace file.

#include <array>
#include <cstdint>
#include <string>

#include "data/data_set_header.h"
#include "data/plot_set.h"
#include "data/trace_data.h"
#include "platform/safe_write.h"

namespace data {

inline constexpr std::int16_t kMaxMultiYColumns = data::kMaxSlots;
inline constexpr const char* kHugeMultiYMessage = "Impossible to save huge files in multi-Y mode";

// The traces chosen for saving: selected[i] is not 0 for a chosen legend position i (1..10),
// as the save options hold them; index 0 unused.
using LegendSelection = std::array<std::int16_t, data::kMaxSlots + 1>;

// The whole first line of a multi-column file.
inline constexpr const char* kMultiYMagicLine = "\"FLUX-ORA MULTI-Y ASCII FILE\"";

// Lines 1 to 9: magic, X unit of the reference slot, column count, the Y units, the markers,
// the comments, the step (written as 0 with forceXY), the first X (only with a step above 0
// and a first X that is not 0) and "_DATA"; CR LF line ends.
std::string MultiYHeaderText(const data::PlotSet& set, const LegendSelection& selected,
                             int referenceSlot, const MarkerList& markers, float deltaX,
                             double firstX);

// Rows first..last of the selected traces: X is the common X array and Y[k] the Y array of
// slot k, all 1-based and in file units; units and comments come from the set's headers. The
// step is FindConstantStep of X unless forceXY. The file replaces any file of that name only
// once it is complete. Fails (writing nothing) when nothing is selected or an array is shorter
// than `last`. It replaces only what `replaces` lets it (the known file MayReplaceKnownFile left,
// nothing at all, or anything by default).
using SlotArrays = std::array<std::vector<double>, data::kMaxSlots + 1>;
TraceWriteResult WriteMultiYData(const std::string& path, const std::vector<double>& X,
                                 const SlotArrays& Y, const data::PlotSet& set,
                                 const LegendSelection& selected, int referenceSlot,
                                 const MarkerList& markers, std::int32_t first, std::int32_t last,
                                 double firstX, bool forceXY,
                                 const platform::MayReplace& replaces = {});

// Saves the traces that the save options select (gSaveOptions.Selected, and ForceXYAscii) of a
// window (display units, converted to file units here) as one file; the reference slot gives
// the row count, the X unit and the first X. A huge reference trace is refused with the message
// kHugeMultiYMessage (shown) and no file. `replaces` as WriteMultiYData takes it.
TraceWriteResult SaveMultiYFile(const std::string& path, const data::PlotSet& set,
                                int referenceSlot, const MarkerList& markers,
                                const platform::MayReplace& replaces = {});

// Reads a multi-column file into free slots of the window's set, at legend positions
// PlotCount + 1 ... Returns the number of traces loaded (>= 1); 0 when the file is missing,
// empty or not a multi-column file; -1 for a malformed file (no column, a missing key line,
// more than 50 markers, no data row, a read error) or when the window lacks room (then with
// the message "Impossible to load more than 10 plots in the same window."). Anything but a
// success leaves the set and the markers as they were. The recent files are the caller's. The
// rows end at the first line that is not data (a field that holds no number among them); on a
// success `notice` (when given) receives what the load has to tell of the lines after them, as
// a trace's load tells it. On -1 but for want of room `notice` receives why: a line that is not
// the key line that belongs there, a header value single precision cannot hold, each named; no
// column, more than 50 markers, no data row (the line where the rows begin named), a read
// error.
std::int16_t ReadMultiYFile(const std::string& path, data::PlotSet& set, MarkerList& markers,
                            std::string* notice = nullptr);

}  // namespace data
