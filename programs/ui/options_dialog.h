#pragma once
// The stopped-flow options dialog Limits: cuvette, QLX mixer, hard stop and its lead, delay
// lines, acceleration, pulse mode, overheating protection, synchro-out trigger and, in a panel
// the L key shows, the flow limits of every syringe. OK checks everything, then stores.

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace programs {

struct OptionsForm;

class Limits : public QDialog {
  Q_OBJECT
 public:
  explicit Limits(QWidget* parent = nullptr);

  void EnableHSframe(bool enabled);
  OptionsForm form() const;

  QGroupBox *FrameSpeed, *Framepulse, *Framecuv, *frameHStop, *PanelValveLead, *Frameacc, *pdelay1,
      *pdelay2, *pedl;
  std::array<QLineEdit*, 6> LSpeed{}, HSpeed{};
  QLineEdit *TPflow, *TPdur, *TPvol, *LabelHStopLead, *TextDL;
  QListWidget* CuveList;
  QCheckBox *cQLXmixer, *optPulse, *ChkHeatProtect, *cHSclosedafterrun, *cUseSynchroOut;
  QRadioButton *OptHStopAuto, *OptHStopManual, *OptHStopNone, *OptAutomatic, *OptManual;
  QComboBox *ComboDL1, *ComboDL2, *Comboedl;
  QPushButton *Default, *OK, *Cancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void okClicked();
  void defaultClicked();
  void setupDelayLines();
  std::array<bool, 6> lowChanged_{}, highChanged_{};
  std::array<bool, 6> lowDefault_{}, highDefault_{};  // filled by Default, not edited since
  bool loading_ = true;
};

// Shows the dialog modally over the window; true when OK stored the options.
bool ShowOptionsDialog(QWidget* parent);

}  // namespace programs
