#pragma once
// The main window's toolbar: the "Acquisition Setup" button, the cursor read-outs and the
// two-state ribbon buttons whose commands go to the active graph window. A ribbon is a
// checkable tool button: down means on (light orange), up means off (grey), and every change of
// state, by a click or by the program, runs its handler with the new state.
//
// Momentary ribbons (ScaleX ... ScaleAllXY, bSavePlus) pop up again before their command runs;
// Zoom and bMouseCursor call one member when pressed and another when released, unless their
// click flag (graph::gZoomClickEnabled, gCursorClickEnabled) is cleared; bVertLines runs its
// command when the mouse button is released on it, and cannot be released while the difference
// window is open.

#include <QToolBar>
#include <QToolButton>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace graph {
class GraphWindow;
}

namespace app {

// Back colours of a ribbon that is on (down) and off (up).
inline constexpr std::int32_t kRibbonOnColor = 8438015;    // light orange
inline constexpr std::int32_t kRibbonOffColor = 12632256;  // grey

// The vertical-lines ribbon: its command follows the mouse release on it.
class ToolbarRows;

class VertLinesRibbon : public QToolButton {
  Q_OBJECT
 public:
  explicit VertLinesRibbon(QWidget* parent = nullptr) : QToolButton(parent) {}
  std::function<void()> onRelease;  // the mouse button was released after a press on it

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool togglePending_ = false;
};

class MainToolbar : public QToolBar {
  Q_OBJECT
 public:
  // activeWindow gives the graph window the commands go to (null when none).
  MainToolbar(std::function<graph::GraphWindow*()> activeWindow, QWidget* parent = nullptr);

  QPushButton* scanbutton;
  QPushButton* control;    // the Device button (its handlers are the instrument panel's)
  QPushButton* Commandvm;  // shows or hides the voltmeter
  QLabel* CoordX;
  QLabel* CoordY;
  QLabel* ZoomCoordX;
  QLabel* ZoomCoordY;
  QToolButton* Zoom;
  QToolButton* ScaleX;
  QToolButton* ScaleY;
  QToolButton* ScaleXY;
  QToolButton* ScaleAllX;
  QToolButton* ScaleAllY;
  QToolButton* ScaleAllXY;
  QToolButton* bMouseCursor;
  VertLinesRibbon* bVertLines;
  QToolButton* bSavePlus;

  // With no graph window left: captions X, Y, DX, DY, read-outs hidden, ribbons and the
  // set-up button disabled, the cursor ribbon up without a command.
  void resetForNoWindow();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // What the read-outs need on the first row.
  int readoutsWidth() const;
  QToolButton* addRibbon(const char* name, const QString& caption, const QString& tip);
  // A momentary ribbon: `member` runs on the active window once the ribbon is up again.
  void momentary(QToolButton* ribbon, void (graph::GraphWindow::*member)());
  void Zoom_Click(bool value);
  void bMouseCursor_Click(bool value);
  void bSavePlus_Click(bool value);
  void bVertLines_Click(bool value);
  void bVertLines_MouseUp();
  void scanbutton_Click();

  std::function<graph::GraphWindow*()> activeWindow_;
  QWidget* strip_;
  ToolbarRows* rows_;  // the read-outs take a row of their own when one row is full
  QHBoxLayout* row_;
  QWidget* readouts_;  // X, Y, DX and DY
};

}  // namespace app
