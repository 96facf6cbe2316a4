#pragma once
// What the controller link and its poll show on the main window and ask of other windows. The
// main window fills these in at load; without them (tests) nothing is shown.

#include <cstdint>
#include <functional>
#include <string>

namespace ucn {

struct UcnHooks {
  // The controller label Devicestate: caption and back colour (the label is made visible).
  std::function<void(const std::string& caption, std::int32_t color)> deviceState;
  // The main window's status message (shown while the port is being opened).
  std::function<void(const std::string& text)> showStatusMessage;
  std::function<void()> hideStatusMessage;
  // Closes the syringe jog window when it is open.
  std::function<void()> unloadJogWindow;
  std::function<void(bool busy)> waitCursor;
  // Shot control: the status label (caption; colour -1 leaves it), the shots counter, the
  // enabled state of bUCNRun, bUCNStop, Exitbutton and Autorun.
  std::function<void(const std::string& caption, std::int32_t color)> shotStatus;
  std::function<void(const std::string& caption)> shotsCount;
  std::function<void(const char* control, bool enabled)> enableControl;
  // The scan-kinetic window's next shot (Shot_Global on gCallerForm).
  std::function<void()> shotGlobal;
  // Shows or hides the shot-control frame FrameUCN (with Autorun), light yellow when shown.
  std::function<void(bool visible)> shotFrame;
  // Enables or disables the controls of the open mixing windows and the Syringes button.
  std::function<void(bool enabled)> mixingForms;
  // Enables the main window's option menus unless a mixing window or the jog window is open.
  std::function<void()> mixingMenuLock;
  // Gives the jog window the focus.
  std::function<void()> focusJogWindow;
  // The program editor open for shots, if any: its grid's row and column counts.
  std::function<bool(std::int16_t& rows, std::int16_t& cols)> openProgramEditor;
  // The ratio mixing window, opened or toggled by the Mixing Sequence button in ratio mode.
  std::function<void()> openRatioMixingForm;
  // The ratio window is open: the total volume it shows (for the shot description).
  std::function<bool(double& totalVolume)> openRatioWindow;
};

inline UcnHooks gUcnHooks;

}  // namespace ucn
