// The Acquire Spectra window inside the main window: opening from the Device menu, preparing an
// acquisition from the scan set-up, the scan plots, and the blank and base-line commands.

#include "spectra/ui/spectra_window.h"
#include "spectra/ui/zel250_scan_setup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QFrame>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTimer>
#include "app/instrument_bench.h"
#include "app/ui/main_window.h"
#include "board_services.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/plot_legend.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/text_codec.h"
#include "scripted_clock.h"
#include "sim/scan_kinetic_signal.h"
#include "sim/sim_board.h"
#include "sim/zel250_sim.h"
#include "sim/zel450_optics.h"
#include "spectra/scan_grid.h"
#include "spectra/spectra_state.h"
#include "spectro/spectro_state.h"
#include "spectro/driver_wait.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_port.h"
#include "spectro/spectrometer_services.h"
#include "spectro/wave_pulse_table.h"
#include "spectro/zel250_driver.h"
#include "spectro/zel450_drive.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/spectra/ui/spectra_window_fixture.h"
#include "tests/spectra/zel250_link.h"
#include "ucn/ucn_state.h"

namespace spectra {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

// Three rows of a block: signal, reference, pulses.
daq::AcquiredBlock Block(const std::vector<double>& signal, const std::vector<double>& pulses,
                         const std::vector<double>& reference = {}) {
  daq::AcquiredBlock b(3, static_cast<int>(signal.size()));
  for (std::size_t i = 0; i < signal.size(); ++i) {
    b(0, static_cast<int>(i)) = signal[i];
    b(1, static_cast<int>(i)) = reference.empty() ? 1.0 : reference[i];
    b(2, static_cast<int>(i)) = i < pulses.size() ? pulses[i] : 0.0;
  }
  return b;
}

TEST_F(GraphSPTest, DeviceMenuOpensOneWindowWithItsFixedPlots) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Acquire Spectra 1");
  EXPECT_EQ(w->CWGraph1->plotCount(), 3);
  EXPECT_FALSE(w->CWGraph1->plotVisible(1));
  EXPECT_FALSE(w->CWGraph1->plotVisible(2));
  EXPECT_EQ(w->state().Plots.XUnit, "nm");
  EXPECT_EQ(w->state().Plots.YUnit, "Fluorescence (Volt)");
  EXPECT_EQ(w->Data.BlankFileName, "blank");
  EXPECT_FALSE(w->Menus.mSave->isEnabled());
  EXPECT_EQ(w->TextXmin->text(), "200");
  EXPECT_EQ(w->TextXmax->text(), "800");

  MsgBoxAnswerer boxes;
  EXPECT_EQ(open(), w);
  EXPECT_TRUE(boxes.sawText("Device already open")) << ::testing::PrintToString(boxes.texts());
}

TEST_F(GraphSPTest, InitAcqFollowsTheSetUp) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  struct Case {
    std::int16_t mode, reference, trigger, xMilli;
    const char* unit;
    const char* frame;
    const char* xMin;
    const char* xMax;
  } cases[] = {
      {0, 0, 0, 0, "Fluorescence (Volt)", "Spectra", "200", "800"},
      {0, -1, -1, 0, "Fluorescence (Ratio)", "Spectra (with trigger)", "200", "800"},
      {1, 0, 0, 0, "T(%)", "Spectra", "200", "800"},
      {2, 0, 0, -1, "UA", "Spectra", "12500", "50000"},
      {3, 0, 0, 0, "MilliDegree", "Spectra", "200", "800"},
      {5, 0, 0, 0, "LD (delta A)", "Spectra", "200", "800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    spectro::gScanSettings.Mode = c.mode;
    spectro::gScanSettings.Reference = c.reference;
    spectro::gScanSettings.Trigger = c.trigger;
    w->state().Plots.XMilli = c.xMilli;
    w->state().Plots.YMilli = -1;
    w->InitAcq();
    EXPECT_EQ(w->state().Plots.YUnit, c.unit);
    EXPECT_EQ(w->state().Plots.YMilli, 0);
    EXPECT_EQ(w->AcqFrame->title(), c.frame);
    EXPECT_EQ(w->TextXmin->text(), c.xMin);
    EXPECT_EQ(w->TextXmax->text(), c.xMax);
  }
}

// A base line kept through a change of mode stays in memory but cannot be shown; the clear
// flags empty what they name and nothing else.
TEST_F(GraphSPTest, InitAcqClearsWhatItsFlagsName) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(addScan(w, 1), 1);
  w->Data.BaseLineX = {0, 300, 301};
  w->Data.BaseLineY = {0, 2, 2};
  w->Data.BaseLineCount = 2;
  w->Data.BaseLineValid = -1;
  w->Data.BaseLineMode = 1;
  spectro::gScanSettings.Mode = 1;
  w->InitAcq();  // no flag: nothing changes
  EXPECT_TRUE(w->ShowHideBaseLine->isEnabled());
  EXPECT_EQ(w->state().Plots.PlotCount, 1);
  w->UseAsBlank->click();
  ASSERT_EQ(w->Data.BlankCount, 101);
  ASSERT_EQ(addScan(w, 1), 1);

  spectro::gScanSettings.Mode = 2;
  w->InitAcq();
  EXPECT_FALSE(w->ShowHideBaseLine->isEnabled());
  EXPECT_EQ(w->Data.BaseLineCount, 2);

  gSpectraClearBlank = -1;
  w->InitAcq();
  EXPECT_EQ(w->Data.BlankCount, 0);
  EXPECT_FALSE(w->CWGraph1->plotVisible(2));
  EXPECT_FALSE(w->SubstractBlank->isEnabled());
  EXPECT_FALSE(w->bSaveBlankAs->isEnabled());
  EXPECT_TRUE(w->ShowHideBlank->isEnabled());  // left as it was
  EXPECT_EQ(w->Data.BaseLineCount, 2);
  EXPECT_EQ(w->state().Plots.PlotCount, 1);

  spectro::gScanSettings.Mode = 1;
  gSpectraClearBlank = 0;
  gSpectraClearBaseLine = -1;
  w->InitAcq();
  EXPECT_EQ(w->Data.BaseLineCount, 0);
  EXPECT_EQ(w->Data.BaseLineValid, 0);
  EXPECT_FALSE(w->ShowHideBaseLine->isEnabled());
  EXPECT_FALSE(w->ShowHideBlank->isEnabled());

  gSpectraClearPlots = -1;
  w->InitAcq();
  EXPECT_EQ(w->state().Plots.PlotCount, 0);
  EXPECT_EQ(w->CWGraph1->plotCount(), 3);
  EXPECT_TRUE(w->state().Plots.Slot[1].isFree());
  EXPECT_FALSE(w->UseAsBlank->isEnabled());
}

TEST_F(GraphSPTest, ScanPlotsAreDrawnAndRefusedWhenTheSlotsAreFull) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  for (int k = 1; k <= 10; ++k) ASSERT_EQ(addScan(w, k), k);
  EXPECT_EQ(w->CWGraph1->plotCount(), 13);
  EXPECT_EQ(w->CWGraph1->plotPointCount(13), 101);
  const double kept = w->state().Plots.Slot[10].Y[5];
  MsgBoxAnswerer boxes;
  std::int16_t baseLineRun = 0;
  EXPECT_FALSE(w->AddScanPlot(baseLineRun));
  EXPECT_TRUE(boxes.sawText(kTooManyScanPlotsText));
  EXPECT_EQ(w->state().Plots.Slot[10].Y[5], kept);
  EXPECT_EQ(w->state().Plots.Slot[10].FileName, "Scan10");
  EXPECT_EQ(w->CWGraph1->plotCount(), 13);
}

TEST_F(GraphSPTest, UseAsBlankTakesTheActivePlotAndAsksBeforeErasingAnUnsavedBlank) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  w->UseAsBlank_Click();  // no plot: nothing
  EXPECT_EQ(w->Data.BlankCount, 0);

  ASSERT_EQ(addScan(w, 10), 1);
  w->UseAsBlank->click();
  EXPECT_EQ(w->Data.BlankCount, 101);
  EXPECT_EQ(w->Data.BlankY[1], 11);
  EXPECT_EQ(w->Data.BlankFileName, "Scan1");
  EXPECT_EQ(w->state().Plots.PlotCount, 0);
  EXPECT_FALSE(w->UseAsBlank->isEnabled());
  EXPECT_TRUE(w->CWGraph1->plotVisible(2));
  EXPECT_EQ(w->CWGraph1->plotPointCount(2), 101);
  EXPECT_EQ(w->ShowHideBlank->text(), "Hide");
  EXPECT_TRUE(w->SubstractBlank->isEnabled());
  w->UndoRemove->click();  // the plot comes back, the blank stays
  EXPECT_EQ(w->state().Plots.PlotCount, 1);
  EXPECT_EQ(w->Data.BlankCount, 101);

  // An unsaved blank: No keeps it, Yes replaces it.
  ASSERT_EQ(addScan(w, 20), 2);
  MsgBoxAnswerer boxes({MsgResult::No, MsgResult::Yes});
  w->UseAsBlank->click();
  EXPECT_TRUE(boxes.sawText("Erase previous blank ?"));
  EXPECT_EQ(w->Data.BlankY[1], 11);
  w->UseAsBlank->click();
  EXPECT_EQ(w->Data.BlankY[1], 21);
  EXPECT_EQ(boxes.shown().size(), 2u);

  // The voltmeter's blank value at the scanned monochromator's wavelength.
  daq::gVoltmeterActive = -1;
  spectro::gScanSettings.ScannigMonochromator = 1;
  spectro::gCurrentWavelengths[1] = 302;
  w->bUpdateVMData();
  EXPECT_EQ(daq::gMeterBlankValue, 23);
  w->SubstractBlank->click();
  EXPECT_EQ(daq::gMeterSubtractBlank, -1);
  daq::gVoltmeterActive = 0;
}

// Save As writes the blank alone; the saved blank is replaced without a question and reads
// back through Get Blank File.
// The voltmeter's blank value is the blank's at the scanned monochromator's wavelength: once a
// move has ended it follows where the move left the monochromator, not where the move began.
TEST_F(GraphSPTest, TheVoltmetersBlankFollowsAMoveOnceItHasEnded) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(addScan(w, 10), 1);
  w->UseAsBlank->click();  // 300..400 nm, 10 + i at point i
  ASSERT_EQ(w->Data.BlankCount, 101);
  spectro::SpectrometerServices& drivers = instruments.spectrometers();
  drivers.position().wavelengths()[1] = 302;
  daq::gVoltmeterActive = -1;
  daq::gVoltmeter.WindowKind = graph::kSpectraWindow;
  w->bUpdateVMData();
  EXPECT_EQ(daq::gMeterBlankValue, 13);
  {
    const std::optional<spectro::MonochromatorMotion::Move> move = drivers.findings().beginMove();
    ASSERT_TRUE(move);
    drivers.position().wavelengths()[1] = 350;  // where the move leaves the emission
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(daq::gMeterBlankValue, 61);
  daq::gVoltmeterActive = 0;
  daq::gVoltmeter.WindowKind = -1;
}

TEST_F(GraphSPTest, BlankSavedAndLoadedBack) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(addScan(w, 100), 1);
  ASSERT_EQ(addScan(w, 5), 2);
  w->UseAsBlank->click();
  answerSave(w, "blank.fxw");
  w->bSaveBlankAs->click();
  ASSERT_TRUE(std::filesystem::exists(dir.file("blank.fxw")));
  EXPECT_EQ(w->Data.BlankFileName, dir.file("blank.fxw"));
  EXPECT_NE(w->Data.BlankHeader.FileKind, 0);
  EXPECT_EQ(w->Data.BlankSavePending, 0);
  EXPECT_EQ(w->FilesName[1]->text(), "Scan1");  // the legend label is given back

  MsgBoxAnswerer boxes;
  w->UseAsBlank->click();  // a saved blank goes without a question
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(w->Data.BlankY[1], 101);

  answerLoad("blank.fxw");
  MsgBoxAnswerer yes({MsgResult::Yes});
  w->GetBlankFile->click();
  EXPECT_EQ(yes.texts(), std::vector<std::string>{"Erase previous blank ?"});
  EXPECT_EQ(w->Data.BlankCount, 101);
  EXPECT_EQ(w->Data.BlankY[1], 6);
  EXPECT_EQ(w->Data.BlankY[101], 106);
  EXPECT_EQ(w->Data.BlankX[101], 400);
  EXPECT_EQ(w->Data.BlankFileName, dir.file("blank.fxw"));
  EXPECT_TRUE(w->CWGraph1->plotVisible(2));
  std::int16_t start = 0, ratio = 0;
  EXPECT_TRUE(LocateScanInSpectrum(w->Data.BlankHeader, 310, 11, 1, start, ratio, 0));
  EXPECT_EQ(start, 11);
}

