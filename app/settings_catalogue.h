#pragma once
// Readers and writers of the settings files: the system settings file fxsys.ini
// (gSystemSettingsPath) and the user profile (gProfilePath). Each reads or writes its keys in a
// fixed order into the module-level state of the subsystem that owns the values; a missing key
// gives its default. Write failures are not reported.

#include <optional>

#include <QLocale>

namespace app {

// --- Files, colours and version (profile sections Files, Colors, Version) -------------------
// Also puts the core's run-time state in its initial form: the decimal mark of the locale, the
// temporary folder.
void ReadFileSettings();
void WriteFileSettings();

// The locale whose decimal mark ReadFileSettings takes: QLocale::system() unless overridden.
void SetSettingsLocale(std::optional<QLocale> locale);
// "," when the locale writes 0.1 exactly as "0,1", else ".".
const char* DecimalSeparatorOf(const QLocale& locale);

// --- Installed devices (profile section Install) ---------------------------------------------
void ReadInstalledDevices();
void WriteInstalledDevices();

// --- Instruments: calibrations of fxsys.ini, acquisition set-ups and instrument keys of the
// profile, in one pass. Needs the installed devices read first.
void ReadDeviceSettings();
void WriteDeviceSettings();

// --- Acquisition set-ups (profile sections Scope, ChartRecorder) ---------------------------
// The signal-type and display keys of Scope and ChartRecorder for the external device. The
// set-ups' own writers are daq::WriteScopeSettings, chart::WriteChartSettings,
// spectra::WriteScanSettings and scankin::WriteGlobalModeSettings; the calibrations of
// fxsys.ini are written by acq and spectro.
void ReadChannelModes();

// --- Analysis (profile sections Simulation, Formulas, LinSampling, LogSampling,
// ImportTramsel) ---------------------------------------------------------------------------------
void ReadSimulationSettings();  // also compiles the current formula
void WriteSimulationSettings();
void ReadImportTramselSettings();
void WriteImportTramselSettings();
// The defaults of the Dicroprot export (never stored).
void InitExportDefaults();

}  // namespace app
