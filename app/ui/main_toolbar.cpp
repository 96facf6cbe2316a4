/*
 * Builds the toolbar's buttons, read-outs and ribbons and turns their changes into calls on the
 * active graph window. A ribbon's new state first reaches the model through its binding and then
 * the handler connected here. Handlers that act on a window ask activeWindow_ for it at that
 * moment and make no call when it gives null. Because handlers also run on changes made by the
 * program, several of them guard against being re-entered by their own setChecked. ToolbarRows
 * arranges the controls and is asked to fit them again on each resize.
 */
#include "app/ui/main_toolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "app/ui/main_controls_binding.h"
#include "app/ui/toolbar_rows.h"
#include "core/app_state.h"
#include "fit/fit_state.h"
#include "graph/acquisition_window.h"
#include "graph/analysis_window.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "platform/beep.h"
#include "platform/ui/colors.h"

namespace app {
namespace {

// The constants hold blue in the high byte: 8438015 is 128 blue, 192 green and 255 red, so it
// becomes #ffc080, and 12632256 becomes #c0c0c0.
QString ribbonStyle() {
  const QString off = platform::BgrToQColor(kRibbonOffColor).name();
  const QString on = platform::BgrToQColor(kRibbonOnColor).name();
  return QStringLiteral(
             "QToolButton { background-color: %1; border: 1px outset #808080; padding: 2px 6px; }"
             "QToolButton:checked { background-color: %2; border-style: inset; }"
             "QToolButton:disabled { color: #808080; }")
      .arg(off, on);
}

// The strip passed in must already have its layout, since the label is added to it here. The least
// width set below is also the floor that readoutsWidth counts with.
QLabel* addReadout(QWidget* strip, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, strip);
  label->setObjectName(QString::fromLatin1(name));
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->setMinimumWidth(110);
  label->setAutoFillBackground(true);
  strip->layout()->addWidget(label);
  return label;
}

}  // namespace

// The flag is set before the base class sees the press, and marks that the next release belongs to
// a press on this button.
void VertLinesRibbon::mousePressEvent(QMouseEvent* event) {
  togglePending_ = true;
  QToolButton::mousePressEvent(event);
}

void VertLinesRibbon::mouseReleaseEvent(QMouseEvent* event) {
  // The base class comes first because it toggles the button and so runs bVertLines_Click;
  // onRelease then finds the ribbon in its final state.
  QToolButton::mouseReleaseEvent(event);
  // The command runs once the button has taken the click; meanwhile it takes no other.
  setEnabled(false);
  if (togglePending_ && onRelease) onRelease();
  // Clearing the flag means a release without a new press runs no command.
  togglePending_ = false;
  setEnabled(true);
}

