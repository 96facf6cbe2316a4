#pragma once
// The syringe jog window Manual (" Syringes Command"): per syringe its size, content, fill gauge
// and volume limit, moves by one or ten jog units at six speeds, resets, and the running-in.
// Every action is a request to the controller poll.

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ucn {

class ShotController;
struct UcnLinkState;

class Manual : public QWidget {
  Q_OBJECT
 public:
  // Over the controller it drives, which may go before the window (the program's end).
  explicit Manual(ShotController& shots, QWidget* parent = nullptr);
  ~Manual() override;

  static Manual* instance();

  void RefreshJogDisplay();
  void ShowSyringeLevel(int k);
  void PressJogPanel(int k, int action);
  void ReleaseJogPanel(int k, int action);
  void ResetSyringe(int k);
  void ResetAll();
  void RunRodage();
  void stopRodage() { stopRodage_ = true; }
  bool rodageActive() const { return rodageActive_; }

  QGroupBox* SyringesFrame;
  QFrame* Frame3D1;
  QCheckBox* cUpLowLimit;
  QPushButton* bResetAll;
  QPushButton* bClose;
  QPushButton* SpeedLeft;
  QPushButton* SpeedRight;
  QLabel* Speednum;
  QLabel* SpeedVal;
  QLabel* lRodage;
  QLineEdit* FalseText;
  QTimer* TimerSyr;
  std::array<QGroupBox*, 6> SyringeFrame{};
  std::array<QLabel*, 6> SyrID{};
  std::array<QProgressBar*, 6> PanelSyr{};
  std::array<QFrame*, 6> pLim{};
  std::array<QLabel*, 6> lVol{};
  std::array<QLineEdit*, 6> tVlim{};
  std::array<std::array<QPushButton*, 5>, 6> jog{};  // [k][action]
  std::array<QPushButton*, 6> bReset{};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<ShotController> shots_;
  // The link state of the controller handed (the controller outlives its windows).
  UcnLinkState& link_;
  void markSelection();
  bool handleKey(QKeyEvent* key, bool down);

  bool limitsOn_ = true;
  int pressedAction_ = 0;
  bool stopRodage_ = false;
  bool rodageActive_ = false;
  int dragSyringe_ = 0;
  int dragOffsetY_ = 0;
  int markerTopMin_ = 1;
  int markerTopMax_ = 100;
};

// The main window's Syringes button: minimises or restores the open window, else connects and
// shows it on top.
void OpenSyringeControl(QWidget* mainWindow, ShotController& shots);
void UnloadJogWindow();
void FocusJogWindow();
// The syringe, speed, limit and reset controls of the open window (not while shots are fired).
void EnableJogControls(bool enabled);

}  // namespace ucn
