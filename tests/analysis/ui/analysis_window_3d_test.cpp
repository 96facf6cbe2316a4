// A 3-D data set in the analysis window: the slice view, its stepping and kind, the view switch
// with the main window's ribbons, global base line, slice subtraction, the pointer pick, and the
// multi-plot selection extracting traces into a new window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <limits>

#include "analysis/analysis_state.h"
#include "analysis/data3d_slices.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/multi_extract_dialog.h"
#include "core/app_state.h"
#include "core/wait_cursor.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/loaded_file.h"
#include "data/file_dialog_hooks.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/plot_transfer.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/plot_legend.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "loaded_traces.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "platform/ui/colors.h"
#include "test_paths.h"

namespace analysis {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

class Graph13DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gExtract = ExtractChoice{};
    graph::gMainWindowServices = graph::MainWindowServices{};
    graph::gGraphWindowServices = graph::GraphWindowServices{};
    RegisterAnalysisWindow();
    data::gFileDialogs = data::FileDialogHooks{};
  }
  void TearDown() override {
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    platform::RemoveInstalledParts();
  }

  // Wavelengths 400..445 by 5, times 0..0.9 by 0.1; every kinetic trace 2 + 0.5 t + w, then
  // `change` made, from a text file.
  Graph1* open3D(const std::function<void(data::Data3D&)>& change = nullptr) {
    data::Data3D d;
    for (int w = 0; w < 10; ++w) d.Wavelengths.push_back(400 + 5 * w);
    for (int t = 0; t < 10; ++t) d.Times.push_back(0.1 * t);
    d.Values.assign(100, 0.0);
    for (std::size_t w = 0; w < 10; ++w)
      for (std::size_t t = 0; t < 10; ++t) d.value(w, t) = 2 + 0.5 * d.Times[t] + double(w);
    if (change) change(d);
    d.Header.Comment = "set";
    const std::string path = dir.file("set.fx3a");
    EXPECT_TRUE(data::Write3DTextFile(path, d, "s", "mdeg"));
    return fxtest::LoadInNewWindow(dir, {"set.fx3a"}, nullptr, true);
  }

  fxtest::TempDir dir;
};

// A large binary set (the diode array's thousands of spectra) takes a while to read: the program
// runs its events meanwhile, with the hourglass and a progress bar shown, and the set comes out
// as the file holds it.
TEST_F(Graph13DTest, LargeFileReadsWithEventsRunningAndComesOutWhole) {
  data::Data3D d;
  for (int w = 0; w < 1024; ++w) d.Wavelengths.push_back(200 + 0.5 * w);
  for (int t = 0; t < 2200; ++t) d.Times.push_back(0.001 * t);
  d.Values.resize(d.Wavelengths.size() * d.Times.size());
  for (std::size_t k = 0; k < d.Values.size(); ++k) d.Values[k] = std::cos(0.0003 * k);
  const std::string path = dir.file("large.dat");
  ASSERT_TRUE(data::Write3DBinaryFile(path, d, "UA"));
  data::Data3D inFile;
  std::string timeUnit, valueUnit;
  ASSERT_TRUE(data::Read3DFile(path, inFile, timeUnit, valueUnit));

  bool progressShown = false, hourglass = false;
  QTimer look;
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "Read3DProgress" && top->isVisible()) progressShown = true;
    hourglass = hourglass || core::WaitCursorShown();
  });
  look.start();
  fxtest::LoadInNewWindow(dir, {"large.dat"}, nullptr, true);
  look.stop();
  EXPECT_TRUE(progressShown) << "no event ran with the progress bar shown";
  EXPECT_TRUE(hourglass);
  EXPECT_FALSE(core::WaitCursorShown());
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(top->objectName() == "Read3DProgress" && top->isVisible());

  const auto open = graph::OpenWindowsOfMode(graph::kAnalysisWindow);
  ASSERT_FALSE(open.empty());
  auto* w = dynamic_cast<Graph1*>(open.back().second);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Fields.Is3D, 1);
  EXPECT_EQ(w->Fields.Data.Wavelengths, inFile.Wavelengths);
  EXPECT_EQ(w->Fields.Data.Times, inFile.Times);
  EXPECT_TRUE(w->Fields.Data.Values == inFile.Values);
  EXPECT_EQ(w->Plots().YUnit, "UA");
}