// A file that cannot be read, or a trace of one point, leaves the blank there was.
TEST_F(GraphSPTest, AFailedBlankReadKeepsThePreviousBlank) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(addScan(w, 100), 1);
  w->UseAsBlank->click();
  {
    std::FILE* f = std::fopen(dir.file("Short.fxa").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("_UNITX\r\nnm\r\n_UNITY\r\nVolt\r\n_DATA\r\n300\t1\r\n", f);
    std::fclose(f);
  }
  MsgBoxAnswerer boxes;
  data::gFilePath = dir.path();
  w->LoadBlankExt(data::FileSelection{data::gFilePath, {"Short.fxa"}});
  w->LoadBlankExt(data::FileSelection{data::gFilePath, {"missing.fxw"}});
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(w->Data.BlankCount, 101);
  EXPECT_EQ(w->Data.BlankY[1], 101);
  EXPECT_EQ(w->Data.BlankFileName, "Scan1");
}

TEST_F(GraphSPTest, BaseLineShownInsteadOfTheDataPlots) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(addScan(w, 1), 1);
  ASSERT_EQ(addScan(w, 2), 2);
  ASSERT_EQ(addScan(w, 3), 3);
  {
    MsgBoxAnswerer boxes({MsgResult::Yes});  // erase it although it was never saved
    w->Remove->click();                      // the active plot (slot 3) goes; slots 1 and 2 stay
  }
  w->state().Plots.ActiveSlot = 1;
  w->UseAsBlank->click();  // slot 1 becomes the blank: slot 2 alone is left
  ASSERT_TRUE(w->CWGraph1->plotVisible(2));
  w->Data.BaseLineX = {0, 300, 400};
  w->Data.BaseLineY = {0, 1, 1};
  w->Data.BaseLineCount = 2;
  w->ShowHideBaseLine->setEnabled(true);
  w->ShowHideBaseLine->click();
  EXPECT_EQ(w->ShowHideBaseLine->text(), "Hide");
  EXPECT_TRUE(w->CWGraph1->plotVisible(1));
  EXPECT_FALSE(w->CWGraph1->plotVisible(2));  // the blank was hidden
  EXPECT_FALSE(w->CWGraph1->plotVisible(4));
  EXPECT_FALSE(w->ShowHideBlank->isEnabled());
  EXPECT_EQ(w->CWGraph1->axisCaption(2), "Volt");

  w->ShowHideBaseLine->click();
  EXPECT_EQ(w->ShowHideBaseLine->text(), "Show");
  EXPECT_FALSE(w->CWGraph1->plotVisible(1));
  EXPECT_TRUE(w->CWGraph1->plotVisible(4));
  EXPECT_FALSE(w->CWGraph1->plotVisible(2));  // the blank stays hidden
  EXPECT_TRUE(w->ShowHideBlank->isEnabled());
  EXPECT_EQ(w->CWGraph1->axisCaption(2), "Fluorescence (Volt)");

  double lo = 0, hi = 0;
  w->getboundsbaseline(lo, hi);
  EXPECT_EQ(lo, 300);
  EXPECT_EQ(hi, 400);
}

TEST_F(GraphSPTest, ATriggerEventOnlyEndsTheWait) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(addScan(w, 1), 1);
  instruments.installed.zel250 = true;
  const GraphSP::PreparingScan preparing(*w);
  std::int16_t wait = 0;
  w->WaitForScanTrigger(wait);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Armed);
  EXPECT_NE(gTriggerWait, 0);
  const std::vector<double> before = w->state().Plots.Slot[1].Y;
  w->acquireddata(Block({1, 1, 1}, {3, 0, 3}));
  EXPECT_EQ(gTriggerWait, 0);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_EQ(w->state().Plots.Slot[1].Y, before);

  // Stop ends a wait that no trigger ends, and the armed board is stopped.
  QTimer::singleShot(0, [] { gScanStopRequest = -1; });
  wait = -1;
  w->WaitForScanTrigger(wait);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
}

// Opening an acquisition window with a ZEL-450 installed searches the monochromator's reference
// before anything moves; a search that fails says so, leaves the monochromators unready and is
// tried again at the next opening; once it has succeeded it is not run again.
TEST_F(GraphSPTest, OpeningTheWindowSearchesTheMonochromatorReferenceUntilItSucceeds) {
  instruments.installed.zel450 = true;
  core::gZel450Installed = -1;  // the reference search below the window reads the profile
  instruments.plainServices.findings().emissionMonoInUse = 0;
  instruments.plainServices.findings().speedFactor() = 1;
  spectro::gCalibrationOffset = {0, 0};
  board.digitalIO().setLineDirections(0, 87);
  spectro::SetMonochromatorPosition(instruments.plainServices.findings(), 0, 350);
  const auto openAndClose = [this] {
    auto* w = dynamic_cast<GraphSP*>(graph::OpenModeWindow(graph::kSpectraWindow));
    ASSERT_NE(w, nullptr);
    w->parentWidget()->close();
    QCoreApplication::processEvents();
  };
  {
    board.setStepperPosition(0, 100000);  // no reference switch: the line never turns
    MsgBoxAnswerer boxes;
    openAndClose();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Impossible to initialize monochromator."});
    EXPECT_EQ(spectro::gMonochromatorsReady, 0);
  }
  {
    board.setReferenceSwitch(0, 1000);
    board.setStepperPosition(0, 5000);
    MsgBoxAnswerer boxes;
    openAndClose();
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_NE(spectro::gMonochromatorsReady, 0);
    EXPECT_EQ(board.stepperPosition(0), 1000 + 350 * 16);  // found, then back to 350 nm
  }
  board.setStepperPosition(0, 7777);
  openAndClose();
  EXPECT_EQ(board.stepperPosition(0), 7777);  // not searched again
  core::gZel450Installed = 0;
}

// An event that comes when no run of the window owns the board stops the board and changes
// nothing.
TEST_F(GraphSPTest, ALateEventStopsTheBoardAndIsDropped) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(addScan(w, 1), 1);
  instruments.installed.zel250 = true;
  armBoard();
  const std::vector<double> before = w->state().Plots.Slot[1].Y;
  w->acquireddata(Block({5, 5, 5, 5}, {3, 0, 3, 0}));
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_EQ(w->state().Plots.Slot[1].Y, before);
  EXPECT_EQ(w->Sweep.SamplesDone, 0);
}

class Zel250BlocksTest : public GraphSPTest {
 protected:
  // A run's sweep of 570..573 nm (no shift, start pulse 10, weights 0) in blocks.
  GraphSP* prepare(std::int16_t blockCount, std::int32_t blockSamples, std::int32_t expected) {
    GraphSP* w = open();
    if (!w) return nullptr;
    for (int nm = 570; nm <= 573; ++nm) {
      spectro::SetWavePulseRow(static_cast<std::int16_t>(nm), static_cast<std::int16_t>(nm - 560),
                               0.0f);
    }
    spectro::gScanSettings.LowerEnd[1] = 570;
    spectro::gScanSettings.UpperEnd[1] = 573;
    w->Data.StartWavelength = 570;
    std::int16_t baseLineRun = 0;
    if (!w->AddScanPlot(baseLineRun)) return nullptr;
    instruments.installed.zel250 = true;
    preparing.emplace(*w);
    w->Data.ScanDone = 0;
    Sweep(w).BlockCount = blockCount;
    Sweep(w).BlockCounter = 1;
    Sweep(w).BlockSamples = blockSamples;
    Sweep(w).ExpectedSamples = expected;
    SizeSweepBuffers(Sweep(w), blockSamples, 4);
    w->InitPulsesCounter();
    ClearIntervalSums(Sweep(w));
    std::int32_t bar = blockCount;
    w->InitBargraph(bar);
    armBoard();
    return w;
  }
  static SweepState& Sweep(GraphSP* w) { return w->Sweep; }
  // The window takes the sweep's blocks as its own scan's.
  std::optional<GraphSP::PreparingScan> preparing;
  // Interval k (k = 0..) holds signal k: pulses high, high, low.
  static daq::AcquiredBlock Intervals(int first, int count) {
    std::vector<double> signal, pulses;
    for (int k = first; k < first + count; ++k) {
      for (int i = 0; i < 3; ++i) {
        signal.push_back(k);
        pulses.push_back(i < 2 ? 3.0 : 0.0);
      }
    }
    return Block(signal, pulses);
  }
};

TEST_F(Zel250BlocksTest, BlocksFillThePlotAndTheBarFollowsTheBlockCount) {
  GraphSP* w = prepare(2, 12, 21);
  ASSERT_NE(w, nullptr);
  w->acquireddata(Intervals(0, 4));  // edges 0..3: the start point from interval 2
  EXPECT_EQ(w->BarGraph2->width(), w->BarGraph1->width());  // full one event before the last
  EXPECT_EQ(w->Label2->text(), "4");
  EXPECT_EQ(w->Data.ScanDone, 0);
  w->acquireddata(Intervals(4, 3));  // the last block, 21 - 12 = 9 samples
  EXPECT_NE(w->Data.ScanDone, 0);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  const data::DataSet& slot = w->state().Plots.Slot[1];
  EXPECT_EQ((std::vector<double>(slot.Y.begin() + 1, slot.Y.end())),
            (std::vector<double>{2, 3, 4, 5}));
  EXPECT_EQ(w->CWGraph1->plotPointCount(4), 4);

  // One more event after the end is dropped.
  w->acquireddata(Intervals(7, 2));
  EXPECT_EQ(slot.Y[4], 5);
}

// The pulse count of a sweep reads beside its caption, with a tool tip saying what it counts.
TEST_F(Zel250BlocksTest, ThePulseCountShowsBesideItsCaption) {
  GraphSP* w = prepare(2, 12, 21);
  ASSERT_NE(w, nullptr);
  w->acquireddata(Intervals(0, 4));
  QCoreApplication::processEvents();
  ASSERT_EQ(w->Label2->text(), "4");
  ASSERT_TRUE(w->LabelPulses->isVisible());
  EXPECT_EQ(w->LabelPulses->text(), "Pulses");
  EXPECT_FALSE(w->Label2->toolTip().isEmpty());
  // On the count's row, at its left.
  const QRect caption = w->LabelPulses->geometry();
  const QRect count = w->Label2->geometry();
  EXPECT_LE(caption.right(), count.left());
  EXPECT_TRUE(caption.top() < count.bottom() && count.top() < caption.bottom());
}

TEST_F(Zel250BlocksTest, OneBlockLeavesTheBarEmptyAndTheLastBlockFillsTheRest) {
  GraphSP* w = prepare(1, 15, 15);
  ASSERT_NE(w, nullptr);
  w->acquireddata(Intervals(0, 5));  // points 570 and 571 only
  EXPECT_EQ(w->BarGraph2->width(), 0);
  const data::DataSet& slot = w->state().Plots.Slot[1];
  EXPECT_EQ((std::vector<double>(slot.Y.begin() + 1, slot.Y.end())),
            (std::vector<double>{2, 3, 3, 3}));
}

TEST_F(Zel250BlocksTest, TheRawDisplayDrawsThePulseInput) {
  GraphSP* w = prepare(2, 3, 6);
  ASSERT_NE(w, nullptr);
  w->Check1->setChecked(true);
  w->acquireddata(Block({9, 9, 9}, {3, 3, 0}));
  w->acquireddata(Block({9, 9, 9}, {1, 2, 0}));
  const data::DataSet& slot = w->state().Plots.Slot[1];
  EXPECT_EQ(slot.Y[1], 3);
  EXPECT_EQ(slot.Y[2], 3);
  EXPECT_EQ(slot.Y[3], 0);
  EXPECT_EQ(slot.Y[4], 1);  // 4 points: the rest of the block is skipped
  EXPECT_EQ(w->Label2->text(), "1");
  EXPECT_EQ(w->CWGraph1->plotY(4, 4), 1);
}

// FormParam chooses the display mode and the autoscale box at load; closing stores them, and
// the last spectra window writes the scan set-up.
TEST_F(GraphSPTest, DisplayOptionsComeFromFormParamAndGoBackAtClose) {
  struct Case {
    std::int16_t param;
    bool all, redraw, average, autoscale;
  } cases[] = {{192, true, false, false, false},
               {640, false, true, false, true},
               {64, false, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    writeProfile("");
    gSpectraFormParam = c.param;
    GraphSP* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DisplayAllOpt->isChecked(), c.all);
    EXPECT_EQ(w->RedrawOpt->isChecked(), c.redraw);
    EXPECT_EQ(w->AverageOpt->isChecked(), c.average);
    EXPECT_EQ(w->CheckAutoScale->isChecked(), c.autoscale);
    w->AverageOpt->setChecked(true);
    w->CheckAutoScale->setChecked(false);
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gSpectraFormParam, 64);
    EXPECT_EQ(core::ReadIniInt16("Spectrometer", "FormParam", -1, prof), 64);
  }
}

