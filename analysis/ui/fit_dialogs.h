#pragma once
// The modal dialogs of the fits and the simulation that the analysis window and the fit windows
// open: the translation of a trace, the start values and the parameter deviations of the
// multi-exponential and second-order fits, and the simulation set-up.

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QTabWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace analysis {

// Keys a number box takes: digits, ".", "-", "+", "E", "e", Backspace and Enter; any other key
// is dropped with a beep.
void FilterNumberKeys(QLineEdit* box);

// " Translate trace": the current point (fit::gProcessingParams CurrentOriginX/Y) and the new
// one typed (NewOriginX/Y). OK: core::gDialogResult 0; Cancel and Enter: -1.
class Translate : public QDialog {
  Q_OBJECT
 public:
  explicit Translate(QWidget* parent = nullptr);
  QLabel* pX;
  QLabel* pY;
  QLineEdit* tX;
  QLineEdit* tY;
  QPushButton* bOK;
  QPushButton* bCancel;
  void bOK_Click();
  void bCancel_Click();
};

class SimplexWindow;
class Order2Window;

// " Starting Parameters" of the multi-exponential fit (SimplexStart): the order 0..6 and the
// source (automatic estimate or last drawn fit); OK writes fit::gExpFitStart and has the Simplex
// window take it.
class SimplexStart : public QDialog {
  Q_OBJECT
 public:
  SimplexStart(SimplexWindow& window, int order);
  QLabel* lSlope;
  QLabel* lOffset;
  QWidget* PanelExp;
  std::array<QLabel*, 7> LabelA{};  // 1..6
  std::array<QLabel*, 7> LabelK{};
  QRadioButton* OptAuto;
  QRadioButton* OptSimplex;
  QPushButton* DecExpOrder;
  QLabel* PanelOrder;
  QPushButton* IncExpOrder;
  QPushButton* bOK;
  QPushButton* bCancel;
  int order() const { return order_; }
  // False (nothing changed) when the candidate order is refused.
  bool ShowStartValues(int n);
  void IncExpOrder_Click();
  void DecExpOrder_Click();
  void bOK_Click();

 private:
  SimplexWindow& window_;
  int order_ = 0;
};

// " Starting parameters" of the second-order fit (Order2Start).
class Order2Start : public QDialog {
  Q_OBJECT
 public:
  explicit Order2Start(Order2Window& window);
  std::array<QLabel*, 5> lParam{};  // 1..4: a, b, c, d
  QRadioButton* OptOrder2;
  QRadioButton* OptAuto;
  QPushButton* bOK;
  QPushButton* bCancel;
  void bOK_Click();

 private:
  void show(const std::array<double, 4>& values);
  Order2Window& window_;
};

// " Simplex Deviation": the deviations of an n-exponential fit in data units (values by
// parameter, 1-based: offset, slope, then amplitude and rate of each exponential).
class SimplexDev : public QDialog {
  Q_OBJECT
 public:
  SimplexDev(QWidget* parent, const std::vector<double>& shown, int n);
  QLabel* lSlope;
  QLabel* lOffset;
  QWidget* PanelExp;
  std::array<QLabel*, 7> LabelA{};
  std::array<QLabel*, 7> LabelK{};
  QPushButton* bClose;
};

// " Deviation" of the second-order fit: a, b, c, d.
class Order2Dev : public QDialog {
  Q_OBJECT
 public:
  Order2Dev(QWidget* parent, const std::vector<double>& shown);
  std::array<QLabel*, 5> lDev{};
  QPushButton* bClose;
};

// " Simulation" (Simul): the set-up of a simulated trace, kept in fit::gSimulationParams. OK
// simulates into the analysis window that asked when its Y unit is the one chosen, else into a
// new analysis window.
class Simul : public QDialog {
  Q_OBJECT
 public:
  explicit Simul(QWidget* parent = nullptr);
  QTabWidget* SSTab1;
  QLineEdit* Slope;
  QLineEdit* Offset;
  std::array<QLineEdit*, 4> Ampl{};  // 1..3
  std::array<QLineEdit*, 4> RateCte{};
  QLineEdit* TextA;
  QLineEdit* TextB;
  QLineEdit* TextC;
  QLineEdit* TextD;
  QLabel* lName;
  QLabel* lFormula;
  std::array<QLabel*, 11> lParam{};  // 1..10
  std::array<QLineEdit*, 11> tParam{};
  QPushButton* bEdit;
  QLineEdit* FirstX;
  QLineEdit* Points;
  QLineEdit* XStep;
  QComboBox* UnitY;
  QCheckBox* AddNoise;
  QLineEdit* NoiseAmpl;
  QLineEdit* FlowTime;
  QPushButton* OK;
  QPushButton* Cancel;

  void ShowSimulFormula(int k);
  void bEdit_Click();
  // False when a check refused the set-up (the dialog stays open).
  bool OK_Click();

 private:
  std::array<bool, 11> edited_{};
  bool filling_ = false;
};

// The dialog shown modally from any window's Si&mulation... command.
void ShowSimulationDialog();

}  // namespace analysis
