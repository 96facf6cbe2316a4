#pragma once
// What the file-dialog window tests share: every module-level value back at its start, the file
// dialogs installed as at start-up, analysis windows that the load road can open, a folder of
// trace files, and a way to act inside a modal dialog's own event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/ui/analysis_window.h"
#include "app/main_commands.h"
#include "core/app_state.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/file_dialogs.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "loaded_traces.h"
#include "test_paths.h"

namespace fxtest {

// Runs act on the modal dialog of type T once it shows, from inside its event loop; a dialog that
// act leaves open is rejected, so that no test waits on it.
template <typename T>
void OnModal(std::function<void(T&)> act) {
  auto* timer = new QTimer;
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (++*ticks > 500) {
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
        timer->deleteLater();
        timer->stop();
      }
      return;
    }
    timer->stop();
    timer->deleteLater();
    act(*dialog);
    if (dialog->isVisible() && QApplication::activeModalWidget() == dialog) dialog->reject();
  });
  timer->start(10);
}

// A trace of n points (X = firstX, firstX + 1, ...; Y = 2 X) with its comment, binary or (by the
// ".fxa" extension) ASCII.
inline std::string WriteTrace(const std::string& path, int n, const std::string& comment,
                              double firstX = 0) {
  std::vector<double> X(1, 0.0), Y(1, 0.0);
  for (int i = 0; i < n; ++i) {
    X.push_back(firstX + i);
    Y.push_back(2.0 * (firstX + i));
  }
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  h.Comment = comment;
  const bool ascii = data::HasExtension(path, "fxa");
  const data::TraceWriteResult r =
      ascii ? data::WriteAsciiData(path, X, Y, 1, n, h, data::MarkerList{}, false)
            : data::WriteBinaryData(path, X, Y, 1, n, h, data::MarkerList{});
  EXPECT_TRUE(r.ok()) << path;
  return path;
}

// The file names of a window's traces, in legend order.
inline std::vector<std::string> LegendFiles(analysis::Graph1& w) {
  std::vector<std::string> names;
  const data::PlotSet& set = w.Plots();
  for (int i = 1; i <= set.PlotCount; ++i)
    names.push_back(set.Slot[static_cast<std::size_t>(set.SlotOrder[i])].FileName);
  return names;
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAll();
    data::InstallFileDialogs();
    analysis::RegisterAnalysisWindow();
    data::gFilePath = dir.path().string();
    data::gTempFiles.Letters = "fx";
  }
  void TearDown() override {
    graph::UnloadCommentsWindow();
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    graph::SetCommentsWindowFactory({});
    graph::RegisterWindowFactory(graph::kAnalysisWindow, {});
    data::gFileDialogs = data::FileDialogHooks{};
    resetAll();
  }
  static void resetAll() {
    graph::gMainWindowServices = graph::MainWindowServices{};
    graph::gGraphWindowServices = graph::GraphWindowServices{};
  }

  std::vector<analysis::Graph1*> analysisWindows() const {
    std::vector<analysis::Graph1*> out;
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      out.push_back(dynamic_cast<analysis::Graph1*>(window));
    return out;
  }
  static std::vector<std::string> legendFiles(analysis::Graph1& w) { return LegendFiles(w); }
  // An analysis window holding the traces of these files of the folder (their data set for
  // threeD).
  analysis::Graph1* loadWindow(const std::vector<std::string>& names, bool threeD = false) {
    return fxtest::LoadInNewWindow(dir, names, nullptr, threeD);
  }

  TempDir dir;
};

}  // namespace fxtest
