#include "graph/ui/file_dialogs.h"

#include <QApplication>
#include <QWidget>

#include "core/app_state.h"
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
QWidget* dialogParent() {
  if (auto* w = qobject_cast<QWidget*>(core::gCallerForm.data())) return w;
  return QApplication::activeWindow();
}

template <typename Dialog, typename... Args>
void showModal(Args&&... args) {
  Dialog dialog(std::forward<Args>(args)..., dialogParent());
  dialog.exec();
}

}  // namespace

void InstallFileDialogs() {
  FileDialogHooks& hooks = gFileDialogs;
  hooks.showLoadDialog = [](const std::string& caption, bool windowChoice) {
    showModal<LoadFile>(caption, windowChoice);
  };
  hooks.closeLoadDialog = [] {
    if (LoadFile* dialog = LoadFile::current()) dialog->accept();
  };
  hooks.chooseAnalysisWindow = [](const std::vector<std::string>& captions) {
    showModal<LoadFileErr>(captions);
  };
  hooks.showSaveDialog = [] { showModal<SaveFile>(); };
  hooks.showSavePlusSetup = [] { showModal<SavePlusSetup>(); };
  hooks.showTempFilesSetup = [] { showModal<SetupTmp>(); };
  graph::SetCommentsWindowFactory([]() -> QWidget* { return new Comments(graph::MainWindow()); });
}

}  // namespace data