TEST_F(GraphSPTest, RunControlsAndRefusals) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  {
    // A run keeps the window open.
    MsgBoxAnswerer boxes;
    {
      const GraphSP::PreparingScan preparing(*w);
      EXPECT_FALSE(frame->close());
    }
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
  {
    // The set-up is refused while any window acquires, and opened otherwise.
    MsgBoxAnswerer boxes;
    int shown = 0;
    gShowScanSetup = [&] { ++shown; };
    daq::AcquisitionHold other = instruments.right.take();
    w->bSetup();
    EXPECT_TRUE(boxes.sawText(
        "Acquisition still running, you must stop acquisition to change D\\A board setup."));
    EXPECT_EQ(shown, 0);
    other.release();
    w->Data.BaseLineValid = -1;
    w->Data.BaseLineMode = 2;
    w->bSetup();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(gBaseLineDone, -1);
    EXPECT_EQ(gBaseLineMode, 2);
    EXPECT_TRUE(w->hearsBoard());
    gShowScanSetup = [] {};
  }
  // Running: the run and blank commands are locked, Stop is open and a run clears the request.
  // The right to acquire is left to the runs.
  gScanStopRequest = -1;
  w->SetScanRunning(-1);
  EXPECT_FALSE(instruments.right.held());
  EXPECT_EQ(gScanStopRequest, 0);
  EXPECT_FALSE(w->gRun->isEnabled());
  EXPECT_FALSE(w->GetBlankFile->isEnabled());
  EXPECT_FALSE(w->TextXmin->isEnabled());
  EXPECT_TRUE(w->gStop->isEnabled());
  w->gStop->click();
  EXPECT_EQ(gScanStopRequest, -1);
  EXPECT_EQ(w->Data.ScanDone, -1);
  w->SetScanRunning(0);
  EXPECT_FALSE(instruments.right.held());
  EXPECT_TRUE(w->gRun->isEnabled());
  EXPECT_FALSE(w->gStop->isEnabled());
  EXPECT_TRUE(w->TextXmin->isEnabled());
  gScanStopRequest = 0;

  // An unsaved scan asks before the window closes; No keeps it.
  ASSERT_EQ(addScan(w, 1), 1);
  MsgBoxAnswerer no({MsgResult::No});
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(no.shown().size(), 1u);
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// A fluorescence band of the simulated sample, volts at a wavelength.
double SampleSpectrum(double nm) {
  return 0.5 + 2.0 * std::exp(-std::pow((nm - 401) / 2.0, 2));
}

// ZEL-450 stepped scans on the simulated board: the emission monochromator's stepper drives the
// detector signal, input 4 carries the HV monitor. The test plays the timer and the board clock.
class SteppedRunTest : public GraphSPTest {
 protected:
  GraphSP* prepare() {
    GraphSP* w = prepareWindow();
    if (!w) return nullptr;
    zeroSteps = board.stepperPosition(1) - 400 * 16;
    board.setSignal(0, sim::SimSignal::Custom([this](double) {
                      return SampleSpectrum((board.stepperPosition(1) - zeroSteps) / 16.0);
                    }));
    board.setSignal(1, sim::SimSignal::Constant(1.0));
    board.setSignal(4, sim::SimSignal::Constant(5.0));  // 500 V
    return w;
  }
  // The window and the set-up, the board's inputs left as they are.
  GraphSP* prepareWindow() {
    spectro::gMonochromatorsReady = -1;  // referenced when the program started
    GraphSP* w = open();
    if (!w) return nullptr;
    instruments.installed.zel450 = true;
    core::gZel450Installed = -1;  // the drives and board inputs below the window read the profile
    instruments.plainServices.findings().emissionMonoInUse = -1;
    instruments.plainServices.findings().speedFactor() = 1;
    spectro::gWavelengthStep = 0.5f;
    board.digitalIO().setLineDirections(0, 87);
    spectro::SetMonochromatorPosition(instruments.plainServices.findings(), 0, 300);
    spectro::SetMonochromatorPosition(instruments.plainServices.findings(), 1, 400);
    spectro::ScanSetup& s = spectro::gScanSettings;
    s.ScannigMonochromator = 1;
    s.FixedMonochromator = 0;
    s.Mode = 0;
    s.LowerEnd[1] = 400;
    s.UpperEnd[1] = 402;
    s.ScanRepeat[1] = 1;
    s.FixedWavelength[0] = 300;
    s.FixedWavelengthNb[0] = 1;
    s.AcquisitionDuration[1] = 0;
    s.Reverse = 0;
    s.Trigger = 0;
    s.RecordHV = 0;
    s.Reference = 0;
    spectro::gAcquisitionDurations[0] = 0.05f;
    return w;
  }
  // The window for a base line of absorbance (mode 2), scanned over 300..302 nm of the
  // excitation side.
  GraphSP* prepareBaseLine() {
    GraphSP* w = prepare();
    spectro::ScanSetup& s = spectro::gScanSettings;
    s.Mode = 2;
    s.LowerEnd[0] = 300;
    s.UpperEnd[0] = 302;
    s.AcquisitionDuration[0] = 0;
    return w;
  }
  // Plays the timer's steps, the trigger and the board's points until the run ends; `each`
  // runs after every step.
  void drive(GraphSP* w, const std::function<void(int)>& each = {}) {
    for (int i = 0; i < 400 && w->acquiring(); ++i) {
      if (w->SteppedRun.timer().isActive()) {
        w->SteppedRun.tick();
      } else if (board.analogInput().state() == platform::AnalogInput::State::Armed) {
        board.trigger();
        board.advance(0.01);
      } else if (board.analogInput().state() == platform::AnalogInput::State::Running) {
        board.advance(0.05);
      }
      QCoreApplication::processEvents();
      if (each) each(i);
    }
  }
  // Closes the window, answering Yes to the question about its unsaved scans.
  static void closeUnsaved(GraphSP* w) {
    MsgBoxAnswerer yes({MsgResult::Yes});
    w->parentWidget()->close();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    core::gZel450Installed = 0;
    spectro::gScanSettings.Reverse = 0;
    spectro::gScanSettings.Trigger = 0;
    spectro::gScanSettings.RecordHV = 0;
    GraphSPTest::TearDown();
  }
  // On a board with the bench's ZEL-450 optics: the reference searches, then an emission scan
  // of 430..470 nm at the excitation peak gives the sample's emission band, peaking at 450 nm.
  void scanBenchOptics(GraphSP* w) {
    instruments.plainServices.findings().dekSets = {-1, 0, -1};
    ASSERT_TRUE(spectro::FindMonochromatorReference(instruments.spectrometers().board(),
                                                    instruments.plainServices.findings(), 0));
    ASSERT_TRUE(spectro::FindMonochromatorReference(instruments.spectrometers().board(),
                                                    instruments.plainServices.findings(), 1));
    spectro::ScanSetup& s = spectro::gScanSettings;
    s.LowerEnd[1] = 430;
    s.UpperEnd[1] = 470;
    s.FixedWavelength[0] = sim::kZel450ExcitationPeakNm;
    spectro::gWavelengthStep = 1;
    w->gRun->click();
    drive(w);
    ASSERT_FALSE(w->acquiring());
    const data::PlotSet& set = w->state().Plots;
    const data::DataSet& scan = set.Slot[static_cast<std::size_t>(set.SlotOrder[1])];
    ASSERT_EQ(scan.PointCount, 41);
    int peak = 1;
    for (int i = 1; i <= scan.PointCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      EXPECT_EQ(scan.X[k], 429 + i);
      EXPECT_NEAR(scan.Y[k],
                  sim::kScanKineticBaseline +
                      sim::Zel450FluorescenceAt(sim::kZel450ExcitationPeakNm, scan.X[k]),
                  1e-6)
          << scan.X[k];
      if (scan.Y[k] > scan.Y[static_cast<std::size_t>(peak)]) peak = i;
    }
    EXPECT_EQ(scan.X[static_cast<std::size_t>(peak)], sim::kZel450EmissionPeakNm);
  }
  int zeroSteps = 0;
};

TEST_F(SteppedRunTest, RunGivesTheGridsPointsWithTheSimulatedSpectrum) {
  struct Case {
    const char* what;
    std::int16_t reverse;
    std::int16_t trigger;
    std::int16_t recordHV;
  };
  const Case cases[] = {
      {"forward", 0, 0, 0},
      {"reverse", -1, 0, 0},
      {"with trigger", 0, -1, 0},
      {"with the HV trace", 0, 0, -1},
  };
  for (const Case& c : cases) {
    GraphSP* w = prepare();
    ASSERT_NE(w, nullptr);
    spectro::gScanSettings.Reverse = c.reverse;
    spectro::gScanSettings.Trigger = c.trigger;
    spectro::gScanSettings.RecordHV = c.recordHV;
    if (c.recordHV != 0) w->RedrawOpt->setChecked(true);
    w->gRun->click();
    EXPECT_TRUE(instruments.right.held()) << c.what;
    drive(w);
    ASSERT_FALSE(w->acquiring()) << c.what;
    EXPECT_FALSE(instruments.right.held()) << c.what;
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle) << c.what;
    const data::PlotSet& set = w->state().Plots;
    const data::DataSet& scan = set.Slot[static_cast<std::size_t>(set.SlotOrder[1])];
    ASSERT_EQ(scan.PointCount, 5) << c.what;  // 400..402 nm at 0.5 nm
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(scan.X[static_cast<std::size_t>(i)], 399.5 + 0.5 * i, 1e-6) << c.what;
      EXPECT_NEAR(scan.Y[static_cast<std::size_t>(i)],
                  SampleSpectrum(scan.X[static_cast<std::size_t>(i)]), 1e-6)
          << c.what << " point " << i;
    }
    if (c.recordHV != 0) {
      ASSERT_EQ(set.PlotCount, 2) << c.what;
      const data::DataSet& hv = set.Slot[static_cast<std::size_t>(set.SlotOrder[2])];
      EXPECT_EQ(hv.Y[1], 500);
      EXPECT_EQ(hv.Y[5], 500);
    }
    EXPECT_EQ(w->Data.LastDisplayMode, c.recordHV != 0 ? "Redraw" : "All") << c.what;
    EXPECT_TRUE(w->AcqState->text().isEmpty());
    closeUnsaved(w);
  }
}

// Enter in the main window's Ex box, then Run of a ZEL-450 scan within the typed move's wait: the
// scan's first move (100 ms after Run) comes while the motor still settles its new direction.
// The driver refuses it with a message and the scan ends, giving the right back; the typed move
// ends where it was going, and each monochromator stands where the program says.
TEST_F(SteppedRunTest, RunWithinATypedMovesWaitMovesNothingInsideIt) {
  GraphSP* w = prepare();
  ASSERT_NE(w, nullptr);
  fxtest::ScriptedClock clock;
  platform::Clock* driverClock = spectro::SetDriverClock(&clock);
  w->SteppedRun.setClock(&clock);
  // The main window's boxes drive the drivers the window was handed, as on the program's bench.
  spectro::SpectrometerServices* before = app::SetSpectrometers(&instruments.plainServices);
  board.setStepperPosition(0, 300 * 16);
  instruments.plainServices.findings().position().direction = {0, 0};
  spectro::UpdateSpectrometerPanel();
  auto* ex = main->findChild<QLineEdit*>(QStringLiteral("TextWave_0"));
  ASSERT_NE(ex, nullptr);
  ASSERT_TRUE(ex->isEnabled());
  MsgBoxAnswerer boxes;

  bool ran = false;
  clock.callAfter(50, w, [&] {
    w->gRun->click();
    ran = true;
  });
  ex->setText(QStringLiteral("250"));  // down from 300 nm: the motor settles 250 ms
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(ex, &enter);
  ASSERT_TRUE(ran);
  clock.runUntil([&] { return !w->acquiring(); }, 5000);
  drive(w);

  EXPECT_FALSE(w->acquiring());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_EQ(spectro::gCurrentWavelengths[0], 250.0f);
  EXPECT_EQ(board.stepperPosition(0), 250 * 16);
  EXPECT_EQ(board.stepperPosition(1) - zeroSteps,
            std::lround(spectro::gCurrentWavelengths[1] * 16));
  const std::vector<std::string> texts = boxes.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), spectro::kMoveUnderWayText), texts.end());

  app::SetSpectrometers(before);
  w->SteppedRun.setClock(nullptr);
  spectro::SetDriverClock(driverClock);
  closeUnsaved(w);
}

