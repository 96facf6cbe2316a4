#pragma once
// A graph window's traces: ten slots, their legend order and the active slot; and the displayed
// axis limits. Arrays are 1-based (index 0 unused) as everywhere in the trace code.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_set_header.h"

namespace data {

inline constexpr int kMaxSlots = 10;

// Channel slot of the Peltier temperature in the acquisition windows.
inline constexpr std::int16_t kTemperatureSignalSlot = 4;

// Displayed limits, in display units.
struct AxisRange {
  double XMin = 0;
  double XMax = 0;
  double YMin = 0;
  double YMax = 0;
};

// One trace slot.
struct DataSet {
  std::vector<double> X = std::vector<double>(1, 0.0);  // X[1..PointCount], display units
  std::vector<double> Y = std::vector<double>(1, 0.0);
  std::int32_t PointCount = 0;  // points held in memory
  data::DataSetHeader Header;
  std::string FileName;      // empty: the slot is free
  data::MarkerList Markers;  // analysis and chart-recorder windows only

  bool isFree() const { return FileName.empty(); }
};

// While a window shows milli units (Y x 1000, time in ms, wavelengths as wavenumbers), the
// file-unit values are kept beside the converted ones, so that the way back gives the very
// values the window started from: x 1000 then x 0.001 is off by one unit in the last place for
// about one value in seven, and would drift further at every switch.
struct UnitMemo {
  std::vector<double> FileValues;   // 1-based, before the conversion
  std::vector<double> ShownValues;  // 1-based, as the conversion left them
};
struct RangeMemo {
  double FileMin = 0, FileMax = 0;
  double ShownMin = 0, ShownMax = 0;
  bool Kept = false;
};
struct DisplayUnitMemo {
  std::array<UnitMemo, kMaxSlots + 1> X;  // per slot, index 0 unused
  std::array<UnitMemo, kMaxSlots + 1> Y;
  RangeMemo XRange;
  RangeMemo YRange;
};

struct PlotSet {
  // Slots 1..10; index 0 unused.
  std::array<DataSet, kMaxSlots + 1> Slot;
  // SlotOrder[i] is the slot shown at legend position i (1..PlotCount), drawn as graph plot i + 3.
  std::array<std::int16_t, kMaxSlots + 1> SlotOrder{};
  std::int16_t PlotCount = 0;
  std::int16_t ActiveSlot = 0;
  std::int16_t SecondSlot = 0;      // second trace for two-trace operations, 0 for none
  std::int16_t ActivePosition = 0;  // legend position of the active slot
  std::string XUnit;
  std::int16_t XMilli = 0;  // X shown in milli units (or wavenumbers for "nm")
  std::int16_t YMilli = 0;
  std::string YUnit;         // Y unit the window currently shows
  DisplayUnitMemo UnitMemo;  // file-unit copies while XMilli or YMilli is set
};

// The copy of the last erased trace, kept for Undo.
struct RemovedPlot {
  std::vector<double> X = std::vector<double>(1, 0.0);
  std::vector<double> Y = std::vector<double>(1, 0.0);
  std::int32_t PointCount = 0;
  std::string FileName;
  data::DataSetHeader Header;
  data::MarkerList Markers;
  std::int16_t Slot = 0;
};

}  // namespace data
