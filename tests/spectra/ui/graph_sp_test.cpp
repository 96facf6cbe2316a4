// The Acquire Spectra window inside the main window: opening from the Device menu, preparing an
// acquisition from the scan set-up, the scan plots, and the blank and base-line commands.

#include "spectra/ui/graph_sp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include <QFrame>
#include <QRadioButton>
#include <QTimer>
#include "acq/acq_state.h"
#include "acq/daq_board.h"
#include "app/ui/start_mdi.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/plot_legend.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "sim/sim_board.h"
#include "spectra/scan_grid.h"
#include "spectra/spectra_state.h"
#include "spectro/spectro_state.h"
#include "spectro/wave_pulse_table.h"
#include "spectro/zel450_drive.h"
#include "tests/app/catalogue_fixture.h"
#include "ucn/ucn_state.h"

namespace spectra {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

// Drives the spectra acquisition window through a real main window and a simulated board, with no
// hardware. The base fixture swaps in its own board and settings, opens the window from the menu
// action, and offers helpers that add scans and answer the file dialogs. Most acquisition tests
// skip the run command: they set the window's state by hand, arm the board and pass made-up blocks
// straight to acquireddata, then check plots, timer and board state. The two derived fixtures
// prepare that state for a continuous sweep cut by pulses and for a stepped scan with one block
// per point. Installed-device flags and hooks are globals, so tests put them back.
class GraphSPTest : public fxtest::CatalogueTest {
 protected:
  // The step and monochromator choices are set after the device settings are read, so these values
  // hold whatever the read brings. The board becomes the current one before the main window is
  // built, and the previous board and the pulse table are kept because tests replace them.
  void SetUp() override {
    CatalogueTest::SetUp();
    ucn::ResetUcnState();
    app::ReadDeviceSettings();  // scans of 200..800 nm
    spectro::gWavelengthStep = 1;
    spectro::gScanSettings.ScannigMonochromator = 1;
    spectro::gScanSettings.FixedMonochromator = 0;
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    previousBoard = platform::SetCurrentBoard(&board);
    savedTable = spectro::gWavePulseTable;
    main = std::make_unique<app::startMDI>();
    main->show();
    RegisterSpectraWindow();
  }
  // Undoes SetUp with the window going first: the main window is destroyed while the simulated
  // board is still current, and only then does the previous board return. The dialog hooks are
  // emptied because their lambdas hold pointers to this fixture and to a window that is about to
  // go.
  void TearDown() override {
    data::gFileDialogs.showLoadDialog = nullptr;
    data::gFileDialogs.showSaveDialog = nullptr;
    graph::RegisterWindowFactory(graph::kSpectraWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    platform::SetCurrentBoard(previousBoard);
    spectro::gWavePulseTable = savedTable;
    ucn::ResetUcnState();
    CatalogueTest::TearDown();
  }

  // Triggers the same action a user would, then lets pending events run before looking up window
  // number 1. The result is null if the action is missing or if that window is not a GraphSP, so
  // callers assert on it. A second call while the window is open returns the same pointer.
  GraphSP* open() {
    QAction* item = main->findChild<QAction*>(QStringLiteral("mZel250"));
    if (!item) return nullptr;
    item->trigger();
    QCoreApplication::processEvents();
    return dynamic_cast<GraphSP*>(graph::WindowAt(graph::kSpectraWindow, 1));
  }

  // A scan of 300..400 nm in a new plot, its Y filled with base + i.
  static int addScan(GraphSP* w, double base) {
    // With the step of 1 nm this range gives 101 points. Arrays count from 1, so base 10 gives
    // Y[1] = 11 and Y[101] = 111. The return value is the slot the scan went to, or 0 when the
    // plot was refused.
    spectro::gScanSettings.LowerEnd[1] = 300;
    spectro::gScanSettings.UpperEnd[1] = 400;
    w->Data.StartWavelength = 300;
    std::int16_t baseLineRun = 0;
    if (!w->AddScanPlot(baseLineRun)) return 0;
    // Tests press the trace buttons with click(), which Qt ignores on a disabled button, so the
    // commands must be enabled here.
    w->EnableTraceCommands(-1);
    data::DataSet& d = w->state().Plots.Slot[static_cast<std::size_t>(w->state().Plots.ActiveSlot)];
    for (std::int32_t i = 1; i <= d.PointCount; ++i) d.Y[static_cast<std::size_t>(i)] = base + i;
    return w->state().Plots.ActiveSlot;
  }

  // The Load dialog answered with one file of the test folder.
  void answerLoad(const std::string& name) {
    // The name is captured by value because the hook runs later, when a test presses a load
    // button. It fills the one-based file list with a single entry and passes the caption it was
    // given on to the dispatcher, as that is what tells one load command from another.
    data::gFileDialogs.showLoadDialog = [name, this](const std::string& caption, bool) {
      data::gFilePath = dir.path();
      data::gLoadList.Names[1] = name;
      data::gLoadList.Count = 1;
      std::int16_t newWindow = 0;
      graph::DispatchLoadCommand(caption, dir.file(name), -1, core::gCallerForm, newWindow);
    };
  }
  // The save dialog answered with a binary file of the test folder.
  void answerSave(GraphSP* w, const std::string& name) {
    // SaveExternal is called from inside the hook, so the file exists by the time the button's
    // click() returns. One item, number 1, is marked for saving. The hook keeps a bare window
    // pointer and must not run after that window is closed.
    data::gFileDialogs.showSaveDialog = [w, name, this] {
      data::gSaveOptions.NameToSave = dir.file(name);
      data::gSaveOptions.SaveAsAscii = 0;
      data::gSaveOptions.Selected[1] = -1;
      data::gSaveOptions.SelectedCount = 1;
      w->SaveExternal();
    };
  }

  // The board armed as a run leaves it.
  void armBoard() {
    // Starts the input without going through a run, so that a test can hand over a block itself
    // and then see whether the handler put the board back to Idle.
    platform::AnalogInput& ai = board.analogInput();
    const std::array<std::int16_t, 4> list{0, 1, 2, 3};
    acq::ConfigureAnalogInput(ai, list, 3, 0.001, 0);
    ai.configure();
    ai.start();
  }

  // Declared before main, so that the board outlives the window even if members are destroyed
  // without TearDown having reset it.
  sim::SimBoard board;
  platform::Board* previousBoard = nullptr;
  std::array<spectro::WavePulseRow, spectro::kWavePulseRows> savedTable{};
  std::unique_ptr<app::startMDI> main;
};

// Three rows of a block: signal, reference, pulses.
acq::AcquiredBlock Block(const std::vector<double>& signal, const std::vector<double>& pulses,
                         const std::vector<double>& reference = {}) {
  // The signal sets the number of samples. Missing pulses are filled with 0 and an absent
  // reference becomes 1.0 throughout, but a reference that is given must be at least as long as
  // the signal, since it is indexed without a check.
  acq::AcquiredBlock b(3, static_cast<int>(signal.size()));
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
  // Three plots exist before any scan. Plot 1 carries the base line and plot 2 the blank, both
  // hidden until there is something to show; scans come after the three, so the first scan is plot
  // 4.
  EXPECT_EQ(w->CWGraph1->plotCount(), 3);
  EXPECT_FALSE(w->CWGraph1->plotVisible(1));
  EXPECT_FALSE(w->CWGraph1->plotVisible(2));
  EXPECT_EQ(w->state().Plots.XUnit, "nm");
  EXPECT_EQ(w->state().Plots.YUnit, "Fluorescence (Volt)");
  EXPECT_EQ(w->Data.BlankFileName, "blank");
  EXPECT_FALSE(w->mSave->isEnabled());
  EXPECT_EQ(w->TextXmin->text(), "200");
  EXPECT_EQ(w->TextXmax->text(), "800");

  // The answerer must exist before the second open, since that call puts up a message box that
  // would otherwise wait for a user.
  MsgBoxAnswerer boxes;
  EXPECT_EQ(open(), w);
  EXPECT_TRUE(boxes.sawText("Device already open")) << ::testing::PrintToString(boxes.texts());
}

TEST_F(GraphSPTest, InitAcqFollowsTheSetUp) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  // All cases run in one window, so each also proves that InitAcq replaces what the case before
  // left. In the fourth row the axis is in wavenumbers, 10,000,000 / nm: 800 nm gives 12500 and
  // 200 nm gives 50000, so the upper wavelength becomes the lower limit.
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
    // Set to -1 each time so that the 0 expected below must come from InitAcq.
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
  // Index 0 is a filler, as points count from 1: three elements hold two points. BaseLineMode is
  // given the same value as the scan mode set below, which is what keeps the base line showable.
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
  // Taking the blank removed the first scan from the plots, so the new one lands in slot 1 again.
  ASSERT_EQ(addScan(w, 1), 1);