TEST_F(Graph13DTest, OpensOnTheSurfaceWithTheFirstKineticSlicePrepared) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Fields.Is3D, 1);
  EXPECT_EQ(w->state().View3D, -1);
  EXPECT_FALSE(w->mTools->isEnabled());
  EXPECT_EQ(w->CommandD->text(), "2D display");
  EXPECT_EQ(w->Plots().Slot[1].PointCount, 10);
  EXPECT_EQ(w->Plots().Slot[1].FileName, "Spectrum");
  EXPECT_EQ(w->Text2dfrom->text(), "400");
  // Offscreen there is no OpenGL: the colour map stands in for the surface.
  if (!graph::Graph3D::surfaceAvailable()) {
    EXPECT_FALSE(w->View3DControls.CWGraph3D1->showsSurface());
  }

  w->CommandD_Click();
  EXPECT_EQ(w->state().View3D, 0);
  EXPECT_TRUE(w->mTools->isEnabled());
  EXPECT_EQ(w->CommandD->text(), "3D display");
  EXPECT_EQ(w->Plots().XUnit, "s");
  w->CommandD_Click();
  EXPECT_EQ(w->state().View3D, -1);
}

// Under a display with OpenGL (xvfb-run) the surface is shown; offscreen the colour map. Either
// way the angles step along the ring and the default view restores 50 degrees.
TEST_F(Graph13DTest, SurfaceTurnsAndReturnsToTheDefaultView) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  graph::Graph3D& g = *w->View3DControls.CWGraph3D1;
  EXPECT_EQ(g.showsSurface(), graph::Graph3D::surfaceAvailable());
  if (!qEnvironmentVariableIsEmpty("FLUXORA_EXPECT_SURFACE")) {
    EXPECT_TRUE(g.showsSurface());
  }
  w->Xrot_Click(2);
  w->yrot_Click(1);
  EXPECT_EQ(g.verticalViewAngle(), 70);
  EXPECT_EQ(g.horizontalViewAngle(), 30);
  w->yrot_Click(1);
  w->yrot_Click(1);
  EXPECT_EQ(g.horizontalViewAngle(), 330);
  w->Commanddefault_Click();
  EXPECT_EQ(g.horizontalViewAngle(), 50);
  EXPECT_EQ(g.verticalViewAngle(), 50);

  // A window of traces never makes a surface.
  fit::gSimulationParams.Points = 20;
  Graph1* traces = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  ASSERT_NE(traces, nullptr);
  EXPECT_EQ(traces->View3DControls.CWGraph3D1->surfaceContainer(), nullptr);
}

// The view switch sets the main window's ribbons and read-outs both ways.
TEST_F(Graph13DTest, ViewSwitchSetsTheMainWindowsRibbonsAndReadouts) {
  using graph::MainButton;
  using graph::MainPanel;
  graph::MainControls& main = graph::Controls();
  main.setButtonChecked(MainButton::MouseCursor, true);
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(main.buttonEnabled(MainButton::Zoom));
  EXPECT_FALSE(main.buttonEnabled(MainButton::VertLines));
  EXPECT_FALSE(main.buttonChecked(MainButton::MouseCursor));
  EXPECT_EQ(main.panelText(MainPanel::ZoomCoordX), "Z");
  emit w->View3DControls.CWGraph3D1->mouseMove(0.5, 420, 1.25);
  EXPECT_EQ(main.panelText(MainPanel::CoordX), "X= 0.5");
  EXPECT_EQ(main.panelText(MainPanel::CoordY), "Y= 420");
  EXPECT_EQ(main.panelText(MainPanel::ZoomCoordX), "Z= 1.25");
  w->CommandD->click();
  EXPECT_TRUE(main.buttonEnabled(MainButton::Zoom));
  EXPECT_TRUE(main.buttonEnabled(MainButton::ScaleAllXY));
  EXPECT_EQ(main.panelText(MainPanel::ZoomCoordX), "DX");
  EXPECT_EQ(main.panelText(MainPanel::ZoomCoordY), "DY");
  EXPECT_TRUE(w->mMath->isEnabled());
}

