#pragma once
// The shot side of the syringe controller as the windows see it: the link and poll announce what
// happened (the controller's state, the shot status, the shots left, which shot controls can be
// used) by signals of one object, and the windows connect to them and paint their own controls.
// Nothing is shown while nothing is connected (tests).

#include <QObject>
#include <cstdint>
#include <string>

namespace ucn {

class ShotController : public QObject {
  Q_OBJECT

 public:
  // The Run control can be used: the state last announced by runEnabledChanged.
  bool runEnabled() const { return runEnabled_; }
  void setRunEnabled(bool enabled);

  // Asks for one shot, as Run does (the main window serves it). Scan-kinetic runs use it.
  void requestShot();
  // Asks for the running shot to stop, as Stop does.
  void requestStop();

  // Back to the start: Run unusable, every connection gone.
  void reset();

 signals:
  // The controller's state: caption and back colour (a 24-bit value, blue in the high byte).
  void linkStateChanged(const std::string& caption, std::int32_t color);
  // The message shown while the port is being opened, and its end.
  void statusMessageShown(const std::string& text);
  void statusMessageHidden();
  void busyChanged(bool busy);

  // The shot status: caption and back colour (-1 leaves the colour as it is).
  void shotStatusChanged(const std::string& caption, std::int32_t color);
  void shotsLeftChanged(int shots);
  // The shot controls the user may use now.
  void runEnabledChanged(bool enabled);
  void stopEnabledChanged(bool enabled);
  void endEnabledChanged(bool enabled);
  void autorunEnabledChanged(bool enabled);
  void syringeControlEnabledChanged(bool enabled);
  // Shot mode entered (the shot control is shown) or left.
  void shotControlShown(bool shown);
  // The mixing windows' controls may be used (not while shots are fired).
  void mixingFormsEnabledChanged(bool enabled);
  // A mixing window or the syringe jog window was opened or closed.
  void mixingWindowsChanged();

  // The syringe jog window is to close, or to take the focus.
  void jogWindowCloseRequested();
  void jogWindowFocusRequested();

  // The scan-kinetic run's next shot is due.
  void globalShotDue();
  void shotRequested();
  void stopRequested();

 private:
  bool runEnabled_ = false;
};

// The one controller of the process.
ShotController& Shots();

// What the shot description needs of the mixing windows open above this library: the program
// editor open for shots (its grid's row and column counts) and the ratio window (the total
// volume it shows). The program sets it at start-up; while none is set, no window is open.
class MixingWindows {
 public:
  virtual ~MixingWindows() = default;
  virtual bool programEditorGrid(std::int16_t& rows, std::int16_t& cols) const = 0;
  virtual bool ratioWindowVolume(double& totalVolume) const = 0;
};

void SetMixingWindows(const MixingWindows* windows);
const MixingWindows* InstalledMixingWindows();

}  // namespace ucn
