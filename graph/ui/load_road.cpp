/*
 * Connects the File-menu commands to the load, save and import dialogs through replaceable hooks,
 * and supplies working dialogs for hooks still empty. A load runs from the hook to a file dialog,
 * then as a FileSelection to the load dispatch. The outcome comes back through shared state:
 * core::gDialogResult is 0 after a dispatched load and -1 after a cancel, and
 * graph::gLoadTargetForm names the window to focus. A save reads its request from gSaveOptions,
 * writes the user's choice back there and then calls the window's SaveExternal.
 */
#include "graph/ui/load_road.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>

#include "core/app_state.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/load_dispatch.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"
#include "graph/window_services.h"
#include "platform/missing_seam.h"
#include "platform/path_bytes.h"
#include "platform/ui/save_file_dialog.h"

namespace data {

namespace {

// The name's bytes of a path chosen in the dialog.
std::string nameBytes(const QString& path) {
  // Cuts after the last slash: "/a/b.fxw" gives "b.fxw". Without a slash, rfind gives npos, npos +
  // 1 wraps to 0 and the whole text is the name.
  const std::string bytes = platform::PathBytes(path);
  return bytes.substr(bytes.rfind('/') + 1);
}

// A caller that is null or no widget falls back to the active window, which may itself be null;
// the dialog then has no parent.
QWidget* dialogParent(QObject* caller) {
  if (auto* w = qobject_cast<QWidget*>(caller)) return w;
  return QApplication::activeWindow();
}

// The Load dialog as the platform's file dialog: several files of one folder; 3-D files when
// their type is chosen. Its OK runs the dispatch as the Load dialog's OK does.
void loadDialogStandIn(const std::string& caption, bool, QObject* caller) {
  // The caller may close while the dialog is open.
  const QPointer<QObject> from = caller;
  const QStringList types2D = {
      QStringLiteral("Fluxora files (*.fx?)"), QStringLiteral("Fluxora binary files (*.fxw)"),
      QStringLiteral("Fluxora Ascii files (*.fxa)"), QStringLiteral("All Files (*)")};
  const QStringList types3D = {QStringLiteral("3D files (*.dat)"),
                               QStringLiteral("3D text files (*.fx3a)")};
  QFileDialog dialog(dialogParent(caller), QString::fromStdString(caption),
                     platform::PathText(gFilePath));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // "Load Blank File" takes exactly one file; the other commands may take several.
  dialog.setFileMode(caption == graph::kLoadBlankCommand ? QFileDialog::ExistingFile
                                                         : QFileDialog::ExistingFiles);
  // Only "Load File" offers the 3-D types, so Is3D below stays false for the other commands.
  dialog.setNameFilters(caption == graph::kLoadFileCommand ? types2D + types3D : types2D);
  if (dialog.exec() != QDialog::Accepted) {
    core::gDialogResult = -1;
    return;
  }
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return;
  FileSelection files;
  // The chosen type decides, not the file's extension: a .dat file picked under "All Files (*)" is
  // loaded as 2-D.
  files.Is3D = types3D.contains(dialog.selectedNameFilter());
  files.Folder = platform::PathBytes(QFileInfo(chosen.front()).absolutePath());
  for (const QString& file : chosen) files.Names.push_back(nameBytes(file));
  // The next Load dialog opens in this folder, as the constructor call above starts from
  // gFilePath.
  gFilePath = files.Folder;
  // The files go to the current window where the command allows it ("Current").
  graph::DispatchLoadCommand(caption, files, -1, from, gLoadInNewWindow);
  // Set after the dispatch; ShowLoadFileDialog moves the focus only when it finds 0 here.
  core::gDialogResult = 0;
}

// The save dialog as the platform's file dialog: the name and the format of the active trace
// (or of the 3-D data set); its OK calls the caller's SaveExternal.
void saveDialogStandIn(QObject* caller) {
  // Becomes null if the caller is destroyed while the dialog is open; it is tested again before
  // the save.
  const QPointer<QObject> from = caller;
  const bool threeD = gSaveOptions.Save3D != 0;
  const QString binary =
      threeD ? QStringLiteral("3D files (*.dat)") : QStringLiteral("Fluxora binary files (*.fxw)");
  const QString text = threeD ? QStringLiteral("3D text files (*.fx3a)")
                              : QStringLiteral("Fluxora Ascii files (*.fxa)");
  // The flags hold -1 for yes and 0 for no, so they are compared with 0, not with 1.
  const bool asText = threeD ? gSaveOptions.SaveAsAscii3D != 0 : gSaveOptions.SaveAsAscii != 0;
  // Goes in as the preselected type and comes back as the user's choice, which is compared with
  // text below.
  QString filter = asText ? text : binary;
  const QString chosen =
      platform::ChooseSaveFile(dialogParent(caller), QStringLiteral("Save File"),
                               platform::PathText(gSaveOptions.NameToSave),
                               binary + QStringLiteral(";;") + text, &filter);
  if (!chosen.isEmpty()) {
    const std::string path = platform::PathBytes(chosen);
    const bool chosenText = filter == text;
    gSaveOptions.NameToSave = path;
    if (threeD) {
      gSaveOptions.SaveAsAscii3D = chosenText ? -1 : 0;
    } else {
      gSaveOptions.SaveAsAscii = chosenText ? -1 : 0;
      gSaveOptions.SaveGraphArea = 0;
      // Exactly one trace is saved: all marks are cleared, then the active position is marked.
      // Positions below 1 are raised to 1, so an ActivePosition of 0 marks Selected[1].
      // SelectedCount must agree with the marks.
      gSaveOptions.Selected.fill(0);
      const int position = std::max<int>(graph::gPlotExchange.ActivePosition, 1);
      gSaveOptions.Selected[static_cast<std::size_t>(position)] = -1;
      gSaveOptions.SelectedCount = 1;
    }
    platform::MayReplace replaces;
    auto* window = dynamic_cast<graph::GraphWindow*>(from.data());
    // The order matters: from is tested last because the window may have gone by the time the
    // replace check returns, and window is a plain pointer that would then dangle.
    if (window && data::MayReplaceChosenFile(path, "Save File", replaces) && from)
      window->SaveExternal(replaces);
  }
  // Cleared after a cancel too, so a 3-D request holds for one save only.
  gSaveOptions.Save3D = 0;
}

// A window inside the main window is activated through its MDI area, a window on its own directly.
// Null or a non-widget is ignored.
void focusWindow(QObject* object) {
  auto* window = qobject_cast<QWidget*>(object);
  if (!window) return;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
  } else {
    window->activateWindow();
  }
  window->setFocus();
}

}  // namespace