// Another program writes over the 3-D file the set was loaded from (the same length, its time
// put back): Save As onto that file asks first, a No keeps the other program's bytes, a Yes
// writes the set, and the next save over it, the program's own file now, asks nothing.
TEST_F(Graph13DTest, ASaveOverAFileAnotherProgramChangedAsksFirst) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  const std::string path = dir.file("set.fx3a");
  std::string other = fxtest::ReadBytes(path);
  other[other.size() - 3] ^= 1;  // a digit of the last value
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
  data::gFileDialogs.showSaveDialog = [&](QObject*) {
    data::gSaveOptions.NameToSave = path;
    data::gSaveOptions.SaveAsAscii3D = -1;
    w->SaveExternal({});
    data::gSaveOptions.Save3D = 0;
  };
  const std::string question = data::ChangedOnDiskQuestion(path);
  {
    MsgBoxAnswerer boxes({MsgResult::No});
    w->SaveAs3D();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{question});
    EXPECT_EQ(fxtest::ReadBytes(path), other);
  }
  MsgBoxAnswerer boxes({MsgResult::Yes});
  w->SaveAs3D();
  w->SaveAs3D();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{question});
  data::Data3D back;
  std::string timeUnit, valueUnit;
  ASSERT_TRUE(data::Read3DFile(path, back, timeUnit, valueUnit));
  EXPECT_EQ(back.Values, w->Fields.Data.Values);
}

// The data set saved from the window: as text it reads back as the window holds it, values
// without a number included; as binary it holds single precision and the save says which values
// it could not hold.
TEST_F(Graph13DTest, ASavedDataSetReadsBackOrTheSaveSaysWhatItLost) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> odd = {std::nan(""), inf, -inf, 1e300, -1e39};
  Graph1* w = open3D([&](data::Data3D& d) {
    for (std::size_t k = 0; k < odd.size(); ++k) d.value(3, k + 2) = odd[k];
  });
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Fields.Is3D, 1);
  const data::Data3D held = w->Fields.Data;
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (std::size_t k = 0; k < odd.size(); ++k)
    ASSERT_TRUE(same(held.value(3, k + 2), odd[k])) << "loaded " << held.value(3, k + 2);
  for (const bool text : {true, false}) {
    SCOPED_TRACE(text ? "text" : "binary");
    const std::string path = dir.file(text ? "saved.fx3a" : "saved.dat");
    data::gFileDialogs.showSaveDialog = [w, path, text](QObject*) {
      data::gSaveOptions.NameToSave = path;
      data::gSaveOptions.SaveAsAscii3D = text ? -1 : 0;
      w->SaveExternal({});
    };
    MsgBoxAnswerer boxes;
    w->mSaveAs_Click();
    if (text) {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
    } else {
      ASSERT_EQ(boxes.texts().size(), 1u);
      EXPECT_EQ(boxes.texts()[0].rfind("The file " + path +
                                           " holds its values in single precision, which cannot "
                                           "hold 2 of them, among which: ",
                                       0),
                0u)
          << boxes.texts()[0];
    }
    data::Data3D back;
    std::string timeUnit, valueUnit;
    ASSERT_TRUE(data::Read3DFile(path, back, timeUnit, valueUnit));
    ASSERT_EQ(back.Values.size(), held.Values.size());
    for (std::size_t i = 0; i < held.Values.size(); ++i) {
      const double want = text ? held.Values[i] : static_cast<float>(held.Values[i]);
      const bool close = text && std::isfinite(want) && std::fabs(back.Values[i] - want) <= 1e-6;
      EXPECT_TRUE(same(back.Values[i], want) || close)
          << "value " << i << ": " << back.Values[i] << " for " << want;
    }
  }
  data::gSaveOptions.SaveAsAscii3D = 0;
}