  // The base line belongs to mode 1, so mode 2 locks its button while both of its points stay
  // stored.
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

  // Back to the base line's own mode, so that a locked button can now only come from the clearing
  // and not from a mismatch of modes.
  spectro::gScanSettings.Mode = 1;
  gSpectraClearBlank = 0;
  gSpectraClearBaseLine = -1;
  w->InitAcq();
  EXPECT_EQ(w->Data.BaseLineCount, 0);
  EXPECT_EQ(w->Data.BaseLineValid, 0);
  EXPECT_FALSE(w->ShowHideBaseLine->isEnabled());
  EXPECT_FALSE(w->ShowHideBlank->isEnabled());

  // Clearing the scans leaves the three fixed plots in the graph, hence a count of 3 and not 0.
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
  // Ten scans fill the slots, and with the three fixed plots the graph holds 13; slot 10 is
  // therefore plot 13. The eleventh request must fail without touching slot 10, whose fifth value
  // is 10 + 5 = 15.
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
  // The handler is called directly, so its own check for a missing plot is exercised whatever the
  // state of the button.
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
  // The answers are used in order, one per box: the first click is refused and the blank still
  // starts at 10 + 1 = 11, the second is accepted and it starts at 20 + 1 = 21.
  MsgBoxAnswerer boxes({MsgResult::No, MsgResult::Yes});
  w->UseAsBlank->click();
  EXPECT_TRUE(boxes.sawText("Erase previous blank ?"));
  EXPECT_EQ(w->Data.BlankY[1], 11);
  w->UseAsBlank->click();
  EXPECT_EQ(w->Data.BlankY[1], 21);
  EXPECT_EQ(boxes.shown().size(), 2u);

