#pragma once
// The two set-ups of the names the program gives files by itself: SavePlusSetup (" Save +
// Setup": prefix, next number and folder of the Save + files) and SetupTmp (" Temporary files
// setup": the two first letters of temporary trace files, and whether they are offered for
// deletion at exit). Both change values in memory only; the profile keeps them at exit.

#include <QDialog>
#include <string>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;

namespace data {

class FolderListBox;
class PlaceListBox;

class SavePlusSetup : public QDialog {
  Q_OBJECT
 public:
  explicit SavePlusSetup(QWidget* parent = nullptr);

  QGroupBox* Frame3D1;
  QLineEdit* TxtFirst4Char;
  QLineEdit* TxtNb;
  QPushButton* ResetNb;
  PlaceListBox* Drive1;
  FolderListBox* Dir1;
  QLineEdit* path;
  QPushButton* OK;
  QPushButton* Cancel;

  void OK_Click();
  void ResetNb_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeChosen();
  bool takeTypedFolder();
  std::string lastDrive_;
  bool pathTyped_ = false;  // the user typed into `path` since the folder box last moved
};

class SetupTmp : public QDialog {
  Q_OBJECT
 public:
  // Placed clear of the controls of the main window of `area`, where there is one.
  explicit SetupTmp(QWidget* parent = nullptr, const QMdiArea* area = nullptr);

  QLabel* pTmpPath;
  QLineEdit* tTmp2Letters;
  QCheckBox* ClearTmpFilesCheck;
  QPushButton* OK;
  QPushButton* Cancel;

  void OK_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace data
