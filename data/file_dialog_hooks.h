#pragma once
// The modal dialogs of the load and save roads, reached from logic through hooks that the
// dialogs install. Each call goes through platform::CallSeam: one that is empty is a wiring
// fault, reported (a test fails), and the road goes on as the comment says. Each
// opener passes itself as the caller (a graph window or the main window): the dialog works for
// that window, whichever window has the focus meanwhile. Texts are Windows-1252 bytes.

#include <functional>
#include <string>
#include <vector>

#include "platform/missing_seam.h"

class QObject;

namespace data {

struct FileDialogHooks {
  // The Load dialog LoadFile, modal, with its caption ("Load File", "Add File", "Load Blank
  // File") and, for "Load File" only, its window-choice frame. Its OK keeps the files'
  // folder in gFilePath and calls DispatchLoadCommand(caption, the files chosen, -1 for
  // "Current" or 0, caller, gLoadInNewWindow), then sets gDialogResult = 0. Empty: nothing is loaded.
  std::function<void(const std::string& caption, bool windowChoice, QObject* caller)>
      showLoadDialog;
  // Closes the Load dialog while the dispatch goes ahead (gLoadDialogOpen set).
  std::function<void()> closeLoadDialog;
  // The window-choice dialog LoadFileErr over the captions of the open analysis windows (slot
  // order): sets gDialogResult (0 OK, -1 cancelled) and gChosenAnalysisWindow (-1 new window,
  // else the 1-based entry). Empty: a new analysis window, which never replaces anything.
  // caller: the window whose load asks.
  std::function<void(const std::vector<std::string>& captions, QObject* caller)>
      chooseAnalysisWindow;
  // The save dialog SaveFile, modal. It reads gSaveOptions and gPlotExchange; its OK sets
  // NameToSave, the formats, SaveGraphArea and the selection, then calls SaveExternal on the
  // caller, the window whose traces gPlotExchange describes. Empty: nothing is saved.
  std::function<void(QObject* caller)> showSaveDialog;
  // The set-ups of Save + and of the temporary files, modal.
  std::function<void()> showSavePlusSetup;
  std::function<void()> showTempFilesSetup;
  // The import dialog ImportFile, modal; it reads gImportCallerKind, gImportCallerIndex and
  // gImportFromClipboard.
  std::function<void()> showImportDialog;
  // Gives the focus to a window that received a load.
  std::function<void(QObject* window)> focusWindow;
};

inline FileDialogHooks gFileDialogs;

// The set-ups of Save + and of the temporary files, from any menu or button that offers them.
inline void ShowSavePlusSetup() {
  platform::CallSeam("data::gFileDialogs.showSavePlusSetup", gFileDialogs.showSavePlusSetup);
}
inline void ShowTempFilesSetup() {
  platform::CallSeam("data::gFileDialogs.showTempFilesSetup", gFileDialogs.showTempFilesSetup);
}

}  // namespace data
