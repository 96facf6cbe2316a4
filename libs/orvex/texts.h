#pragma once

namespace orvex {

// Fills the 32 text slots in English or German (done at load from the locale).
void loadTexts(bool german);

}  // namespace orvex
