// Activating a graph window brings the main window's buttons and read-outs in line with it;
// closing one with unsaved traces asks first, and No keeps it open.

#include "graph/ui/window_activation.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextEdit>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_events.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/ui/colors.h"
#include "trace_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::MsgBoxAnswerer;
using fxtest::TraceWindow;
using platform::MsgResult;

// Fixture for the tests below: SetUp registers a factory that builds TraceWindow objects, and two
// signal handlers append to calls, so a test can check which signals came, in what order, or that
// none did. Whether area is set decides if open() yields a free-standing window or one framed in
// the MDI area.
class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&WindowSignals(), &WindowEvents::spectrometerPanelStale,
                     [this] { calls.push_back("panel"); });
    QObject::connect(&WindowSignals(), &WindowEvents::detectorModeStale,
                     [this] { calls.push_back("detector"); });
    // Registering hands back the factory that was in place, which TearDown puts back. The lambda
    // captures this, so it must not stay registered after the fixture is gone.
    previousFactory = graph::RegisterWindowFactory(
        kAnalysisWindow, [this](std::int16_t, const graph::WindowSource&) {
          auto* w = new TraceWindow;
          // area is read when a window is opened, not when the factory is registered, so a test
          // can still choose the MDI layout as long as it sets area before calling open().
          if (area) {
            area->addSubWindow(w)->show();
          } else {
            // A free-standing window has no parent to delete it, so an accepted close does.
            // Pointers from open() dangle after that.
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
          }
          return w;
        });
  }
  // Both the factory and the signal handlers capture this, and handlers connected without a
  // receiver object are not disconnected when the fixture is destroyed.
  void TearDown() override {
    graph::RegisterWindowFactory(kAnalysisWindow, previousFactory);
    WindowSignals().reset();
  }
  // A new analysis window through the registry, as the program opens one.
  TraceWindow* open() { return static_cast<TraceWindow*>(graph::OpenModeWindow(kAnalysisWindow)); }
  // Activating the window that is already active is ignored, so both halves of its identity are
  // cleared to make the next activation take effect.
  void noActiveWindow() {
    core::gActiveWindowMode = core::kNoActiveWindow;
    core::gActiveWindowIndex = core::kNoActiveWindow;
  }
  bool enabled(MainButton id) { return Controls().buttonEnabled(id); }
  QString readout(MainPanel id) { return Controls().panelText(id); }

  FakeMainWindow main;
  // Null means free-standing windows. When set, the area belongs to main through Qt parenting.
  QMdiArea* area = nullptr;
  graph::WindowFactory previousFactory;
  std::vector<std::string> calls;
};