// Run of a ZEL-450 scan, then Enter in the main window's Ex box within 150 ms: before the scan's
// first move (100 ms after Run) and inside that move's wait (its emission monochromator changes
// direction and settles 250 ms). The run holds the right and claims the monochromators: the typed
// wavelength moves nothing under it (refused with a message, or taken once the run has ended), the
// scan stores its points where its monochromator stands, and the box shows where the excitation
// monochromator stands.
TEST_F(SteppedRunTest, AWavelengthTypedWithinARunsFirstMovesMovesNothingUnderIt) {
  for (const int typedAfterMs : {50, 150}) {
    SCOPED_TRACE("typed " + std::to_string(typedAfterMs) + " ms after Run");
    GraphSP* w = prepare();
    ASSERT_NE(w, nullptr);
    fxtest::ScriptedClock clock;
    platform::Clock* driverClock = spectro::SetDriverClock(&clock);
    w->SteppedRun.setClock(&clock);
    spectro::SpectrometerServices* before = app::SetSpectrometers(&instruments.plainServices);
    board.setStepperPosition(0, 300 * 16);
    // The emission monochromator a little above the scan's start, last moved upwards: the run's
    // first move to 400 nm changes its direction.
    spectro::SetMonochromatorPosition(instruments.plainServices.findings(), 1, 410);
    board.setStepperPosition(1, zeroSteps + 410 * 16);
    instruments.plainServices.findings().position().direction = {0, 0};
    spectro::UpdateSpectrometerPanel();
    auto* ex = main->findChild<QLineEdit*>(QStringLiteral("TextWave_0"));
    ASSERT_NE(ex, nullptr);
    MsgBoxAnswerer boxes;

    bool typed = false;
    bool typedInto = false;
    clock.callAfter(typedAfterMs, w, [&] {
      typed = true;
      if (!ex->isEnabled()) return;  // nothing to type into during the run
      typedInto = true;
      ex->setText(QStringLiteral("250"));
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(ex, &enter);
    });
    w->gRun->click();
    ASSERT_TRUE(instruments.right.held());
    clock.runUntil([&] { return typed; }, 1000);
    ASSERT_TRUE(typed);
    drive(w);
    clock.runUntil([&] { return !instruments.plainServices.findings().motion().moving(); }, 2000);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_FALSE(w->acquiring());
    EXPECT_FALSE(instruments.right.held());
    const data::PlotSet& set = w->state().Plots;
    const data::DataSet& scan = set.Slot[static_cast<std::size_t>(set.SlotOrder[1])];
    ASSERT_EQ(scan.PointCount, 5);  // 400..402 nm at 0.5 nm
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(scan.Y[static_cast<std::size_t>(i)],
                  SampleSpectrum(scan.X[static_cast<std::size_t>(i)]), 1e-6)
          << "point " << i;
    }
    EXPECT_EQ(board.stepperPosition(0), std::lround(spectro::gCurrentWavelengths[0] * 16));
    EXPECT_EQ(board.stepperPosition(1) - zeroSteps,
              std::lround(spectro::gCurrentWavelengths[1] * 16));
    EXPECT_EQ(ex->text().toStdString(),
              spectro::gCurrentWavelengths[0] == 250.0f ? "250" : "300");
    if (spectro::gCurrentWavelengths[0] == 300.0f && typedInto) {
      const std::vector<std::string> texts = boxes.texts();
      EXPECT_NE(std::find(texts.begin(), texts.end(), spectro::kMonochromatorsClaimedText),
                texts.end())
          << "the typed wavelength went nowhere and nothing said so; messages: "
          << ::testing::PrintToString(texts);
    }

    app::SetSpectrometers(before);
    w->SteppedRun.setClock(nullptr);
    spectro::SetDriverClock(driverClock);
    closeUnsaved(w);
  }
}

// The ZEL-450 optics of the simulated bench: after the reference searches an emission scan at
// the excitation peak shows the sample's emission band, point by point, peaking at 450 nm.
TEST_F(SteppedRunTest, TheBenchOpticsShowTheBandWhereTheSimulatorPutsIt) {
  GraphSP* w = prepare();
  ASSERT_NE(w, nullptr);
  sim::InstallZel450Optics(board);
  scanBenchOptics(w);
  sim::RemoveZel450Optics(board);
  instruments.plainServices.findings().dekSets = {};
  closeUnsaved(w);
}

// Stop after two points: the run ends at the next point, the board is left stopped and only the
// points not acquired repeat the last value stored, in either direction.
TEST_F(SteppedRunTest, StopMidwayKeepsWhatWasAcquired) {
  for (std::int16_t reverse : {std::int16_t{0}, std::int16_t{-1}}) {
    GraphSP* w = prepare();
    ASSERT_NE(w, nullptr);
    spectro::gScanSettings.Reverse = reverse;
    w->gRun->click();
    int points = 0;
    drive(w, [&](int) {
      if (w->SteppedRun.state() == SteppedScanState::AcquiringPoints && w->acquiring() &&
          w->Data.PointIndex == 3 && points++ == 0) {
        w->gStop->click();
      }
    });
    ASSERT_FALSE(w->acquiring());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    EXPECT_EQ(gScanStopRequest, 0);
    const data::DataSet& scan = w->state().Plots.Slot[1];
    const auto y = [&](int i) { return scan.Y[static_cast<std::size_t>(i)]; };
    if (reverse == 0) {
      // 400, 400.5 acquired before the stop, 401 by the event that sees it.
      EXPECT_NEAR(y(3), SampleSpectrum(401), 1e-6);
      EXPECT_EQ(y(4), y(3));
      EXPECT_EQ(y(5), y(3));
      EXPECT_NEAR(y(1), SampleSpectrum(400), 1e-6);
    } else {
      EXPECT_NEAR(y(5), SampleSpectrum(402), 1e-6);
      EXPECT_NEAR(y(3), SampleSpectrum(401), 1e-6);
      EXPECT_EQ(y(2), y(3));
      EXPECT_EQ(y(1), y(3));
    }
    closeUnsaved(w);
  }
}

// A stepped scan refused by its set-up shows its message with its icon and title, sends nothing
// to the board and leaves the window idle; only the HV refusal leaves the run not refused.
TEST_F(SteppedRunTest, RefusalsShowTheirMessageAndLeaveTheWindowIdle) {
  struct Case {
    const char* what;
    std::function<void(GraphSP*)> arrange;
    const char* text;
    platform::MsgIcon icon;
    bool mainTitle;
    std::int16_t runRefused;
  };
  spectro::ScanSetup& s = spectro::gScanSettings;
  const Case cases[] = {
      {"HV trace in Display All",
       [&](GraphSP* w) {
         w->DisplayAllOpt->setChecked(true);
         s.RecordHV = -1;
       },
       "Cannot run HV record mode with display all option", platform::MsgIcon::None, true, 0},
      {"transmittance without a base line", [&](GraphSP*) { s.Mode = 1; },
       "Incorrect base line values. Can not run acquisition.", platform::MsgIcon::Exclamation,
       false, -1},
      {"blank subtracted without a blank", [](GraphSP* w) { w->SubstractBlank->setChecked(true); },
       "Incorrect blank values. Can not substract blank.", platform::MsgIcon::None, false, -1},
      {"a series of 4 with 3 repeats",
       [&](GraphSP*) {
         s.FixedWavelengthNb[0] = 4;
         s.FixedWavelengthStep[0] = 5;
         s.ScanRepeat[1] = 3;
       },
       "Too many plots on graph. You must free plots or reduce the number of scan repeat.",
       platform::MsgIcon::Exclamation, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphSP* w = prepare();
    ASSERT_NE(w, nullptr);
    const spectro::ScanSetup before = s;
    c.arrange(w);
    {
      MsgBoxAnswerer boxes;
      w->gRun->click();
      ASSERT_EQ(boxes.shown().size(), 1u);
      const platform::MsgRequest& box = boxes.shown()[0];
      EXPECT_EQ(box.text, c.text);
      EXPECT_EQ(box.icon, c.icon);
      EXPECT_EQ(box.title, c.mainTitle ? platform::ToCp1252(main->windowTitle()) : w->caption());
    }
    EXPECT_EQ(w->Data.RunRefused, c.runRefused);
    EXPECT_FALSE(w->acquiring());
    EXPECT_FALSE(instruments.right.held());
    EXPECT_TRUE(w->gRun->isEnabled());
    EXPECT_FALSE(w->gRun->isDown());
    EXPECT_FALSE(w->hearsBoard());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    EXPECT_EQ(w->state().Plots.PlotCount, 0);
    s = before;
    closeUnsaved(w);
  }
}

// Stop while a stepped scan waits for its trigger ends the run, and the armed board is stopped.
TEST_F(SteppedRunTest, StopDuringTheTriggerWaitEndsTheRun) {
  GraphSP* w = prepare();
  ASSERT_NE(w, nullptr);
  spectro::gScanSettings.Trigger = -1;
  w->gRun->click();
  for (int i = 0; i < 20 && w->SteppedRun.state() != SteppedScanState::WaitingForTrigger; ++i) {
    w->SteppedRun.tick();
  }
  ASSERT_EQ(w->SteppedRun.state(), SteppedScanState::WaitingForTrigger);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Armed);
  w->gStop->click();
  drive(w);
  EXPECT_FALSE(w->acquiring());
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_EQ(gTriggerWait, 0);
}

// Stop pressed while the monochromator settles before a triggered scan: no trigger is awaited,
// the run ends at once without a point.
TEST_F(SteppedRunTest, StopBeforeTheTriggerWaitEndsTheRunWithoutWaiting) {
  GraphSP* w = prepare();
  ASSERT_NE(w, nullptr);
  spectro::gScanSettings.Trigger = -1;
  w->gRun->click();
  bool stopped = false;
  bool armedAfterStop = false;
  drive(w, [&](int i) {
    if (stopped && board.analogInput().state() == platform::AnalogInput::State::Armed) {
      armedAfterStop = true;
    }
    if (i == 1) {
      stopped = true;
      w->gStop->click();
    }
  });
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(armedAfterStop);
  EXPECT_FALSE(w->acquiring());
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_TRUE(ScanHoldsNoPoint(w->state().Plots.Slot[1].Y, w->state().Plots.Slot[1].PointCount));
  closeUnsaved(w);
}

// The monochromator's drive failing during a scan says so once and ends the run with the points
// stored before it, the rest repeating the last one.
TEST_F(SteppedRunTest, AFailedMonochromatorDriveEndsTheRunAfterOneMessage) {
  GraphSP* w = prepare();
  ASSERT_NE(w, nullptr);
  w->gRun->click();
  MsgBoxAnswerer boxes;
  drive(w, [&](int) {
    if (w->Data.PointIndex == 2) board.digitalIO().setLineDirections(0, 0);  // lines now inputs
  });
  board.digitalIO().setLineDirections(0, 87);
  int driveMessages = 0;
  for (const std::string& text : boxes.texts()) {
    if (text.rfind("Monochromator drive stopped", 0) == 0) ++driveMessages;
  }
  EXPECT_EQ(driveMessages, 1);
  EXPECT_FALSE(w->acquiring());
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  const data::DataSet& scan = w->state().Plots.Slot[1];
  EXPECT_NEAR(scan.Y[2], SampleSpectrum(400.5), 1e-6);  // taken before the failed move
  EXPECT_EQ(scan.Y[5], scan.Y[2]);
  closeUnsaved(w);
}

// A board error while the scan waits for a point's event (the failed board sends none): the run
// ends with the points it stored and the rest repeating the last one.
TEST_F(SteppedRunTest, ABoardErrorWhileAPointIsAwaitedEndsTheRun) {
  GraphSP* w = prepare();
  ASSERT_NE(w, nullptr);
  w->gRun->click();
  bool failed = false;
  MsgBoxAnswerer boxes;
  drive(w, [&](int) {
    if (!failed && w->Data.PointIndex == 3 &&
        board.analogInput().state() == platform::AnalogInput::State::Running) {
      failed = true;
      board.injectError(platform::kBoardOverrun, "test");
    }
  });
  ASSERT_TRUE(failed);
  // The window heard the board's error: its message, then the end of the run.
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0].rfind("Overrun error : ", 0), 0u) << boxes.texts()[0];
  EXPECT_FALSE(w->hearsBoard());
  EXPECT_FALSE(w->acquiring());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  const data::DataSet& scan = w->state().Plots.Slot[1];
  EXPECT_NEAR(scan.Y[2], SampleSpectrum(400.5), 1e-6);
  EXPECT_EQ(scan.Y[5], scan.Y[2]);
  closeUnsaved(w);
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// The ZEL-250 on a pseudo-terminal drives the simulated board's inputs during its sweep; the
// board's clock moves only while the instrument sweeps.
// A point is the mean of board samples over two pulse intervals of a sweep: without noise it
// differs from the spectrum at its wavelength only by the sampling's grain.
constexpr double kSweepError = 0.01;  // V
class Zel250RunTest : public GraphSPTest {
 protected:
  void SetUp() override {
    GraphSPTest::SetUp();
    instruments.installed.zel250 = true;
    link.open(clock, board);
    if (HasFatalFailure()) return;
    QObject::connect(&pump, &QTimer::timeout, [this] {
      if (zel.scanning() && board.analogInput().state() == platform::AnalogInput::State::Running) {
        board.advance(0.0027 * 20);
      }
    });
    pump.start(1);
  }
  void TearDown() override {
    pump.stop();
    link.close();
    GraphSPTest::TearDown();
  }
  static void closeUnsaved(GraphSP* w) {
    MsgBoxAnswerer yes({MsgResult::Yes});
    w->parentWidget()->close();
    QCoreApplication::processEvents();
  }
  fxtest::ScriptedClock clock;
  Zel250Link link;
  sim::Zel250Sim& zel = link.zel;
  QTimer pump;
};

