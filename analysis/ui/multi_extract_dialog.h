#pragma once
// " Multi plot selection" (M3Dextract): up to ten wavelengths or times of the caller's 3-D data
// set, chosen by hand or spread between two limits, extracted into a new analysis window by the
// caller's mextract. The choice (analysis::gExtract) lasts for the program's run.

#include <QDialog>
#include <array>
#include <vector>

#include "core/numeric.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace analysis {

class Graph1;

class M3Dextract : public QDialog {
  Q_OBJECT
 public:
  explicit M3Dextract(Graph1& caller, QWidget* parent = nullptr);

  QPushButton* Commandpm;
  QPushButton* Commandpp;
  QLineEdit* textnb;
  QRadioButton* Optionkinetics;
  QRadioButton* Optionspectrum;
  QLineEdit* Textfrom;
  QLineEdit* Textto;
  QRadioButton* Optionlinear;
  QRadioButton* Optlog;
  QPushButton* Command1;  // "Display"
  QGroupBox* Framekine;
  std::array<QLineEdit*, 11> Textx{};  // 1..10, "Textx_1" ...
  QPushButton* d2left1;
  QPushButton* d2right1;
  QPushButton* bok;
  QPushButton* Command2;  // "Cancel"

  void Optionkinetics_Click();
  void Optionspectrum_Click();
  void Commandpp_Click();
  void Commandpm_Click();
  void Textx_Click(int Index);
  void Step(int direction);
  void Command1_Click();
  void bok_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showCount();
  // Says why a box was refused, if one was: true then.
  bool refused(const core::TypedSingles& narrow);
  Graph1& caller_;
  std::vector<double> ExtractWaves, ExtractTimes, ExtractMatrix;
  int SelectedBox = 1;
};

}  // namespace analysis
