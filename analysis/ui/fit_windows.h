#pragma once
// The fit windows of an analysis window: the multi-exponential fit (" Simplex") and the
// second-order fit (" Second Order"). Each works on its own fit record (data, scale, origin),
// prepared again by its owner before every run, and has its owner draw the result.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/ui/fit_window_base.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace analysis {

class Graph1;

// Opens the window for its owner (the preparation has succeeded), captioned by the lines mode.
void OpenSimplexWindow(Graph1* owner);
void OpenOrder2Window(Graph1* owner);

class SimplexWindow : public FitWindowBase {
  Q_OBJECT
 public:
  explicit SimplexWindow(Graph1* owner);
  ~SimplexWindow() override;

  QLineEdit* tSlope;
  QLineEdit* tOffset;
  std::array<QLineEdit*, 7> tAmpl{};  // 1..6
  std::array<QLineEdit*, 7> tK{};
  QCheckBox* FixSlope;
  QCheckBox* FixOffset;
  std::array<QCheckBox*, 7> FixAmpl{};
  std::array<QCheckBox*, 7> FixK{};
  QPushButton* DecExpOrder;
  QLabel* PanelOrder;
  QPushButton* IncExpOrder;
  QLabel* LabelOrigin;
  QLineEdit* OriginX;
  QScrollBar* ScrollX;
  QWidget* PanelExp;

  void bStart_Click();
  void bFit_Click();
  void bDeviation_Click();
  void bInit_Click();
  void ScrollX_Change();
  // The start values of fit::gExpFitStart taken over (order and parameter boxes).
  void takeStartValues();
  void setOrder(int n);
  std::int16_t ExpOrder = 0;

 private:
  void unload() override;
  void ShowExpOrder();
  void ReadEditedParameters(bool order);
  // What the parameter boxes show, in the trace's units and brought back to the fit origin
  // (positions as in ExpFitRecord.Param); nothing for an empty box.
  using ShownParameters = std::array<std::optional<double>, 15>;
  ShownParameters shownParameters() const;
  void takeShownParameters(const ShownParameters& shown);
  void SetRunningState(bool enabled);
  void ResetExtrapolation();
  void showParameters(const fit::ExpFitRecord& record);

  std::int16_t LastRunOrder = -1;
  std::int16_t ScrollValue = 0;
  bool OrderEdited = false, OffsetEdited = false, SlopeEdited = false;
  std::array<bool, 7> AmplEdited{}, RateEdited{};
  bool filling_ = false;
};

class Order2Window : public FitWindowBase {
  Q_OBJECT
 public:
  explicit Order2Window(Graph1* owner);
  ~Order2Window() override;

  std::array<QLineEdit*, 5> tParam{};  // 1..4: a, b, c, d
  std::array<QCheckBox*, 5> OptLock{};
  std::array<QLabel*, 5> lDev{};  // the deviations of the last run, shown by Deviation

  void bStart_Click();
  void bFit_Click();
  void bDeviation_Click();
  void bInit_Click();
  // Start values a, b, c, d in data units into the record (scaled) and the boxes.
  void takeStartValues(const std::array<float, 4>& values);

 private:
  // The typed boxes into the record; `whole` takes the value behind a box the window wrote.
  void ReadOrder2Params(bool whole = false);
  void SetOrder2Running(bool on);

  std::array<bool, 5> ParamTyped{};
};

}  // namespace analysis
