#pragma once
// A settings folder of its own for each test, every module-level value back at its
// start-of-process value, and the readers and writers run in the order of the first start.

#include <gtest/gtest.h>

#include <QLocale>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "app/settings_catalogue.h"
#include "chart/chart_settings_file.h"
#include "chart/chart_state.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/acq_settings_file.h"
#include "daq/daq_state.h"
#include "data/data_state.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "io/io_state.h"
#include "scankin/scankin_settings_file.h"
#include "scankin/scankin_state.h"
#include "spectra/spectra_settings_file.h"
#include "spectra/spectra_state.h"
#include "spectro/spectro_settings_file.h"
#include "spectro/spectro_state.h"
#include "test_paths.h"

namespace fxtest {

inline void ResetAllSettingsState() {
  app::ResetProgramState();
  core::ResetAppState();
  data::ResetDataState();
  graph::ResetGraphState();
  daq::ResetDaqState();
  spectro::ResetSpectroState();
  spectra::ResetSpectraState();
  chart::ResetChartState();
  scankin::ResetScankinState();
  fit::ResetFitState();
  io::ResetIoState();
}

// Every setting read with its default when no file exists, in the order of the first start.
// The instrument mode readers of the spectrometers are not part of this catalogue.
inline void LoadAllSettingsInOrder() {
  app::ReadFileSettings();
  app::ReadInstalledDevices();
  if (graph::gGraphColor == 0) graph::gGraphColor = 16769242;
  app::ReadDeviceSettings();
  if (core::gExternalDeviceInstalled) app::ReadChannelModes();
  app::ReadSimulationSettings();
  app::ReadImportTramselSettings();
}

// The files a first start writes: the calibration keys of fxsys.ini, then the whole profile.
inline void SaveFirstStartSettingsInOrder() {
  daq::WriteAnisotropyCalibration();
  spectro::WriteSpectrometerOffsets();
  app::WriteInstalledDevices();
  app::WriteFileSettings();
  app::WriteDeviceSettings();
  spectra::WriteScanSettings();
  daq::WriteScopeSettings();
  chart::WriteChartSettings();
  app::WriteImportTramselSettings();
  app::WriteSimulationSettings();
}

// Lines of a file written with CR LF (the last line break ends the file).
inline std::vector<std::string> FileLines(const std::string& bytes, const std::string& eol) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t e = bytes.find(eol, pos);
    if (e == std::string::npos) e = bytes.size();
    lines.push_back(bytes.substr(pos, e - pos));
    pos = e + eol.size();
  }
  return lines;
}

class CatalogueTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string sys = dir.file("fxsys.ini");
  std::string prof = dir.file("fluxora.ini");

  void SetUp() override { restart(); }

  // Every value back to its start-of-process value, on the same settings files.
  void restart() {
    ResetAllSettingsState();
    app::SetSettingsLocale(QLocale::c());
    core::gSettingsFolder = dir.path().string();
    core::gSystemSettingsPath = sys;
    core::gProfilePath = prof;
  }
  void TearDown() override {
    app::SetSettingsLocale(std::nullopt);
    ResetAllSettingsState();
  }

  void writeProfile(std::string_view text) { WriteBytes(prof, text); }
  void writeSystem(std::string_view text) { WriteBytes(sys, text); }
};

}  // namespace fxtest
