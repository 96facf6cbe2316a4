#pragma once
// The stopped-flow configuration dialog ConfDev (mixer model, syringe per position, titrator
// mode, freeze-quench, program mode) and its custom-syringe editor Custom. Clicks change only
// the dialog's working copy; OK commits. The custom editor changes the catalogue at once, and
// Cancel undoes those changes too.

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>

#include "programs/device_config.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace ucn {
class ShotController;
}

namespace programs {

class ConfDev : public QDialog {
  Q_OBJECT
 public:
  // Over the syringe controller the program hands it (null: none), whose jog window it closes
  // when the configuration changes.
  explicit ConfDev(ucn::ShotController* shots, QWidget* parent = nullptr);

  void EnableTitratorFrame(bool enabled);
  void ShowModelPositions();
  // The custom editor removed or changed types: the list and the labels follow.
  void refreshSyringeList();
  void refreshPositionLabels();
  void commit();
  // Cancel, Esc or the close box: the custom types edited meanwhile are undone with the rest.
  void reject() override;

  QListWidget* List1;
  QCheckBox* cUseTitrator;
  QCheckBox* freezecheck;
  QRadioButton* Optclassic;
  QRadioButton* Optadvanced;
  std::array<QPushButton*, 6> bsyr{};
  std::array<QLabel*, 6> Lvoldiam{};
  QLabel* lselsyr;
  QListWidget* Listsyr;
  QPushButton *bCustom, *OK, *Cancel;

 private:
  QPointer<ucn::ShotController> shots_;
  void modelClicked();
  void positionClicked(int k);
  void syringeClicked();
  // The list's row offering syringe type `type`, or -1 when the model does not offer it.
  int rowOfType(int type) const;
  // The list shows the edited position's type: its row chosen, or none when not offered.
  void showPositionType();
  void markUnofferedTypes();

  bool loadDone_ = false;
  std::int16_t shownModel_ = 0;
  int selectedPosition_ = 1;
  std::int16_t freeze_ = 0;  // the working freeze-quench choice
  SyringeCatalogueState catalogueBefore_;
};

class Custom : public QDialog {
  Q_OBJECT
 public:
  explicit Custom(ConfDev* owner);

  QScrollBar* VScroll1;
  QLabel* pNumber;
  QLineEdit *tMaxVol, *tDiameter, *tScrewPitch;
  QPushButton *bAdd, *bModify, *bSuppr, *bClose;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showEntry();
  void updateDescription();
  bool checkFields();
  void afterChange();
  // The three boxes' values; a box still showing the entry's own value gives that value whole.
  CustomSyringeValues values() const;

  ConfDev* owner_;
  int shownEntry_ = -1;  // the custom slot the boxes were filled from, -1 none
};

// The main window's "S&topped flow config".
void ShowStoppedFlowConfig(QWidget* parent, ucn::ShotController* shots);

}  // namespace programs
