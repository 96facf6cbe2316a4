#pragma once
// The one-line status text of the main window's left panel, put up by long device operations
// (serial exchanges, monochromator moves, scans) and taken down when they end. Messages do not
// nest: a second text replaces the first, the first hide ends whatever is up.
//
// The logic decides which frame gives way (the voltmeter frame while the voltmeter is switched
// on, else the spectrometer frame when a spectrometer is installed); the main window installs
// the widgets that show it. Without them (no main window, driver tests) both routines do nothing.

#include <string>

namespace core {

// The frames of the panel that the message covers.
enum class StatusFrame { Voltmeter, Spectrometer };

class StatusMessageView {
 public:
  virtual ~StatusMessageView() = default;
  // Shows the frame (Shape1) and the text (Label_message), repainted at once; or hides both and
  // empties the text.
  virtual void showMessage(const std::string& text) = 0;
  virtual void hideMessage() = 0;
  virtual void setFrameVisible(StatusFrame frame, bool visible) = 0;
};

// Installs the widgets (null: none) and returns the previous ones.
StatusMessageView* SetStatusMessageView(StatusMessageView* view);

// An empty text changes nothing.
void ShowStatusMessage(const std::string& text);
void HideStatusMessage();

}  // namespace core