  // The voltmeter's blank value at the scanned monochromator's wavelength.
  acq::gVoltmeterActive = -1;
  // The scanned monochromator number is the index into the current wavelengths. The blank starts
  // at 300 nm with 1 nm steps, so 302 nm is its third point and the value is 20 + 3 = 23.
  spectro::gScanSettings.ScannigMonochromator = 1;
  spectro::gCurrentWavelengths[1] = 302;
  w->bUpdateVMData();
  EXPECT_EQ(acq::gMeterBlankValue, 23);
  w->SubstractBlank->click();
  EXPECT_EQ(acq::gMeterSubtractBlank, -1);
  acq::gVoltmeterActive = 0;
}

// Save As writes the blank alone; the saved blank is replaced without a question and reads
// back through Get Blank File.
TEST_F(GraphSPTest, BlankSavedAndLoadedBack) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  // Two scans with distinct bases tell the blanks apart: the second, being active, is taken first
  // and saved with values 6 to 106, and the first, 101 to 201, replaces it later.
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
  // The blank now in memory is the scan just taken, which was never saved, so loading a file over
  // it asks once.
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
  // A scan starting at 310 nm begins at point 310 - 300 + 1 = 11 of the loaded blank. This needs
  // the header read from the file and not just the X and Y values.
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
    // A well-formed text file with a single data row, 300 and 1: it can be read, but one point is
    // too few for a blank.
    std::FILE* f = std::fopen(dir.file("Short.fxa").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("_UNITX\r\nnm\r\n_UNITY\r\nVolt\r\n_DATA\r\n300\t1\r\n", f);
    std::fclose(f);
  }
  MsgBoxAnswerer boxes;
  data::gFilePath = dir.path();
  data::gLoadList.Names[1] = "Short.fxa";
  data::gLoadList.Count = 1;
  // Called directly with the file list already filled, which leaves out the dialog. Each of the
  // two failures puts up one box, hence two in the end.
  w->LoadBlankExt();
  data::gLoadList.Names[1] = "missing.fxw";
  w->LoadBlankExt();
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
  w->Remove->click();  // the active plot (slot 3) goes; slots 1 and 2 stay
  // The active slot is set by hand, since after the removal the test needs slot 1, not whichever
  // slot the window made active.
  w->state().Plots.ActiveSlot = 1;
  w->UseAsBlank->click();  // slot 1 becomes the blank: slot 2 alone is left
  ASSERT_TRUE(w->CWGraph1->plotVisible(2));
  w->Data.BaseLineX = {0, 300, 400};
  w->Data.BaseLineY = {0, 1, 1};
  w->Data.BaseLineCount = 2;
  // The base line was written straight into the data, so nothing has unlocked its button yet, and
  // click() would do nothing.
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
  // The data plots come back with their axis caption, but the blank does not: its button is only
  // unlocked, and the user must show it again.
  EXPECT_TRUE(w->CWGraph1->plotVisible(4));
  EXPECT_FALSE(w->CWGraph1->plotVisible(2));  // the blank stays hidden
  EXPECT_TRUE(w->ShowHideBlank->isEnabled());
  EXPECT_EQ(w->CWGraph1->axisCaption(2), "Fluorescence (Volt)");

