#pragma once
// Module-level state of import and export.

#include "io/import_export_settings.h"

namespace io {

// --- Import and export settings (filled by the settings readers) ----------------------------
inline TramselImportSettings gTramselImportSettings;
inline DicroprotParams gDicroprotParams;
// 1 while the export dialog serves the Dicroprot export (its parameters shown).
inline std::int16_t gExportKind = 0;

// Puts every value above back to its start-of-process value (tests).
void ResetIoState();

}  // namespace io
