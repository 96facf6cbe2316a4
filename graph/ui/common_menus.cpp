/*
 * Wires the shared menu entries of a graph window to their actions, through OnItem for plain
 * commands and OnStyleItem for the plot styles. ConnectCommonMenuItems already takes in the
 * import, style and window groups, so a window that also connects one of these itself would run
 * its actions twice per click. The window is the context object of each connection: Qt drops them
 * when it is destroyed, and no action then runs on the captured window pointer. Plots, window
 * index and service hooks are read at the click, not when the item is connected.
 */
#include "graph/ui/common_menus.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstddef>
#include <functional>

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

// A null item is skipped, so callers can pass entries a window may not have. The signal's checked
// flag is dropped.
void OnItem(GraphWindowBase& window, QAction* item, std::function<void()> action) {
  if (item) {
    QObject::connect(item, &QAction::triggered, &window,
                     [action = std::move(action)] { action(); });
  }
}

void OnStyleItem(GraphWindowBase& window, QAction* item, std::function<void()> applyStyle) {
  if (!item) return;
  QObject::connect(item, &QAction::triggered, &window,
                   [item, applyStyle = std::move(applyStyle)](bool checked) {
                     // Qt toggles a checkable item before it emits triggered. An unticked item
                     // arrives here with checked true and is set back to false, so applyStyle
                     // finds the state from before the click. setChecked does not emit triggered,
                     // so this cannot call itself.
                     item->setChecked(!checked);
                     applyStyle();
                   });
}

}  // namespace

void ConnectPlotStyleItems(GraphWindowBase& window) {
  GraphWindowBase* w = &window;
  OnStyleItem(window, w->Menus.mplotpoint,
              [w] { SetPlotStylePoints(*w, *w->CWGraph1, w->state().Plots); });
  OnStyleItem(window, w->Menus.mBold,
              [w] { SetPlotStyleBold(*w, *w->CWGraph1, w->state().Plots); });
  OnStyleItem(window, w->Menus.mNone,
              [w] { SetPlotStyleNormal(*w, *w->CWGraph1, w->state().Plots.PlotCount); });
}

void ConnectWindowMenuItems(GraphWindowBase& window) {
  GraphWindowBase* w = &window;
  OnItem(window, w->Menus.mExit, [] { Controls().requestMainWindowClose(); });
  OnItem(window, w->Menus.mRecorder, [] { OpenModeWindow(kChartWindow); });
  // The global-mode window's own item has nothing to open.
  if (window.windowMode() != kGlobalModeWindow) {
    OnItem(window, w->Menus.mglobal, [] { OpenModeWindow(kGlobalModeWindow); });
  }
  OnItem(window, w->Menus.mCascade, [] {
    if (QMdiArea* area = MainMdiArea()) area->cascadeSubWindows();
  });
  OnItem(window, w->Menus.mTile, [] {
    if (QMdiArea* area = MainMdiArea()) area->tileSubWindows();
  });
  // Closes the active subwindow, which need not be the window that owns the menu; that one is
  // closed only when there is no MDI area or no active subwindow.
  OnItem(window, w->Menus.mClose, [w] {
    QMdiArea* area = MainMdiArea();
    if (QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr) {
      active->close();
    } else {
      w->close();
    }
  });
  OnItem(window, w->Menus.mAbout, [w] {
    CallMainWindow("graph::gMainWindowHooks.showAboutBox", gMainWindowHooks.showAboutBox, w);
  });
}

void ConnectImportItems(GraphWindowBase& window) {
  GraphWindowBase* w = &window;
  // The lambdas hold a reference to the global object itself, not to this local name, so it stays
  // valid after the return and a service installed later is still found.
  const GraphWindowServices& services = gGraphWindowServices;
  OnItem(window, w->Menus.mLoad, [w, &services] {
    platform::CallSeam("graph::gGraphWindowServices.showLoadFileDialog",
                       services.showLoadFileDialog, *w);
  });
  // The flag is captured by value, so each item keeps its own: true for mClipboard, false for
  // mTextFile.
  for (const bool clipboard : {true, false}) {
    OnItem(window, clipboard ? w->Menus.mClipboard : w->Menus.mTextFile, [w, clipboard, &services] {
      platform::CallSeam("graph::gGraphWindowServices.showImportDialog", services.showImportDialog,
                         clipboard, w->windowMode(), w->state().WindowIndex);
    });
  }
  OnItem(window, w->Menus.mImpTramsel, [] { ShowMainDialog(MainDialog::TramselImport); });
}

// gridFlag is captured by reference and changed on later clicks, so it must live as long as the
// window's connections.
void ConnectCommonMenuItems(GraphWindowBase& window, std::int16_t& gridFlag) {
  GraphWindowBase* w = &window;
  const GraphWindowServices& services = gGraphWindowServices;
  ConnectImportItems(window);
  OnItem(window, w->Menus.mSavePlusSetup, [] {
    data::ShowSavePlusSetup();
  });
  OnItem(window, w->Menus.mTmpSetup, [] {
    data::ShowTempFilesSetup();
  });
  OnItem(window, w->Menus.mPrinterSetup, [w] { ShowPrinterSetup(w); });
  // Slots count from 1; entry 0 of mLastFile is not connected. Each action keeps its own copy of
  // i.
  for (int i = 1; i <= data::kRecentFileCount; ++i) {
    OnItem(window, w->Menus.mLastFile[static_cast<std::size_t>(i)], [w, i, &services] {
      platform::CallSeam("graph::gGraphWindowServices.openRecentFile", services.openRecentFile, i,
                         *w);
    });
  }
  OnItem(window, w->Menus.mKinetics, [] { OpenModeWindow(kKineticsWindow); });
  OnItem(window, w->Menus.mPeltier, [] { ShowMainDialog(MainDialog::PeltierWindow); });
  OnItem(window, w->Menus.ImageSave, [w] { SaveGraphAsMetafile(*w->CWGraph1); });
  OnItem(window, w->Menus.ImageCopy, [w] { CopyGraphToClipboard(*w->CWGraph1, true); });
  OnItem(window, w->Menus.SetGrid,
         [w, &gridFlag] { ToggleGrid(gridFlag, *w->CWGraph1, *w, w->Menus.SetGrid); });
  OnItem(window, w->Menus.mZeroAxis,
         [w] { ToggleZeroAxis(*w->CWGraph1, w->state().ZeroAxisShown, w->Menus.mZeroAxis); });
  ConnectPlotStyleItems(window);
  ConnectWindowMenuItems(window);
}

}  // namespace graph
