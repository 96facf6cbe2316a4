#pragma once
// Key filters of the number boxes: digits, Backspace, Enter and the editing keys pass, with the
// characters a box allows; any other character is dropped, with a beep when asked. A box that
// allows "." takes "," too: both are the decimal mark of a typed number.

#include <string>

class QLineEdit;

namespace platform {

inline constexpr const char* kSignedNumberKeys = ".-+Ee";  // and the digits

void InstallKeyFilter(QLineEdit* box, const std::string& allowed, bool beep = true);

}  // namespace platform
