#pragma once
// What the windows whose file legend names their traces (analysis, spectra) offer the legend
// routines: the width of the names and of the legend panel.
//
// Logic may include this header.

#include <cstdint>

namespace graph {

class TraceWindow {
 public:
  virtual ~TraceWindow() = default;

  // Characters of a trace name in the legend.
  virtual std::int16_t GetFilenamewidth() = 0;
  // The legend panel's width, and whether it widens to the longest name (-1).
  virtual void GetFramefilenamewidth(std::int16_t& Widthpanel, std::int16_t& Widthauto) = 0;
};

}  // namespace graph