// A damaged file: the message, and the window stays an empty window of traces.
TEST_F(Graph13DTest, DamagedFileLeavesAnEmptyTraceWindow) {
  fxtest::WriteBytes(dir.file("bad.fx3a"),
                     "\"FLUX-ORA 3D TEXT FILE\"\r\n\"_UNITX\ts\"\r\n\"_UNITY\tUA\"\r\n"
                     "\"_DATA\"\r\n1\t0\t1\r\n1\t2\r\n");
  MsgBoxAnswerer boxes;
  fxtest::LoadInNewWindow(dir, {"bad.fx3a"}, nullptr, true);
  // The line at fault named.
  EXPECT_TRUE(
      boxes.sawText("Impossible to open 3D file.\rData line 2 of the file, 1\t2, is not a "
                    "wavelength, a time and a value separated by TABs."));
  const auto open = graph::OpenWindowsOfMode(graph::kAnalysisWindow);
  for (auto& [slot, window] : open) {
    auto* w = dynamic_cast<Graph1*>(window);
    EXPECT_EQ(w->Fields.Is3D, 0);
    EXPECT_EQ(w->state().View3D, 0);
    EXPECT_FALSE(w->View3DControls.CWGraph3D1->isVisibleTo(w));
    EXPECT_FALSE(w->View3DControls.CWGraph3D1->hasData());
  }
}

// A simulation into a 3-D window (unsaved set: its question first) makes it a trace window.
TEST_F(Graph13DTest, SimulationReplacesTheDataSetAfterItsQuestion) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  w->Fields.Saved3D = 0;
  fit::gSimulationParams.Model = 'e';
  fit::gSimulationParams.Points = 20;
  fit::gSimulationParams.XStep = 0.1f;
  {
    MsgBoxAnswerer boxes({MsgResult::No});
    w->bSimul();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(w->Fields.Is3D, 1);
  }
  MsgBoxAnswerer boxes({MsgResult::Yes});
  w->bSimul();
  EXPECT_EQ(w->Fields.Is3D, 0);
  EXPECT_EQ(w->state().View3D, 0);
  EXPECT_FALSE(w->View3DControls.CWGraph3D1->isVisibleTo(w));
  EXPECT_EQ(w->Plots().PlotCount, 1);
  EXPECT_EQ(w->Plots().Slot[1].FileName, "Simulation");
  EXPECT_TRUE(w->mTools->isEnabled());
}

TEST_F(Graph13DTest, TypedValueIsClampedAndStepsStopAtTheEnds) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  w->CommandD_Click();
  w->Text2dfrom->setText("900");
  emit w->Text2dfrom->returnPressed();
  EXPECT_EQ(w->Fields.SliceWavelengthIndex, 9);
  EXPECT_EQ(w->Text2dfrom->text(), "445");
  w->Text2dfrom->setText("405");
  emit w->Text2dfrom->returnPressed();
  EXPECT_EQ(w->Fields.SliceWavelengthIndex, 1);
  EXPECT_DOUBLE_EQ(w->Plots().Slot[1].Y[1], 3);

  // Spectrum kind: X in nm, ten steps cut at the last time, then nothing.
  w->Optiontime->setChecked(true);
  w->Optiontime_Click();
  EXPECT_EQ(w->Plots().XUnit, "nm");
  EXPECT_EQ(w->Labelat->text(), "s");
  EXPECT_EQ(w->Plots().Slot[1].FileName, "TimeSlice");
  w->Fields.SliceTimeIndex = 6;
  w->d2right2->click();
  EXPECT_EQ(w->Fields.SliceTimeIndex, 9);
  EXPECT_EQ(w->Text2dfrom->text(), "0.9");
  w->d2right2->click();
  w->d2right1->click();
  EXPECT_EQ(w->Fields.SliceTimeIndex, 9);
  w->d2left1->click();
  EXPECT_EQ(w->Fields.SliceTimeIndex, 8);
}

