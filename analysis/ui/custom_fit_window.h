#pragma once
// The custom-formula fit window (" Simplex", splx): fits the active trace of its analysis
// window with the current user formula, and its start-value / deviation window splxStart.

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

#include "analysis/ui/fit_window_base.h"
#include "fit/user_formula.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace analysis {

class Graph1;

// Opens splx for its owner on the session bSplx prepares (nothing while one is open or when the
// preparation is refused).
void OpenSplxWindow(Graph1* owner);
// The open window, null when none.
class splx;
splx* SplxWindow();

class splx : public FitWindowBase {
  Q_OBJECT
 public:
  explicit splx(Graph1* owner, fit::FitSession session = fit::FitSession(fit::FitModel::Custom));
  ~splx() override;

  QLabel* lName;
  QLabel* lFormula;
  std::array<QLabel*, 11> lParam{};  // 1..10
  std::array<QLineEdit*, 11> tParam{};
  std::array<QCheckBox*, 11> OptLock{};
  QPushButton* bEdit;

  // The formula's n values and which of them are locked, 1-based.
  void startParameters(const fit::UserFormula& f, std::vector<double>& values,
                       std::vector<bool>& locked) const;
  void bStart_Click();
  void bStop_Click();
  void bDeviation_Click();
  void bEdit_Click();
  void bInit_Click();
  void bFit_Click();
  void ShowFormulaParameters(int k);
  // Init's OK: the last drawn fit's values into the formula and the table.
  void takePreviousValues();
  // Edited values (rows whose text changed) and every lock into the current formula.
  void StoreParameterTable();

 private:
  // Edited values are saved, left or the close is cancelled, as the user answers.
  bool mayClose() override;
  void EnableFitControls(bool enable);
  std::array<bool, 11> changed_{};
};

// splxStart: the current formula's parameters with the values of the last drawn custom fit
// (start-values role), or with deviations (deviation role: no OK, "&Close").
class splxStart : public QDialog {
  Q_OBJECT
 public:
  explicit splxStart(splx& window);
  std::array<QLabel*, 11> lParam{};
  std::array<QLabel*, 11> lValue{};
  QPushButton* bOK;
  QPushButton* bCancel;
  // The deviation role: values by parameter, 1-based.
  void showDeviations(const std::vector<double>& deviations, int n);
  void bOK_Click();

 private:
  splx& window_;
};

}  // namespace analysis