MainToolbar::MainToolbar(std::function<graph::GraphWindow*()> activeWindow, QWidget* parent)
    : QToolBar(parent), activeWindow_(std::move(activeWindow)) {
  setObjectName("Toolbar");
  setWindowTitle("Toolbar");
  setMovable(false);
  setFloatable(false);
  // One strip holds the controls, so that each can be shown and hidden by itself. They wrap into
  // as many rows as the toolbar's width needs; the read-outs take the last row of their own when
  // one row cannot hold everything (a large font, a small screen).
  strip_ = new QWidget(this);
  strip_->setObjectName("ToolbarStrip");
  rows_ = new ToolbarRows(*this, *strip_);
  // addRibbon appends to row_, so it must be set before the first ribbon is made.
  row_ = rows_->first();
  auto* row = row_;
  addWidget(strip_);

  scanbutton = new QPushButton("Acquisition Setup", strip_);
  scanbutton->setObjectName("scanbutton");
  row->addWidget(scanbutton);
  control = new QPushButton("Device", strip_);
  control->setObjectName("control");
  row->addWidget(control);
  Commandvm = new QPushButton("Voltmeter", strip_);
  Commandvm->setObjectName("Commandvm");
  Commandvm->setToolTip("Show or hide the voltmeter");
  row->addWidget(Commandvm);
  row->addSpacing(6);

  // The four labels share one widget so that they can be moved to another row as a unit.
  readouts_ = new QWidget(strip_);
  readouts_->setObjectName("ToolbarReadouts");
  auto* readouts = new QHBoxLayout(readouts_);
  readouts->setContentsMargins(0, 0, 0, 0);
  readouts->setSpacing(3);
  CoordX = addReadout(readouts_, "CoordX", "X");
  CoordY = addReadout(readouts_, "CoordY", "Y");
  ZoomCoordX = addReadout(readouts_, "ZoomCoordX", "DX");
  ZoomCoordY = addReadout(readouts_, "ZoomCoordY", "DY");
  row->addWidget(readouts_);
  row->addSpacing(6);
  // The width is passed as a function, not a number, because the texts and the set of visible
  // labels change while the program runs.
  rows_->setMovable(*readouts_, [this] { return readoutsWidth(); });

  Zoom = addRibbon("Zoom", "Zoom", "Zoom in (down) or out (up)");
  ScaleX = addRibbon("ScaleX", "X", "Autoscale X on the active plot");
  ScaleY = addRibbon("ScaleY", "Y", "Autoscale Y on the active plot");
  ScaleXY = addRibbon("ScaleXY", "XY", "Autoscale X and Y on the active plot");
  ScaleAllX = addRibbon("ScaleAllX", "All X", "Autoscale X on all plots");
  ScaleAllY = addRibbon("ScaleAllY", "All Y", "Autoscale Y on all plots");
  ScaleAllXY = addRibbon("ScaleAllXY", "All XY", "Autoscale X and Y on all plots");
  bMouseCursor = addRibbon("bMouseCursor", "Cursor", "Measuring cursor");

  // Made by hand because addRibbon creates a plain QToolButton, which lacks the mouse handling;
  // the remaining set-up has to match addRibbon to look the same.
  bVertLines = new VertLinesRibbon(strip_);
  bVertLines->setObjectName("bVertLines");
  bVertLines->setText("Lines");
  bVertLines->setToolTip("Vertical lines");
  bVertLines->setCheckable(true);
  bVertLines->setStyleSheet(ribbonStyle());
  row->addWidget(bVertLines);

  bSavePlus = addRibbon("bSavePlus", "Save +", "Save + of the active window");
  row->addStretch(1);

  // The graph windows set these through graph::Controls(); bound before the commands below, so
  // that a command reads the state the user just gave the ribbon.
  using graph::MainButton;
  using graph::MainPanel;
  for (auto [id, button] : std::initializer_list<std::pair<MainButton, QAbstractButton*>>{
           {MainButton::Zoom, Zoom},
           {MainButton::ScaleX, ScaleX},
           {MainButton::ScaleY, ScaleY},
           {MainButton::ScaleXY, ScaleXY},
           {MainButton::ScaleAllX, ScaleAllX},
           {MainButton::ScaleAllY, ScaleAllY},
           {MainButton::ScaleAllXY, ScaleAllXY},
           {MainButton::MouseCursor, bMouseCursor},
           {MainButton::VertLines, bVertLines},
           {MainButton::SavePlus, bSavePlus},
           {MainButton::ScanButton, scanbutton},
           {MainButton::Control, control}}) {
    BindMainButton(id, button);
  }
  // The Device button is in both lists: its checked state follows the button id, its text,
  // visibility and back colour the panel id, and its enabled state either of them.
  for (auto [id, panel] :
       std::initializer_list<std::pair<MainPanel, QWidget*>>{{MainPanel::CoordX, CoordX},
                                                             {MainPanel::CoordY, CoordY},
                                                             {MainPanel::ZoomCoordX, ZoomCoordX},
                                                             {MainPanel::ZoomCoordY, ZoomCoordY},
                                                             {MainPanel::Control, control}}) {
    BindMainPanel(id, panel);
  }

  connect(Zoom, &QToolButton::toggled, this, &MainToolbar::Zoom_Click);
  momentary(ScaleX, &graph::GraphWindow::ScaleXButton);
  momentary(ScaleY, &graph::GraphWindow::ScaleYButton);
  momentary(ScaleXY, &graph::GraphWindow::ScaleXY);
  momentary(ScaleAllX, &graph::GraphWindow::ScaleAllX);
  momentary(ScaleAllY, &graph::GraphWindow::ScaleAllY);
  momentary(ScaleAllXY, &graph::GraphWindow::ScaleAllXY);
  connect(bMouseCursor, &QToolButton::toggled, this, &MainToolbar::bMouseCursor_Click);
  connect(bSavePlus, &QToolButton::toggled, this, &MainToolbar::bSavePlus_Click);
  // This ribbon has two handlers: the toggled one only guards its state, while the release one
  // runs the command.
  connect(bVertLines, &QToolButton::toggled, this, &MainToolbar::bVertLines_Click);
  bVertLines->onRelease = [this] { bVertLines_MouseUp(); };
  connect(scanbutton, &QPushButton::clicked, this, &MainToolbar::scanbutton_Click);

  // Nothing to act on until a graph window opens.
  for (QWidget* w : std::initializer_list<QWidget*>{Zoom, ScaleX, ScaleY, ScaleXY, ScaleAllX,
                                                    ScaleAllY, ScaleAllXY, bMouseCursor, bVertLines,
                                                    bSavePlus, scanbutton}) {
    w->setEnabled(false);
  }
}

