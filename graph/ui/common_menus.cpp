#include "graph/ui/common_menus.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <string>

#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "graph/main_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph_image.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/missing_seam.h"

namespace graph {

namespace {

void OnItem(GraphWindowBase& window, const char* name, std::function<void()> action) {
  if (QAction* item = MenuItem(window, name)) {
    QObject::connect(item, &QAction::triggered, &window,
                     [action = std::move(action)] { action(); });
  }
}

void OnStyleItem(GraphWindowBase& window, const char* name, std::function<void()> applyStyle) {
  QAction* item = MenuItem(window, name);
  if (!item) return;
  QObject::connect(item, &QAction::triggered, &window,
                   [item, applyStyle = std::move(applyStyle)](bool checked) {
                     item->setChecked(!checked);
                     applyStyle();
                   });
}

}  // namespace

void ConnectPlotStyleItems(GraphWindowBase& window) {
  GraphWindowBase* w = &window;
  OnStyleItem(window, "mplotpoint",
              [w] { SetPlotStylePoints(*w, *w->CWGraph1, w->state().Plots); });
  OnStyleItem(window, "mBold", [w] { SetPlotStyleBold(*w, *w->CWGraph1, w->state().Plots); });
  OnStyleItem(window, "mNone",
              [w] { SetPlotStyleNormal(*w, *w->CWGraph1, w->state().Plots.PlotCount); });
}

void ConnectCommonMenuItems(GraphWindowBase& window, std::int16_t& gridFlag) {
  GraphWindowBase* w = &window;
  const GraphWindowServices& services = gGraphWindowServices;
  const data::FileDialogHooks& dialogs = data::gFileDialogs;
  OnItem(window, "mLoad", [w, &services] {
    platform::CallSeam("graph::gGraphWindowServices.showLoadFileDialog",
                       services.showLoadFileDialog, *w);
  });
  for (const bool clipboard : {true, false}) {
    OnItem(window, clipboard ? "mClipboard" : "mTextFile", [w, clipboard, &services] {
      platform::CallSeam("graph::gGraphWindowServices.showImportDialog", services.showImportDialog,
                         clipboard, w->windowMode(), w->state().WindowIndex);
    });
  }
  OnItem(window, "mSavePlusSetup", [&dialogs] {
    platform::CallSeam("data::gFileDialogs.showSavePlusSetup", dialogs.showSavePlusSetup);
  });
  OnItem(window, "mTmpSetup", [&dialogs] {
    platform::CallSeam("data::gFileDialogs.showTempFilesSetup", dialogs.showTempFilesSetup);
  });
  for (const char* name : {"mPrinterSetup", "mPrinterSetUp"}) {
    OnItem(window, name, [w] { ShowPrinterSetup(w); });
  }
  for (int i = 1; i <= data::kRecentFileCount; ++i) {
    const std::string name = "mLastFile" + std::to_string(i);
    OnItem(window, name.c_str(), [w, i, &services] {
      platform::CallSeam("graph::gGraphWindowServices.openRecentFile", services.openRecentFile, i,
                         *w);
    });
  }
  OnItem(window, "mExit", [] { Controls().requestMainWindowClose(); });
  OnItem(window, "mKinetics", [] { OpenModeWindow(kKineticsWindow); });
  OnItem(window, "mRecorder", [] { OpenModeWindow(kChartWindow); });
  // The global-mode window's own item has nothing to open.
  if (window.windowMode() != kGlobalModeWindow) {
    OnItem(window, "mglobal", [] { OpenModeWindow(kGlobalModeWindow); });
  }
  OnItem(window, "mPeltier", [] { ShowMainDialog(MainDialog::PeltierWindow); });
  OnItem(window, "ImageSave", [w] { SaveGraphAsMetafile(*w->CWGraph1); });
  OnItem(window, "ImageCopy", [w] { CopyGraphToClipboard(*w->CWGraph1, true); });
  OnItem(window, "SetGrid",
         [w, &gridFlag] { ToggleGrid(gridFlag, *w->CWGraph1, *w, MenuItem(*w, "SetGrid")); });
  OnItem(window, "mZeroAxis", [w] { ToggleZeroAxis(*w->CWGraph1, w->state().ZeroAxisShown, *w); });
  ConnectPlotStyleItems(window);
  OnItem(window, "mCascade", [] {
    if (QMdiArea* area = MainMdiArea()) area->cascadeSubWindows();
  });
  OnItem(window, "mTile", [] {
    if (QMdiArea* area = MainMdiArea()) area->tileSubWindows();
  });
  OnItem(window, "mClose", [w] {
    QMdiArea* area = MainMdiArea();
    if (QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr) {
      active->close();
    } else {
      w->close();
    }
  });
  OnItem(window, "mAbout", [w] {
    CallMainWindow("graph::gMainWindowHooks.showAboutBox", gMainWindowHooks.showAboutBox, w);
  });
}

}  // namespace graph
