/*
 * Builds a graph window complete enough for the shared legend, plot and recent-files routines to
 * work on without a full program window. The constructor creates named child widgets and actions,
 * then looks them up by name to fill Panels and Menus, the tables through which those routines
 * reach them. Tests load data with addTrace, click or query the children through the lookup
 * helpers, and read back what was recorded. The width overrides answer from fullNames, which a
 * test may switch at any time.
 */
#pragma once
// A test graph window with the legend, its buttons and the Options and axis menu items that it
// hands the shared routines, and a way to put traces into its slots.

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QPushButton>
#include <array>
#include <string>
#include <vector>

#include "graph/graph_state.h"
#include "graph/recent_files_menu.h"
#include "graph/trace_window.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "test_graph_window.h"

namespace fxtest {

class TraceWindow : public TestGraphWindow,
                    public graph::TraceWindow,
                    public graph::RecentFilesMenuHost {
 public:
  explicit TraceWindow(std::int16_t mode = graph::kAnalysisWindow, int labels = 10)
      : TestGraphWindow(mode) {
    Framefile = new QFrame(this);
    Framefile->setObjectName("Framefile");
    Framefile->resize(140, 100);
    const std::vector<graph::LegendLabel*> legend = graph::CreateLegendLabels(*Framefile, labels);
    for (graph::LegendLabel* label : legend) {
      // A click passes the legend position and shift state on with this window, so selection runs
      // through the shared routine rather than test code.
      QObject::connect(label, &graph::LegendLabel::clicked,
                       [this](int p, int shift) { graph::SelectActivePlot(*this, p, shift); });
    }
    std::array<QLabel*, 2> markers{};
    for (QLabel*& marker : markers) {
      marker = new QLabel(Framefile);
      // The number comes from the element's offset in the array: offset 0 gives Curfile_1, offset
      // 1 gives Curfile_2.
      marker->setObjectName(QStringLiteral("Curfile_%1").arg(&marker - markers.data() + 1));
    }
    for (const char* name : {"Remove", "UndoRemove", "CommentsButton", "LegendButton"}) {
      auto* button = new QPushButton(this);
      button->setObjectName(name);
    }
    // The lookups below go by object name, so they must follow the loop that creates and names the
    // buttons; before it they would yield null.
    Panels.Framefile = Framefile;
    Panels.Remove = button("Remove");
    Panels.UndoRemove = button("UndoRemove");
    Panels.LegendButton = button("LegendButton");
    Panels.CommentsButton = button("CommentsButton");
    Panels.Legend.assign(legend.begin(), legend.end());
    Panels.Markers = markers;
    for (const char* name : {"mNone", "mBold", "mplotpoint", "mUnitX", "mMilliUnitX", "mUnitY",
                             "mMilliUnitY", "mXLinear", "mXLog", "mYLinear", "mYLog", "SetGrid"}) {
      auto* item = new QAction(this);
      item->setObjectName(name);
      // Must precede the setChecked calls further down: Qt does not check an action that isn't
      // checkable.
      item->setCheckable(true);
    }
    auto* separator = new QAction(this);
    separator->setObjectName("my");
    separator->setSeparator(true);
    for (const char* name : {"mNone", "mUnitX", "mUnitY", "mXLinear", "mYLinear"}) {
      item(name)->setChecked(true);
    }
    Panels.Units = {.mUnitX = item("mUnitX"),
                    .mMilliUnitX = item("mMilliUnitX"),
                    .mUnitY = item("mUnitY"),
                    .mMilliUnitY = item("mMilliUnitY"),
                    .my = separator,
                    .mXLinear = item("mXLinear"),
                    .mXLog = item("mXLog"),
                    .mYLinear = item("mYLinear"),
                    .mYLog = item("mYLog")};
    Menus.mNone = item("mNone");
    Menus.mBold = item("mBold");
    Menus.mplotpoint = item("mplotpoint");
    Menus.SetGrid = item("SetGrid");
  }

  // Slot k holds (x[i], y[i]) and is shown at the next legend position in its trace colour.
  void addTrace(int k, const std::vector<double>& x, const std::vector<double>& y,
                const std::string& name, const std::string& yUnit = "Volt") {
    data::PlotSet& set = state().Plots;
    data::DataSet& d = set.Slot[k];
    // Element 0 is a filler, so points count from 1: x = {5, 6} is stored as {0, 5, 6} with
    // PointCount 2. Assigning also discards what the slot held before.
    d.X = {0};
    d.Y = {0};
    d.X.insert(d.X.end(), x.begin(), x.end());
    d.Y.insert(d.Y.end(), y.begin(), y.end());
    // The count is taken from x alone, so y must be just as long.
    d.PointCount = static_cast<std::int32_t>(x.size());
    d.FileName = name;
    d.Header.YUnit = yUnit;
    graph::AddSlotPlot(set, *CWGraph1, k, graph::gTraceColors[k], d.PointCount);
  }

  // Searches by object name through nested children too; an unknown name or a different type gives
  // null.
  QAction* item(const char* name) { return findChild<QAction*>(name); }
  QLabel* label(int p) { return graph::LegendLabelAt(*this, p); }
  QLabel* marker(int m) { return graph::ActivePlotMarker(*this, m); }
  QAbstractButton* button(const char* name) { return findChild<QAbstractButton*>(name); }

  std::int16_t GetFilenamewidth() override { return fullNames ? 55 : 16; }
  void GetFramefilenamewidth(std::int16_t& panel, std::int16_t& autoWidth) override {
    // The same width the constructor gives Framefile.
    panel = 140;
    autoWidth = fullNames ? -1 : 0;
  }
  void setLastFileItem(int index, const std::string& caption, bool visible) override {
    recentItems.push_back({index, caption, visible});
  }
  void setLastFileSeparatorVisible(bool visible) override {}

  struct RecentItem {
    int index;
    std::string caption;
    bool visible;
  };
  // Calls in the order they came; a repeated index adds another entry instead of replacing the
  // earlier one.
  std::vector<RecentItem> recentItems;
  QFrame* Framefile;
  bool fullNames = false;
};

}  // namespace fxtest