// The base class handles the new size first, and the rows are then fitted to it.
void MainToolbar::resizeEvent(QResizeEvent* event) {
  QToolBar::resizeEvent(event);
  rows_->fit();
}

// A read-out counts for its text, and never for less than the least width it is given: a row
// that would squeeze it below that (a short text, as the 3-D views show) squeezes the controls
// beside it too, cutting their captions.
int MainToolbar::readoutsWidth() const {
  int width = 0;
  int shown = 0;
  for (QLabel* label : {CoordX, CoordY, ZoomCoordX, ZoomCoordY}) {
    // isHidden tells whether the label itself was hidden, so labels are counted correctly even
    // before the window is on screen.
    if (label->isHidden()) continue;
    // With two labels shown, a short one and one needing 150 pixels for text, frame and one
    // character of slack, the sum is 110 + 150, plus 3 for the gap between them: 263.
    width += std::max(label->minimumWidth(), label->fontMetrics().horizontalAdvance(label->text()) +
                                                 2 * (label->frameWidth() + label->margin()) +
                                                 label->fontMetrics().averageCharWidth());
    ++shown;
  }
  if (shown > 1) width += (shown - 1) * readouts_->layout()->spacing();
  return width;
}

// Appends the ribbon at the end of the first row, so the order of the calls is the order on
// screen.
QToolButton* MainToolbar::addRibbon(const char* name, const QString& caption, const QString& tip) {
  auto* ribbon = new QToolButton(strip_);
  ribbon->setObjectName(QString::fromLatin1(name));
  ribbon->setText(caption);
  ribbon->setToolTip(tip);
  ribbon->setCheckable(true);
  ribbon->setStyleSheet(ribbonStyle());
  row_->addWidget(ribbon);
  return ribbon;
}

void MainToolbar::momentary(QToolButton* ribbon, void (graph::GraphWindow::*member)()) {
  connect(ribbon, &QToolButton::toggled, this, [this, ribbon, member](bool value) {
    // Popping the ribbon up below emits toggled again with false, which returns here, so the
    // member runs once per press.
    if (!value || core::gOpenWindowCount <= 0) return;
    // Lets the pressed look be painted before the ribbon goes up. Other waiting events run as well
    // and may close a window, so the active one is looked up only afterwards.
    QCoreApplication::processEvents();
    ribbon->setChecked(false);
    if (graph::GraphWindow* window = activeWindow_()) (window->*member)();
  });
}

void MainToolbar::Zoom_Click(bool value) {
  // With the flag cleared, the ribbon can change its look without the window zooming.
  if (core::gOpenWindowCount <= 0 || !graph::gZoomClickEnabled) return;
  graph::GraphWindow* window = activeWindow_();
  if (!window) return;
  if (value) {
    window->ZoomIn();
  } else {
    window->ZoomOut();
  }
}