// The slice box shows the slice's wavelength or time to four significant digits (three after a
// switch of kind): Enter on a box still showing it, and a switch of kind and back, keep the slice
// (read back, a kinetic at 500.09 nm shown 500.1 took the one at 500.11 nm, a spectrum at
// 12.306 s shown 12.31 the one at 12.310 s, and a switch back took the first of each).
TEST_F(Graph13DTest, ABoxStillShowingTheSliceKeepsIt) {
  Graph1* w = open3D([](data::Data3D& d) {
    for (std::size_t i = 0; i < 10; ++i) {
      d.Wavelengths[i] = 500.01 + 0.02 * double(i);
      d.Times[i] = 12.3 + 0.002 * double(i);
    }
    // A kinetic's first value is ten times its wavelength's index, a spectrum's its time's.
    for (std::size_t wave = 0; wave < 10; ++wave)
      for (std::size_t t = 0; t < 10; ++t) d.value(wave, t) = 10.0 * double(wave) + double(t);
  });
  ASSERT_NE(w, nullptr);
  w->CommandD_Click();
  auto enter = [w] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w->Text2dfrom, &press);
  };
  auto shows = [w](bool kinetic, std::int32_t index, const char* text) {
    EXPECT_EQ(kinetic ? w->Fields.SliceWavelengthIndex : w->Fields.SliceTimeIndex, index);
    EXPECT_EQ(w->Plots().Slot[1].Y[1], kinetic ? 10.0 * index : double(index));
    EXPECT_EQ(w->Text2dfrom->text().toStdString(), text);
  };
  for (int i = 0; i < 4; ++i) w->d2right1->click();
  shows(true, 4, "500.1");
  enter();
  shows(true, 4, "500.1");
  w->Optiontime->click();
  for (int i = 0; i < 3; ++i) w->d2right1->click();
  shows(false, 3, "12.31");
  enter();
  shows(false, 3, "12.31");
  w->Optionwave->click();
  shows(true, 4, "500.1");
  w->Optiontime->click();
  shows(false, 3, "12.31");
  // A text typed anew names the slice at or below it.
  w->Text2dfrom->setText(QStringLiteral("12,311"));
  enter();
  shows(false, 5, "12.31");
}

// The first time of an acquired set is 1e-300 (a kinetic's first point): the slice box and the
// 3-D view's time box show 0.
TEST_F(Graph13DTest, ATimeOfNextToNothingShowsAsZero) {
  data::Data3D d;
  d.Wavelengths = {400, 410, 420};
  d.Times = {1e-300, 0.1, 0.2};
  d.Values.assign(9, 1.0);
  // As an acquisition window sends its set.
  graph::gPlotExchange.Set3D = d;
  graph::gPlotExchange.PlotCount = 1;
  graph::gPlotExchange.Slot[1].Header.XUnit = "s";
  graph::gPlotExchange.Slot[1].Header.YUnit = "Volt";
  data::gSaveOptions.Save3D = -1;
  auto* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  graph::gPlotExchange.Set3D.reset();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Fields.Is3D, 0);
  w->CommandD_Click();
  w->Optiontime->setChecked(true);
  w->Optiontime_Click();
  EXPECT_EQ(w->Text2dfrom->text(), "0");
  w->Fields.SliceTimeIndex = 1;
  w->d2left1->click();
  EXPECT_EQ(w->Fields.SliceTimeIndex, 0);
  EXPECT_EQ(w->Text2dfrom->text(), "0");
  // Back in the 3-D view, the time box shows the same 0.
  w->CommandD_Click();
  ASSERT_NE(w->state().View3D, 0);
  EXPECT_EQ(w->TextXmin->text().toStdString(), "0");
}

TEST_F(Graph13DTest, SwitchingToSpectraSwitchesTheVerticalLinesOff) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  w->CommandD_Click();
  w->bVertLines();
  ASSERT_NE(w->state().VertLinesShown, 0);
  w->Optiontime->setChecked(true);
  w->Optiontime_Click();
  EXPECT_EQ(w->state().VertLinesShown, 0);
}

TEST_F(Graph13DTest, GlobalBaselineAndItsRefusals) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  w->CommandD_Click();
  {
    // Lines off: the question; No changes nothing.
    MsgBoxAnswerer boxes({MsgResult::No});
    const data::Matrix before = w->Fields.Data.Values;
    w->mbasesubs->trigger();
    EXPECT_TRUE(boxes.sawText(
        "You must select baseline range with vertical lines. Do you want to continue ?"));
    EXPECT_EQ(w->Fields.Data.Values, before);
  }
  {
    // Yes: the displayed range of the slice gives every line.
    MsgBoxAnswerer boxes({MsgResult::Yes});
    w->mbasesubs->trigger();
    for (double v : w->Fields.Data.Values) EXPECT_NEAR(v, 0, 1e-5);
  }
  {
    w->Optiontime->setChecked(true);
    w->Optiontime_Click();
    MsgBoxAnswerer boxes;
    w->mbasesubs->trigger();
    EXPECT_TRUE(boxes.sawText("Invalid baseline range. You must select time display."));
  }
}

