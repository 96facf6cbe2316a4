#pragma once
// The stopped-flow toolbar of the main window (ToolbarSF): the syringe and mixing-sequence
// buttons, the shot-control frame FrameUCN (Run, Stop, Autorun, End, the shot status), the
// autorun frame that takes its place during a series, and the labels of the mixer, cuvette and
// delay lines that the syringe-controller link writes.

#include <QToolBar>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace app {

class AutorunFrame;
class ToolbarRows;

class ShotToolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit ShotToolbar(QWidget* parent = nullptr);

  QPushButton* bsyringes;
  QPushButton* bsequence;
  QFrame* FrameUCN;
  QLabel* lmodeUCN;
  QPushButton* bUCNRun;
  QPushButton* bUCNStop;
  QPushButton* Autorun;
  QPushButton* Exitbutton;
  QLabel* status;
  QLabel* ShotsNb;
  QLabel* Labeltemp;
  QLabel* Label3;
  QLabel* Devicestate;
  QLabel* lcuvtype;
  QLabel* ldl1;
  QLabel* ldl2;
  QLabel* ledl;
  QLabel* Lhvxtype;
  QLabel* Label4;

  // Places the autorun frame beside the shot-control frame.
  void addAutorunFrame(AutorunFrame* frame);

  // The status label: text on a back colour (colour long).
  void showStatus(const QString& text, std::int32_t bgr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ToolbarRows* rows_;     // the mixer's labels take a row of their own when one row is full
  ToolbarRows* ucnRows_;  // the shot-control frame's controls
  QHBoxLayout* row_;
};

}  // namespace app