  double lo = 0, hi = 0;
  // The bounds must come from points 1 and 2. If the filler at index 0 were included, the lower
  // bound would be 0 instead of 300.
  w->getboundsbaseline(lo, hi);
  EXPECT_EQ(lo, 300);
  EXPECT_EQ(hi, 400);
}

TEST_F(GraphSPTest, ATriggerEventOnlyEndsTheWait) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(addScan(w, 1), 1);
  core::gZel250Installed = -1;
  w->state().Running = -1;
  // With 0 the call arms the board and returns at once. With -1, used at the end of this test, it
  // stays inside until a stop request arrives.
  std::int16_t wait = 0;
  w->WaitForScanTrigger(wait);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Armed);
  EXPECT_NE(gTriggerWait, 0);
  const std::vector<double> before = w->state().Plots.Slot[1].Y;
  // While gTriggerWait is set, a block means only that the trigger came. Its samples are dropped,
  // the wait flag is cleared and the board is stopped; the copy taken above shows that the plot
  // did not change.
  w->acquireddata(Block({1, 1, 1}, {3, 0, 3}));
  EXPECT_EQ(gTriggerWait, 0);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_EQ(w->state().Plots.Slot[1].Y, before);
  EXPECT_FALSE(w->Timerscan->isActive());

  // A stepped scan's trigger hands over to the timer.
  core::gZel250Installed = 0;
  core::gZel450Installed = -1;
  w->WaitForScanTrigger(wait);
  w->acquireddata(Block({1}, {0}));
  EXPECT_EQ(w->Data.ScanState, 4);
  EXPECT_TRUE(w->Timerscan->isActive());
  EXPECT_EQ(w->Timerscan->interval(), 100);
  // Stopped by the test, so that the timer cannot fire during the wait below and carry the scan
  // on.
  w->Timerscan->stop();

  // Stop ends a wait that no trigger ends, and the armed board is stopped.
  QTimer::singleShot(0, [] { gScanStopRequest = -1; });
  wait = -1;
  w->WaitForScanTrigger(wait);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  core::gZel450Installed = 0;
}

