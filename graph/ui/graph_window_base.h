#pragma once
// The widget every graph window derives from: the controls the shared graph routines use
// (control panel, axis frames, limit boxes with their step and shift buttons, the hidden focus
// box and the 2-D graph), wired to the axis routines, and the GraphWindow members with their
// defaults. A window builds its own controls in the control panel, hands the shared routines
// those they work on through Panels, runs InitGraphWindow from its constructor and overrides
// the GraphWindow methods it has.

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/question_hold.h"
#include "graph/graph_window.h"
#include "graph/ui/graph_menu_bar.h"
#include "platform/msgbox.h"
#include "platform/ui/unsaved_work.h"

class QAbstractButton;
class QAction;
class QCloseEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QScrollArea;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace graph {

class GraphWidget;

// The axis menus' unit and scale items (analysis window); my is the separator beside the Y units.
struct UnitMenuItems {
  QAction* mUnitX = nullptr;
  QAction* mMilliUnitX = nullptr;
  QAction* mUnitY = nullptr;
  QAction* mMilliUnitY = nullptr;
  QAction* my = nullptr;
  QAction* mXLinear = nullptr;
  QAction* mXLog = nullptr;
  QAction* mYLinear = nullptr;
  QAction* mYLog = nullptr;
};

// The panels and buttons of a window's own controls that the shared routines show, enable or
// press. A window fills those it builds; the others stay null.
struct WindowPanels {
  QWidget* Framefile = nullptr;     // the file legend (analysis, spectra)
  QWidget* FrameMarkers = nullptr;  // the stored markers (analysis, chart)
  QAbstractButton* ShowMarkerOpt = nullptr;
  QAbstractButton* Remove = nullptr;  // Erase (analysis, spectra)
  QWidget* UndoRemove = nullptr;
  QWidget* LegendButton = nullptr;  // the trace selector (spectra)
  QWidget* CommentsButton = nullptr;
  QWidget* ScrollPanel = nullptr;       // the overview bar (analysis, chart)
  std::array<QWidget*, 5> PanelVert{};  // the vertical lines' boxes (analysis)
  std::vector<QLabel*> Legend;          // the legend labels in order: FilesName_1 at [0]
  // The active and second plot markers Curfile_1 and Curfile_2 (analysis, kinetics, chart,
  // spectra).
  std::array<QLabel*, 2> Markers{};
  UnitMenuItems Units;
};

class GraphWindowBase : public QWidget, public GraphWindow {
  Q_OBJECT
 public:
  explicit GraphWindowBase(std::int16_t mode, QWidget* parent = nullptr);
  ~GraphWindowBase() override;

  std::int16_t windowMode() const override { return mode_; }
  QWidget* widget() override { return this; }
  GraphWidget* graph() override { return CWGraph1; }
  AxisBoxes axisBoxes() override;
  // The wavelength limit boxes of the window's 3-D view, where it has one.
  void set3DViewBoxes(QLineEdit* min, QLineEdit* max);

  // Controls, named as the shared code reaches them (objectName = member name; the elements of
  // Xshift1 and yshift1 are named "Xshift1_1", "Xshift1_2", ...).
  QFrame* ControlPanel;
  QFrame* Frameleft;
  QFrame* Framebottom;
  QLineEdit* TextXmin;
  QLineEdit* TextXmax;
  QLineEdit* TextYmin;
  QLineEdit* TextYmax;
  QToolButton* xminminus;
  QToolButton* xminplus;
  QToolButton* xmaxminus;
  QToolButton* xmaxplus;
  QToolButton* yminminus;
  QToolButton* yminplus;
  QToolButton* ymaxminus;
  QToolButton* ymaxplus;
  std::array<QToolButton*, 3> Xshift1{};  // 1 and 2
  std::array<QToolButton*, 3> yshift1{};
  QLineEdit* FalseText;  // takes the focus so that keys reach the window
  GraphWidget* CWGraph1;
  WindowPanels Panels;
  GraphMenus Menus;  // the shared menus of the bar, as BuildGraphMenuBar made them

