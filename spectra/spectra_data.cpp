/*
 * Empties the stored spectra, and puts the base line in place of the plots on a copy, so the
 * window's own set is untouched.
 */
#include "spectra/spectra_data.h"

namespace spectra {

void SpectraData::clearBaseLine() {
  BaseLineValid = 0;
  BaseLineCount = 0;
  // One element remains for the unused index 0, keeping the size at count + 1.
  BaseLineX.assign(1, 0.0);
  BaseLineY.assign(1, 0.0);
}

void SpectraData::clearBlank() {
  BlankCount = 0;
  BlankX.assign(1, 0.0);
  BlankY.assign(1, 0.0);
}

data::PlotSet ScalePlots(const SpectraData& d, const data::PlotSet& window) {
  data::PlotSet set = window;
  if (d.BaseLineShown == 0) return set;
  data::DataSet& slot = set.Slot[1];
  slot.X = d.BaseLineX;
  slot.Y = d.BaseLineY;
  slot.PointCount = d.BaseLineCount;
  slot.Header = d.BaseLineHeader;
  set.SlotOrder = {};
  set.SlotOrder[1] = 1;
  set.PlotCount = d.BaseLineCount > 0 ? 1 : 0;
  set.ActiveSlot = 1;
  set.ActivePosition = 1;
  set.SecondSlot = 0;
  return set;
}

}  // namespace spectra
