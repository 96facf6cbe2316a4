// The diode-array window offscreen: load, runs over a fake driver clicked by name, the dark and
// reference spectra, the slices and the 3-D view, the average, keys, closing and saving; and one
// run through liborvex.so and liblink.so to the simulated spectrometer.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "core/app_state.h"
#include "core/wait_cursor.h"
#include "daq/daq_state.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/trace_file.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/orvex_driver.h"
#include "diodearray/spectra_saving.h"
#include "diodearray/ui/diode_array_window.h"
#include "graph/graph_state.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_3d.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "installed_shots.h"
#include "libs/link/link.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "test_paths.h"
#include "tests/diodearray/fake_diode_array_instruments.h"
#include "tests/diodearray/fake_orvex_driver.h"
#include "ucn/controller_in_use.h"
#include "ucn/ucn_state.h"

namespace {

using diodearray::gDad;
using diodearray::GraphDAD;
using platform::MsgResult;

// A window's instruments: a driver, nothing else installed.
using DriverInstruments = fxtest::FakeDiodeArrayInstruments;

template <typename T>
T* child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

void click(QWidget& w, const char* name) {
  auto* b = child<QAbstractButton>(w, name);
  ASSERT_NE(b, nullptr);
  b->click();
}

void trigger(QWidget& w, const char* name) {
  auto* a = w.findChild<QAction*>(QString::fromLatin1(name));
  ASSERT_NE(a, nullptr) << name;
  a->trigger();
}

void typeEnter(QLineEdit* box, const QString& text) {
  box->setText(text);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(box, &press);
}

class GraphDADTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::gProfilePath = dir.file("user.ini");
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    data::gSavePlus = {};
    data::gSavePlus.Folder = dir.path().string();
    data::gSavePlus.Prefix = "Dad";
    data::gSaveOptions.SaveAsAscii3D = 0;
    gDad.HardwareInfo.PixelCount = 16;
    gDad.PixelWavelengths.resize(16);
    for (int p = 0; p < 16; ++p) gDad.PixelWavelengths[p] = 400.4f + 10.0f * p;
    gDad.SpecPara = {10.0f, 1, 0, 2, 4, 1};
    gDad.Measure = {0, 3, 2, 1};
    gDad.Average = {0, 1, 2, 1};
    gDad.NbBasetime = 2;
    gDad.ShutterMode = 0;
    gDad.PlannedSeconds = 1;
    diodearray::gOrvexConnected = -1;
    driver.spectrumValue = [this](std::int32_t index, std::int32_t pixel) {
      return float(1000 + 100 * index + pixel + offset);
    };
  }
  void TearDown() override {
    window.reset();
    platform::SetBeepHandler(previousBeep);
    data::gSavePlus = {};
  }
  GraphDAD& open() {
    window = std::make_unique<GraphDAD>(instruments);
    window->show();
    QApplication::processEvents();
    return *window;
  }
  // A run of five spectra to its end, the dark present so that nothing is asked.
  void completeRun(GraphDAD& w) {
    w.Data().DarkSpectrum.Present = -1;
    w.Data().DarkSpectrum.Y.assign(17, 0.0);
    driver.spectraTaken = 0;
    click(w, "brun");
    ASSERT_TRUE(w.Run.runActive());
    driver.spectraTaken = 5;
    driver.recInfo.Recorded = 5;
    w.Timersp_Timer();
    ASSERT_FALSE(w.Run.runActive());
  }

  fxtest::InstalledShots shots;
  fxtest::TempDir dir;
  fxtest::FakeOrvexDriver driver;
  DriverInstruments instruments{driver};
  fxtest::MsgBoxAnswerer boxes;
  std::function<void()> previousBeep;
  int beeps = 0;
  float offset = 0;
  std::unique_ptr<GraphDAD> window;
};

TEST_F(GraphDADTest, LoadShowsTheEmpty3DViewAndAppliesTheFormBits) {
  struct Case {
    std::int16_t connected, form;
    bool timeOption, addShow, autoAdd;
  } cases[] = {{-1, 4 + 16 + 64, true, true, true}, {0, 0, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    diodearray::gOrvexConnected = c.connected;
    gDad.Form = c.form;
    driver.bootResult = 0;  // a load without the device tries once and fails
    boxes.answer(MsgResult::Ok);
    GraphDAD& w = open();
    boxes.clear();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" ORVEX Diode Array"));
    EXPECT_EQ(w.Display3D, -1);
    EXPECT_EQ(child<QPushButton>(w, "CommandD")->text(), QStringLiteral("2D display"));
    const graph::Graph3D& g = *w.View3D.CWGraph3D1;
    EXPECT_EQ(g.axisMinimum(3), -1);
    EXPECT_EQ(g.axisMaximum(3), 1);
    EXPECT_EQ(g.axisMinimum(2), c.connected ? 420 : 400);  // Int(wavelength of pixel 2)
    EXPECT_EQ(g.axisMaximum(2), c.connected ? 460 : 600);  // the pixel after the 4 read
    EXPECT_EQ(w.Optionwave->isChecked(), c.timeOption);
    EXPECT_EQ(w.Labelat->text(), c.timeOption ? QStringLiteral("nm") : QStringLiteral("s"));
    EXPECT_EQ(w.Text2dfrom->text(), QStringLiteral("0"));
    EXPECT_EQ(w.CheckAddShow->isChecked(), c.addShow);
    EXPECT_EQ(w.Checkautoavg->isChecked(), c.autoAdd);
    EXPECT_FALSE(w.Menus.mSave->isEnabled());
    EXPECT_FALSE(w.Menus.mSavePlus->isEnabled());
    EXPECT_EQ(w.ScopeFrame->isEnabled(), c.connected == -1);
    // Unload writes the options back.
    w.CheckAddShow->setChecked(!c.addShow);
    EXPECT_TRUE(w.close());
    window.reset();
    EXPECT_EQ(gDad.Form, c.form ^ 16);
  }
}