TEST_F(Graph13DTest, SubtractingTheShownKineticSlice) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  w->CommandD_Click();
  w->Text2dfrom->setText("415");
  w->msubkin->trigger();
  for (std::size_t t = 0; t < 10; ++t) {
    EXPECT_EQ(w->Fields.Data.value(3, t), 0);
    EXPECT_DOUBLE_EQ(w->Fields.Data.value(5, t), 2);
  }
  EXPECT_DOUBLE_EQ(w->Plots().Slot[1].Y[4], 0);
}

TEST_F(Graph13DTest, TraceWindowRefusesTheThreeDimensionalCommands) {
  fit::gSimulationParams.Points = 20;
  Graph1* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  ASSERT_NE(w, nullptr);
  MsgBoxAnswerer boxes;
  w->mbasesubs->trigger();
  w->msubkin->trigger();
  w->mmultiextract->trigger();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Global baseline only available with 3D plots",
                                                     "Only available with 3D plots",
                                                     "Only available with 3D plots"}));
}

TEST_F(Graph13DTest, PointerPickWritesTheSliceValue) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  emit w->View3DControls.CWGraph3D1->mouseDown(1, 0.42, 431.7, 3);
  EXPECT_EQ(w->Text2dfrom->text(), "431.7");
  EXPECT_FLOAT_EQ(w->Fields.SliceWavelength, 431.7f);
}

// A position single precision cannot hold, in the slice box or a box of the multi-plot
// selection, is refused, naming the box, and nothing moves: 1e39 nm was read as 0 and took the
// first wavelength; a limit of 1e39 was refused only as out of the data's bounds, and a plot at
// 1e39 took the first point.
TEST_F(Graph13DTest, APositionSinglePrecisionCannotHoldIsRefused) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  w->CommandD_Click();
  w->Text2dfrom->setText("405");
  emit w->Text2dfrom->returnPressed();
  ASSERT_EQ(w->Fields.SliceWavelengthIndex, 1);
  const std::string beyond = " lies beyond the range of single-precision numbers.";
  {
    MsgBoxAnswerer boxes;
    w->Text2dfrom->setText("1e39");
    emit w->Text2dfrom->returnPressed();
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"The value 1e39 of the slice position" + beyond});
    EXPECT_EQ(w->Fields.SliceWavelengthIndex, 1);
    EXPECT_FLOAT_EQ(w->Fields.SliceWavelength, 405);
  }
  gExtract.Count = 2;
  M3Dextract dialog(*w);
  {
    MsgBoxAnswerer boxes;
    dialog.Textfrom->setText("1e39");
    dialog.Textto->setText("0.3");
    dialog.Command1_Click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The value 1e39 of From" + beyond});
  }
  {
    MsgBoxAnswerer boxes;
    dialog.Textx[2]->setText("1e39");
    dialog.bok_Click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The value 1e39 of plot 2" + beyond});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(graph::OpenWindowsOfMode(graph::kAnalysisWindow).size(), 1u);
}

