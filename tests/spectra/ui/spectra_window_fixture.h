#pragma once
// The Acquire Spectra window opened from the main window's Device menu, on the simulated board and
// on instruments the test chooses (nothing installed unless it says so), with helpers that add
// scans and answer the load and save dialogs.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <array>
#include <memory>
#include <string>

#include "app/main_commands.h"
#include "app/ui/main_window.h"
#include "core/app_state.h"
#include "daq/daq_board.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "fake_instruments.h"
#include "graph/load_dispatch.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/board_in_use.h"
#include "platform/process_reset.h"
#include "sim/sim_board.h"
#include "spectra/spectra_state.h"
#include "spectra/ui/spectra_window.h"
#include "spectro/spectro_state.h"
#include "spectro/wave_pulse_table.h"
#include "tests/app/catalogue_fixture.h"
#include "ucn/ucn_state.h"

namespace spectra {

class GraphSPTest : public fxtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    app::ReadDeviceSettings();  // scans of 200..800 nm
    spectro::gWavelengthStep = 1;
    spectro::gScanSettings.ScannigMonochromator = 1;
    spectro::gScanSettings.FixedMonochromator = 0;
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    previousBoard = platform::SetCurrentBoard(&board);
    savedTable = spectro::gWavePulseTable;
    main = std::make_unique<app::startMDI>(instruments);
    main->show();
    RegisterSpectraWindow(instruments);
    // Device > ZEL-250 of any window goes through the program's command, as the program wires it.
    graph::gMainWindowServices.showZel250Window = app::mZel250_Click;
    gShowScanSetup = [] {};  // tests never open the modal set-up dialog
  }
  void TearDown() override {
    data::gFileDialogs.showLoadDialog = nullptr;
    data::gFileDialogs.showSaveDialog = nullptr;
    graph::RegisterWindowFactory(graph::kSpectraWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    platform::SetCurrentBoard(previousBoard);
    spectro::gWavePulseTable = savedTable;
    CatalogueTest::TearDown();
    platform::RemoveInstalledParts();
  }

  GraphSP* open() {
    QAction* item = main->findChild<QAction*>(QStringLiteral("mZel250"));
    if (!item) return nullptr;
    item->trigger();
    QCoreApplication::processEvents();
    return dynamic_cast<GraphSP*>(graph::WindowAt(graph::kSpectraWindow, 1));
  }

  // A scan of 300..400 nm in a new plot, its Y filled with base + i.
  static int addScan(GraphSP* w, double base) {
    spectro::gScanSettings.LowerEnd[1] = 300;
    spectro::gScanSettings.UpperEnd[1] = 400;
    w->Data.StartWavelength = 300;
    std::int16_t baseLineRun = 0;
    if (!w->AddScanPlot(baseLineRun)) return 0;
    w->EnableTraceCommands(-1);
    data::DataSet& d = w->state().Plots.Slot[static_cast<std::size_t>(w->state().Plots.ActiveSlot)];
    for (std::int32_t i = 1; i <= d.PointCount; ++i) d.Y[static_cast<std::size_t>(i)] = base + i;
    return w->state().Plots.ActiveSlot;
  }

  // The window holds a blank (a scan taken as blank); the scan range of the set-up is left at
  // 400..500 nm on the emission side.
  static void holdBlank(GraphSP* w) {
    ASSERT_GT(addScan(w, 1), 0);
    w->UseAsBlank->click();
    ASSERT_GT(w->Data.BlankCount, 0);
    spectro::gScanSettings.LowerEnd[1] = 400;
    spectro::gScanSettings.UpperEnd[1] = 500;
  }

  // The Load dialog answered with one file of the test folder.
  void answerLoad(const std::string& name) {
    data::gFileDialogs.showLoadDialog = [name, this](const std::string& caption, bool,
                                                     QObject* caller) {
      data::gFilePath = dir.path();
      std::int16_t newWindow = 0;
      graph::DispatchLoadCommand(caption, data::FileSelection{data::gFilePath, {name}}, -1, caller,
                                 newWindow);
    };
  }
  // The save dialog answered with a binary file of the test folder.
  void answerSave(GraphSP* w, const std::string& name) {
    data::gFileDialogs.showSaveDialog = [w, name, this](QObject*) {
      data::gSaveOptions.NameToSave = dir.file(name);
      data::gSaveOptions.SaveAsAscii = 0;
      data::gSaveOptions.Selected[1] = -1;
      data::gSaveOptions.SelectedCount = 1;
      w->SaveExternal({});
    };
  }

  // The board armed as a run leaves it.
  void armBoard() {
    platform::AnalogInput& ai = board.analogInput();
    const std::array<std::int16_t, 4> list{0, 1, 2, 3};
    daq::ConfigureAnalogInput(instruments.installed, ai, list, 3, 0.001, 0);
    ai.configure();
    ai.start();
  }

  fxtest::FakeInstruments instruments;
  sim::SimBoard board;
  platform::Board* previousBoard = nullptr;
  std::array<spectro::WavePulseRow, spectro::kWavePulseRows> savedTable{};
  std::unique_ptr<app::startMDI> main;
};

}  // namespace spectra