TEST_F(GraphDADTest, DeviceMenuOpensOneWindowOfKindSix) {
  graph::ResetWindowRegistry();
  diodearray::RegisterDiodeArrayWindow(instruments);
  graph::GraphWindow* opened = graph::OpenModeWindow(graph::kDiodeArrayWindow);
  ASSERT_NE(opened, nullptr);
  auto* dad = dynamic_cast<GraphDAD*>(opened);
  ASSERT_NE(dad, nullptr);
  EXPECT_EQ(&dad->Run.driver(), &driver) << "the window records through the bench's driver";
  EXPECT_EQ(opened->windowMode(), graph::kDiodeArrayWindow);
  boxes.answer(MsgResult::Ok);
  EXPECT_EQ(graph::OpenModeWindow(graph::kDiodeArrayWindow), nullptr);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Device already open");
  QPointer<QWidget> widget = opened->widget();
  EXPECT_TRUE(widget->close());
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(widget.isNull());
  EXPECT_TRUE(graph::NoWindowOfModeOpen(graph::kDiodeArrayWindow));
  graph::RegisterWindowFactory(graph::kDiodeArrayWindow, nullptr);
  graph::ResetWindowRegistry();
}

TEST_F(GraphDADTest, RunLocksTheWindowAndEndsWithTheSurface) {
  GraphDAD& w = open();
  w.Data().DarkSpectrum.Present = -1;
  w.Data().DarkSpectrum.Y.assign(17, 0.0);
  click(w, "brun");
  EXPECT_EQ(w.AcqState->text(), QStringLiteral("Running"));
  EXPECT_FALSE(w.brun->isEnabled());
  EXPECT_TRUE(w.bstopnow->isEnabled());
  EXPECT_FALSE(w.Menus.mFile->isEnabled());
  EXPECT_FALSE(w.Frame2D->isEnabled());
  EXPECT_TRUE(w.Timersp->isActive());
  EXPECT_EQ(w.Timersp->interval(), 100);
  EXPECT_TRUE(w.Run.runActive());  // the window's run owns the acquisition
  EXPECT_TRUE(instruments.right.held());

  // A click on Run while running does nothing; closing is refused with the message.
  w.Run.run();
  boxes.answer(MsgResult::Ok);
  EXPECT_FALSE(w.close());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find("Acquisition is still running"), std::string::npos);

  driver.spectraTaken = 5;
  driver.recInfo.Recorded = 5;
  w.Timersp_Timer();
  EXPECT_FALSE(w.Run.runActive());
  EXPECT_FALSE(w.Timersp->isActive());
  EXPECT_TRUE(w.AcqState->text().isEmpty());
  EXPECT_TRUE(w.brun->isEnabled());
  EXPECT_TRUE(w.Menus.mFile->isEnabled());
  EXPECT_TRUE(w.Menus.mExit->isEnabled());  // Exit stays reachable after a run
  EXPECT_TRUE(w.Menus.mSavePlus->isEnabled());
  EXPECT_TRUE(w.AddToAverage->isEnabled());
  EXPECT_FALSE(instruments.right.held());
  const graph::Graph3D& g = *w.View3D.CWGraph3D1;
  EXPECT_TRUE(g.hasData());
  EXPECT_NEAR(g.axisMinimum(1), 0.01, 1e-9);  // first and last time
  EXPECT_NEAR(g.axisMaximum(1), 0.07, 1e-9);
  EXPECT_EQ(g.axisMinimum(2), 420);
  EXPECT_EQ(g.axisMaximum(2), 451);
  EXPECT_EQ(w.Filesname->text(), QStringLiteral("Spectrum"));
  EXPECT_FALSE(core::WaitCursorShown());

  data::Data3D copy;
  ASSERT_TRUE(w.Get_3D_Data(copy));
  EXPECT_EQ(copy.Values, w.Data().Spectra.Values);

  // The "exit" question with unsaved data: No keeps the window.
  boxes.clear();
  boxes.answer(MsgResult::No);
  EXPECT_FALSE(w.close());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "WARNING : Spectrum not saved.\r\nDo you still want to exit ?");
}

