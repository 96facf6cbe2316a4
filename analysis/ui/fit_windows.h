#pragma once
// The fit windows of an analysis window: the multi-exponential fit (" Simplex") and the
// second-order fit (" Second Order"). Each runs its own fit session (data, scale, origin and the
// parameters), prepared again by its owner before every run, and has its owner draw it.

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

// Opens the window on the session its owner has prepared, captioned by the lines mode.
void OpenSimplexWindow(Graph1* owner, fit::FitSession session);
void OpenOrder2Window(Graph1* owner, fit::FitSession session);

class SimplexWindow : public FitWindowBase {
  Q_OBJECT
 public:
  explicit SimplexWindow(Graph1* owner,
                         fit::FitSession session = fit::FitSession(fit::FitModel::Exponential));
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
  // The start values of fit::gExpFitStart taken over (order, parameters and their boxes).
  void takeStartValues();
  void setOrder(int n);
  std::int16_t ExpOrder = 0;
  // Which parameters are locked, 1-based by model parameter, for the order shown.
  std::vector<bool> lockedParameters() const;

 private:
  void unload() override;
  void ShowExpOrder();
  // The boxes typed in since the parameters were last read into the session, brought back to
  // the fit origin.
  void ReadEditedParameters(bool order);
  // The parameters the window stands for, in the trace's units at the fit origin (positions as
  // in ExpFitRecord.Param): a box typed in as typed, any other the session's value at full
  // precision; nothing for an empty box.
  using ShownParameters = std::array<std::optional<double>, 15>;
  ShownParameters shownParameters() const;
  void takeShownParameters(const ShownParameters& shown);
  // The session's parameters with the shown ones in their place, in the session's units.
  std::array<double, 15> heldParameters(const ShownParameters& shown) const;
  void SetRunningState(bool enabled);
  void ResetExtrapolation();
  // The session's parameters in the boxes; the rows above the order show 0 and hold it.
  void showParameters();

  std::int16_t LastRunOrder = -1;
  std::int16_t ScrollValue = 0;
  bool OrderEdited = false, OffsetEdited = false, SlopeEdited = false;
  std::array<bool, 7> AmplEdited{}, RateEdited{};
};

class Order2Window : public FitWindowBase {
  Q_OBJECT
 public:
  explicit Order2Window(Graph1* owner,
                        fit::FitSession session = fit::FitSession(fit::FitModel::SecondOrder));
  ~Order2Window() override;

  std::array<QLineEdit*, 5> tParam{};  // 1..4: a, b, c, d
  std::array<QCheckBox*, 5> OptLock{};
  std::array<QLabel*, 5> lDev{};  // the deviations of the last run, shown by Deviation

  // Which of a, b, c, d are locked (1-based).
  std::vector<bool> lockedParameters() const;
  void bStart_Click();
  void bFit_Click();
  void bDeviation_Click();
  void bInit_Click();
  // Start values a, b, c, d in data units into the record (scaled) and the boxes.
  void takeStartValues(const std::array<double, 4>& values);

 private:
  // The parameters the window stands for, a, b, c, d in the trace's units: a box typed in as
  // typed (0 when it holds no number), any other the session's value at full precision.
  std::array<double, 5> shownParameters() const;
  // Those into the session with its scale; no box counts as typed any more.
  void takeShownParameters(const std::array<double, 5>& shown);
  // The typed boxes into the session.
  void ReadOrder2Params();
  // dropDeviations(), and the deviations shown beside the values cleared.
  void dropOrder2Deviations();
  void SetOrder2Running(bool on);

  // The box was typed in since the window last wrote it.
  std::array<bool, 5> ParamTyped{};
};

}  // namespace analysis
