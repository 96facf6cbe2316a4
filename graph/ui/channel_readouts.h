#pragma once
// The main window's voltmeter labels LabelMeasure(1..4) and LabelUnit(1..4) showing the
// channel read-outs of an acquisition.

#include "graph/channel_readouts.h"

namespace graph {

// Writes the eight captions; nothing when the main window or a label is missing.
void ShowChannelReadouts(const ChannelReadoutTexts& texts);

}  // namespace graph