// Without a dark spectrum, Run asks whether to go on only where the window offers to record
// one (not in the 3-D view, whose dark frame is greyed) and only in a unit that uses it: never
// in ADC counts, the set-up's default, triggered or not. The unit and the trigger are chosen in
// the set-up dialog as the user chooses them; No starts nothing.
TEST_F(GraphDADTest, TheDarkQuestionIsAskedOnlyWhereADarkIsRecordableAndUsed) {
  struct Case {
    const char* name;
    int unit;  // the set-up's list: ADC Counts, Transmittance, Absorbance
    bool triggered;
    bool view2D;
    bool asked;
  } const cases[] = {
      {"counts, 3-D", 0, false, false, false},
      {"counts, 2-D", 0, false, true, false},
      {"counts, 2-D, triggered", 0, true, true, false},
      {"transmittance, 3-D", 1, false, false, false},
      {"transmittance, 2-D", 1, false, true, true},
      {"absorbance, 2-D, triggered", 2, true, true, true},
  };
  gDad.RecInfo.Capacity = 1001;  // the recorder's room, as the instrument reports it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphDAD& w = open();
    ASSERT_EQ(w.Display3D, -1);
    boxes.clear();
    // The set-up dialog, once it shows: the unit and the trigger chosen, then OK.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&c, &answer] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      answer.stop();
      child<QComboBox>(*d, "combomode")->setCurrentIndex(c.unit);
      child<QCheckBox>(*d, "ctrigger")->setChecked(c.triggered);
      click(*d, "bOK");
      if (d->isVisible()) d->reject();  // refused: the test fails below, it does not hang
    });
    answer.start(5);
    w.bSetup();
    answer.stop();
    ASSERT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    ASSERT_EQ(gDad.Mode, c.unit);
    ASSERT_EQ(gDad.TriggerPara.TriggerMode, c.triggered ? 1 : 0);
    w.Data().ReferenceSpectrum.Present = -1;
    w.Data().ReferenceSpectrum.Y.assign(17, 1000.0);
    w.Data().DataSaved = -1;
    if (c.view2D) click(w, "CommandD");
    ASSERT_EQ(w.Framedark->isEnabled(), c.view2D);
    boxes.clear();
    boxes.answer(MsgResult::No);
    click(w, "brun");
    if (c.asked) {
      ASSERT_EQ(boxes.texts(), std::vector<std::string>{diodearray::kNoDarkQuestion});
      EXPECT_EQ(boxes.shown()[0].title, "Warning");
      EXPECT_FALSE(w.Run.runActive());
    } else {
      EXPECT_TRUE(boxes.shown().empty());
      EXPECT_TRUE(w.Run.runActive());
      w.bstopnow_Click();
      driver.spectraTaken = 5;
      driver.recInfo.Recorded = 5;
      for (int tick = 0; tick < 5 && w.Run.runActive(); ++tick) w.Timersp_Timer();
      ASSERT_FALSE(w.Run.runActive());
    }
    window.reset();
    gDad.Mode = 0;
    gDad.TriggerPara.TriggerMode = 0;
  }
}

TEST_F(GraphDADTest, TriggeredRunWaitsRearmsAndStopsInEveryState) {
  gDad.TriggerPara.TriggerMode = 1;
  gDad.ShutterMode = 1;
  GraphDAD& w = open();
  w.Data().DarkSpectrum.Present = -1;
  w.Data().DarkSpectrum.Y.assign(17, 0.0);
  click(w, "brun");
  EXPECT_EQ(w.AcqState->text(), QStringLiteral("Waiting for Trigger"));
  EXPECT_TRUE(w.IsAcqReady());
  w.Timersp_Timer();
  EXPECT_TRUE(w.IsAcqReady());
  driver.spectraTaken = 2;
  w.Timersp_Timer();
  EXPECT_EQ(w.AcqState->text(), QStringLiteral("Running"));
  EXPECT_FALSE(w.IsAcqReady());
  driver.spectraTaken = 5;
  driver.recInfo.Recorded = 5;
  w.Timersp_Timer();
  EXPECT_TRUE(w.IsAcqReady());  // re-armed
  EXPECT_EQ(w.Data().SpectraPresent, 1);

  driver.spectraTaken = 0;
  click(w, "bstopnow");
  w.Timersp_Timer();
  EXPECT_FALSE(w.IsAcqReady());
  EXPECT_TRUE(w.AcqState->text().isEmpty());
  EXPECT_TRUE(w.brun->isEnabled());
  EXPECT_EQ(driver.shutterOpen, 0);  // closed in "Open for scan" mode
}