TEST_F(Zel250RunTest, ARunSetsUpTheInstrumentAndGivesOnePointPerNanometre) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  w->gRun->click();  // returns at the end of the run
  EXPECT_FALSE(w->acquiring());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_NE(daq::gVoltmeterActive, 0) << "the voltmeter shows the window's channel again";
  EXPECT_FALSE(w->hearsBoard());
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_FALSE(zel.scanning());
  const std::vector<std::string> sent = zel.commands();
  const std::vector<std::string> expected{
      "0 shex set",     "0 bwex set",     " 3500 wlsx set", "goex",           "0 shem set",
      "1 bwem set",     " 4400 wlsm set", "goem",           " 2 wlscan set",  "2 mode set",
      " 3500 wlex set", " 4400 emst set", " 4400 exst set", " 4500 emed set", " 4500 exed set",
      "meas ",          "stop "};
  std::vector<std::string> setUp;
  for (const std::string& c : sent) {
    if (c.find("load p") == std::string::npos) setUp.push_back(c);
  }
  EXPECT_EQ(setUp, expected);
  const data::PlotSet& set = w->state().Plots;
  ASSERT_EQ(set.PlotCount, 1);
  const data::DataSet& scan = set.Slot[1];
  ASSERT_EQ(scan.PointCount, 11);
  for (int i = 1; i <= 11; ++i) {
    const double nm = scan.X[static_cast<std::size_t>(i)];
    EXPECT_EQ(nm, 439 + i);
    EXPECT_NEAR(scan.Y[static_cast<std::size_t>(i)], sim::Zel250Sim::spectrumAt(nm), kSweepError)
        << nm;
  }
  closeUnsaved(w);
}

// A sweep's points against the simulator's spectrum at each point's own wavelength, from point
// `first` up to the last one (no point is filled for want of pulses); the index of the highest.
int CheckSweep(GraphSP* w, int lower, int upper, std::int16_t speed, int first = 1) {
  spectro::gScanSettings.LowerEnd[1] = static_cast<float>(lower);
  spectro::gScanSettings.UpperEnd[1] = static_cast<float>(upper);
  spectro::gScanSettings.Speed[1] = speed;
  w->gRun->click();
  const data::DataSet& scan = w->state().Plots.Slot[1];
  EXPECT_EQ(scan.PointCount, upper - lower + 1) << lower;
  int peak = first;
  for (int i = first; i <= scan.PointCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_EQ(scan.X[k], lower + i - 1);
    EXPECT_NEAR(scan.Y[k], sim::Zel250Sim::spectrumAt(scan.X[k]), kSweepError)
        << lower << ".." << upper << " at " << scan.X[k];
    if (scan.Y[k] > scan.Y[static_cast<std::size_t>(peak)]) peak = i;
  }
  return peak;
}

// The whole band at 2000 nm/min: every point in place and the peak where the simulator puts it.
TEST_F(Zel250RunTest, AWholeSweepGivesEveryPointAndThePeakInPlace) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  const int peak = CheckSweep(w, 300, 600, 2);
  EXPECT_NEAR(w->state().Plots.Slot[1].X[static_cast<std::size_t>(peak)], 450, 0.5);
  closeUnsaved(w);
}

// After an emission sweep the main window's wavelength boxes read back where the instrument's
// monochromators stand: the emission one at the sweep's end, the excitation one at the fixed
// wavelength.
TEST_F(Zel250RunTest, TheWavelengthBoxesFollowTheSweepsLastPosition) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  auto* ex = main->findChild<QLineEdit*>(QStringLiteral("TextWave_0"));
  auto* em = main->findChild<QLineEdit*>(QStringLiteral("TextWave_1"));
  ASSERT_TRUE(ex && em);
  // The main window's frame shows the ZEL-250's two boxes, as its start-up leaves them.
  core::gZel250Installed = core::kTrue;
  app::Spectrometers().findings().emissionMonoInUse = core::kTrue;
  spectro::gScanSettings.FixedWavelength[0] = 350;
  CheckSweep(w, 300, 600, 2);
  EXPECT_EQ(zel.position(1), 6000);
  EXPECT_EQ(spectro::gCurrentWavelengths[1], 600.0f);
  EXPECT_EQ(spectro::gCurrentWavelengths[0], 350.0f);
  EXPECT_EQ(em->text(), QStringLiteral("600"));
  EXPECT_EQ(ex->text(), QStringLiteral("350"));
  closeUnsaved(w);
}

// A start whose instrument lag moves the points three nanometres back, over the band at 250 nm.
TEST_F(Zel250RunTest, AStartLaggingThreeNanometresPutsTheSpectrumInPlace) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  CheckSweep(w, 230, 270, 2);
  closeUnsaved(w);
}

// A start whose lag moves the points one nanometre forward, over the band at 750 nm: the first
// point repeats the second.
TEST_F(Zel250RunTest, AStartLeadingOneNanometrePutsTheSpectrumInPlace) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  CheckSweep(w, 740, 780, 3, 2);
  const data::DataSet& scan = w->state().Plots.Slot[1];
  EXPECT_EQ(scan.Y[1], scan.Y[2]);
  closeUnsaved(w);
}

// The bench: the ZEL-250 on the serial port, the ZEL-450 optics on the board. The ZEL-250 drives
// the board's inputs during its sweep only: a ZEL-450 stepped scan after it sees the optics.
class BenchSpectrometersTest : public SteppedRunTest {
 protected:
  void SetUp() override {
    SteppedRunTest::SetUp();
    link.open(clock, board);
    if (HasFatalFailure()) return;
    QObject::connect(&pump, &QTimer::timeout, [this] {
      if (link.zel.scanning() &&
          board.analogInput().state() == platform::AnalogInput::State::Running) {
        board.advance(0.0027 * 20);
      }
    });
    pump.start(1);
  }
  void TearDown() override {
    pump.stop();
    link.close();
    SteppedRunTest::TearDown();
  }
  fxtest::ScriptedClock clock;
  Zel250Link link;
  QTimer pump;
};

TEST_F(BenchSpectrometersTest, AZel450ScanAfterAZel250SweepShowsTheBand) {
  sim::InstallZel450Optics(board);
  // The ZEL-250's emission sweep 300..600 nm.
  instruments.installed = {.zel250 = true};
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  spectro::gScanSettings.FixedWavelength[0] = 350;
  CheckSweep(w, 300, 600, 2);
  closeUnsaved(w);
  // The ZEL-450 in its place.
  instruments.installed = {};
  core::gZel250Installed = 0;
  w = prepareWindow();
  ASSERT_NE(w, nullptr);
  scanBenchOptics(w);
  sim::RemoveZel450Optics(board);
  instruments.plainServices.findings().dekSets = {};
  closeUnsaved(w);
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// Refusals: nothing is sent to the instrument, the message names the reason, the window is idle.
TEST_F(Zel250RunTest, RefusedRunsSendNothing) {
  struct Case {
    const char* what;
    std::int16_t mode;
    float upper;
    std::int16_t repeats;
    int plotsBefore;
    const char* message;
  };
  const Case cases[] = {
      {"no base line in mode 2", 2, 450, 1, 0,
       "Incorrect base line values. Can not run acquisition."},
      {"too many plots", 0, 450, 3, 8,
       "Too many plots on graph. You must free plots or reduce the number of scan repeat."},
  };
  for (const Case& c : cases) {
    GraphSP* w = open();
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < c.plotsBefore; ++i) {
      std::int16_t no = 0;
      ASSERT_TRUE(w->AddScanPlot(no));
    }
    spectro::gScanSettings.Mode = c.mode;
    spectro::gScanSettings.UpperEnd[1] = c.upper;
    spectro::gScanSettings.ScanRepeat[1] = c.repeats;
    zel.clearCommands();
    {
      MsgBoxAnswerer boxes;
      w->gRun->click();
      EXPECT_TRUE(boxes.sawText(c.message)) << c.what;
    }
    EXPECT_NE(w->Data.RunRefused, 0) << c.what;
    EXPECT_FALSE(w->acquiring()) << c.what;
    EXPECT_FALSE(instruments.right.held()) << c.what;
    EXPECT_TRUE(w->gRun->isEnabled()) << c.what;
    for (const std::string& cmd : zel.commands()) {
      EXPECT_NE(cmd.find("load p"), std::string::npos) << c.what << ": " << cmd;
    }
    EXPECT_EQ(w->state().Plots.PlotCount, c.plotsBefore) << c.what;
    closeUnsaved(w);
    spectro::gScanSettings.Mode = 0;
  }
}

// Stop in the middle of a sweep of several blocks: the board is left stopped, "stop " is sent,
// and the points the sweep did not reach repeat the last point reached (no placeholder).
TEST_F(Zel250RunTest, StopMidSweepKeepsThePointsReached) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  spectro::gScanSettings.LowerEnd[1] = 400;
  spectro::gScanSettings.UpperEnd[1] = 500;
  spectro::gScanSettings.Speed[1] = 1;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (w->acquiring() && w->Sweep.BlockCounter >= 2) w->gStop->click();
  });
  stopper.start(1);
  w->gRun->click();
  stopper.stop();
  EXPECT_FALSE(w->acquiring());
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_FALSE(zel.scanning());
  const data::DataSet& scan = w->state().Plots.Slot[1];
  ASSERT_EQ(scan.PointCount, 101);
  const std::int32_t reached = w->Sweep.PointsShown;
  ASSERT_GT(reached, 0);
  ASSERT_LT(reached, 101);
  for (std::int32_t i = reached + 1; i <= 101; ++i) {
    EXPECT_EQ(scan.Y[static_cast<std::size_t>(i)], scan.Y[static_cast<std::size_t>(reached)]) << i;
  }
  EXPECT_GT(scan.Y[101], 0.15);
  closeUnsaved(w);
}

// The Stop button pressed after the window has opened the plot of a sweep, before the sweep
// starts: while the plot is opened, during the trigger's wait, or in Display All during the save
// after a sweep, which opens the next sweep's plot. The window is idle again, with no stop
// request and no trigger wait left over, and the plot opened for a sweep that never ran goes
// again: only the plots that hold a sweep stay.
TEST_F(Zel250RunTest, StopBeforeASweepLeavesNoEmptyPlot) {
  enum class At { PlotOpened, TriggerWait, SaveAfterASweep };
  struct Case {
    const char* name;
    At at;
    int plots;  // left in the window
  };
  const Case cases[] = {
      {"while the plot is opened", At::PlotOpened, 0},
      {"during the trigger's wait", At::TriggerWait, 0},
      {"in the save after the first of two sweeps", At::SaveAfterASweep, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphSP* w = open();
    ASSERT_NE(w, nullptr);
    spectro::ScanSetup& s = spectro::gScanSettings;
    s.Trigger = c.at == At::TriggerWait ? -1 : 0;
    s.ScanRepeat[1] = c.at == At::SaveAfterASweep ? 2 : 1;
    w->DisplayAllOpt->setChecked(c.at == At::SaveAfterASweep);
    bool stopped = false;
    const auto stop = [&] {
      if (std::exchange(stopped, true)) return;
      EXPECT_TRUE(w->gStop->isEnabled());
      w->gStop->click();
    };
    // Each handler runs after the window's own.
    QObject::connect(&w->Zel250Run, &Zel250ScanRun::planReady, w, [&] {
      if (c.at == At::PlotOpened) stop();
    });
    QObject::connect(&w->Zel250Run, &Zel250ScanRun::sweepEnded, w, [&] {
      if (c.at == At::SaveAfterASweep) stop();
    });
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      if (c.at == At::TriggerWait && gTriggerWait != 0) stop();
    });
    stopper.start(1);
    w->gRun->click();
    stopper.stop();
    s.Trigger = 0;
    s.ScanRepeat[1] = 1;
    ASSERT_TRUE(stopped) << "Stop never came";
    EXPECT_EQ(w->state().Plots.PlotCount, c.plots);
    const std::vector<std::string> sent = zel.commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("meas ")), c.plots);
    EXPECT_FALSE(w->acquiring());
    EXPECT_TRUE(w->gRun->isEnabled());
    EXPECT_EQ(gScanStopRequest, 0);
    EXPECT_EQ(gTriggerWait, 0);
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    closeUnsaved(w);
    zel.clearCommands();
  }
}

