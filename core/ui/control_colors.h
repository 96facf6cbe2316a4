#pragma once
// Back colours of controls as the program stores them (colour longs, BGR): a button's face, a
// text box's field, any other control's background. The colour holds in every state of the
// control, so a disabled text box shows the colour it was given.

#include <cstdint>

class QWidget;

namespace core {

// A function that is on (light orange) and one that is off (grey).
inline constexpr std::int32_t kFunctionOnColor = 8438015;    // 0x80C0FF
inline constexpr std::int32_t kFunctionOffColor = 12632256;  // 0xC0C0C0

void SetBackColor(QWidget* control, std::int32_t bgr);
std::int32_t BackColorOf(const QWidget* control);

// The system colours of a text box's field and of a button's face.
std::int32_t WindowBackgroundColor();
std::int32_t ButtonFaceColor();

}  // namespace core