TEST_F(GraphDADTest, DarkAndReferenceShowHideAndClear) {
  GraphDAD& w = open();
  driver.recInfo.Recorded = 1;
  driver.spectraTaken = 1;
  EXPECT_FALSE(w.Framedark->isEnabled());  // not in the 3-D view
  click(w, "CommandD");
  click(w, "CommandRdark");
  EXPECT_EQ(w.Display3D, 0);  // a recording goes to the 2-D view
  EXPECT_EQ(w.Data().DarkSpectrum.Present, -1);
  EXPECT_EQ(w.Commandshdark->text(), QStringLiteral("Hide"));
  EXPECT_TRUE(w.CWGraph1->plotVisible(1));
  EXPECT_EQ(w.CWGraph1->plotPointCount(1), 16);
  EXPECT_EQ(w.CWGraph1->axisCaption(2), QStringLiteral("Counts"));
  EXPECT_TRUE(w.brun->isEnabled());
  EXPECT_FALSE(instruments.right.held());

  click(w, "Commandrref");
  EXPECT_EQ(w.Commandshref->text(), QStringLiteral("Hide"));
  // Scale All fits the spectra shown: 400.4 .. 550.4 nm over the whole detector.
  w.ScaleAllXY();
  EXPECT_LE(w.CWGraph1->axisMinimum(1), 400.4);
  EXPECT_GE(w.CWGraph1->axisMaximum(1), 550.4);
  EXPECT_LT(w.CWGraph1->axisMaximum(1), 700);
  EXPECT_TRUE(w.CWGraph1->plotVisible(2));
  // The reference has the dark subtracted.
  EXPECT_DOUBLE_EQ(w.Data().ReferenceSpectrum.Y[1], 0.0);
  click(w, "Commandshdark");
  EXPECT_FALSE(w.CWGraph1->plotVisible(1));
  EXPECT_FALSE(w.CWGraph1->plotVisible(4));  // the data slot stays hidden behind the reference
  click(w, "Commandshref");
  EXPECT_TRUE(w.CWGraph1->plotVisible(4));

  // Clear while shown: hidden, Show disabled, the frame caption back to black.
  click(w, "Commandshdark");
  click(w, "CommandCldark");
  EXPECT_EQ(w.Data().DarkSpectrum.Present, 0);
  EXPECT_FALSE(w.Commandshdark->isEnabled());
  EXPECT_EQ(w.Commandshdark->text(), QStringLiteral("Show"));
  EXPECT_FALSE(w.CWGraph1->plotVisible(1));
  EXPECT_TRUE(w.Framedark->styleSheet().isEmpty());

  // A dark recording stopped before its spectrum leaves no dark.
  driver.spectraTaken = 0;
  QTimer::singleShot(0, &w, [&w] { w.bstopnow->click(); });
  click(w, "CommandRdark");
  EXPECT_EQ(w.Data().DarkSpectrum.Present, 0);
  EXPECT_FALSE(w.Commandshdark->isEnabled());
  EXPECT_EQ(driver.shutterOpen, 1);  // back open in "Always open" mode
}

TEST_F(GraphDADTest, NewIntegrationTimeClearsDarkAndReferenceAfterTheMessage) {
  struct Case {
    float newTime;
    bool dark, reference;
    std::size_t messages;
  } cases[] = {{10.0f, true, true, 0}, {20.0f, true, false, 1}, {20.0f, false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newTime);
    GraphDAD& w = open();
    boxes.clear();
    w.Data().DarkSpectrum.Present = c.dark ? -1 : 0;
    w.Data().ReferenceSpectrum.Present = c.reference ? -1 : 0;
    // The set-up dialog changes the integration time and closes.
    QTimer::singleShot(0, [&c] {
      gDad.SpecPara.IntegrationMs = c.newTime;
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    w.bSetup();
    EXPECT_EQ(boxes.shown().size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(boxes.shown()[0].text, diodearray::kClearDarkReferenceMessage);
    }
    const bool cleared = c.newTime != 10.0f;
    EXPECT_EQ(w.Data().DarkSpectrum.Present, c.dark && !cleared ? -1 : 0);
    EXPECT_EQ(w.Data().ReferenceSpectrum.Present, c.reference && !cleared ? -1 : 0);
    gDad.SpecPara.IntegrationMs = 10.0f;
    w.Data().DataSaved = -1;
    window.reset();
  }
}

TEST_F(GraphDADTest, MonitoringShowsCountsEverySecondUntilStopped) {
  gDad.Mode = 2;
  GraphDAD& w = open();
  driver.recInfo.Recorded = 1;
  driver.spectraTaken = 1;
  click(w, "Commandmoni");
  EXPECT_EQ(w.Commandmoni->text(), QStringLiteral("Stop"));
  EXPECT_EQ(w.Timersp->interval(), 1000);
  EXPECT_FALSE(w.brun->isEnabled());
  w.Timersp_Timer();
  EXPECT_EQ(w.CWGraph1->plotPointCount(4), 4);
  EXPECT_DOUBLE_EQ(w.CWGraph1->plotY(4, 1), 1002.0);  // counts of pixel 2, not absorbance
  EXPECT_EQ(w.CWGraph1->axisCaption(2), QStringLiteral("Counts"));
  // Stop between two readings: monitoring is over at once, and Run may start.
  click(w, "Commandmoni");
  EXPECT_EQ(w.Commandmoni->text(), QStringLiteral("Monitoring"));
  EXPECT_FALSE(w.Run.monitoring());
  EXPECT_FALSE(w.Timersp->isActive());
  EXPECT_TRUE(w.brun->isEnabled());
  w.Timersp_Timer();
  EXPECT_FALSE(w.Run.monitoring());
}

TEST_F(GraphDADTest, SlicesFromTheBoxTheStepsAndTheSurface) {
  GraphDAD& w = open();
  completeRun(w);
  // A click on the colour map (the offscreen stand-in for the surface) sets the "At" value.
  graph::Graph3D& g = *w.View3D.CWGraph3D1;
  ASSERT_FALSE(g.showsSurface());
  QWidget* map = g.colorMapWidget();
  ASSERT_TRUE(map->isVisible());
  // Just after the spectrum's time: the box takes the spectrum at or before the value, and a
  // click exactly on 0.05 may round to a pixel that reads a hair below it.
  const QPoint at = g.colorMapPosition(0.0505, 430);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), map->mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(map, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), map->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(map, &release);
  EXPECT_NEAR(w.Text2dfrom->text().toDouble(), 0.05, 0.002);
  click(w, "CommandD");
  EXPECT_EQ(w.Display3D, 0);
  const data::DataSet& slice = w.state().Plots.Slot[1];
  ASSERT_EQ(slice.PointCount, 4);
  EXPECT_DOUBLE_EQ(slice.Y[1], 1000 + 300 + 2);  // spectrum 4 (t = 0.05 s), pixel 2
  EXPECT_EQ(w.CWGraph1->plotPointCount(4), 4);
  EXPECT_EQ(w.CWGraph1->axisCaption(1), QStringLiteral("Wavelength (nm)"));
  EXPECT_TRUE(w.Menus.mSave->isEnabled());
  EXPECT_EQ(w.Text2dfrom->text(), QStringLiteral("0.05"));  // the time of an existing spectrum

  struct Step {
    const char* button;
    const char* text;
  } steps[] = {{"d2right2", "0.07"},
               {"d2right1", "0.07"},
               {"d2left1", "0.05"},
               {"d2left2", "0.01"},
               {"d2left1", "0.01"}};
  for (const auto& s : steps) {
    click(w, s.button);
    EXPECT_EQ(w.Text2dfrom->text(), QString::fromLatin1(s.text)) << s.button;
  }
  typeEnter(w.Text2dfrom, QStringLiteral("0.04"));
  EXPECT_EQ(w.Text2dfrom->text(), QStringLiteral("0.03"));  // the earlier time point
  typeEnter(w.Text2dfrom, QStringLiteral("junk"));
  EXPECT_EQ(w.Text2dfrom->text(), QStringLiteral("0.01"));
  // A time single precision cannot hold is refused, naming the box, and the slice stays: 1e39 s
  // took the last spectrum.
  const double shownY = w.state().Plots.Slot[1].Y[1];
  boxes.clear();
  typeEnter(w.Text2dfrom, QStringLiteral("1e39"));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The value 1e39 of the slice position lies "
                                                    "beyond the range of single-precision "
                                                    "numbers."});
  EXPECT_EQ(w.state().Plots.Slot[1].Y[1], shownY);
  typeEnter(w.Text2dfrom, QStringLiteral("0.01"));

  // The other option changes the box and its unit only.
  click(w, "Optionwave");
  EXPECT_EQ(w.Labelat->text(), QStringLiteral("nm"));
  EXPECT_EQ(w.Text2dfrom->text(), QStringLiteral("0"));
  EXPECT_EQ(w.state().Plots.Slot[1].FileName, "TimeSlice");
  typeEnter(w.Text2dfrom, QStringLiteral("431"));
  EXPECT_EQ(w.state().Plots.Slot[1].PointCount, 5);
  EXPECT_EQ(w.Text2dfrom->text(), QStringLiteral("430.4"));

  // Switching to the 3-D view during a rubber-band zoom applies the zoomed range first.
  w.ZoomIn();
  w.CWGraph1->setAxisRange(1, 0.02, 0.04);
  click(w, "CommandD");
  EXPECT_EQ(w.Display3D, -1);
  EXPECT_NEAR(w.state().Current.XMin, 0.02, 0.005);
  EXPECT_NEAR(w.state().Current.XMax, 0.04, 0.005);
}