TEST_F(Graph13DTest, MultiExtractOpensANewWindowWithTheChosenSpectra) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  {
    M3Dextract dialog(*w);
    // First opening: spectra, ten boxes, limits from the time axis.
    EXPECT_TRUE(dialog.Optionspectrum->isChecked());
    EXPECT_EQ(dialog.textnb->text(), "10");
    EXPECT_EQ(dialog.Textfrom->text(), "0");
    EXPECT_EQ(dialog.Textto->text(), "0.9");
    dialog.Commandpm_Click();
    for (int i = 0; i < 10; ++i) dialog.Commandpm_Click();
    EXPECT_EQ(dialog.textnb->text(), "2");
    EXPECT_FALSE(dialog.Textx[3]->isVisibleTo(&dialog));
    MsgBoxAnswerer boxes;
    dialog.Textfrom->setText("0.5");
    dialog.Textto->setText("0.2");
    dialog.Command1_Click();
    EXPECT_TRUE(boxes.sawText("Incorrect values."));
    dialog.Textfrom->setText("0.2");
    dialog.Textto->setText("5");
    dialog.Command1_Click();
    EXPECT_TRUE(boxes.sawText("Upper limit out of data bounds."));
    dialog.Textto->setText("0.3");
    dialog.Command1_Click();
    EXPECT_EQ(dialog.Textx[2]->text(), "0.3");
    dialog.Textx_Click(2);
    dialog.d2right1->click();
    EXPECT_EQ(dialog.Textx[2]->text(), "0.4");
    dialog.bok_Click();
  }
  Graph1* extracted =
      dynamic_cast<Graph1*>(graph::OpenWindowsOfMode(graph::kAnalysisWindow).back().second);
  ASSERT_NE(extracted, w);
  EXPECT_EQ(extracted->Plots().PlotCount, 2);
  EXPECT_EQ(extracted->Plots().Slot[1].FileName, "spectrum 0.2");
  EXPECT_EQ(extracted->Plots().Slot[2].FileName, "spectrum 0.4");
  EXPECT_EQ(extracted->Plots().XUnit, "nm");
  EXPECT_EQ(w->Fields.Is3D, 1);

  // Reopening keeps the choice.
  gExtract.Kinetics = -1;
  gExtract.WaveIndex[1] = 3;
  M3Dextract again(*w);
  EXPECT_TRUE(again.Optionkinetics->isChecked());
  EXPECT_EQ(again.textnb->text(), "2");
  EXPECT_EQ(again.Textx[1]->text(), "415");
  EXPECT_EQ(again.Framekine->title(), "Selected wavelengths");
}

// The slice is the graph's only trace, however often it is rebuilt: its legend name stands on
// the trace's own colour in text that reads on it, and the marker beside it says position 1.
TEST_F(Graph13DTest, SliceLegendShowsTheTraceColourInReadableText) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  w->CommandD_Click();
  // More slices than a window has trace slots.
  for (int i = 0; i < 6; ++i) {
    w->d2right1->click();
    w->d2left1->click();
  }
  w->Optiontime->setChecked(true);
  w->Optiontime_Click();
  for (const char* name : {"TimeSlice", "Spectrum"}) {
    SCOPED_TRACE(name);
    if (QString::fromLatin1(name) == "Spectrum") {
      w->Optionwave->setChecked(true);
      w->Optionwave_Click();
    }
    EXPECT_EQ(w->Plots().PlotCount, 1);
    QLabel* legend = w->FilesName[1];
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->text(), QString::fromLatin1(name));
    const QPalette shown = legend->palette();
    EXPECT_EQ(shown.color(QPalette::Window), platform::BgrToQColor(graph::gTraceColors[1]));
    EXPECT_GE(platform::ContrastRatio(shown.color(QPalette::WindowText),
                                      shown.color(QPalette::Window)),
              4.5);
    EXPECT_EQ(w->Curfile1->text(), "1");
  }
}

// At the window's default size the 3-D graph's bottom axis, its numbers and caption, lies inside
// the window and under none of the controls of the row below it. Where OpenGL shows the surface,
// its labels may stand anywhere along its lower edge: that strip is checked, less the few pixels
// by which the Y column's boxes overlap the graph in both views.
TEST_F(Graph13DTest, BottomAxisOfThe3DViewIsClearOfTheWindowEdgeAndControls) {
  Graph1* w = open3D();
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  ASSERT_EQ(w->state().View3D, -1);
  graph::Graph3D& g = *w->View3DControls.CWGraph3D1;
  QWidget* shown = g.showsSurface() ? g.surfaceContainer() : g.colorMapWidget();
  ASSERT_NE(shown, nullptr);
  const QRect local = g.showsSurface() ? shown->rect().adjusted(10, shown->height() - 20, 0, 0)
                                        : g.colorMapTimeAxisArea();
  ASSERT_GT(local.height(), 0);
  const QRect band(shown->mapTo(w, local.topLeft()), local.size());
  EXPECT_TRUE(w->rect().contains(band)) << band.bottom() << " in " << w->height();
  for (QWidget* x : w->findChildren<QWidget*>()) {
    if (!x->isVisible() || x->isWindow() || x == shown || x->isAncestorOf(shown) ||
        shown->isAncestorOf(x))
      continue;
    const QRect at(x->mapTo(w, QPoint(0, 0)), x->size());
    EXPECT_FALSE(at.intersects(band)) << x->objectName().toStdString();
  }
}

}  // namespace
}  // namespace analysis
