#pragma once
// The processing parameter dialogs of the analysis window. They compute nothing: the modal ones
// store their values in fit::gProcessingParams and set core::gDialogResult to 0 when confirmed;
// the tool windows call their analysis window's members.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace analysis {

class Graph1;

// " Logarithm Sampling": stop time and dead time in ms, points per decade.
class LogSamplingDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LogSamplingDialog(QWidget* parent = nullptr);
  QLineEdit* tStopTime;
  QLineEdit* tDeadTime;
  QLineEdit* tNbPtsDec;
  QPushButton* bOK;
  QPushButton* bCancel;
  void bOK_Click();
};

// " Linear sampling": the reduction factor.
class LinSamplingDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LinSamplingDialog(QWidget* parent = nullptr);
  QLineEdit* tRedFact;
  QPushButton* bOK;
  QPushButton* bCancel;
  void bOK_Click();
};

// " Smoothing": stays open over several smoothings of its window's active trace.
class AverageFilterDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AverageFilterDialog(Graph1* window);
  ~AverageFilterDialog() override;
  QLineEdit* TextPts;
  QPushButton* Undo;
  QPushButton* Proceed;
  QPushButton* buttonClose;
  void Proceed_Click();
  void Undo_Click();

 private:
  QPointer<Graph1> window_;
};

// " Math": a and b of an operation; the caller sets the caption and the visible controls.
class MathDialog : public QDialog {
  Q_OBJECT
 public:
  explicit MathDialog(QWidget* parent = nullptr);
  ~MathDialog() override;
  QLabel* F1Label;
  QLabel* F2Label;
  QLabel* Filename;
  QLabel* Filename2;
  QLabel* aLabel;
  QLabel* bLabel;
  QLineEdit* a;
  QLineEdit* b;
  QPushButton* OK;
  QPushButton* Cancel;
  void OK_Click();
};

// " Baseline": one for the whole program, working for the analysis window that opened it last.
class BaselineDialog : public QDialog {
  Q_OBJECT
 public:
  BaselineDialog();
  ~BaselineDialog() override;
  QRadioButton* DrawOpt;
  QRadioButton* RegressionOpt;
  QRadioButton* BLParametersOpt;
  QLabel* PanelBLSlope;
  QLabel* PanelBLOffset;
  QLineEdit* TextBLSlope;
  QLineEdit* TextBLOffset;
  QLabel* PanelBLSquareErr;
  QCheckBox* CheckShowBaseLine;
  QPushButton* Compute;
  QPushButton* DoBLSubstract;
  QPushButton* UndoBLSubstract;
  QPushButton* CloseBaseLine;
  // The mode chosen: 1 point to point, 2 regression, 3 typed parameters.
  int mode() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void unload();
  bool unloaded_ = false;
};
// The Baseline dialog while it is open, and the analysis window it works for.
BaselineDialog* BaselineDialogWindow();
Graph1* BaselineOwner();
void SetBaselineOwner(Graph1* window);

// " Difference between baselines 0-1, 3-4": belongs to the analysis window that opened it.
class DiffDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DiffDialog(Graph1* owner);
  ~DiffDialog() override;
  QPushButton* bDiff;
  QLabel* pDiff;
  QPushButton* bClose;
  Graph1* owner() const { return owner_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void unload();
  QPointer<Graph1> owner_;
  bool unloaded_ = false;
};

}  // namespace analysis