// Spectra 2 ms apart at 12.340 .. 12.348 s: the box shows the slice at 12.344 s as 12.34. Enter on
// that unchanged box keeps the slice (read back, 12.34 named the spectrum at 12.340 s); a time
// typed selects the spectrum at or before it.
TEST_F(GraphDADTest, EnterOnAnUnchangedSliceBoxKeepsTheSlice) {
  GraphDAD& w = open();
  completeRun(w);
  std::vector<double>& times = w.Data().Spectra.Times;
  ASSERT_EQ(times.size(), 5u);
  for (std::size_t k = 0; k < times.size(); ++k) times[k] = 12.340 + 0.002 * static_cast<double>(k);
  click(w, "CommandD");
  ASSERT_EQ(w.Display3D, 0);
  click(w, "d2right1");
  click(w, "d2right1");
  ASSERT_EQ(w.Text2dfrom->text(), QStringLiteral("12.34"));
  ASSERT_EQ(w.Slice.SliceTimeBand[0], 2);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(w.Text2dfrom, &enter);
  EXPECT_EQ(w.Slice.SliceTimeBand[0], 2);
  EXPECT_DOUBLE_EQ(w.state().Plots.Slot[1].Y[1], 1000 + 200 + 2);  // spectrum 3, pixel 2
  typeEnter(w.Text2dfrom, QStringLiteral("12.347"));
  EXPECT_EQ(w.Slice.SliceTimeBand[0], 3);
}

// The Y limit boxes of the maximised window show every digit of their limits (0.02634 once
// read "02634" in a box too narrow for it).
TEST_F(GraphDADTest, LimitBoxesShowEveryDigit) {
  GraphDAD& w = open();
  w.showMaximized();
  QApplication::processEvents();
  QResizeEvent resize(w.size(), w.size());
  QApplication::sendEvent(&w, &resize);
  ASSERT_TRUE(w.TextYmin->isVisible());
  w.CWGraph1->setAxisRange(2, 0.02634, 0.6547);
  double min = 0, max = 0;
  graph::ShowAxisLimits(*w.CWGraph1, 2, min, max, *w.TextYmin, *w.TextYmax);
  EXPECT_EQ(w.TextYmin->text(), QStringLiteral("0.02634"));
  for (QLineEdit* box : {w.TextYmin, w.TextYmax}) {
    // Less the frame, the 2-pixel padding each side and the cursor after the text.
    EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()) + 10, box->width())
        << box->text().toStdString();
  }
}