// The Stop button at the other moments of a scan: between two sweeps of a series drawn on one
// plot, during the move to the next fixed wavelength, in the window's opening of that wavelength's
// plot, right after the last sweep. Every plot left holds a whole sweep, no sweep is measured
// after the Stop, and Run pressed again at once gives one whole sweep more on a plot of its own.
TEST_F(Zel250RunTest, StopAtEachOtherMomentThenRunAgainAtOnce) {
  enum class At {
    BetweenSweepsOnOnePlot,
    DuringTheMove,
    NextWavelengthsPlot,
    AfterTheLastSweep,
    MidSweep
  };
  struct Case {
    const char* name;
    At at;
    int plots;  // left in the window by the stopped run
  };
  const Case cases[] = {
      {"between two sweeps drawn on one plot", At::BetweenSweepsOnOnePlot, 1},
      {"during the move to the next fixed wavelength", At::DuringTheMove, 1},
      {"in the opening of the next fixed wavelength's plot", At::NextWavelengthsPlot, 1},
      {"right after the last sweep", At::AfterTheLastSweep, 1},
      // Its points up to the Stop kept; the instrument's stop is answered late, under the next Run.
      {"mid-sweep", At::MidSweep, 1},
  };
  const auto wholeSweeps = [](GraphSP* w, int from) {
    const data::PlotSet& set = w->state().Plots;
    for (int i = from; i <= set.PlotCount; ++i) {
      const data::DataSet& scan =
          set.Slot[static_cast<std::size_t>(set.SlotOrder[static_cast<std::size_t>(i)])];
      EXPECT_EQ(scan.PointCount, 11) << "plot " << i;
      for (int k = 1; k <= scan.PointCount; ++k) {
        const auto j = static_cast<std::size_t>(k);
        EXPECT_NEAR(scan.Y[j], sim::Zel250Sim::spectrumAt(scan.X[j]), kSweepError)
            << "plot " << i << " at " << scan.X[j];
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphSP* w = open();
    ASSERT_NE(w, nullptr);
    spectro::ScanSetup& s = spectro::gScanSettings;
    const bool series = c.at == At::DuringTheMove || c.at == At::NextWavelengthsPlot;
    s.FixedWavelengthNb[0] = series ? 2 : 1;
    s.FixedWavelengthStep[0] = 10;
    s.ScanRepeat[1] = c.at == At::BetweenSweepsOnOnePlot ? 2 : 1;
    w->RedrawOpt->setChecked(!series);
    w->DisplayAllOpt->setChecked(series);
    const spectro::ScanSetup before = s;
    if (c.at == At::MidSweep) {
      s.LowerEnd[1] = 400;
      s.UpperEnd[1] = 500;
      s.Speed[1] = 1;
    }
    bool stopped = false;
    const auto stop = [&] {
      if (std::exchange(stopped, true)) return;
      EXPECT_TRUE(w->gStop->isEnabled());
      w->gStop->click();
    };
    QObject::connect(&w->Zel250Run, &Zel250ScanRun::sweepEnded, w, [&](bool, bool another) {
      if (c.at == At::BetweenSweepsOnOnePlot && another) stop();
      if (c.at == At::AfterTheLastSweep && !another) stop();
    });
    QObject::connect(&w->Zel250Run, &Zel250ScanRun::fixedWavelengthEnded, w, [&](bool another) {
      if (c.at == At::NextWavelengthsPlot && another) stop();
    });
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      if (c.at == At::MidSweep && w->acquiring() && w->Sweep.BlockCounter >= 2) stop();
      const std::vector<std::string> sent = zel.commands();
      // The second wavelength's set or its go, whichever the timer sees first.
      if (c.at == At::DuringTheMove && !sent.empty() &&
          (sent.back() == " 3600 wlex set" ||
           (sent.back() == "goex" &&
            std::count(sent.begin(), sent.end(), std::string("goex")) == 2))) {
        stop();
      }
    });
    stopper.start(1);
    w->gRun->click();
    stopper.stop();
    s = before;
    s.FixedWavelengthNb[0] = 1;
    s.ScanRepeat[1] = 1;
    ASSERT_TRUE(stopped) << "Stop never came";
    EXPECT_EQ(w->state().Plots.PlotCount, c.plots);
    {
      const std::vector<std::string> sent = zel.commands();
      EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("meas ")), 1);
    }
    wholeSweeps(w, c.at == At::MidSweep ? 2 : 1);
    EXPECT_FALSE(w->acquiring());
    EXPECT_TRUE(w->gRun->isEnabled());
    EXPECT_FALSE(w->gStop->isEnabled());
    EXPECT_EQ(gScanStopRequest, 0);
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);

    // Run again at once, each sweep on a plot of its own.
    zel.clearCommands();
    w->DisplayAllOpt->setChecked(true);
    w->gRun->click();
    EXPECT_EQ(w->state().Plots.PlotCount, c.plots + 1);
    {
      const std::vector<std::string> sent = zel.commands();
      EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("meas ")), 1);
    }
    wholeSweeps(w, c.at == At::MidSweep ? 2 : 1);
    EXPECT_FALSE(w->acquiring());
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    closeUnsaved(w);
    zel.clearCommands();
  }
}

// The Stop button pressed while the instrument is set up (the excitation's target on the line):
// nothing more goes to the instrument, no plot is opened for the run, and the window is at rest
// as after any Stop.
TEST_F(Zel250RunTest, StopDuringTheSetUpOpensNoPlotAndSendsNothingMore) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  bool stopped = false;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    const std::vector<std::string> sent = zel.commands();
    if (stopped || sent.empty() || sent.back() != " 3500 wlsx set") return;
    stopped = true;
    EXPECT_TRUE(w->gStop->isEnabled());
    w->gStop->click();
  });
  stopper.start(1);
  w->gRun->click();
  stopper.stop();
  ASSERT_TRUE(stopped) << "Stop never came";
  // Past the target only the reads of where the monochromators stand, as at the end of any run.
  const std::vector<std::string> sent = zel.commands();
  auto c = std::find(sent.begin(), sent.end(), " 3500 wlsx set");
  ASSERT_NE(c, sent.end());
  for (++c; c != sent.end(); ++c) EXPECT_NE(c->find("load p"), std::string::npos) << *c;
  EXPECT_EQ(w->state().Plots.PlotCount, 0);
  EXPECT_FALSE(w->acquiring());
  EXPECT_FALSE(instruments.right.held());
  EXPECT_TRUE(w->gRun->isEnabled());
  EXPECT_FALSE(w->gStop->isEnabled());
  EXPECT_EQ(gScanStopRequest, 0);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  closeUnsaved(w);
}

// A sweep that reaches no wavelength, because the instrument did not take "meas " or its pulse
// line stays silent, is no spectrum: the run says so, the spectra before it stay as they were,
// and nothing is auto-saved.
class Zel250NoSweepTest : public Zel250RunTest {
 protected:
  // One spectrum recorded before, every plot shown, and spectra auto-saved into the test folder.
  void withOneSpectrumAndAutoSave(GraphSP* w) {
    w->DisplayAllOpt->setChecked(true);
    ASSERT_EQ(addScan(w, 1), 1);
    before = w->state().Plots.Slot[1].Y;
    data::gSavePlus.AutoSaveTraces = -1;
    data::gSavePlus.Folder = dir.path();
    data::gSavePlus.Prefix = "spec";
    data::gSavePlus.Counter = 0;
    data::gSaveOptions.SaveAsAscii = 0;
  }
  // The run kept nothing: the spectrum before it as it was, nothing saved.
  void expectNothingKept(GraphSP* w) {
    ASSERT_EQ(w->state().Plots.PlotCount, 1);
    EXPECT_EQ(w->state().Plots.Slot[1].Y, before);
    EXPECT_EQ(data::gSavePlus.Counter, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }

  void runWithoutPulses(bool silentInstrument) {
    GraphSP* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(withOneSpectrumAndAutoSave(w));
    // The instrument falls silent just before "meas ", and speaks again once it is lost; the
    // pulse line carries no pulse.
    bool silenced = false;
    QTimer fault;
    QObject::connect(&fault, &QTimer::timeout, [&] {
      const std::vector<std::string> sent = zel.commands();
      const bool measSent = std::find(sent.begin(), sent.end(), "meas ") != sent.end();
      if (silentInstrument && !silenced && !measSent &&
          std::find(sent.begin(), sent.end(), " 4500 exed set") != sent.end()) {
        zel.setSilent(true);
        silenced = true;
      }
      if (measSent) zel.setSilent(false);
      if (zel.scanning()) board.setSignal(2, sim::SimSignal::Constant(0.0));
    });
    fault.start(0);
    {
      MsgBoxAnswerer boxes;
      w->gRun->click();
      EXPECT_TRUE(boxes.sawText(
          "The ZEL-250 scan did not start (no wavelength pulse came): no spectrum was recorded."));
    }
    fault.stop();
    zel.setSilent(false);
    data::gSavePlus.AutoSaveTraces = 0;
    EXPECT_FALSE(w->acquiring());
    EXPECT_FALSE(instruments.right.held());
    EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
    expectNothingKept(w);
    closeUnsaved(w);
  }

  std::vector<double> before;
};

TEST_F(Zel250NoSweepTest, AnUnacknowledgedMeasurementRecordsAndSavesNothing) {
  runWithoutPulses(true);
}

TEST_F(Zel250NoSweepTest, ASilentPulseLineRecordsAndSavesNothing) {
  runWithoutPulses(false);
}

// Stop before the sweep's first pulse: no spectrum, nothing auto-saved, no message; the spectra
// before it stay as they were.
TEST_F(Zel250NoSweepTest, AStopBeforeTheFirstPulseSavesNothing) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_NO_FATAL_FAILURE(withOneSpectrumAndAutoSave(w));
  // Once the instrument sweeps, its pulse line is held low and Stop is pressed.
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (!zel.scanning()) return;
    board.setSignal(2, sim::SimSignal::Constant(0.0));
    if (w->gStop->isEnabled()) w->gStop->click();
  });
  stopper.start(0);
  {
    MsgBoxAnswerer boxes;
    w->gRun->click();
    EXPECT_TRUE(boxes.texts().empty());
  }
  stopper.stop();
  data::gSavePlus.AutoSaveTraces = 0;
  EXPECT_FALSE(w->acquiring());
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_FALSE(zel.scanning());
  expectNothingKept(w);
  closeUnsaved(w);
}

// The acquisition stays busy while a sweep waits for its trigger: no other window can start
// one on the board meanwhile.
TEST_F(Zel250RunTest, TheAcquisitionStaysBusyDuringTheTriggerWait) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  spectro::gScanSettings.Trigger = -1;
  std::vector<std::int16_t> busy;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (gTriggerWait == 0) return;
    busy.push_back(instruments.right.held() ? -1 : 0);
    if (busy.size() == 3) {
      board.trigger();
      board.advance(0.01);
    }
  });
  watcher.start(1);
  w->gRun->click();
  watcher.stop();
  spectro::gScanSettings.Trigger = 0;
  ASSERT_FALSE(busy.empty());
  for (std::int16_t b : busy) EXPECT_NE(b, 0);
  EXPECT_FALSE(instruments.right.held());  // free again once the run has ended
  closeUnsaved(w);
}

// A base line recorded in mode 1, then a transmittance scan of the same light: about 100 %. The
// user's set-up comes back and Show base line is enabled.
TEST_F(Zel250RunTest, BaseLineThenTransmittanceReadsAHundredPercent) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  spectro::ScanSetup& s = spectro::gScanSettings;
  s.Mode = 1;
  s.ScannigMonochromator = 0;
  s.FixedMonochromator = 1;
  s.LowerEnd[0] = 440;
  s.UpperEnd[0] = 450;
  s.Speed[0] = 2;
  s.ScanRepeat[0] = 1;
  s.FixedWavelength[1] = 500;
  s.FixedWavelengthNb[1] = 1;
  int setupShown = 0;
  gShowScanSetup = [&] { ++setupShown; };
  w->recordBaseLine();
  gShowScanSetup = [] {};
  EXPECT_EQ(setupShown, 1);
  EXPECT_NE(w->Data.BaseLineValid, 0);
  EXPECT_NE(gBaseLineDone, 0);
  EXPECT_EQ(w->Data.BaseLineMode, 1);
  ASSERT_EQ(w->Data.BaseLineCount, 11);
  EXPECT_EQ(s.Mode, 1);
  EXPECT_EQ(s.FixedWavelength[1], 500);
  EXPECT_EQ(w->state().Plots.PlotCount, 0);
  EXPECT_TRUE(w->ShowHideBaseLine->isEnabled());
  EXPECT_FALSE(w->hearsBoard());

  w->gRun->click();
  const data::DataSet& scan = w->state().Plots.Slot[1];
  ASSERT_EQ(scan.PointCount, 11);
  for (int i = 1; i <= 11; ++i) EXPECT_NEAR(scan.Y[static_cast<std::size_t>(i)], 100, 1) << i;
  closeUnsaved(w);
}

