#pragma once
// The "Titrator Run" window: Run, Pause, Stop and Exit (keys R and S), the status panel, the
// line, repeat and run clock; its 500 ms timer drives the run.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "titrator/titrator_run.h"

class QLabel;
class QPushButton;

namespace ucn {
class ShotController;
}

namespace titrator {

class RunTitrator : public QWidget {
  Q_OBJECT
 public:
  // Over the program's syringe controller (null: none), which the run fires and whose mixing
  // windows stay locked while the window is open.
  explicit RunTitrator(ucn::ShotController* shots, QWidget* parent = nullptr);
  ~RunTitrator() override;

  QLabel* pStatus;
  QLabel* pCurLine;
  QLabel* pRepeat;
  QLabel* pRunTime;
  QPushButton* gRun;
  QPushButton* gPause;
  QPushButton* gStop;
  QPushButton* bExit;
  QTimer TimerTitrator;
  TitratorRun run;
  int statusRepaints = 0;  // times pStatus was written

  void tick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void showPanels();
  void showStatus();
  void syncTimer();
  QPointer<ucn::ShotController> shots_;
  bool stopping_ = false;
};

// Opens the run window over the controller given (Ready of the editor); the open one, if any.
void ShowRunTitrator(ucn::ShotController* shots);
RunTitrator* RunTitratorWindow();

}  // namespace titrator
