#pragma once
// The ratio mixing window mix1: ratios, volume steps, total flow and trigger time become a
// complete push (programs/ratio_table), shown with advice colours; Ready downloads it and enters
// shot mode.

#include <QPointer>
#include <QWidget>
#include <array>

#include "platform/ui/unsaved_work.h"

#include "programs/ratio_table.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ucn {
class ShotController;
}

namespace programs {

class Mix1 : public QWidget {
  Q_OBJECT
 public:
  // Over the syringe controller the program hands it (null: none; it may go before the window).
  explicit Mix1(ucn::ShotController* shots, QWidget* parent = nullptr);
  ~Mix1() override;
  static Mix1* instance();

  // Recalculates from the ratio boxes; with testUcn the controller and syringes are checked,
  // with loadRunProg the table is downloaded as well.
  bool DoShot(bool testUcn, bool loadRunProg);
  void Update_content();
  // Fills the boxes from the program (also after a file was read).
  void Form_Load();
  void enableEditing(bool enabled);
  void setFileTitle(const std::string& title);
  // Before another program takes this one's place: a changed one is asked about first.
  bool mayReplaceProgram() { return unsavedWork_.mayReplace("load"); }

  std::array<QLineEdit*, 5> Textratio{}, tcontent{}, tiniconc{}, tfinconc{};
  std::array<QLabel*, 5> lvolsyr{}, lflowsyr{}, lsyrtype{};
  QLabel *Lvoltot, *lmaxflow, *ldeadtime;
  QPushButton *volplus, *volmoins, *flowplus, *flowmoins, *Command1, *Command2, *cauto;
  QRadioButton *checkatstop, *checkbeforestop;
  QLineEdit* Textstop;
  QPushButton *bloadad, *bsaveasad, *bComments, *bprintad, *boption, *bClose;
  const RatioPlan& plan() const { return plan_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<ucn::ShotController> shots_;
  bool shotModeOn() const;
  bool computeVolumes();
  bool buildTable();
  bool showResults(bool ok);
  bool saveAs();
  void ready();
  void loadClicked();

  RatioPlan plan_;
  float displayedVolume_ = 0;
  bool filling_ = false;
  bool locked_ = false;  // by shot mode
  // A changed program: "Do you want to save program file ?", Yes saving it; false when the user
  // keeps it. Its close and the program's exit ask it.
  bool askToSaveProgram();
  platform::UnsavedWork unsavedWork_{[this](std::string_view) { return askToSaveProgram(); }};
};

}  // namespace programs
