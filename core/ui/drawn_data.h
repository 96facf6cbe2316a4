#pragma once
// What a graph draws, as a window kept above it sees it: how high its data reach.

#include <optional>

namespace core {

// The property (true) that marks a graph whose horizontal axis is a wavelength: a spectrum,
// whose next run draws where this one did. A time trace starts at its left whatever it drew
// before.
inline constexpr const char* kSpectrumGraphProperty = "fxSpectrum";

class DrawnData {
 public:
  // The highest point (global y) of the data drawn between the global x `left` and `right`, as
  // drawn (data beyond the frame at the frame); none where nothing is drawn.
  virtual std::optional<int> drawnTop(int left, int right) const = 0;

 protected:
  ~DrawnData() = default;
};

}  // namespace core