TEST_F(GraphDADTest, RotationsDefaultViewAnd3DLimits) {
  GraphDAD& w = open();
  graph::Graph3D& g = *w.View3D.CWGraph3D1;
  const double up[] = {70, 90, 110, 130, 150, 180};
  for (double a : up) {
    w.View3D.yrot[2]->click();
    EXPECT_EQ(g.verticalViewAngle(), a);
  }
  g.setViewAngles(330, 0);
  w.View3D.Xrot[2]->click();
  EXPECT_EQ(g.horizontalViewAngle(), 0);
  w.View3D.yrot[1]->click();
  EXPECT_EQ(g.verticalViewAngle(), 330);
  w.View3D.Commanddefault->click();
  EXPECT_EQ(g.horizontalViewAngle(), 50);
  EXPECT_EQ(g.verticalViewAngle(), 50);

  // A maximum below the minimum: the value axis stays, both boxes rewritten.
  w.TextYmin->setText(QStringLiteral("0.50"));
  typeEnter(w.TextYmax, QStringLiteral("0.25"));
  EXPECT_EQ(g.axisMaximum(3), 1);
  EXPECT_EQ(w.TextYmin->text(), QStringLiteral("0.5"));
  EXPECT_EQ(w.TextYmax->text(), QStringLiteral("0.25"));
}

// Two runs in a row, the second of another shape, each drawn on the 3-D view as it ends, and a
// third started over the drawn surface. Under Xvfb (FLUXORA_EXPECT_SURFACE=1) that view is the
// OpenGL surface.
TEST_F(GraphDADTest, RunsInARowRedrawTheSurface) {
  GraphDAD& w = open();
  graph::Graph3D& g = *w.View3D.CWGraph3D1;
  const bool surface = !qEnvironmentVariableIsEmpty("FLUXORA_EXPECT_SURFACE");
  const auto draw = [&] {
    QApplication::processEvents();
    return g.renderSurface(QSize(160, 120));
  };
  for (const std::int32_t pixels : {4, 3}) {
    SCOPED_TRACE(pixels);
    gDad.SpecPara.PixelCount = pixels;
    offset += 10;
    completeRun(w);
    ASSERT_TRUE(g.hasData());
    EXPECT_EQ(g.showsSurface(), surface);
    const QImage drawn = draw();
    EXPECT_EQ(drawn.isNull(), !surface);
  }
  driver.spectraTaken = 0;
  click(w, "brun");
  EXPECT_FALSE(g.hasData());
  draw();
  driver.spectraTaken = 5;
  w.Timersp_Timer();
  ASSERT_FALSE(w.Run.runActive());
  EXPECT_TRUE(g.hasData());
  draw();
}

TEST_F(GraphDADTest, AverageOfRunsShownClearedAndRefusedForAnotherShape) {
  GraphDAD& w = open();
  w.Checkautoavg->setChecked(true);
  completeRun(w);
  offset = 10;
  completeRun(w);
  EXPECT_EQ(w.Data().AverageCount, 2);
  EXPECT_EQ(w.AverageLabel->text(), QStringLiteral("Number : 2"));
  EXPECT_DOUBLE_EQ(w.Data().Average.value(0, 0), 1000 + 2 + 5);
  click(w, "ShowHideAverage");
  EXPECT_EQ(w.Data().AverageShown, -1);
  EXPECT_EQ(w.Data().AverageName, "Average");
  EXPECT_EQ(w.ShowHideAverage->text(), QStringLiteral("&Hide"));
  data::Data3D shown;
  ASSERT_TRUE(w.Get_3D_Data(shown));
  EXPECT_EQ(shown.Values, w.Data().Average.Values);
  // The slice of the average in slot 5, with its comment.
  click(w, "CommandD");
  EXPECT_NE(w.state().Plots.Slot[5].Header.Comment.find("Average from 2 Spectra"),
            std::string::npos);

  // Saves of the 2-D view take the average's slice while the average is shown.
  data::gSaveOptions.NameToSave = dir.file("avgslice.fxw");
  data::gSaveOptions.SaveAsAscii = 0;
  data::gSaveOptions.SaveGraphArea = 0;
  w.SaveExternal({});
  const data::TraceReadResult back = data::ReadTraceFile(dir.file("avgslice.fxw"));
  ASSERT_TRUE(back.ok()) << back.message;
  ASSERT_EQ(back.trace.Count, w.state().Plots.Slot[5].PointCount);
  EXPECT_NEAR(back.trace.Y[1], w.state().Plots.Slot[5].Y[1], 1e-3);
  EXPECT_NE(back.trace.Y[1], w.state().Plots.Slot[1].Y[1]);

  // A run of another shape is refused by Add.
  w.Checkautoavg->setChecked(false);
  gDad.SpecPara.PixelCount = 3;
  completeRun(w);
  boxes.clear();
  click(w, "AddToAverage");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, diodearray::kAverageShapeMessage);
  EXPECT_EQ(w.Data().AverageCount, 2);

  boxes.clear();
  boxes.answer(MsgResult::Yes);
  click(w, "ClearAverage");
  EXPECT_EQ(boxes.shown()[0].text, "Do you really want to clear average ?");
  EXPECT_EQ(w.Data().AverageCount, 0);
  EXPECT_FALSE(w.ClearAverage->isEnabled());
  EXPECT_EQ(data::gSavePlus.AverageNumber, -1);
}

