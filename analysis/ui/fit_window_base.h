#pragma once
// What the three fit windows of an analysis window share: the fit session they run, the
// sum-of-squares panel, the Start and Stop buttons, the Deviation, Init, Fit and Close commands,
// the run in progress that holds the window open, and the fit commands greyed in every analysis
// window while one is open.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "fit/fit_session.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace analysis {

class Graph1;

// A value with eight significant digits, as the fit windows show parameters.
QString EightDigits(double v, bool tiny = false);

class FitWindowBase : public QDialog {
  Q_OBJECT
 public:
  QLabel* PanelChi2 = nullptr;
  QToolButton* bStart = nullptr;
  QToolButton* bStop = nullptr;
  QPushButton* bDeviation = nullptr;
  QPushButton* bInit = nullptr;
  QPushButton* bFit = nullptr;
  QPushButton* bClose = nullptr;

  Graph1* owner() const { return owner_; }
  bool running() const { return session_.running(); }
  // The last Start's run: its result, evaluations and whether its budget ended it.
  const fit::FitRunResult& lastRun() const { return session_.lastRun(); }
  // The fit this window runs: the data its owner prepared and the parameters it shows.
  fit::FitSession& session() { return session_; }
  const fit::FitSession& session() const { return session_; }

 protected:
  // The open flag and the window index of fit::* that say which analysis window holds this fit.
  // The analysis windows' menus name the fit by the session's model.
  struct Kind {
    std::int16_t* open;
    std::int16_t* window;
  };
  FitWindowBase(Graph1* owner, Kind kind, fit::FitSession session);

  // The panel, the Start and Stop buttons and the four commands (Deviation greyed), each made
  // where the window's own controls leave their turn in the focus order.
  void createPanel();
  void createRunButtons();
  void createCommands();
  // The column at the window's side: the panel (under its caption when there is one), `middle`,
  // Start and Stop, `extra` and the four commands.
  QVBoxLayout* sideColumn(QLabel* caption, QLayout* middle,
                          std::initializer_list<QPushButton*> extra = {});

  // The window holds its fit: its open flag set, the deviations forgotten, the fit commands
  // greyed and its owner's vertical-lines panel disabled.
  void markOpen();
  // Runs a modal dialog with the tool windows below it.
  static void belowToolWindows(const std::function<void()>& modal);

  // A parameter box shows its value to eight digits; the session keeps the whole value, so that
  // Start and Fit go on from where the last run ended rather than from the rounding. What the
  // window writes is not typing (filling_ is set meanwhile): only a box the user typed in gives
  // what it shows.
  void showValue(QLineEdit* box, double value, bool tiny = false);

  // After a Start that ran nothing because the data cannot be fitted: the reason shown, the
  // parameters left as they were, Start and Stop released.
  void refused(const fit::FitRunResult& run);
  // Fit over data that Start refuses: the same message, no sum of squares and nothing drawn.
  bool refusesData();
  // The deviations of the last Deviation belong to the values they were worked out for: any
  // change of a value, a lock, the order or Init drops them, so that no report gives them to
  // other values. Connects itself to the window's boxes and check boxes (typing only).
  void dropDeviations() { session_.FitDeviationCount = 0; }

  // Closing is refused while a run goes on; `mayClose` may refuse it too.
  void closeEvent(QCloseEvent* event) override;
  virtual bool mayClose() { return true; }
  // Once: the run stopped, the fit released and its commands enabled again.
  virtual void unload();
  bool unloaded() const { return unloaded_; }

  QPointer<Graph1> owner_;
  fit::FitSession session_;
  bool filling_ = false;

 private:
  void showRefusal(fit::FitRefusal refusal);

  Kind kind_;
  bool unloaded_ = false;
};

}  // namespace analysis
