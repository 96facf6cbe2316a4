/*
 * Puts the measure and unit texts of channels 1 to 4 into the main window's labels as Unicode;
 * element 0 is not read.
 */
#include "graph/ui/channel_readouts.h"

#include "graph/main_controls.h"
#include "platform/text_codec.h"

namespace graph {

void ShowChannelReadouts(const ChannelReadoutTexts& texts) {
  for (int i = 1; i <= 4; ++i) {
    const auto k = static_cast<std::size_t>(i);
    Controls().setPanelText(LabelMeasure(i), platform::FromCp1252(texts.Measure[k]));
    Controls().setPanelText(LabelUnit(i), platform::FromCp1252(texts.Unit[k]));
  }
}

}  // namespace graph
