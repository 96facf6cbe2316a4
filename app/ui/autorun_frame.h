#pragma once
// The autorun frame of the stopped-flow toolbar (FrameAutoRun): the number of shots with its
// minus and plus buttons, the restart period, Time or Acquisition mode, Go, Stop and End, and
// the 1-second timer TimerAutorun that steps the series. It takes the place of the shot-control
// frame FrameUCN while it is open.

#include <QFrame>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace graph {
class GraphWindow;
}

namespace app {

class AutorunFrame : public QFrame {
  Q_OBJECT
 public:
  // What the frame reaches of the main window.
  struct Host {
    std::function<bool()> runShot;   // bUCNRun.Click: true when a shot was requested
    std::function<void()> stopShot;  // bUcnstop.Click
    std::function<graph::GraphWindow*()> activeWindow;
    std::function<void(bool)> showShotControl;  // FrameUCN shown or hidden
    std::function<std::string()> caption;       // the main window's caption
  };

  explicit AutorunFrame(Host host, QWidget* parent = nullptr);

  QLabel* Label7;
  QLabel* Label10;
  QLabel* Label8;
  QLabel* Label11;
  QLabel* Label12;
  QLabel* AutoRunShotNb;
  QLabel* AutoRunCurshotnb;
  QLabel* lautorunstate;
  QLineEdit* tShotsNb;
  QPushButton* bminus;
  QPushButton* bplus;
  QLineEdit* Texttimerestartauto;
  QRadioButton* Optionmoderun0;  // "Time"
  QRadioButton* Optionmoderun1;  // "Acquisition"
  QPushButton* bAutorungo;
  QPushButton* bAutorunstop;
  QPushButton* EndAutorun;
  QTimer* TimerAutorun;

  // The Autorun button of the shot-control frame: opens this frame.
  void Autorun_Click();
  void bAutorungo_Click();
  void bAutorunstop_Click();
  void EndAutorun_Click();
  void bminus_Click();
  void bplus_Click();
  void TimerAutorun_Timer();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setAutorunState(bool on);
  void adjustShots(int delta);
  void showState(const QString& text, std::int32_t bgr);

  Host host_;
};

}  // namespace app