void ShowLoadFileDialog(graph::GraphWindowBase& window) {
  graph::ZoomModeOff(window, *window.CWGraph1);
  fit::gFitExtensionPoints = 0;
  // Preset to "nothing loaded", so a dialog that returns without setting a result moves no focus.
  core::gDialogResult = -1;
  platform::CallSeam("data::gFileDialogs.showLoadDialog", gFileDialogs.showLoadDialog,
                     graph::kLoadFileCommand, true, &window);
  // A load into a new window needs no focus change here; only an existing window that received the
  // files gets it.
  if (gLoadInNewWindow == 0 && core::gDialogResult == 0 && graph::gLoadTargetForm) {
    platform::CallSeam("data::gFileDialogs.focusWindow", gFileDialogs.focusWindow,
                       graph::gLoadTargetForm.data());
  }
  // Cleared on every outcome, so that a later load cannot focus this one's target.
  graph::gLoadTargetForm = nullptr;
}

void ShowImportDialog(std::int16_t kind, std::int16_t index, std::int16_t clipboard) {
  // The hook takes no arguments, so the opener's details must be in these globals before it is
  // called.
  gImportCallerKind = kind;
  gImportCallerIndex = index;
  gImportFromClipboard = clipboard;
  platform::CallSeam("data::gFileDialogs.showImportDialog", gFileDialogs.showImportDialog);
}

// Each entry is filled only while empty, so dialogs installed earlier stay and a second call
// changes nothing.
void InstallFileDialogStandIns() {
  if (!gFileDialogs.showLoadDialog) gFileDialogs.showLoadDialog = loadDialogStandIn;
  if (!gFileDialogs.showSaveDialog) gFileDialogs.showSaveDialog = saveDialogStandIn;
  if (!gFileDialogs.focusWindow) gFileDialogs.focusWindow = focusWindow;

  // The File menus of the other graph windows.
  graph::GraphWindowServices& windows = graph::gGraphWindowServices;
  if (!windows.showLoadFileDialog) {
    windows.showLoadFileDialog = [](graph::GraphWindow& window) {
      // A window not derived from GraphWindowBase gets no dialog, as ShowLoadFileDialog needs its
      // graph for the zoom mode.
      if (auto* base = dynamic_cast<graph::GraphWindowBase*>(&window)) ShowLoadFileDialog(*base);
    };
  }
  if (!windows.showImportDialog) {
    windows.showImportDialog = [](bool clipboard, std::int16_t kind, std::int16_t index) {
      // Turns the bool into the -1 or 0 that gImportFromClipboard holds.
      ShowImportDialog(kind, index, clipboard ? -1 : 0);
    };
  }
  if (!windows.openRecentFile) {
    windows.openRecentFile = [](int index, graph::GraphWindow& window) {
      graph::OpenRecentFile(static_cast<std::int16_t>(index), dynamic_cast<QObject*>(&window));
    };
  }

  // The main window's File menu reaches the load road and the file dialogs through here; the
  // dialogs are looked up when the command runs, so that dialogs installed later serve it.
  graph::MainWindowServices& main = graph::gMainWindowServices;
  if (!main.openRecentFile) {
    main.openRecentFile = [](std::int16_t index) {
      graph::OpenRecentFile(index, graph::MainWindow());
    };
  }
  if (!main.showLoadFileDialog) {
    main.showLoadFileDialog = [](QObject* caller) {
      // Presets the result as ShowLoadFileDialog does, but leaves zoom mode, focus and
      // gLoadTargetForm alone.
      core::gDialogResult = -1;
      platform::CallSeam("data::gFileDialogs.showLoadDialog", gFileDialogs.showLoadDialog,
                         graph::kLoadFileCommand, true, caller);
    };
  }
  if (!main.showImportDialog) {
    main.showImportDialog = [](std::int16_t source) { ShowImportDialog(0, 0, source); };
  }
  if (!main.showSavePlusSetup) {
    main.showSavePlusSetup = [] { ShowSavePlusSetup(); };
  }
  if (!main.showTmpFilesSetup) {
    main.showTmpFilesSetup = [] { ShowTempFilesSetup(); };
  }
}

}  // namespace data