// A stopped base-line recording keeps the previous base line.
TEST_F(Zel250RunTest, AStoppedBaseLineKeepsThePreviousOne) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  w->Data.BaseLineX = {0, 440, 441};
  w->Data.BaseLineY = {0, 7, 7};
  w->Data.BaseLineCount = 2;
  w->Data.BaseLineValid = -1;
  spectro::gScanSettings.Mode = 1;
  spectro::gScanSettings.LowerEnd[0] = 400;
  spectro::gScanSettings.UpperEnd[0] = 500;
  spectro::gScanSettings.Speed[0] = 1;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (w->acquiring() && w->Sweep.BlockCounter >= 2) w->gStop->click();
  });
  stopper.start(1);
  w->recordBaseLine();
  stopper.stop();
  EXPECT_EQ(w->Data.BaseLineCount, 2);
  EXPECT_EQ(w->Data.BaseLineY[1], 7);
  EXPECT_NE(w->Data.RunRefused, 0);
  EXPECT_EQ(spectro::gScanSettings.Mode, 1);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  closeUnsaved(w);
  spectro::gScanSettings.Mode = 0;
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// Two repeats whose second scan reads 1 V more: Display All keeps both, Redraw the last, Average
// their mean, each in the display mode's plots.
TEST_F(SteppedRunTest, RepeatsFollowTheDisplayMode) {
  struct Case {
    const char* what;
    int option;  // 0 All, 1 Redraw, 2 Average
    int plots;
    double lastOffset;
    const char* mode;
  };
  const Case cases[] = {
      {"Display All", 0, 2, 1.0, "All"},
      {"Redraw", 1, 1, 1.0, "Redraw"},
      {"Average", 2, 1, 0.5, "Average"},
  };
  for (const Case& c : cases) {
    GraphSP* w = prepare();
    ASSERT_NE(w, nullptr);
    spectro::gScanSettings.ScanRepeat[1] = 2;
    (c.option == 0   ? w->DisplayAllOpt
     : c.option == 1 ? w->RedrawOpt
                     : w->AverageOpt)
        ->setChecked(true);
    board.setSignal(0, sim::SimSignal::Custom([this, w](double) {
                      return SampleSpectrum((board.stepperPosition(1) - zeroSteps) / 16.0) +
                             (w->Data.ScanCounter >= 2 ? 1.0 : 0.0);
                    }));
    w->gRun->click();
    drive(w);
    ASSERT_FALSE(w->acquiring()) << c.what;
    const data::PlotSet& set = w->state().Plots;
    ASSERT_EQ(set.PlotCount, c.plots) << c.what;
    const data::DataSet& last = set.Slot[static_cast<std::size_t>(set.SlotOrder[c.plots])];
    for (int i = 1; i <= 5; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      EXPECT_NEAR(last.Y[k], SampleSpectrum(last.X[k]) + c.lastOffset, 1e-6) << c.what << i;
    }
    if (c.plots == 2) {
      const data::DataSet& first = set.Slot[static_cast<std::size_t>(set.SlotOrder[1])];
      EXPECT_NEAR(first.Y[3], SampleSpectrum(401), 1e-6) << c.what;
    }
    EXPECT_EQ(w->Data.LastDisplayMode, c.mode) << c.what;
    closeUnsaved(w);
  }
}

// A series of two fixed wavelengths in mode 0 runs in Display All whatever was selected, moves
// the fixed monochromator to each, and Save + keeps every finished scan (one counter per Save +).
TEST_F(Zel250RunTest, AFixedWavelengthSeriesRunsInDisplayAllAndIsAutoSaved) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  w->RedrawOpt->setChecked(true);
  spectro::ScanSetup& s = spectro::gScanSettings;
  s.FixedWavelengthNb[0] = 2;
  s.FixedWavelengthStep[0] = 10;
  data::gSavePlus.AutoSaveTraces = -1;
  data::gSavePlus.Folder = dir.path();
  data::gSavePlus.Prefix = "spec";
  data::gSavePlus.Counter = 0;
  data::gSaveOptions.SaveAsAscii = 0;
  w->gRun->click();
  data::gSavePlus.AutoSaveTraces = 0;
  EXPECT_TRUE(w->DisplayAllOpt->isChecked());
  EXPECT_EQ(w->state().Plots.PlotCount, 2);
  EXPECT_EQ(s.FixedWavelength[0], 350);  // the set-up itself is not changed
  const std::vector<std::string> sent = zel.commands();
  EXPECT_NE(std::find(sent.begin(), sent.end(), " 3600 wlex set"), sent.end());
  EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("meas ")), 2);
  EXPECT_EQ(data::gSavePlus.Counter, 2);
  namespace fs = std::filesystem;
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().filename().string().rfind("spec_ch", 0) == 0) ++files;
  }
  EXPECT_EQ(files, 3);  // the first scan after sweep 1; both scans after sweep 2
  closeUnsaved(w);
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

// With a ZEL-450 the base line is taken when the stepped scan has ended: the finished spectrum,
// recorded as an excitation scan, then the user's set-up is back.
TEST_F(SteppedRunTest, BaseLineHoldsTheFinishedStepScan) {
  GraphSP* w = prepareBaseLine();
  ASSERT_NE(w, nullptr);
  spectro::ScanSetup& s = spectro::gScanSettings;
  s.FixedWavelength[1] = 450;
  const int zero0 = board.stepperPosition(0) - 300 * 16;
  board.setSignal(0, sim::SimSignal::Custom([this, zero0](double) {
                    return SampleSpectrum((board.stepperPosition(0) - zero0) / 16.0 + 100);
                  }));
  auto* setupButton = main->findChild<QPushButton*>(QStringLiteral("scanbutton"));
  ASSERT_NE(setupButton, nullptr);
  int setupShown = 0;
  bool setupButtonEnabledAtTheEnd = false;
  gShowScanSetup = [&] {
    ++setupShown;
    setupButtonEnabledAtTheEnd = setupButton->isEnabled();
  };
  w->recordBaseLine();
  EXPECT_EQ(setupShown, 0);  // the scan runs on the timer: nothing is done before its end
  EXPECT_FALSE(setupButton->isEnabled());
  drive(w);
  gShowScanSetup = [] {};
  EXPECT_EQ(setupShown, 1);
  EXPECT_TRUE(setupButtonEnabledAtTheEnd);
  ASSERT_EQ(w->Data.BaseLineCount, 5);
  for (int i = 1; i <= 5; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    EXPECT_NEAR(w->Data.BaseLineX[k], 299.5 + 0.5 * i, 1e-6);
    EXPECT_NEAR(w->Data.BaseLineY[k], SampleSpectrum(w->Data.BaseLineX[k] + 100), 1e-6) << i;
  }
  EXPECT_EQ(s.Mode, 2);
  EXPECT_EQ(s.ScannigMonochromator, 1);
  EXPECT_EQ(s.FixedWavelength[1], 450);
  EXPECT_EQ(w->Data.BaseLineMode, 2);
  EXPECT_TRUE(w->ShowHideBaseLine->isEnabled());
  EXPECT_EQ(w->state().Plots.PlotCount, 0);
  EXPECT_FALSE(w->hearsBoard());
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  s.Mode = 0;
}

// A base-line scan whose monochromator drive fails is no base line: none is kept.
TEST_F(SteppedRunTest, ABaseLineWhoseDriveFailsIsNotKept) {
  GraphSP* w = prepareBaseLine();
  ASSERT_NE(w, nullptr);
  spectro::ScanSetup& s = spectro::gScanSettings;
  int setupShown = 0;
  gShowScanSetup = [&] { ++setupShown; };
  MsgBoxAnswerer boxes;
  w->recordBaseLine();
  drive(w, [&](int) {
    if (w->Data.PointIndex == 2) board.digitalIO().setLineDirections(0, 0);  // lines now inputs
  });
  board.digitalIO().setLineDirections(0, 87);
  gShowScanSetup = [] {};
  EXPECT_EQ(setupShown, 1);
  EXPECT_FALSE(w->acquiring());
  EXPECT_EQ(w->Data.BaseLineCount, 0);
  EXPECT_EQ(w->Data.BaseLineValid, 0);
  EXPECT_EQ(s.Mode, 2);  // the user's set-up is back
  s.Mode = 0;
}

}  // namespace
}  // namespace spectra

namespace spectra {
namespace {

class SetL250Test : public GraphSPTest {
 protected:
  void SetUp() override {
    GraphSPTest::SetUp();
    instruments.installed.zel450 = true;
    core::gZel450Installed = -1;         // the detector settings below the dialog read the profile
    spectro::gMonochromatorsReady = -1;  // referenced when the program started
    instruments.plainServices.findings().emissionMonoInUse = -1;
    board.digitalIO().setLineDirections(0, 87);
    spectro::ScanSetup& s = spectro::gScanSettings;
    s.Mode = 0;
    s.ScannigMonochromator = 1;
    s.FixedMonochromator = 0;
    s.LowerEnd[1] = 400;
    s.UpperEnd[1] = 500;
    s.ScanRepeat[1] = 1;
    s.FixedWavelength[0] = 350;
    s.FixedWavelengthNb[0] = 1;
    s.FixedWavelengthStep[0] = 0;
    s.Reference = 0;
    s.ExcitationSlit = 2;
    s.EmissionSlit = 2;
  }
  void TearDown() override {
    core::gZel450Installed = 0;
    GraphSPTest::TearDown();
  }
};

TEST_F(SetL250Test, OkStoresTheBoxesAndAsksOnlyWhenSpectraWillBeDiscarded) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  {
    MsgBoxAnswerer none;
    holdBlank(w);
  }
  {
    // Unchanged: no question, the set-up stays.
    MsgBoxAnswerer none;
    SetL250 d(instruments, w);
    EXPECT_EQ(d.TextLowerEnd->text(), "400");
    EXPECT_TRUE(d.EmissionOpt->isChecked());
    d.OK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(spectro::gScanSettings.UpperEnd[1], 500);
    EXPECT_EQ(gSpectraClearBlank, 0);
  }
  {
    // A narrow range is widened; the blank will be discarded: the question, then the store.
    MsgBoxAnswerer yes({MsgResult::Yes});
    SetL250 d(instruments, w);
    d.TextUpperEnd->setText("405");
    d.TextScanRepeat->setText("3");
    d.cTrigger->setChecked(true);
    d.OK->click();
    EXPECT_EQ(w->AcqFrame->title(), "Spectra (with trigger)");  // the window took the set-up
    EXPECT_TRUE(yes.sawText("Blank will be cleared.\r\n Do you want to continue ?"));
    EXPECT_EQ(spectro::gScanSettings.UpperEnd[1], 410);
    EXPECT_EQ(spectro::gScanSettings.ScanRepeat[1], 3);
    EXPECT_EQ(d.TextUpperEnd->text(), " 410");
  }
  {
    // No keeps the dialog open and the set-up as it was.
    MsgBoxAnswerer no({MsgResult::No});
    holdBlank(w);
    SetL250 d(instruments, w);
    d.TextLowerEnd->setText("300");
    d.TextUpperEnd->setText("600");
    d.OK->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(spectro::gScanSettings.LowerEnd[1], 400);
    EXPECT_EQ(gSpectraClearBlank, 0);
  }
}

// The question names only what the window holds: a change that would clear plots or a blank
// the window does not have asks nothing about them, and the set-up is taken at once.
TEST_F(SetL250Test, TheClearQuestionNamesOnlyWhatTheWindowHolds) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  struct Case {
    bool plot, blank;
    bool newRange;         // the scan's ends change: the blank would be cleared
    bool newReference;     // the correction changes: plots and blank would be cleared
    const char* question;  // empty: none
  };
  const Case cases[] = {
      {false, false, true, false, ""},
      {false, false, false, true, ""},
      {true, false, true, false, ""},
      {false, true, true, false, "Blank will be cleared."},
      {true, false, false, true, "Plots will be cleared."},
      {false, true, false, true, "Blank will be cleared."},
      {true, true, false, true, "Plots and blank will be cleared."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "plot " << c.plot << ", blank " << c.blank << ", range "
                                      << c.newRange << ", reference " << c.newReference);
    // An empty window, then what the case holds.
    gSpectraClearPlots = gSpectraClearBlank = -1;
    w->InitAcq();
    {
      MsgBoxAnswerer none;
      if (c.blank) holdBlank(w);
      if (c.plot) {
        ASSERT_GT(addScan(w, 1), 0);
      }
    }
    spectro::gScanSettings.LowerEnd[1] = 400;
    spectro::gScanSettings.UpperEnd[1] = 500;
    spectro::gScanSettings.Reference = 0;
    ASSERT_EQ(w->state().Plots.PlotCount, c.plot ? 1 : 0);
    ASSERT_EQ(w->Data.BlankCount > 0, c.blank);

    MsgBoxAnswerer yes({MsgResult::Yes});
    SetL250 d(instruments, w);
    if (c.newRange) d.TextUpperEnd->setText("600");
    if (c.newReference) d.OptRefCorrection->setChecked(true);
    d.OK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const std::string question = c.question;
    if (question.empty()) {
      EXPECT_TRUE(yes.texts().empty());
    } else {
      EXPECT_TRUE(yes.sawText(question + "\r\n Do you want to continue ?"));
    }
    EXPECT_EQ(spectro::gScanSettings.UpperEnd[1], c.newRange ? 600 : 500);
    EXPECT_EQ(spectro::gScanSettings.Reference != 0, c.newReference);
    // What was asked about is gone; nothing is left to ask about next time.
    EXPECT_EQ(w->Data.BlankCount, 0);
    EXPECT_EQ(w->state().Plots.PlotCount, c.plot && !c.newReference ? 1 : 0);
  }
}

