#pragma once
// Installs the import and export dialogs in the hooks through which the windows reach them:
// the text and clipboard import, the Tramsel import and the Dicroprot export.

namespace io {

void InstallImportExportDialogs();

}  // namespace io