// An event that comes when no run of the window owns the board stops the board and changes
// nothing.
TEST_F(GraphSPTest, ALateEventStopsTheBoardAndIsDropped) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  // The scan gives the event something it could overwrite; Running is left unset, which is what
  // makes the event a late one.
  ASSERT_EQ(addScan(w, 1), 1);
  core::gZel250Installed = -1;
  armBoard();
  const std::vector<double> before = w->state().Plots.Slot[1].Y;
  w->acquireddata(Block({5, 5, 5, 5}, {3, 0, 3, 0}));
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_EQ(w->state().Plots.Slot[1].Y, before);
  EXPECT_EQ(w->Sweep.SamplesDone, 0);
  core::gZel250Installed = 0;
}

// Brings the window to the state of a continuous sweep about to receive its first block, and
// builds blocks whose signal equals the interval number, so that a plotted value tells which pulse
// interval it came from. The plot is added before the buffers are sized for its four points, and
// the board is armed last. TearDown clears the device flag before the base fixture destroys the
// window.
class Zel250BlocksTest : public GraphSPTest {
 protected:
  // A run's sweep of 570..573 nm (no shift, start pulse 10, weights 0) in blocks.
  GraphSP* prepare(std::int16_t blockCount, std::int32_t blockSamples, std::int32_t expected) {
    GraphSP* w = open();
    if (!w) return nullptr;
    // Each nanometre lies one pulse after the one before: 570 nm is pulse 10 and 573 nm is pulse
    // 13.
    for (int nm = 570; nm <= 573; ++nm) {
      spectro::SetWavePulseRow(static_cast<std::int16_t>(nm), static_cast<std::int16_t>(nm - 560),
                               0.0f);
    }
    spectro::gScanSettings.LowerEnd[1] = 570;
    spectro::gScanSettings.UpperEnd[1] = 573;
    w->Data.StartWavelength = 570;
    std::int16_t baseLineRun = 0;
    if (!w->AddScanPlot(baseLineRun)) return nullptr;
    core::gZel250Installed = -1;
    w->state().Running = -1;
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
  void TearDown() override {
    core::gZel250Installed = 0;
    GraphSPTest::TearDown();
  }
  // Interval k (k = 0..) holds signal k: pulses high, high, low.
  static acq::AcquiredBlock Intervals(int first, int count) {
    // Each interval takes three samples and begins with a rising edge. Calls that follow on from
    // each other, such as (0, 4) and then (4, 3), form one unbroken signal from 0 to 6.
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
  // The last block is shorter than the block size and must still end the run. An interval counts
  // once the next edge closes it, so intervals 2 to 5 give the four points, and interval 6 serves
  // to close the fifth.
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

TEST_F(Zel250BlocksTest, OneBlockLeavesTheBarEmptyAndTheLastBlockFillsTheRest) {
  GraphSP* w = prepare(1, 15, 15);
  ASSERT_NE(w, nullptr);
  // Interval 4 begins in this block, but no further edge closes it, so its value is not used. The
  // run is over all the same, and the last complete point, 3, is repeated for 572 and 573 nm.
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
  // In this display each sample takes one point and no averaging is done. The signal of 9 never
  // appears, which shows that the values come from the pulse row. The first block fills points 1
  // to 3 and the second supplies point 4.
  w->acquireddata(Block({9, 9, 9}, {3, 3, 0}));
  w->acquireddata(Block({9, 9, 9}, {1, 2, 0}));
  const data::DataSet& slot = w->state().Plots.Slot[1];
  EXPECT_EQ(slot.Y[1], 3);
  EXPECT_EQ(slot.Y[2], 3);
  EXPECT_EQ(slot.Y[3], 0);
  EXPECT_EQ(slot.Y[4], 1);  // 4 points: the rest of the block is skipped
  // The first block holds one pulse; the levels 1 and 2 of the second add none to the count.
  EXPECT_EQ(w->Label2->text(), "1");
  EXPECT_EQ(w->CWGraph1->plotY(4, 4), 1);
}

// Prepares a stepped scan of 300 to 301 nm in half-nanometre steps, where each block handed to
// acquireddata becomes one averaged point and the monochromator then moves on. The step is set
// before the plot is added because it decides the number of points, here three. A reverse scan
// starts at index 3 and 301 nm, so index and motor position must be set together.
class SteppedPointsTest : public GraphSPTest {
 protected:
  GraphSP* prepare(std::int16_t reverse) {
    GraphSP* w = open();
    if (!w) return nullptr;
    core::gZel450Installed = -1;
    spectro::gScanSettings.Reverse = reverse;
    spectro::gWavelengthStep = 0.5f;
    spectro::gScanSettings.LowerEnd[1] = 300;
    spectro::gScanSettings.UpperEnd[1] = 301;
    w->Data.StartWavelength = 300;
    std::int16_t baseLineRun = 0;
    if (!w->AddScanPlot(baseLineRun)) return nullptr;
    w->state().Running = -1;
    w->Data.ExpectedSamples = 4;
    w->Data.ChannelCount = 3;
    w->Data.ScanCounter = 1;
    w->Data.PointIndex = reverse ? 3 : 1;
    spectro::gEmissionMonoPresent = -1;
    spectro::gMotorSpeedFactor = 1;
    board.digitalIO().setLineDirections(0, 87);
    spectro::SetMonochromatorPosition(1, reverse ? 301 : 300);
    armBoard();
    return w;
  }
  void TearDown() override {
    core::gZel450Installed = 0;
    GraphSPTest::TearDown();
  }
  // Four samples alternate 0.1 below and above the wanted value, so their mean is that value while
  // any single sample is off by 0.1. The block's size matches the sample and channel counts set in
  // prepare.
  static acq::AcquiredBlock Point(double volts, double hv = 0) {
    acq::AcquiredBlock b(3, 4);
    for (int i = 0; i < 4; ++i) {
      b(0, i) = volts + (i % 2 ? 0.1 : -0.1);
      b(1, i) = 1;
      b(2, i) = hv;
    }
    return b;
  }
};

TEST_F(SteppedPointsTest, OneAveragedPointPerEventThenTheTimerTakesOver) {
  GraphSP* w = prepare(0);
  ASSERT_NE(w, nullptr);
  const data::DataSet& slot = w->state().Plots.Slot[1];
  ASSERT_EQ(slot.PointCount, 3);
  const int steps = board.stepperPosition(1);
  w->acquireddata(Point(0.5));
  EXPECT_EQ(board.stepperPosition(1) - steps, 8);  // half a nanometre at 16 steps per nm
  EXPECT_NEAR(slot.Y[1], 0.5, 1e-12);
  EXPECT_EQ(w->Data.PointIndex, 2);
  EXPECT_EQ(spectro::gCurrentWavelengths[1], 300.5f);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Running);
  EXPECT_EQ(w->AcqState->text(), "Running");
  // Two more blocks complete the three points. After the third there is nowhere to move to, so the
  // wavelength stays at 301, the board is left idle and the timer carries on the end of the scan.
  w->acquireddata(Point(0.25));
  w->acquireddata(Point(0.75));
  EXPECT_NEAR(slot.Y[3], 0.75, 1e-12);
  EXPECT_EQ(spectro::gCurrentWavelengths[1], 301.0f);  // no move after the last point
  EXPECT_EQ(w->Data.ScanState, 6);
  EXPECT_EQ(w->Timerscan->interval(), 50);
  EXPECT_EQ(board.analogInput().state(), platform::AnalogInput::State::Idle);
  EXPECT_EQ(w->Data.SaturationSeen, 0);
  w->Timerscan->stop();
}

TEST_F(SteppedPointsTest, ReverseScansWalkDownAndAverageRepeats) {
  GraphSP* w = prepare(-1);
  ASSERT_NE(w, nullptr);
  data::DataSet& slot = w->state().Plots.Slot[1];
  // The stored 2.0 stands for the mean of two earlier scans. With the counter at 3 the new value
  // weighs one third: (2 × 2.0 + 5.0) / 3 = 3.0. The index then goes down from 3 to 2 and the
  // wavelength from 301 to 300.5.
  slot.Y[3] = 2.0;
  w->Data.ScanCounter = 3;
  w->AverageOpt->setChecked(true);
  w->acquireddata(Point(5.0));
  EXPECT_NEAR(slot.Y[3], 3.0, 1e-12);
  EXPECT_EQ(w->Data.PointIndex, 2);
  EXPECT_EQ(spectro::gCurrentWavelengths[1], 300.5f);
  w->Timerscan->stop();
}

// A saturated input seen while a point is averaged is remembered for the end of the run.
TEST_F(SteppedPointsTest, ASaturatedInputIsSeen) {
  GraphSP* w = prepare(0);
  ASSERT_NE(w, nullptr);
  acq::AcquiredBlock b = Point(1.0);
  // One saturated sample out of four is enough, although the other three are normal.
  b(0, 2) = -10.0;
  w->acquireddata(b);
  EXPECT_EQ(w->Data.SaturationSeen, -1);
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
  int writes = 0;
  // The hook refers to a local counter, so it is emptied before the test returns. Each pass closes
  // the one spectra window there is, which makes it the last one and gives one write per pass.
  gWriteScanSettings = [&] { ++writes; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    gSpectraFormParam = c.param;
    GraphSP* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DisplayAllOpt->isChecked(), c.all);
    EXPECT_EQ(w->RedrawOpt->isChecked(), c.redraw);
    EXPECT_EQ(w->AverageOpt->isChecked(), c.average);
    EXPECT_EQ(w->CheckAutoScale->isChecked(), c.autoscale);
    // The options are changed before closing so that the stored value must reflect the boxes and
    // not the parameter loaded; averaging without autoscale gives 64, as in the third case.
    w->AverageOpt->setChecked(true);
    w->CheckAutoScale->setChecked(false);
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->close());
    // Qt deletes the closed window later, through an event. Delivering it now makes sure that the
    // next pass opens a new window, which reads the parameter again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gSpectraFormParam, 64);
  }
  EXPECT_EQ(writes, 3);
  gWriteScanSettings = nullptr;
}