// The boxes' refusals come before the question of what OK or Record would clear: over a window
// that holds a blank (which a new range clears), the user hears only why the set-up is refused,
// and nothing is stored or marked to be cleared.
TEST_F(SetL250Test, RefusalsComeBeforeTheClearQuestionAndStoreNothing) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  {
    MsgBoxAnswerer none;
    holdBlank(w);
  }
  const struct {
    const char* what;
    bool zel250;
    const char *lower, *upper, *repeat;
    const char* step;  // of a series of fixed wavelengths; null: a single one
    std::string message;
  } cases[] = {
      {"ZEL-250, a wavelength below its range", true, "150", "600", "1", nullptr,
       "Wavelength must be within [200, 1010]"},
      {"ZEL-450, a wavelength above its range", false, "400", "900", "1", nullptr,
       "Wavelength must be within [0, 820]"},
      {"the lower end above the upper", false, "600", "550", "1", nullptr, kLowerAboveUpperText},
      {"no repeat", false, "300", "600", "0", nullptr, kNoRepeatText},
      {"a series without a step", false, "300", "600", "1", "0", "Step (nm) must be superior to 0"},
  };
  for (const auto& c : cases) {
    for (const bool record : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (record ? ", Record" : ", OK"));
      instruments.installed.zel250 = c.zel250;
      instruments.installed.zel450 = !c.zel250;
      gSpectraClearPlots = gSpectraClearBlank = gSpectraClearBaseLine = 0;
      MsgBoxAnswerer boxes({MsgResult::Yes});
      SetL250 d(instruments, w);
      d.TextLowerEnd->setText(QString::fromLatin1(c.lower));
      d.TextUpperEnd->setText(QString::fromLatin1(c.upper));
      d.TextScanRepeat->setText(QString::fromLatin1(c.repeat));
      if (c.step) {
        d.Opt[1]->click();
        d.TextFixedWaveEnd->setText("400");
        d.TextFixedWaveStep->setText(QString::fromLatin1(c.step));
      }
      (record ? d.Record : d.OK)->click();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
      EXPECT_NE(d.result(), QDialog::Accepted);
      EXPECT_FALSE(d.RecordAsked);
      EXPECT_EQ(spectro::gScanSettings.LowerEnd[1], 400);
      EXPECT_EQ(spectro::gScanSettings.UpperEnd[1], 500);
      EXPECT_EQ(spectro::gScanSettings.FixedWavelengthNb[0], 1);
      EXPECT_EQ(gSpectraClearPlots, 0);
      EXPECT_EQ(gSpectraClearBlank, 0);
      EXPECT_GT(w->Data.BlankCount, 0);
    }
  }
  instruments.installed.zel250 = false;
  instruments.installed.zel450 = true;
}

// Record discards the plots and the blank the window holds: it asks first, once the boxes passed
// their checks. No keeps them and records nothing; Yes records.
TEST_F(SetL250Test, RecordOverPlotsAndABlankAsksFirst) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  {
    MsgBoxAnswerer none;
    holdBlank(w);
  }
  const std::string question = ClearQuestionText(w->state().Plots.PlotCount > 0, true, false);
  ASSERT_FALSE(question.empty());
  for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
    SCOPED_TRACE(answer == MsgResult::Yes ? "Yes" : "No");
    gSpectraClearPlots = gSpectraClearBlank = gSpectraClearBaseLine = 0;
    MsgBoxAnswerer boxes({answer});
    SetL250 d(instruments, w);
    d.ComboMode->setCurrentIndex(d.ComboMode->findData(1));
    d.ComboMode_Click();
    d.Record->click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{question});
    EXPECT_EQ(d.RecordAsked, answer == MsgResult::Yes);
    EXPECT_EQ(d.result() == QDialog::Accepted, answer == MsgResult::Yes);
    EXPECT_EQ(gSpectraClearBlank != 0, answer == MsgResult::Yes);
    EXPECT_GT(w->Data.BlankCount, 0) << "nothing is cleared before the recording";
  }
}

// A box kept in single precision that it cannot hold is refused before anything is asked,
// naming the box, and nothing is stored: the boxes take digits only, so a number beyond the
// range (an end of 1e39 nm was asked about, then refused as below the begin) or too small to be
// told from 0 (a step taken for 0) is a long one; a calibration of 1e39 was kept as an infinity.
TEST_F(SetL250Test, ABoxSinglePrecisionCannotHoldIsRefusedBeforeAnyQuestion) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  const std::string huge = "1" + std::string(39, '0');
  const std::string tiny = "0." + std::string(49, '0') + "1";
  const struct {
    QLineEdit* SetL250::*box;
    std::string typed;
    std::string message;
  } cases[] = {
      {&SetL250::TextUpperEnd, huge,
       "The value " + huge + " of End (nm) lies beyond the range of single-precision numbers."},
      {&SetL250::TextFixedWaveStep, tiny,
       "The value " + tiny +
           " of Detection Wavelength Step (nm) is too small for single precision, which would "
           "keep it as 0."},
      {&SetL250::tAnisoCal, huge,
       "The value " + huge +
           " of Anisotropy calibration lies beyond the range of single-precision numbers."},
  };
  spectro::gScanSettings.AnisotropyCalibration = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    {
      MsgBoxAnswerer none;
      holdBlank(w);
    }
    MsgBoxAnswerer boxes({MsgResult::Yes, MsgResult::Yes});
    SetL250 d(instruments, w);
    d.Opt[1]->click();
    d.TextFixedWaveEnd->setText("400");
    d.TextFixedWaveStep->setText("10");
    (d.*c.box)->setText(QString::fromStdString(c.typed));
    d.OK->click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(spectro::gScanSettings.UpperEnd[1], 500);
    EXPECT_EQ(spectro::gScanSettings.FixedWavelengthNb[0], 1);
    EXPECT_EQ(spectro::gScanSettings.AnisotropyCalibration, 1);
    EXPECT_GT(w->Data.BlankCount, 0);
  }
}

TEST_F(SetL250Test, ModeMovesTheScanToExcitationAndRecordOverAnEmptyWindowAsksNothing) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  MsgBoxAnswerer none;
  SetL250 d(instruments, w);
  d.TextLowerEnd->setText("420");
  d.ComboMode->setCurrentIndex(d.ComboMode->findData(1));
  d.ComboMode_Click();
  EXPECT_TRUE(d.ExcitationOpt->isChecked());
  EXPECT_EQ(spectro::gScanSettings.ScannigMonochromator, 0);
  EXPECT_EQ(spectro::gScanSettings.LowerEnd[0], 420);  // the typed range goes with the new scan
  EXPECT_TRUE(d.FrameBaseLine->isVisibleTo(&d));
  d.Record->click();
  EXPECT_TRUE(d.RecordAsked);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(spectro::gScanSettings.Mode, 1);
  EXPECT_NE(gSpectraClearPlots, 0);
  EXPECT_NE(gSpectraClearBlank, 0);
  EXPECT_NE(gSpectraClearBaseLine, 0);
}

// The scan-mode option the dialog opens on is the set-up's scan, caption of the fixed wavelength
// included; a ZEL-450 without its emission monochromator scans the excitation side, and the set-up
// says so even when the dialog is cancelled.
TEST_F(SetL250Test, TheStoredScanIsTheOneTheDialogShows) {
  struct Case {
    const char* what;
    std::int16_t emissionInUse;
    std::int16_t stored;  // ScannigMonochromator at the opening
    bool emission;        // Emission shown and stored
  };
  const Case cases[] = {
      {"emission scan", -1, 1, true},
      {"excitation scan", -1, 0, false},
      {"emission scan without the emission monochromator", 0, 1, false},
  };
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  MsgBoxAnswerer none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    instruments.plainServices.findings().emissionMonoInUse = c.emissionInUse;
    spectro::gScanSettings.ScannigMonochromator = c.stored;
    spectro::gScanSettings.FixedMonochromator = static_cast<std::int16_t>(1 - c.stored);
    SetL250 d(instruments, w);
    EXPECT_EQ(d.EmissionOpt->isChecked(), c.emission);
    EXPECT_EQ(d.ExcitationOpt->isChecked(), !c.emission);
    EXPECT_EQ(d.FrameFixedWave->title().toStdString(),
              c.emission ? "Illumination Wavelength" : "Detection Wavelength");
    d.Cancel->click();
    EXPECT_EQ(spectro::gScanSettings.ScannigMonochromator, c.emission ? 1 : 0);
    EXPECT_EQ(spectro::gScanSettings.FixedMonochromator, c.emission ? 0 : 1);
  }
}

// The dialog offers what the instruments it is handed have, whatever the profile and the drivers'
// module record say (a ZEL-450 with a DEK-450 and its emission monochromator): the speed or the
// step duration, the DEK-450's modes, the emission scan, the ZEL-200/M's fixed correction.
TEST_F(SetL250Test, TheDialogOffersWhatItsInstrumentsHave) {
  struct Drivers final : fxtest::BoardServices {
    bool emissionMonochromatorInUse() const override { return emission; }
    spectro::DekSetPresence detectorSets() const override { return sets; }
    bool emission = false;
    spectro::DekSetPresence sets;
  };
  struct Case {
    const char* what;
    core::Installation installed;
    bool emission;      // the drivers found the emission monochromator
    bool dek450;        // and a DEK-450 on set 1
    bool speed;         // the speed is chosen, else the step duration
    int modes;          // acquisition modes offered
    bool emissionScan;  // an emission scan can be chosen
    bool correction;    // the reference diode can correct
  };
  const Case cases[] = {
      {"ZEL-250", {.zel250 = true}, false, false, true, 3, true, true},
      {"ZEL-450, DEK-450, two monochromators", {.zel450 = true}, true, true, false, 6, true, true},
      {"ZEL-450 alone", {.zel450 = true}, false, false, false, 3, false, true},
      {"ZEL-200/M", {.zel200 = true}, true, false, false, 3, true, false},
  };
  instruments.plainServices.findings().dekSets.Dek450OnSet1 = -1;
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  Drivers drivers;
  instruments.services = &drivers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    instruments.installed = c.installed;
    drivers.emission = c.emission;
    drivers.sets = {};
    drivers.sets.Dek450OnSet1 = c.dek450 ? -1 : 0;
    SetL250 d(instruments, w);
    EXPECT_EQ(d.ComboSpeed->isEnabled(), c.speed);
    EXPECT_EQ(d.ComboAcqDuration->isEnabled(), !c.speed);
    EXPECT_EQ(d.ComboMode->count(), c.modes);
    EXPECT_EQ(d.EmissionOpt->isEnabled(), c.emissionScan);
    EXPECT_EQ(d.FrameCorrection->isEnabled(), c.correction);
  }
  instruments.services = &instruments.plainServices;
}

// The number boxes take digits and Backspace only.
TEST_F(SetL250Test, NumberBoxesTakeDigitsOnly) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  SetL250 d(instruments, w);
  d.TextScanRepeat->clear();
  const auto type = [&](int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(d.TextScanRepeat, &press);
  };
  type(Qt::Key_1, "1");
  type(Qt::Key_A, "a");
  type(Qt::Key_Period, ".");
  type(Qt::Key_Minus, "-");
  type(Qt::Key_2, "2");
  EXPECT_EQ(d.TextScanRepeat->text(), "12");
  type(Qt::Key_Backspace, "\b");
  EXPECT_EQ(d.TextScanRepeat->text(), "1");
}

}  // namespace
}  // namespace spectra