void MainToolbar::bMouseCursor_Click(bool value) {
  if (core::gOpenWindowCount <= 0 || !core::gCursorClickEnabled) return;
  // The window's cursor calls may set this ribbon themselves. A toggle that arrives meanwhile
  // returns at the check above, before it could touch the flag, so the flag stays cleared until
  // the outer call is done.
  core::gCursorClickEnabled = core::kFalse;
  if (graph::GraphWindow* window = activeWindow_()) {
    if (value) {
      window->bCursor();
    } else {
      window->bPointer();
    }
  }
  core::gCursorClickEnabled = core::kTrue;
}

void MainToolbar::bSavePlus_Click(bool value) {
  // Both setChecked(false) calls below come back here with false and end at once.
  if (!value) return;
  if (core::gOpenWindowCount <= 0) {
    platform::Beep();
    bSavePlus->setChecked(false);
    return;
  }
  // Paints the pressed look immediately, without running the event loop; otherwise the ribbon
  // would be up again before it was ever drawn down.
  bSavePlus->repaint();
  bSavePlus->setChecked(false);
  if (graph::GraphWindow* window = activeWindow_()) {
    std::int16_t command = 1;
    window->bExtCmde(command);
  }
}

void MainToolbar::bVertLines_Click(bool value) {
  // The ribbon has already gone up when this runs, so the release is undone rather than prevented.
  // setChecked(true) enters this handler again with true, which does nothing.
  if (!value && fit::gDiffOpen) {
    bVertLines->setChecked(true);
    platform::Beep();
  }
}

void MainToolbar::bVertLines_MouseUp() {
  // The release that bVertLines_Click has just undone must not run the command either, hence the
  // same test.
  if (fit::gDiffOpen) return;
  // The cast gives null both for no active window and for a window of another kind, and in either
  // case nothing happens.
  if (auto* window = dynamic_cast<graph::AnalysisWindow*>(activeWindow_())) window->bVertLines();
}

void MainToolbar::scanbutton_Click() {
  // Only an acquisition window has a set-up to open; with another kind active the click has no
  // effect.
  if (auto* window = dynamic_cast<graph::AcquisitionWindow*>(activeWindow_())) window->bSetup();
}

// Works through the model rather than on the widgets, so that both hold the same state afterwards.
// startMDI calls it when no graph window is open.
void MainToolbar::resetForNoWindow() {
  using graph::MainButton;
  using graph::MainPanel;
  graph::MainControls& model = graph::Controls();
  model.setPanelText(MainPanel::CoordX, "X");
  model.setPanelText(MainPanel::CoordY, "Y");
  model.setPanelText(MainPanel::ZoomCoordX, "DX");
  model.setPanelText(MainPanel::ZoomCoordY, "DY");
  model.setPanelBackColor(MainPanel::ZoomCoordX, graph::kButtonFaceBackColor);
  model.setPanelBackColor(MainPanel::ZoomCoordY, graph::kButtonFaceBackColor);
  for (MainPanel readout :
       {MainPanel::CoordX, MainPanel::CoordY, MainPanel::ZoomCoordX, MainPanel::ZoomCoordY}) {
    model.setPanelVisible(readout, false);
  }
  model.setButtonsEnabled(
      {MainButton::Zoom, MainButton::ScaleX, MainButton::ScaleY, MainButton::ScaleXY,
       MainButton::ScaleAllX, MainButton::ScaleAllY, MainButton::ScaleAllXY},
      false);
  // Raising the ribbon through the model emits toggled and so reaches bMouseCursor_Click; the
  // cleared flag makes that call return before it asks any window for its pointer. The flag is set
  // again straight after, or later clicks on the ribbon would be ignored.
  core::gCursorClickEnabled = core::kFalse;
  model.setButtonChecked(MainButton::MouseCursor, false);
  core::gCursorClickEnabled = core::kTrue;
  model.setButtonsEnabled({MainButton::MouseCursor, MainButton::SavePlus, MainButton::VertLines,
                           MainButton::ScanButton},
                          false);
}

}  // namespace app