 protected:
  // Gives the control panel its width and a column layout with the graph windows' spacing, for
  // the window to fill from the top. The column scrolls within the panel on a window shorter
  // than its controls.
  QVBoxLayout* controlPanelColumn(int width);
  // The column controlPanelColumn made (not the panel's own layout, which holds its scroll area).
  QVBoxLayout* controlColumn() const { return panelColumn_; }
  // Places the controls; runs at every resize. The default puts the graph right of the control
  // panel with the Y-axis column at its left and the X-axis row below it.
  virtual void layoutWindow();
  // A key pressed while the focus is on FalseText (key code as Qt gives it, shift state bits
  // 1 Shift, 2 Ctrl, 4 Alt). True when handled.
  virtual bool graphKeyDown(int key, int shift) { return false; }

 public:
  // --- Life cycle ----------------------------------------------------------------------------
  // The window became the active child of the main window (or the active top-level window).
  // The default brings the main window in line (ActivateGraphWindow).
  virtual void Form_Activate();
  // Another window became active: the default leaves the zoom mode.
  virtual void Form_Deactivate();
  // The Comments window's Valid: the default gives its text to the active plot's header.
  void CommentsOK() override;
  // Before the window closes: Cancel := -1 keeps it open. UnloadMode is the reason (0 close
  // box, 1 closed from code, 4 the main window closes, core::gMainWindowClosing). The default asks
  // about unsaved traces of the legend (confirmUnsavedCurves). A window that may refuse whatever
  // the user answers says so first (refusesToClose).
  virtual void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode);
  // Whether the window would refuse to close for that reason whatever the user answers (a run
  // under way), found without asking or changing anything: the message that says why, its text
  // empty for a refusal kept silent. Nothing when it would close. The program's exit asks every
  // window this before it asks any question or closes any window.
  virtual std::optional<platform::MsgRequest> closeRefusal(std::int16_t reason) const;
  // The window closes: the default gives its registry slot back (ReleaseGraphWindow).
  virtual void Form_Unload();

 protected:
  // What the window put off until later (a Run that waits for the monochromators to stop) goes
  // through this hold (spectro::WhenMonochromatorsStill with it): not while the window asks a
  // question about its work and acts on the answer (a QuestionAboutWork lives), and never once
  // the window has closed.
  core::QuestionHold& questionHold() { return questionHold_; }
  // Lives while the window asks a question about its work and acts on the answer: whether it may
  // close, take a new set-up, start a run over its curves, erase one, save or print them. A
  // modal question lets events run, and what was put off would go inside it, then have its work
  // replaced under it by the answer. Nested ones hold until the outermost ends.
  class QuestionAboutWork : public core::QuestionHold::Asking {
   public:
    explicit QuestionAboutWork(GraphWindowBase& window)
        : core::QuestionHold::Asking(window.questionHold_) {}
  };
  // The window's question about the curves it would lose (ConfirmUnsavedData over its plots,
  // titled with its caption), asked as a QuestionAboutWork: every such question of a window goes
  // through here. A Run put off while the Run's own question (kNewRunAction) is up is that click
  // again, answered by the question: it is dropped.
  void confirmUnsavedCurves(std::int16_t& cancel, std::int16_t action,
                            std::span<const std::int16_t> slotList, std::int16_t count,
                            std::int16_t skip, std::int16_t slot);
  // True when the window refuses to close for that reason (closeRefusal), said as it says it.
  bool refusesToClose(std::int16_t reason);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // True when the key was taken (applied or refused).
  bool limitBoxKey(const QString& name, QKeyEvent* event);

  std::int16_t mode_;
  bool fitControlPanel();
  int panelWidth_ = 0;  // the width controlPanelColumn asked for; the panel's content may need more
  QScrollArea* panelScroll_ = nullptr;  // holds the column, so that a short window scrolls it
  QVBoxLayout* panelColumn_ = nullptr;
  bool relayoutPending_ = false;  // a layout is due once the frame's resize has settled
  QLineEdit* textY3dmin_ = nullptr;
  QLineEdit* textY3dmax_ = nullptr;
  QPointer<QMdiArea> activationArea_;  // whose activation signal reaches Form_Activate
  bool active_ = false;                // between Form_Activate and Form_Deactivate
  bool unloaded_ = false;
  core::QuestionHold questionHold_{*this};
  // The program's exit asks them as the window's close does, with the main window closing.
  bool mayLoseWorkAtExit();
  std::optional<platform::MsgRequest> exitRefusal() const;
  // Its commands that replace curves ask through confirmUnsavedCurves.
  platform::UnsavedWork unsavedWork_{[this](std::string_view) { return mayLoseWorkAtExit(); },
                                     [this] { return exitRefusal(); }};
};

}  // namespace graph
