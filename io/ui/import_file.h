#pragma once
// The "Import" dialog of text files and of the clipboard: a 15-row preview of the text split
// into X and Y, rows cut at the top and the bottom by clicks, and the kept rows imported as one
// trace into a new analysis window.

#include <QDialog>
#include <array>
#include <string>

#include "io/text_import.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace io {

class FilePicker;

inline constexpr int kPreviewRows = 15;

class ImportFile : public QDialog {
  Q_OBJECT
 public:
  // Reads data::gImportFromClipboard: the clipboard is read at once.
  explicit ImportFile(QWidget* parent = nullptr);
  ~ImportFile() override;

  FilePicker* pTextFile;
  QGroupBox* fparam;
  QComboBox* ComboSepCol;
  QRadioButton* XYOption;
  QRadioButton* YOption;
  QComboBox* ComboUnitX;
  QComboBox* ComboUnitY;
  QLabel* LabelX0;
  QLineEdit* TextX0;
  QLabel* LabeldX;
  QLineEdit* TextdX;
  QWidget* fData;
  QScrollBar* VScroll1;
  std::array<QLabel*, kPreviewRows + 1> lIndex{};
  std::array<QLabel*, kPreviewRows + 1> lX{};
  std::array<QLabel*, kPreviewRows + 1> lY{};
  QPushButton* bOK;
  QPushButton* bCancel;

  ImportRows Rows;
  CutRows Cuts;
  bool FormReady = false;
  std::string LoadedSource;
  // The clipboard gave no row: the dialog is to close at once.
  bool closedAtLoad() const { return closedAtLoad_; }

  void bOK_Click();
  // Mouse up on preview label index (0 the titles), as the label arrays pass it on.
  void lIndex_MouseUp(int index, bool leftButton);
  void ShowPreviewRows();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool clipboard() const;
  // The separator of the separator box.
  char separator() const;
  ImportLayout layout() const;
  void readSource();
  void ReadTextFileLines();
  void ReadClipboardLines();
  void ColourCutRows();
  void applyLayout();
  void fillUnitsY();
  std::string caption() const;
  void warn(const std::string& text);
  bool closedAtLoad_ = false;
};

}  // namespace io