TEST_F(GraphDADTest, CtrlKeysActOnlyOnEnabledControlsAndTypeNothing) {
  GraphDAD& w = open();
  w.Data().DarkSpectrum.Present = -1;
  w.brun->setEnabled(false);
  w.Text2dfrom->setFocus();
  QKeyEvent ctrlR(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, QStringLiteral("\x12"));
  QApplication::sendEvent(w.Text2dfrom, &ctrlR);
  EXPECT_FALSE(w.Run.runActive());
  EXPECT_EQ(w.Text2dfrom->text(), QStringLiteral("0"));  // the character never arrives
  w.brun->setEnabled(true);
  QApplication::sendEvent(w.Text2dfrom, &ctrlR);
  EXPECT_TRUE(w.Run.runActive());
  QKeyEvent ctrlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
  QApplication::sendEvent(w.Text2dfrom, &ctrlN);
  w.Timersp_Timer();
  EXPECT_FALSE(w.Run.runActive());

  // On the hidden focus box a Ctrl command acts once: Show then Hide would undo itself.
  w.Data().AverageCount = 1;
  w.Data().Average = w.Data().Spectra;
  w.ShowHideAverage->setEnabled(true);
  QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
  QApplication::sendEvent(w.FalseText, &ctrlS);
  EXPECT_EQ(w.Data().AverageShown, -1);

  // R without a modifier outside shot mode does nothing of its own.
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Off);
  EXPECT_FALSE(w.Form_KeyDown('R', 0));
  EXPECT_FALSE(w.Run.runActive());
}

TEST_F(GraphDADTest, AutomaticSaveAfterARunAndSaveOverTheNamedFile) {
  GraphDAD& w = open();
  data::gSavePlus.AutoSaveTraces = -1;
  data::gSavePlus.Counter = 4;
  completeRun(w);
  const std::string path = (dir.path() / "dad_004.dat").string();
  EXPECT_EQ(w.Data().DataName, path);
  EXPECT_EQ(w.Data().DataSaved, -1);
  EXPECT_EQ(data::gSavePlus.Counter, 5);
  EXPECT_EQ(data::gSavePlus.ConfirmOverwrite, -1);
  data::Data3D back;
  std::string t, v;
  ASSERT_TRUE(data::Read3DFile(path, back, t, v));
  EXPECT_EQ(back.timeCount(), 5u);

  // Save in the 3-D view writes over the named file; without one it goes to Save As.
  w.Data().DataSaved = 0;
  trigger(w, "mSave");
  EXPECT_EQ(w.Data().DataSaved, -1);
  int dialogs = 0;
  auto previous = data::gFileDialogs.showSaveDialog;
  data::gFileDialogs.showSaveDialog = [&dialogs, &w](QObject* caller) {
    ++dialogs;
    EXPECT_EQ(caller, &w);
  };
  w.Data().DataName = "Spectrum";
  trigger(w, "mSave");
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(data::gSaveOptions.Save3D, -1);
  data::gFileDialogs.showSaveDialog = previous;
  data::gSaveOptions.Save3D = 0;

  // Save + before any run of a new window: a beep and no file.
  window.reset();
  GraphDAD& fresh = open();
  const int before = beeps;
  fresh.mSavePlus_Click();
  EXPECT_EQ(beeps, before + 1);
}

// Save As of the 2-D view, as its dialog does it: OK saves the slice, then the dialog closes. The
// slice keeps the file it was saved to.
TEST_F(GraphDADTest, ASliceSavedThroughSaveAsKeepsItsFile) {
  GraphDAD& w = open();
  completeRun(w);
  click(w, "CommandD");
  ASSERT_NE(w.Display3D, core::kTrue);
  const std::string path = dir.file("slice.fxw");
  const auto previous = data::gFileDialogs.showSaveDialog;
  data::gFileDialogs.showSaveDialog = [&w, &path](QObject*) {
    data::gSaveOptions.NameToSave = path;
    data::gSaveOptions.SaveAsAscii = 0;
    data::gSaveOptions.SaveGraphArea = 0;
    w.SaveExternal({});
  };
  w.mSaveAs_Click();
  data::gFileDialogs.showSaveDialog = previous;
  ASSERT_TRUE(data::ReadTraceFile(path).ok());
  EXPECT_EQ(w.state().Plots.Slot[1].FileName, path);
  EXPECT_EQ(w.state().Plots.Slot[1].Header.FileKind, data::kBinaryTraceFile);
}

