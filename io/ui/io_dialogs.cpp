/*
 * Fills two global hooks with functions that build a dialog on the stack and run it modally, so
 * its state ends with the call.
 */
#include "io/ui/io_dialogs.h"

#include "data/file_dialog_hooks.h"
#include "graph/window_services.h"
#include "io/io_state.h"
#include "io/ui/export_dialog.h"
#include "io/ui/import_file.h"
#include "io/ui/tramsel_import_dialog.h"

namespace io {

void InstallImportExportDialogs() {
  data::gFileDialogs.showImportDialog = [] {
    ImportFile dialog;
    if (!dialog.closedAtLoad()) dialog.exec();
  };
  graph::gGraphWindowServices.showDicroprotExport = [](graph::GraphWindow& caller) {
    gExportKind = 1;
    Export dialog(&caller);
    dialog.exec();
  };
}

}  // namespace io