TEST_F(GraphSPTest, RunControlsAndRefusals) {
  GraphSP* w = open();
  ASSERT_NE(w, nullptr);
  QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  {
    // A run keeps the window open.
    MsgBoxAnswerer boxes;
    w->state().Running = -1;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(boxes.shown().size(), 1u);
    w->state().Running = 0;
  }
  {
    // The set-up is refused while any window acquires, and opened otherwise.
    MsgBoxAnswerer boxes;
    int shown = 0;
    gShowScanSetup = [&] { ++shown; };
    acq::gAcquisitionBusy = -1;
    w->bSetup();
    EXPECT_TRUE(boxes.sawText(
        "Acquisition still running, you must stop acquisition to change D\\A board setup."));
    EXPECT_EQ(shown, 0);
    acq::gAcquisitionBusy = 0;
    // Opening the set-up copies the window's base line state to the globals and names this window
    // as the acquiring one, so the values set here must turn up there.
    w->Data.BaseLineValid = -1;
    w->Data.BaseLineMode = 2;
    w->bSetup();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(gBaseLineDone, -1);
    EXPECT_EQ(gBaseLineMode, 2);
    EXPECT_EQ(core::gAcquisitionForm, w);
    gShowScanSetup = nullptr;
  }
  // Running: the run and blank commands are locked, Stop is open and a run clears the request.
  gScanStopRequest = -1;
  w->SetScanRunning(-1);
  EXPECT_EQ(w->state().Running, -1);
  EXPECT_EQ(acq::gAcquisitionBusy, -1);
  EXPECT_EQ(gScanStopRequest, 0);
  EXPECT_FALSE(w->gRun->isEnabled());
  EXPECT_FALSE(w->GetBlankFile->isEnabled());
  EXPECT_FALSE(w->TextXmin->isEnabled());
  EXPECT_TRUE(w->gStop->isEnabled());
  // Stop only records the request and marks the scan as done. The controls change back when
  // SetScanRunning(0) is called.
  w->gStop->click();
  EXPECT_EQ(gScanStopRequest, -1);
  EXPECT_EQ(w->Data.ScanDone, -1);
  w->SetScanRunning(0);
  EXPECT_EQ(acq::gAcquisitionBusy, 0);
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