TEST_F(GraphDADTest, AnalysisTakesTheDataSet) {
  GraphDAD& w = open();
  completeRun(w);
  data::Data3D taken;
  int opened = 0;
  auto previous = graph::RegisterWindowFactory(
      graph::kAnalysisWindow, [&](std::int16_t, const graph::WindowSource&) -> graph::GraphWindow* {
        ++opened;
        if (graph::gPlotExchange.Set3D) taken = *graph::gPlotExchange.Set3D;
        return nullptr;
      });
  trigger(w, "mAnalysis");
  graph::RegisterWindowFactory(graph::kAnalysisWindow, previous);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(taken.Values, w.Data().Spectra.Values);
  EXPECT_EQ(data::gSaveOptions.Save3D, -1);
  data::gSaveOptions.Save3D = 0;
  graph::ResetWindowRegistry();
}

TEST_F(GraphDADTest, TimeAxisOfThe3DSetIsInSecondsWhateverTheSliceShows) {
  GraphDAD& w = open();
  completeRun(w);
  click(w, "CommandD");  // the default slice: a spectrum, against wavelength
  ASSERT_EQ(w.state().Plots.XUnit, "nm");
  click(w, "CommandD");
  ASSERT_EQ(w.Display3D, -1);
  data::gSaveOptions.SaveAsAscii3D = -1;  // the text form keeps the time unit
  w.mSavePlus_Click();
  data::gSaveOptions.SaveAsAscii3D = 0;
  data::Data3D back;
  std::string timeUnit, valueUnit;
  ASSERT_TRUE(data::Read3DFile(w.Data().DataName, back, timeUnit, valueUnit));
  EXPECT_EQ(timeUnit, "s");

  auto previous = graph::RegisterWindowFactory(
      graph::kAnalysisWindow,
      [](std::int16_t, const graph::WindowSource&) -> graph::GraphWindow* { return nullptr; });
  trigger(w, "mAnalysis");
  graph::RegisterWindowFactory(graph::kAnalysisWindow, previous);
  EXPECT_EQ(graph::gPlotExchange.Slot[1].Header.XUnit, "s");
  data::gSaveOptions.Save3D = 0;
  graph::ResetWindowRegistry();
}

// ----- Through the driver library to the simulated spectrometer -----------------------------

struct SimControls {
  void* lib = dlopen(fxtest::BinPath("liblink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F* fn(const char* name) {
    return reinterpret_cast<F*>(lib ? dlsym(lib, name) : nullptr);
  }
  void (*reset)() = fn<void()>("simda_reset");
  void (*manualClock)(int32_t) = fn<void(int32_t)>("simda_use_manual_clock");
  void (*advanceUs)(int64_t) = fn<void(int64_t)>("simda_advance_us");
  void (*fault)(int32_t, int32_t) = fn<void(int32_t, int32_t)>("simda_fault");
  int32_t (*closeAll)() = fn<int32_t()>("_CloseAll");
};

TEST(GraphDADSimulator, WindowRunThroughTheDriverLibrary) {
  fxtest::InstalledShots shots;
  SimControls sim;
  ASSERT_NE(sim.lib, nullptr) << dlerror();
  sim.reset();
  diodearray::ResetDiodeArrayState();
  fxtest::TempDir dir;
  core::gProfilePath = dir.file("user.ini");
  const auto previousDir = std::filesystem::current_path();
  std::filesystem::current_path(FLUXORA_SIMDA_BOOT);
  diodearray::LibraryOrvexDriver driver;
  fxtest::MsgBoxAnswerer boxes;
  {
    DriverInstruments instruments{driver};
    GraphDAD w(instruments);  // its load initialises the spectrometer
    std::filesystem::current_path(previousDir);
    ASSERT_EQ(diodearray::gOrvexConnected, -1);
    gDad.SpecPara.IntegrationMs = 10;
    gDad.NbBasetime = 1;
    gDad.Measure = {0, 8, 1, 1};
    gDad.PlannedSeconds = 1;
    click(w, "CommandD");
    click(w, "CommandRdark");  // on the instrument's own clock: one spectrum of 10 ms
    ASSERT_EQ(w.Data().DarkSpectrum.Present, -1);
    sim.manualClock(1);  // the run on the simulator's clock, 100 ms a tick
    click(w, "brun");
    for (int i = 0; i < 20 && w.Run.runActive(); ++i) {
      sim.advanceUs(100000);
      w.Timersp_Timer();
    }
    EXPECT_FALSE(w.Run.runActive());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(w.Data().Spectra.timeCount(), 8u);
    EXPECT_EQ(w.Data().Spectra.wavelengthCount(), 255u);
    EXPECT_TRUE(w.View3D.CWGraph3D1->hasData());

    // Unplugged while polling: the run ends with the driver's text, the data set kept.
    const auto kept = w.Data().Spectra.Values;
    w.Data().DataSaved = -1;
    click(w, "brun");
    sim.fault(SIMDA_UNPLUG, 1);
    w.Timersp_Timer();
    EXPECT_FALSE(w.Run.runActive());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.rfind(diodearray::kLinkErrorMessage, 0), 0u);
    EXPECT_EQ(w.Data().Spectra.Values, kept);
    EXPECT_TRUE(w.brun->isEnabled());
    sim.fault(SIMDA_UNPLUG, 0);
  }
  sim.manualClock(0);
  sim.closeAll();
  sim.reset();
  diodearray::ResetDiodeArrayState();
}

}  // namespace
