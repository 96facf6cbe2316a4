#pragma once
// " Simplex Formula" (EditSplx): the list of user formulas (fit::gFormulas) with its editor.
// Modal; opened by the custom fit window and by the simulation set-up. On closing a valid
// formula is current and compiled.

#include <QDialog>
#include <array>
#include <cstdint>

#include "fit/user_formula.h"
#include "platform/ui/unsaved_work.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace analysis {

class EditSplx : public QDialog {
  Q_OBJECT
 public:
  explicit EditSplx(QWidget* parent = nullptr);

  QLineEdit* tName;
  QLineEdit* tFormula;
  QPlainTextEdit* tComments;
  std::array<QLineEdit*, 11> tLabel{};  // 1..10
  std::array<QLineEdit*, 11> tParam{};
  std::array<QCheckBox*, 11> OptLock{};
  QPushButton* DecNbParam;
  QLabel* pNbParam;
  QPushButton* IncNbParam;
  QListWidget* ListFormula;
  QPushButton* bNew;
  QPushButton* bSave;
  QPushButton* bErase;
  QPushButton* bPrint;
  QPushButton* bClose;

  bool modified() const { return modified_; }
  void ListFormula_Click();
  void bNew_Click();
  // True when the formula was stored and compiles.
  bool bSave_Click();
  void bErase_Click();
  void bPrint_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void LoadFormulaIntoEditor(int k);
  // "Current formula not saved !" CR LF "Save " + the name in the boxes + " formula ?" (Yes, No,
  // Cancel), asked whenever the boxes changed since a formula was shown or saved, whether or not
  // any formula is stored: false when the boxes stay (Cancel, or a Yes whose save was refused).
  // New, another formula chosen in the list, Escape and Close ask it through unsavedWork_.
  bool askToSaveFormula();
  void ShowParameterRows();
  int count() const;
  void setCount(int n);
  void erase(bool confirm);
  bool modified_ = false;
  bool suppressListClick_ = false;
  bool replacing_ = false;
  fit::UserFormula backup_;
  bool closing_ = false;
  platform::UnsavedWork unsavedWork_{[this](std::string_view) { return askToSaveFormula(); }};
};

}  // namespace analysis