TEST_F(ActivationTest, MainWindowButtonsFollowTheKindAndStateOfTheWindow) {
  TraceWindow w;
  struct Case {
    // The flags are integers in which -1 means true and 0 false.
    std::int16_t kind, running, saved, view3d;
    // x, y and xy each stand for two buttons, the plain scale button and its ScaleAll counterpart.
    bool x, y, xy, setup, vertLines;
  };
  // The kinetics rows show the pattern: running leaves only Y scaling, saved leaves none, neither
  // leaves all three. The chart row sets both flags and still expects Y, so running wins over
  // saved. Spectra and diode array rows keep all scaling despite their flags. VertLines is on only
  // for an analysis window outside the 3D view.
  const Case cases[] = {
      {kAnalysisWindow, 0, 0, 0, true, true, true, false, true},
      {kAnalysisWindow, 0, 0, -1, true, true, true, false, false},
      {kKineticsWindow, -1, 0, 0, false, true, false, true, false},
      {kKineticsWindow, 0, -1, 0, false, false, false, true, false},
      {kKineticsWindow, 0, 0, 0, true, true, true, true, false},
      {kChartWindow, -1, -1, 0, false, true, false, true, false},
      {kGlobalModeWindow, 0, -1, 0, false, false, false, true, false},
      {kSpectraWindow, 0, -1, 0, true, true, true, true, false},
      {kDiodeArrayWindow, -1, -1, -1, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    // Every row uses index 2 and some repeat the kind, so without this the second analysis row
    // would count as already active and keep the first row's buttons.
    noActiveWindow();
    ActivateGraphWindow(&w, c.kind, 2, *w.CWGraph1, w.state().Plots, 0, 0, 0, w.FalseText,
                        c.running, c.saved, c.view3d);
    EXPECT_EQ(core::gActiveWindowMode, c.kind);
    EXPECT_EQ(core::gActiveWindowIndex, 2);
    EXPECT_EQ(enabled(MainButton::ScaleX), c.x) << c.kind;
    EXPECT_EQ(enabled(MainButton::ScaleAllX), c.x) << c.kind;
    EXPECT_EQ(enabled(MainButton::ScaleY), c.y) << c.kind;
    EXPECT_EQ(enabled(MainButton::ScaleAllY), c.y) << c.kind;
    EXPECT_EQ(enabled(MainButton::ScaleXY), c.xy) << c.kind;
    EXPECT_EQ(enabled(MainButton::ScaleAllXY), c.xy) << c.kind;
    EXPECT_EQ(enabled(MainButton::ScanButton), c.setup) << c.kind;
    EXPECT_EQ(enabled(MainButton::VertLines), c.vertLines) << c.kind;
  }
}

TEST_F(ActivationTest, AnalysisWindowShowsItsActivePlotsCommentsAndRecentFiles) {
  // A loaded Comments window registers itself as the tool window.
  QWidget comments;
  comments.setObjectName("Comments");
  auto* text = new QTextEdit(&comments);
  text->setObjectName("Text1");
  core::SetToolWindow(core::ToolWindow::Comments, &comments);
  // Declared after comments and so destroyed before it, which clears the registered pointer while
  // the widget still exists, even if an ASSERT leaves the test early.
  struct Unregister {
    ~Unregister() { core::SetToolWindow(core::ToolWindow::Comments, nullptr); }
  } unregister;
  data::gLastFiles[1] = "/data/last.fxw";

  core::gNewWindowIndex[kAnalysisWindow] = 1;
  TraceWindow w;
  w.addTrace(1, {1, 2}, {1, 2}, "a.fxw");
  w.addTrace(4, {1, 2}, {1, 2}, "b.fxw");
  // Markers follow the role, not the slot number: marker 1 takes the colour of trace 4, the active
  // one, and marker 2 that of trace 1, the second.
  w.state().Plots.ActiveSlot = 4;
  w.state().Plots.SecondSlot = 1;
  w.state().Plots.Slot[4].Header.Comment = "shot 12\r\nbuffer A";
  ActivateGraphWindow(w);

  EXPECT_EQ(w.marker(1)->text(), "1");
  EXPECT_EQ(LabelBackColor(*w.marker(1)), gTraceColors[4]);
  EXPECT_EQ(LabelForeColor(*w.marker(1)), gPlotAreaColor);
  EXPECT_EQ(w.marker(2)->text(), "2");
  EXPECT_EQ(LabelBackColor(*w.marker(2)), gTraceColors[1]);
  EXPECT_EQ(text->toPlainText(), "shot 12\nbuffer A");
  ASSERT_FALSE(w.recentItems.empty());
  EXPECT_EQ(w.recentItems[0].index, 1);
  EXPECT_TRUE(w.recentItems[0].visible);
  EXPECT_EQ(readout(MainPanel::ZoomCoordX), "DX");
  EXPECT_EQ(readout(MainPanel::ZoomCoordY), "DY");

  // Activating the active window again changes nothing at all.
  Controls().setPanelText(MainPanel::ZoomCoordX, "X");
  // With no active slot a real activation would empty marker 1, so its unchanged "1" below proves
  // that the repeated call did nothing.
  w.state().Plots.ActiveSlot = 0;
  ActivateGraphWindow(w);
  EXPECT_EQ(readout(MainPanel::ZoomCoordX), "X");
  EXPECT_EQ(w.marker(1)->text(), "1");

  // Another window in cursor mode: cross pointer and yellow read-outs; no active plot.
  core::gNewWindowIndex[kAnalysisWindow] = 2;
  TraceWindow other;
  Controls().setButtonChecked(MainButton::MouseCursor, true);  // the user pressed it
  ActivateGraphWindow(other);
  EXPECT_EQ(core::gActiveWindowIndex, 2);
  EXPECT_EQ(other.cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(Controls().panelBackColor(MainPanel::ZoomCoordX), kCursorReadoutColor);
  // With no active plot, the marker is blank and the comment left by the previous window is
  // cleared.
  EXPECT_EQ(other.marker(1)->text(), "");
  EXPECT_EQ(text->toPlainText(), "");
}

TEST_F(ActivationTest, ClosingWithAnUnsavedTraceAsksAndNoKeepsTheWindow) {
  TraceWindow* w = open();
  ASSERT_TRUE(w);
  // Copied now because the window is deleted by the accepted close, while its slot is still
  // checked afterwards.
  const std::int16_t slot = w->state().WindowIndex;
  w->setWindowTitle("Analyse 1");
  w->addTrace(1, {1, 2}, {1, 2}, "/data/run/first.fxw");
  // The question below names only trace 2, so a trace marked with this file kind does not count as
  // unsaved.
  w->state().Plots.Slot[1].Header.FileKind = data::kBinaryTraceFile;
  w->addTrace(2, {1, 2}, {1, 2}, "/data/Channel1");
  ASSERT_EQ(core::gOpenWindowCount, 1);
  ActivateGraphWindow(*w);

  {
    MsgBoxAnswerer boxes({MsgResult::No});
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              "WARNING : /data/Channel1 not saved.\r\nDo you still want to close window ?");
    EXPECT_EQ(boxes.shown()[0].title, "Analyse 1");
  }
  EXPECT_TRUE(w->isVisible());
  // A refused close must leave the slot, the open count and the active window as they were.
  EXPECT_TRUE(graph::WindowSlotInUse(kAnalysisWindow, slot));
  EXPECT_EQ(core::gOpenWindowCount, 1);
  EXPECT_EQ(core::gActiveWindowMode, kAnalysisWindow);

  core::gZel450Installed = -1;
  {
    MsgBoxAnswerer boxes({MsgResult::Yes});
    EXPECT_TRUE(w->close());  // and deleted
  }
  EXPECT_FALSE(graph::WindowSlotInUse(kAnalysisWindow, slot));
  EXPECT_EQ(core::gOpenWindowCount, 0);
  EXPECT_EQ(core::gActiveWindowMode, core::kNoActiveWindow);
  EXPECT_EQ(core::gActiveWindowIndex, core::kNoActiveWindow);
  // The exact list also shows that opening, activating and the refused close sent neither signal.
  EXPECT_EQ(calls, (std::vector<std::string>{"detector", "panel"}));
}

TEST_F(ActivationTest, InsideTheMainWindowActivationAndCloseGoThroughTheChildFrame) {
  // Must come before open(), as the factory only frames windows once area is set.
  area = new QMdiArea(&main);
  main.setCentralWidget(area);
  main.show();
  TraceWindow* first = open();
  first->addTrace(3, {1, 2}, {1, 2}, "/data/unsaved");
  TraceWindow* second = open();  // no plot: closes without a question
  ASSERT_EQ(core::gOpenWindowCount, 2);
  ASSERT_EQ(first->state().WindowIndex, 1);
  ASSERT_EQ(second->state().WindowIndex, 2);
  // addSubWindow wraps the widget in a QMdiSubWindow that becomes its parent, which makes this
  // cast valid.
  auto* sub1 = static_cast<QMdiSubWindow*>(first->parentWidget());
  auto* sub2 = static_cast<QMdiSubWindow*>(second->parentWidget());

  // Nothing here calls ActivateGraphWindow directly; switching the frame has to lead to it.
  area->setActiveSubWindow(sub1);
  EXPECT_EQ(core::gActiveWindowMode, kAnalysisWindow);
  EXPECT_EQ(core::gActiveWindowIndex, 1);
  area->setActiveSubWindow(sub2);
  EXPECT_EQ(core::gActiveWindowIndex, 2);

  {
    MsgBoxAnswerer boxes({MsgResult::No});
    sub1->close();
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
  EXPECT_TRUE(sub1->isVisible());
  EXPECT_EQ(core::gOpenWindowCount, 2);

  // The main window closing asks with "exit"; No stops it there.
  {
    MsgBoxAnswerer boxes({MsgResult::No});
    core::gMainWindowClosing = core::kTrue;
    sub1->close();
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // global flag set for later tests.
    core::gMainWindowClosing = core::kFalse;
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              "WARNING : /data/unsaved not saved.\r\nDo you still want to exit ?");
  }

  {
    // No answer is prepared, because a window without traces should close without asking.
    MsgBoxAnswerer boxes;
    sub2->close();
    EXPECT_TRUE(boxes.shown().empty());
  }
  EXPECT_EQ(core::gOpenWindowCount, 1);
  EXPECT_FALSE(graph::WindowSlotInUse(kAnalysisWindow, 2));
  EXPECT_NE(core::gActiveWindowMode, core::kNoActiveWindow);  // one window is still open
  // In the previous test closing the last window sent both signals; here one window remains, so
  // neither is expected.
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace graph
