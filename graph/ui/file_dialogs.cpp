/*
 * Fills the data layer's dialog hooks with lambdas that build the real dialogs, so code there can
 * open them without knowing their classes. The dialogs live on the stack and run modally: a hook
 * that shows one returns only after it is closed.
 */
#include "graph/ui/file_dialogs.h"

#include <QApplication>
#include <QWidget>

#include "data/file_dialog_hooks.h"
#include "data/ui/setup_dialogs.h"
#include "graph/ui/comments_dialog.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/load_dialog.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/save_dialog.h"

namespace data {

namespace {

// The window that opened the dialog, else the active one.
QWidget* dialogParent(QObject* caller) {
  // The cast gives null for a null caller as well as for one that is not a widget.
  if (auto* w = qobject_cast<QWidget*>(caller)) return w;
  return QApplication::activeWindow();
}

// The parent goes in as the last constructor argument, after args; exec's result is dropped.
template <typename Dialog, typename... Args>
void showModal(QObject* caller, Args&&... args) {
  Dialog dialog(std::forward<Args>(args)..., dialogParent(caller));
  dialog.exec();
}

}  // namespace

void InstallFileDialogs() {
  FileDialogHooks& hooks = gFileDialogs;
  hooks.showLoadDialog = [](const std::string& caption, bool windowChoice, QObject* caller) {
    showModal<LoadFile>(caller, caption, windowChoice, caller);
  };
  hooks.closeLoadDialog = [] {
    // Accepting ends the exec() loop in which showLoadDialog is waiting; without a current dialog
    // nothing happens.
    if (LoadFile* dialog = LoadFile::current()) dialog->accept();
  };
  hooks.chooseAnalysisWindow = [](const std::vector<std::string>& captions, QObject* caller) {
    showModal<LoadFileErr>(caller, captions);
  };
  hooks.showSaveDialog = [](QObject* caller) { showModal<SaveFile>(caller, caller); };
  hooks.showSavePlusSetup = [] { showModal<SavePlusSetup>(nullptr); };
  hooks.showTempFilesSetup = [] {
    // Built directly because its parent is not the last argument, as showModal would pass it.
    SetupTmp dialog(dialogParent(nullptr), graph::MainMdiArea());
    dialog.exec();
  };
  graph::SetCommentsWindowFactory([]() -> QWidget* { return new Comments(graph::MainWindow()); });
}

}  // namespace data
