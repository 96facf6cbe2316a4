#include "graph/ui/channel_readouts.h"

#include <string>

#include "graph/ui/main_window_link.h"
#include "platform/text_codec.h"

namespace graph {

void ShowChannelReadouts(const ChannelReadoutTexts& texts) {
  for (int i = 1; i <= 4; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::string index = std::to_string(i);
    SetMainPanelText(("LabelMeasure_" + index).c_str(), platform::FromCp1252(texts.Measure[k]));
    SetMainPanelText(("LabelUnit_" + index).c_str(), platform::FromCp1252(texts.Unit[k]));
  }
}

}  // namespace graph
