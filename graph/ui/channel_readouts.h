#pragma once
// The main window's voltmeter labels LabelMeasure(1..4) and LabelUnit(1..4) showing the
// channel read-outs of an acquisition.

#include "graph/channel_readouts.h"

namespace graph {

// Writes the eight captions to the main window's controls (graph::Controls()).
void ShowChannelReadouts(const ChannelReadoutTexts& texts);

}  // namespace graph
