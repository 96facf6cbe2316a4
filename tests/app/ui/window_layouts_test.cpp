// The windows as placed on a 1280 x 800 screen: no widget reaching outside its parent, no two
// controls over one another, no caption cut. First the check itself on planted faults, then the
// program's windows at their default size (run under Xvfb with a 1280 x 800 screen as well).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "acq/ui/acquisition_setup.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/custom_fit_window.h"
#include "analysis/ui/fit_dialogs.h"
#include "analysis/ui/fit_windows.h"
#include "analysis/ui/formula_editor.h"
#include "analysis/ui/multi_extract_dialog.h"
#include "analysis/ui/processing_dialogs.h"
#include "app/instrument_bench.h"
#include "app/ui/about_box.h"
#include "app/ui/autorun_frame.h"
#include "app/ui/device_menus.h"
#include "app/ui/install_device.h"
#include "app/ui/instrument_panel.h"
#include "app/ui/instrument_strip.h"
#include "app/ui/main_toolbar.h"
#include "app/ui/main_window.h"
#include "app/ui/profile_chooser.h"
#include "app/ui/shot_toolbar.h"
#include "chart/ui/chart_window.h"
#include "chart/ui/set_up_chart.h"
#include "cond/cond_state.h"
#include "cond/ui/conductimeter_connection_panel.h"
#include "cond/ui/conductimetry_window.h"
#include "core/installed_devices.h"
#include "core/status_message.h"
#include "daq/ui/special_setup.h"
#include "data/data_state.h"
#include "data/ui/setup_dialogs.h"
#include "diodearray/ui/diode_array_dialogs.h"
#include "diodearray/ui/diode_array_window.h"
#include "fake_instruments.h"
#include "graph/graph_window.h"
#include "graph/ui/color_dialog.h"
#include "graph/ui/comments_dialog.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/load_dialog.h"
#include "graph/ui/save_dialog.h"
#include "graph/window_registry.h"
#include "installed_shots.h"
#include "io/ui/export_dialog.h"
#include "io/ui/file_picker.h"
#include "io/ui/import_file.h"
#include "io/ui/tramsel_import_dialog.h"
#include "layout_faults.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "program_session.h"
#include "programs/ui/device_config_dialog.h"
#include "programs/ui/options_dialog.h"
#include "programs/ui/program_editor.h"
#include "programs/ui/ratio_window.h"
#include "scankin/ui/scan_kinetic_setup.h"
#include "scripted_clock.h"
#include "sim/j810_sim.h"
#include "spectra/ui/spectra_window.h"
#include "spectra/ui/zel250_scan_setup.h"
#include "spectro/j810_driver.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"
#include "spectro/spectrometer_services.h"
#include "spectro/ui/calibration.h"
#include "spectro/ui/j810_control_panel.h"
#include "spectro/ui/test_device.h"
#include "spectro/ui/zel250_control_panel.h"
#include "spectro/ui/zel450_config_dialog.h"
#include "spectro/ui/zel450_control_panel.h"
#include "tests/acq/scripted_source.h"
#include "titrator/ui/peltier_window.h"
#include "titrator/ui/run_titrator.h"
#include "titrator/ui/titrator_editor.h"
#include "titrator/ui/titrator_settings_dialog.h"
#include "ucn/controller_in_use.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"
#include "ucn/ui/jog_window.h"

namespace {

using fxtest::LayoutFaults;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr QSize kScreen(1280, 800);

// ----- The check on planted faults
// ----------------------------------------------------------------

// A small dialog laid out by a grid: a caption, a box, a check box, two buttons and a group.
struct PlantFixture {
  QDialog dialog;
  QLabel* caption;
  QLineEdit* box;
  QPushButton* ok;
  QPushButton* cancel;
  QGroupBox* group;
  QRadioButton* option;

  PlantFixture() {
    auto* grid = new QGridLayout(&dialog);
    caption = new QLabel(QStringLiteral("Sinus Frequency (Hz)"), &dialog);
    box = new QLineEdit(QStringLiteral("0.02634"), &dialog);
    ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    group = new QGroupBox(QStringLiteral("Measurement"), &dialog);
    option = new QRadioButton(QStringLiteral("Kinetics"), group);
    (new QVBoxLayout(group))->addWidget(option);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(box, 0, 1);
    grid->addWidget(new QCheckBox(QStringLiteral("Linear spacing"), &dialog), 1, 0, 1, 2);
    grid->addWidget(group, 2, 0, 1, 2);
    grid->addWidget(ok, 3, 0);
    grid->addWidget(cancel, 3, 1);
    dialog.show();
    QApplication::processEvents();
  }
};

struct PlantCase {
  const char* name;
  std::function<void(PlantFixture&)> plant;
  const char* fault;  // part of the line reporting it
};

class LayoutFaultsTest : public ::testing::TestWithParam<PlantCase> {};

TEST(LayoutFaultsCheckTest, ALaidOutDialogHasNoFault) {
  PlantFixture f;
  EXPECT_THAT(LayoutFaults(f.dialog), IsEmpty());
}

TEST_P(LayoutFaultsTest, FindsThePlantedFault) {
  PlantFixture f;
  GetParam().plant(f);
  QApplication::processEvents();
  const std::vector<std::string> faults = LayoutFaults(f.dialog);
  ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
  EXPECT_THAT(faults[0], HasSubstr(GetParam().fault));
}

const PlantCase kPlants[] = {
    {"ButtonOverButton",
     [](PlantFixture& f) {
       auto* extra = new QPushButton(QStringLiteral("X"), &f.dialog);
       extra->setObjectName(QStringLiteral("extra"));
       extra->setGeometry(f.ok->x() + 2, f.ok->y() + 2, 20, f.ok->height() - 4);
       extra->show();
     },
     "ok ("},
    {"ChildOutsideItsGroup",
     [](PlantFixture& f) {
       auto* label = new QLabel(QStringLiteral("k="), f.group);
       label->setObjectName(QStringLiteral("stray"));
       label->setGeometry(f.group->width() - 10, 4, 30, 16);
       label->show();
     },
     "stray ("},
    {"ButtonCaptionCut",
     [](PlantFixture& f) {
       f.cancel->setText(QStringLiteral("Cancel every change made"));
       f.cancel->setMaximumWidth(40);
     },
     "\"Cancel every change made\""},
    {"LabelCaptionCut", [](PlantFixture& f) { f.caption->setMaximumWidth(30); },
     "\"Sinus Frequency (Hz)\""},
    {"BoxNumberCut", [](PlantFixture& f) { f.box->setFixedWidth(24); }, "\"0.02634\""},
    {"GridHeadingCut",
     [](PlantFixture& f) {
       auto* grid = new QTableWidget(1, 1, &f.dialog);
       grid->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Time (mn:s)")));
       grid->horizontalHeader()->resizeSection(0, 30);
       static_cast<QGridLayout*>(f.dialog.layout())->addWidget(grid, 4, 0, 1, 2);
     },
     "\"Time (mn:s)\""},
};

INSTANTIATE_TEST_SUITE_P(Plants, LayoutFaultsTest, ::testing::ValuesIn(kPlants),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- The program's windows
// -----------------------------------------------------------------------

std::vector<std::string> Faults(const QWidget& w) {
  return fxtest::UnintendedLayoutFaults(w);
}

class WindowLayoutsTest : public fxtest::ProgramSessionTest {
 protected:
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != app::startMDI::instance() && w->isVisible()) w->close();
    }
    QApplication::processEvents();
    ProgramSessionTest::TearDown();
  }

  // The main window at the screen's size, maximised, as a user starts it.
  app::startMDI& startMaximised() {
    app::startMDI& main = start();
    main.resize(kScreen);
    main.showMaximized();
    QApplication::processEvents();
    return main;
  }

  template <typename W>
  W* openMaximised(std::int16_t kind) {
    auto* w = dynamic_cast<W*>(graph::OpenModeWindow(kind));
    if (!w) return nullptr;
    QApplication::processEvents();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->showMaximized();
    QApplication::processEvents();
    return w;
  }
};

void ExpectFits(const QWidget& w) {
  EXPECT_LE(w.width(), kScreen.width()) << w.objectName().toStdString();
  EXPECT_LE(w.height(), kScreen.height()) << w.objectName().toStdString();
}

// The smallest screen the windows are made for, less a title bar.
constexpr QSize kSmallScreen(800, 600 - 30);

// What the window's layout needs at least: a window fixed at its size on a larger screen (the
// spectrometer panels) takes a smaller one on a small screen.
void ExpectFitsASmallScreen(const QWidget& w) {
  const QSize least = w.layout() ? w.layout()->totalMinimumSize() : w.minimumSizeHint();
  EXPECT_LE(least.width(), kSmallScreen.width()) << w.objectName().toStdString();
  EXPECT_LE(least.height(), kSmallScreen.height()) << w.objectName().toStdString();
}

void ExpectCtrlASelectsEveryBox(QWidget& w) {
  for (QLineEdit* box : w.findChildren<QLineEdit*>()) {
    // Boxes the user can type in (not the tiny or out-of-sight ones that only take the focus).
    if (!box->isVisibleTo(&w) || !box->isEnabled() || box->isReadOnly() || box->width() <= 2 ||
        box->visibleRegion().isEmpty())
      continue;
    if (box->text().isEmpty()) box->setText(QStringLiteral("10"));
    box->deselect();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    QApplication::sendEvent(box, &press);
    EXPECT_EQ(box->selectedText(), box->text())
        << w.objectName().toStdString() << " " << box->objectName().toStdString();
  }
}

// The instrument strip of the main window with both frames shown, the voltmeter's readings
// filled and the status message up, at the standard font and at a larger one: the ZEL-250's
// high-voltage caption, the high-voltage and shutter buttons of the ZEL-450, the line names,
// readings and units, the temperature and the message are read whole.
struct StripCase {
  const char* name;
  std::int32_t device;
  double fontScale;
  bool message;
};

// Windows opened at the standard font times a scale; the font is put back after.
class ScaledFontTest : public WindowLayoutsTest {
 protected:
  void TearDown() override {
    QApplication::setFont(font_);
    WindowLayoutsTest::TearDown();
  }
  void scaleFont(double scale) {
    QFont larger = font_;
    larger.setPointSizeF(font_.pointSizeF() * scale);
    QApplication::setFont(larger);
  }
  const QFont font_ = QApplication::font();
};

class InstrumentStripLayoutTest : public ScaledFontTest,
                                  public ::testing::WithParamInterface<StripCase> {};

// The shot control shown as in a run, with the widest texts it shows then.
void ShowShotToolbarInUse(app::ShotToolbar& bar) {
  bar.show();
  bar.FrameUCN->show();
  bar.showStatus(QStringLiteral("Ready"), 0xC0C0C0);
  bar.ShotsNb->setText(QStringLiteral("63 shots"));
  bar.Devicestate->setText(QStringLiteral("UCN On Line"));
  bar.Devicestate->show();
  bar.Lhvxtype->setText(QStringLiteral("HVX-3 /S"));
  bar.lcuvtype->setText(QStringLiteral("VX-08"));
  bar.ldl1->setText(QStringLiteral("28.0"));
}

// A layout request goes one level up per pass of the event loop.
void SettleLayouts() {
  for (int pass = 0; pass < 4; ++pass) QApplication::processEvents();
}

TEST_P(InstrumentStripLayoutTest, ShowsEveryCaptionWhole) {
  const StripCase& c = GetParam();
  scaleFont(c.fontScale);
  app::startMDI& main = startMaximised();
  auto* strip = main.findChild<app::InstrumentStrip*>();
  ASSERT_NE(strip, nullptr);
  core::SetInstalledDevices(c.device);
  core::gUseBoard = core::kTrue;
  core::gVoltmeterShown = core::kTrue;
  spectro::gZel250Connected = core::gZel250Installed ? -1 : 0;
  app::LayoutMainPanel(main.area());
  strip->Framespectro->UpdateSpectrometerPanel();
  const char* lines[] = {"PMout", "Diode", "Ext1", "Top"};
  const char* values[] = {"Satur.", "Bad Val.", "-1234.567", "0.02634"};
  const char* units[] = {" mV", " mV", "V", "\u00b0C"};
  for (std::size_t i = 1; i <= 4; ++i) {
    strip->Label1[i - 1]->setText(QString::fromLatin1(lines[i - 1]));
    strip->LabelMeasure[i]->setText(QString::fromLatin1(values[i - 1]));
    strip->LabelUnit[i]->setText(QString::fromUtf8(units[i - 1]));
  }
  strip->Labeltemp->setText(QString::fromUtf8("Temp (\u00b0C) 21.4"));
  // The widest wavelength, to a tenth of a nanometre, and high voltage the boxes take.
  for (QLineEdit* wave : strip->Framespectro->TextWave) wave->setText(QStringLiteral("888.8"));
  for (QLineEdit* hv : {strip->Framespectro->TextHT, strip->Framespectro->TextHT2})
    hv->setText(QStringLiteral("1000"));
  if (c.message) core::ShowStatusMessage("INITIALIZING WAVELENGTH");
  SettleLayouts();
  ASSERT_TRUE(strip->Framespectro->isVisible());
  ASSERT_NE(strip->Framevolt->isVisible(), c.message);
  ASSERT_EQ(strip->Label_message->isVisible(), c.message);
  EXPECT_THAT(Faults(main), IsEmpty());
  if (c.message) core::HideStatusMessage();
}

INSTANTIATE_TEST_SUITE_P(
    Strips, InstrumentStripLayoutTest,
    ::testing::Values(StripCase{"Zel250", core::kZel250Device, 1.0, false},
                      StripCase{"Zel450", core::kZel450Device, 1.0, false},
                      StripCase{"Zel250Message", core::kZel250Device, 1.0, true},
                      StripCase{"Zel250LargerFont", core::kZel250Device, 1.5, false},
                      StripCase{"Zel450LargerFontMessage", core::kZel450Device, 1.5, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The stopped-flow toolbar in shot mode with its labels filled as the controller's link fills
// them: on a 1280-wide screen with a larger font the mixer's labels make room for the shot
// control rather than Run, Stop, End, the status and the shot count being squeezed together.
class ShotToolbarLayoutTest : public ScaledFontTest,
                              public ::testing::WithParamInterface<double> {};

TEST_P(ShotToolbarLayoutTest, ShowsEveryCaptionWhole) {
  scaleFont(GetParam());
  app::startMDI& main = startMaximised();
  app::ShotToolbar& bar = *main.ToolbarSF;
  ShowShotToolbarInUse(bar);
  for (QWidget* control : {bar.bUCNRun, bar.bUCNStop, bar.Autorun}) control->setEnabled(true);
  SettleLayouts();
  ASSERT_TRUE(bar.Exitbutton->isVisible());
  EXPECT_THAT(Faults(main), IsEmpty());
  ExpectFits(main);
  // Each control at least as wide as it asks, and inside the screen.
  for (QWidget* control : bar.findChildren<QWidget*>()) {
    if (!control->isVisible() || control->objectName().isEmpty()) continue;
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_GE(control->width(), control->minimumSizeHint().width());
    EXPECT_LE(control->mapTo(&main, QPoint(control->width(), 0)).x(), kScreen.width());
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ShotToolbarLayoutTest, ::testing::Values(1.0, 1.5),
                         [](const auto& info) {
                           return info.param == 1.0 ? std::string("StandardFont")
                                                    : std::string("LargerFont");
                         });

// The main toolbar with a graph window open (its read-outs shown) and every control enabled: on
// a 1280-wide screen with a larger font the read-outs make room for the set-up, Device and
// Voltmeter buttons and the ribbons rather than those being squeezed to parts of their captions.
class MainToolbarLayoutTest : public ScaledFontTest,
                              public ::testing::WithParamInterface<double> {};

TEST_P(MainToolbarLayoutTest, ShowsEveryCaptionWhole) {
  fxtest::MsgBoxAnswerer answers;
  scaleFont(GetParam());
  app::startMDI& main = startMaximised();
  ASSERT_NE(openMaximised<QWidget>(graph::kAnalysisWindow), nullptr);
  app::MainToolbar& bar = *main.Toolbar;
  for (QWidget* control : bar.findChildren<QAbstractButton*>()) control->setEnabled(true);
  bar.CoordX->setText(QStringLiteral("X 0.02634"));
  bar.CoordY->setText(QStringLiteral("Y -1234.567"));
  SettleLayouts();
  ASSERT_TRUE(bar.CoordX->isVisible());
  EXPECT_THAT(Faults(main), IsEmpty());
  ExpectFits(main);
  // With the standard font one row holds them all.
  if (GetParam() == 1.0) {
    EXPECT_EQ(bar.CoordX->mapTo(&bar, QPoint()).y(), bar.scanbutton->mapTo(&bar, QPoint()).y());
  }
  for (QWidget* control : bar.findChildren<QWidget*>()) {
    if (!control->isVisible() || control->objectName().isEmpty()) continue;
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_GE(control->width(), control->minimumSizeHint().width());
    EXPECT_LE(control->mapTo(&main, QPoint(control->width(), 0)).x(), kScreen.width());
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, MainToolbarLayoutTest, ::testing::Values(1.0, 1.5),
                         [](const auto& info) {
                           return info.param == 1.0 ? std::string("StandardFont")
                                                    : std::string("LargerFont");
                         });

// On the smallest screen, with an acquisition window maximised and the stopped flow installed,
// both toolbars take as many rows as their controls need: every button and label shows its whole
// caption, none reaches past the screen's right edge, and the graph window keeps room below.
struct SmallScreenCase {
  std::int16_t kind;
  double fontScale;
  // The read-outs as the window shows them (the diode-array window's 3-D view: "X", "Y", "Z" and
  // an empty one), rather than a cursor's longer values.
  bool windowsReadouts = false;
  // A screen of 1280 pixels at one and a half times the size is as wide.
  int width = kSmallScreen.width();
};

std::string SmallScreenCaseName(const ::testing::TestParamInfo<SmallScreenCase>& info) {
  static const char* const kinds[] = {"",        "",      "ScanKinetic", "Kinetics",
                                      "Spectra", "Chart", "DiodeArray"};
  return std::string(kinds[info.param.kind]) +
         (info.param.fontScale == 1.0 ? "StandardFont" : "LargerFont") +
         (info.param.windowsReadouts ? "ItsOwnReadouts" : "") +
         (info.param.width != kSmallScreen.width() ? std::to_string(info.param.width) + "Wide"
                                                   : std::string());
}

class SmallScreenToolbarsTest : public ScaledFontTest,
                                public ::testing::WithParamInterface<SmallScreenCase> {};

TEST_P(SmallScreenToolbarsTest, ShowEveryCaptionWhole) {
  fxtest::MsgBoxAnswerer answers;
  scaleFont(GetParam().fontScale);
  const QSize screen(GetParam().width, kSmallScreen.height());
  app::startMDI& main = start();
  main.resize(screen);
  main.show();
  QApplication::processEvents();
  ASSERT_NE(openMaximised<QWidget>(GetParam().kind), nullptr);
  app::MainToolbar& bar = *main.Toolbar;
  app::ShotToolbar& sf = *main.ToolbarSF;
  ShowShotToolbarInUse(sf);
  for (QWidget* control : bar.findChildren<QAbstractButton*>()) control->setEnabled(true);
  if (!GetParam().windowsReadouts) {
    bar.CoordX->setText(QStringLiteral("X 0.02634"));
    bar.CoordY->setText(QStringLiteral("Y -1234.567"));
  }
  SettleLayouts();
  ASSERT_EQ(main.width(), screen.width());
  ASSERT_TRUE(bar.CoordX->isVisible());
  for (QToolBar* toolbar : {static_cast<QToolBar*>(&bar), static_cast<QToolBar*>(&sf)}) {
    for (QWidget* control : toolbar->findChildren<QWidget*>()) {
      if (!control->isVisible() || control->objectName().isEmpty() ||
          control->objectName().endsWith(QStringLiteral("Strip")))
        continue;
      SCOPED_TRACE(control->objectName().toStdString());
      EXPECT_GE(control->width(), control->minimumSizeHint().width());
      EXPECT_LE(control->mapTo(&main, QPoint(control->width(), 0)).x(), screen.width());
    }
  }
  EXPECT_THAT(Faults(main), IsEmpty());
  auto* area = main.findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_GE(area->height(), kSmallScreen.height() / 2) << "the graph window keeps its room";
}

// The kinetics window at the standard font and at the larger font of a desktop that asks for
// one; the other acquisition windows at the larger font; the diode-array window with the short
// read-outs of the 3-D view it opens in.
INSTANTIATE_TEST_SUITE_P(Windows, SmallScreenToolbarsTest,
                         ::testing::Values(SmallScreenCase{graph::kKineticsWindow, 1.0},
                                           SmallScreenCase{graph::kKineticsWindow, 1.5},
                                           SmallScreenCase{graph::kSpectraWindow, 1.5},
                                           SmallScreenCase{graph::kChartWindow, 1.5},
                                           SmallScreenCase{graph::kDiodeArrayWindow, 1.5},
                                           SmallScreenCase{graph::kDiodeArrayWindow, 1.0, true,
                                                           853},
                                           SmallScreenCase{graph::kGlobalModeWindow, 1.5}),
                         SmallScreenCaseName);

// The chart recorder's overview bar stands between the X-axis boxes, over none of them.
TEST_F(WindowLayoutsTest, ChartOverviewBarLeavesTheAxisBoxesFree) {
  fxtest::MsgBoxAnswerer answers;
  app::startMDI& main = startMaximised();
  auto* w = openMaximised<chart::Graph5>(graph::kChartWindow);
  ASSERT_NE(w, nullptr);
  w->DisplayInfo->click();
  QApplication::processEvents();
  ASSERT_TRUE(w->TextXmin->isVisible());
  EXPECT_THAT(Faults(*w), IsEmpty());
  EXPECT_THAT(Faults(main), IsEmpty());
}

// The diode-array window's control panel is wide enough for its captions, and the value-axis
// boxes show a small limit whole.
TEST_F(WindowLayoutsTest, DiodeArrayPanelAndAxisBoxesShowTheirTextWhole) {
  fxtest::MsgBoxAnswerer answers;
  startMaximised();
  auto* w = openMaximised<diodearray::GraphDAD>(graph::kDiodeArrayWindow);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->TextYmin->isVisible());
  w->CWGraph1->setAxisRange(graph::GraphWidget::kYAxis, 0.02634, 0.1);
  w->resize(w->size() + QSize(0, 1));
  w->resize(w->size() - QSize(0, 1));
  QApplication::processEvents();
  EXPECT_THAT(Faults(*w), IsEmpty());
}

// The conductimetry dialog opened in either mode and switched to the other and back: each time
// its contents whole, within the screen, and no larger than the frame it shows.
TEST_F(WindowLayoutsTest, ConductimetryDialogFitsInBothModes) {
  for (const std::int16_t kinetics : {std::int16_t{1}, std::int16_t{0}}) {
    cond::gConductimetrySettings.KineticsMode = kinetics;
    cond::condspectrum w;
    w.show();
    QApplication::processEvents();
    for (QRadioButton* mode : {w.Optionki, w.Optionsp, w.Optionki}) {
      SCOPED_TRACE(std::to_string(kinetics) + " then " + mode->objectName().toStdString());
      mode->click();
      QApplication::processEvents();
      EXPECT_THAT(Faults(w), IsEmpty());
      ExpectFits(w);
      EXPECT_LE(w.height(), w.sizeHint().height());
    }
  }
}

// The titrator editor opens with its grid headings whole before any line is filled (the
// current cell's heading drawn bold), and keeps every caption whole with the automatic-sequence
// frame shown in either mode and with the second syringe's column, at the standard font and at
// a larger one.
class TitratorEditorLayoutTest : public ScaledFontTest,
                                 public ::testing::WithParamInterface<double> {};

TEST_P(TitratorEditorLayoutTest, ShowsEveryCaptionWhole) {
  fxtest::InstalledShots shots;  // the editor reaches the syringe controller
  fxtest::MsgBoxAnswerer answers;
  scaleFont(GetParam());
  titrator::ShowTitratorEditor(0, &*shots);
  titrator::Titrator* w = titrator::TitratorWindow();
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  EXPECT_THAT(Faults(*w), IsEmpty());
  ExpectFits(*w);

  // Every box of the automatic sequence at the six figures it takes.
  for (QLineEdit* box : {w->sampleiniconc, w->Samplefconc, w->titiniconc, w->titfconc, w->titconc,
                         w->stepconc, w->voltotitr})
    box->setText(QStringLiteral("888.88"));
  w->Command5->click();
  for (QRadioButton* mode : {w->Optiontit, w->Optionsamp}) {
    SCOPED_TRACE(mode->objectName().toStdString());
    mode->click();
    QApplication::processEvents();
    EXPECT_THAT(Faults(*w), IsEmpty());
    ExpectFits(*w);
  }
  w->setSyr2As1(false);
  QApplication::processEvents();
  ASSERT_TRUE(w->pVTot2->isVisible());
  EXPECT_THAT(Faults(*w), IsEmpty());
  ExpectFits(*w);
  ucn::gMixingProgram.modified = core::kFalse;
}

INSTANTIATE_TEST_SUITE_P(Fonts, TitratorEditorLayoutTest, ::testing::Values(1.0, 1.5),
                         [](const auto& info) {
                           return info.param == 1.0 ? std::string("StandardFont")
                                                    : std::string("LargerFont");
                         });

// ----- Every dialog and panel at its default size
// --------------------------------------------------

// What a dialog needs to open: the windows and dialogs it belongs to, deleted after it.
using Owners = std::vector<std::unique_ptr<QWidget>>;

struct DialogCase {
  const char* name;
  std::function<QWidget*(Owners&)> make;
};
void PrintTo(const DialogCase& c, std::ostream* os) {
  *os << c.name;
}

template <typename T>
std::function<QWidget*(Owners&)> Make() {
  return [](Owners&) { return new T(); };
}
// A window over the syringe controller installed for the test.
template <typename T>
std::function<QWidget*(Owners&)> MakeOverShots() {
  return [](Owners&) { return new T(fxtest::InstalledController()); };
}

std::int16_t gPrintOptions = 0;

// The adaptor the spectrometer panels are opened with: only their layout counts here.
class IdleAdaptor final : public spectro::AdaptorLink {
 public:
  void applySettings(std::int16_t, std::int16_t) override {}
  void writeConfig(std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {}
  void writeOutput(std::int16_t, std::int16_t) override {}
  void refreshVoltmeter() override {}
};
// The spectrometer drivers the panels are opened over, with what the profile installs.
spectro::SpectrometerServices& panelDrivers() {
  static fxtest::BoardServices drivers;
  return drivers;
}
template <typename T>
std::function<QWidget*(Owners&)> MakeOnDrivers() {
  return [](Owners&) { return new T(panelDrivers(), core::InstallationFromProfile()); };
}

spectro::AdaptorLink& panelAdaptor() {
  static IdleAdaptor adaptor;
  return adaptor;
}

// The diode-array driver the dialogs are opened with, never bound: only their layout counts.
diodearray::OrvexDriver& dialogDriver() {
  static diodearray::LibraryOrvexDriver driver("no-driver");
  return driver;
}

// The instruments the acquisition set-up is opened for: only its layout counts.
acq::KineticsInstruments& setupInstruments() {
  static fxtest::ScriptedInstruments instruments;
  return instruments;
}

// A graph window of the kind, open in the main window (which closes it at the session's end).
template <typename W>
W* OpenWindow(std::int16_t kind) {
  auto* w = dynamic_cast<W*>(graph::OpenModeWindow(kind));
  EXPECT_NE(w, nullptr) << kind;
  QApplication::processEvents();
  return w;
}

analysis::Graph1* AnalysisWindow() {
  return OpenWindow<analysis::Graph1>(graph::kAnalysisWindow);
}

// A dialog of the analysis window that depends on a window of its own first (a fit window).
template <typename Window, typename T>
std::function<QWidget*(Owners&)> MakeOver(std::function<T*(Window&)> make) {
  return [make](Owners& owners) {
    auto* window = new Window(AnalysisWindow());
    owners.emplace_back(window);
    return make(*window);
  };
}

const DialogCase kDialogs[] = {
    {"SetUp3", [](Owners&) { return new acq::SetUp3(setupInstruments()); }},
    {"Special", [](Owners&) -> QWidget* { return new daq::Special(core::Installation{}); }},
    {"Translate", Make<analysis::Translate>()},
    {"Simul", Make<analysis::Simul>()},
    {"EditSplx", Make<analysis::EditSplx>()},
    {"LogSamplingDialog", Make<analysis::LogSamplingDialog>()},
    {"LinSamplingDialog", Make<analysis::LinSamplingDialog>()},
    {"MathDialog", Make<analysis::MathDialog>()},
    {"BaselineDialog", Make<analysis::BaselineDialog>()},
    {"AverageFilterDialog",
     [](Owners&) { return new analysis::AverageFilterDialog(AnalysisWindow()); }},
    {"DiffDialog", [](Owners&) { return new analysis::DiffDialog(AnalysisWindow()); }},
    {"M3Dextract", [](Owners&) { return new analysis::M3Dextract(*AnalysisWindow()); }},
    {"SimplexWindow",
     [](Owners&) {
       auto* w = new analysis::SimplexWindow(AnalysisWindow());
       w->setOrder(6);  // every exponential's row shown
       return w;
     }},
    {"Order2Window", [](Owners&) { return new analysis::Order2Window(AnalysisWindow()); }},
    {"splx", [](Owners&) { return new analysis::splx(AnalysisWindow()); }},
    {"SimplexStart",
     MakeOver<analysis::SimplexWindow, analysis::SimplexStart>(
         [](analysis::SimplexWindow& w) { return new analysis::SimplexStart(w, 6); })},
    {"Order2Start", MakeOver<analysis::Order2Window, analysis::Order2Start>(
                        [](analysis::Order2Window& w) { return new analysis::Order2Start(w); })},
    {"splxStart", MakeOver<analysis::splx, analysis::splxStart>(
                      [](analysis::splx& w) { return new analysis::splxStart(w); })},
    {"SimplexDev",
     [](Owners&) {
       return new analysis::SimplexDev(nullptr, std::vector<double>(15, 0.02634), 6);
     }},
    {"Order2Dev",
     [](Owners&) { return new analysis::Order2Dev(nullptr, std::vector<double>(5, 0.02634)); }},
    {"AboutFlx", Make<app::AboutFlx>()},
    {"AutorunFrame", [](Owners&) { return new app::AutorunFrame(app::AutorunFrame::Host{}); }},
    {"InstallDevice", Make<app::InstallDevice>()},
    {"GetINIT", Make<app::GetINIT>()},
    {"User", Make<app::User>()},
    {"SetUpChart",
     [](Owners&) {
       static fxtest::FakeInstruments instruments;
       instruments.installed = core::InstallationFromProfile();
       return new chart::SetUpChart(instruments);
     }},
    {"Setupcond", [](Owners&) { return new cond::Setupcond(core::Installation{}); }},
    {"SavePlusSetup", Make<data::SavePlusSetup>()},
    {"SetupTmp", Make<data::SetupTmp>()},
    {"Comments", Make<data::Comments>()},
    {"LoadFile", [](Owners&) { return new data::LoadFile("Load"); }},
    {"LoadFileErr",
     [](Owners&) {
       return new data::LoadFileErr({" Analysis window 1", " Analysis window 2 (Kinetic.kin)"});
     }},
    {"SetupDAD", [](Owners&) { return new diodearray::SetupDAD(dialogDriver()); }},
    {"ctrlDAD", [](Owners&) { return new diodearray::ctrlDAD(dialogDriver()); }},
    {"ConfigDAD", Make<diodearray::ConfigDAD>()},
    {"color", Make<graph::color>()},
    {"SaveFile", Make<data::SaveFile>()},
    {"PrintG", [](Owners&) { return new graph::PrintG(gPrintOptions); }},
    {"FilePicker", [](Owners&) { return new io::FilePicker("Open", nullptr); }},
    {"Export",
     [](Owners&) {
       return new io::Export(OpenWindow<graph::GraphWindow>(graph::kAnalysisWindow));
     }},
    {"ImportFile", Make<io::ImportFile>()},
    {"ImpTramsel", Make<io::ImpTramsel>()},
    {"ConfDev", MakeOverShots<programs::ConfDev>()},
    {"Custom",
     [](Owners& owners) {
       auto* config = new programs::ConfDev(fxtest::InstalledController());
       owners.emplace_back(config);
       return new programs::Custom(config);
     }},
    {"Limits", Make<programs::Limits>()},
    {"Mix1", MakeOverShots<programs::Mix1>()},
    {"ProgramEditor",
     [](Owners&) { return new programs::ProgramEditor(false, fxtest::InstalledController()); }},
    {"Setupgk", [](Owners&) { return new scankin::Setupgk(setupInstruments()); }},
    {"SetL250",
     [](Owners&) {
       auto* window = OpenWindow<spectra::GraphSP>(graph::kSpectraWindow);
       return new spectra::SetL250(window->instruments(), window);
     }},
    {"Calibration", MakeOnDrivers<spectro::Calibration>()},
    {"ConfigZEL450", MakeOnDrivers<spectro::ConfigZEL450>()},
    {"CtrlZEL250",
     [](Owners&) {
       return new spectro::CtrlZEL250(panelAdaptor(), panelDrivers(),
                                      core::InstallationFromProfile());
     }},
    {"CtrlZEL450", MakeOnDrivers<spectro::CtrlZEL450>()},
    {"TestDevice", [](Owners&) { return new spectro::TestDevice(panelAdaptor()); }},
    {"conftitrator", Make<titrator::conftitrator>()},
    {"RunTitrator", MakeOverShots<titrator::RunTitrator>()},
    {"TempReg",
     [](Owners&) {
       static app::InstalledPeltierOutputs outputs{platform::BoardInUse()};
       return new titrator::TempReg(outputs);
     }},
    {"Manual", [](Owners&) { return new ucn::Manual(ucn::Shots()); }},
};

class DialogLayoutsTest : public fxtest::ProgramSessionTest,
                          public ::testing::WithParamInterface<DialogCase> {
 protected:
  // The dialog of the case opened in the started program, checked, then hidden.
  void checkOpened(const std::function<void(QWidget&)>& check) {
    fxtest::MsgBoxAnswerer answers;
    start();
    Owners owners;
    std::unique_ptr<QWidget> w(GetParam().make(owners));
    ASSERT_NE(w, nullptr);
    w->show();
    QApplication::processEvents();
    check(*w);
    w->hide();
  }
  void expectOpensWhole() {
    checkOpened([](QWidget& w) {
      EXPECT_THAT(Faults(w), IsEmpty());
      ExpectFits(w);
    });
  }
};

TEST_P(DialogLayoutsTest, OpensWithNothingCutOrOverlapping) {
  expectOpensWhole();
}

// Shrunk to its least size every window fits a screen of 800 x 600 with a title bar: what does
// not fit scrolls.
TEST_P(DialogLayoutsTest, FitsASmallScreen) {
  checkOpened(ExpectFitsASmallScreen);
}

// Ctrl+A in any text box selects its whole text, so that what is typed next replaces it.
TEST_P(DialogLayoutsTest, CtrlASelectsTheTextOfEveryBox) {
  checkOpened(ExpectCtrlASelectsEveryBox);
}

// The dialogs laid out to their contents, opened at a font half as large again: they grow with
// their text, so nothing is cut and they still fit the screen. The Comments window also with its
// stopped-flow panel shown.
const DialogCase kLargeFontDialogs[] = {
    {"Comments", Make<data::Comments>()},
    {"CommentsStoppedFlow",
     [](Owners&) {
       auto* w = new data::Comments();
       w->HVX_Click();
       return w;
     }},
    {"SavePlusSetup", Make<data::SavePlusSetup>()},
    {"SavePlusSetupWidestPrefix",
     [](Owners&) {
       data::gSavePlus.Prefix = "WWWWWWWW";
       data::gSavePlus.Counter = 888;
       return new data::SavePlusSetup();
     }},
    {"SetupTmp", Make<data::SetupTmp>()},
    {"SetupTmpWidestLetters",
     [](Owners&) {
       data::gTempFiles.Letters = "WW";
       return new data::SetupTmp();
     }},
    {"color", Make<graph::color>()},
    {"Manual", [](Owners&) { return new ucn::Manual(ucn::Shots()); }},
    {"ManualWidestLimits",
     [](Owners&) {
       auto* w = new ucn::Manual(ucn::Shots());
       for (QLineEdit* box : w->tVlim)
         if (box) box->setText(QStringLiteral("2500.00"));
       return w;
     }},
    {"AboutFlx", Make<app::AboutFlx>()},
    // The boxes at the widest texts they take: a repeat count of a whole 16-bit number, a day's
    // seconds, a recording of days.
    {"AutorunFrameWidestCounts",
     [](Owners&) {
       auto* w = new app::AutorunFrame(app::AutorunFrame::Host{});
       w->tShotsNb->setText(QStringLiteral("32767"));
       w->Texttimerestartauto->setText(QStringLiteral("86400"));
       return w;
     }},
    {"SetUpChartLongestRunTime",
     [](Owners&) {
       static fxtest::FakeInstruments instruments;
       instruments.installed = core::InstallationFromProfile();
       auto* w = new chart::SetUpChart(instruments);
       w->TextRunTime->setText(QStringLiteral("99-23:59:59"));
       return w;
     }},
};

class LargeFontLayoutsTest : public DialogLayoutsTest {
 protected:
  void SetUp() override {
    DialogLayoutsTest::SetUp();
    QFont larger = normalFont;
    if (larger.pointSizeF() > 0)
      larger.setPointSizeF(larger.pointSizeF() * 1.5);
    else
      larger.setPixelSize(larger.pixelSize() * 3 / 2);
    QApplication::setFont(larger);
  }
  void TearDown() override {
    QApplication::setFont(normalFont);
    DialogLayoutsTest::TearDown();
  }

  const QFont normalFont = QApplication::font();
};

TEST_P(LargeFontLayoutsTest, OpensWithNothingCutOrOverlapping) {
  expectOpensWhole();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LargeFontLayoutsTest, ::testing::ValuesIn(kLargeFontDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

// The J-810 control panel opens only over a link that answers: here the simulated instrument's,
// reached once the program has started.
class J810PanelLayoutTest : public fxtest::ProgramSessionTest {
 protected:
  void connect() {
    ASSERT_TRUE(sim.ok());
    setenv("FLUXORA_COM3", sim.device().c_str(), 1);
    port.setClock(&clock);
    sim.setClock(&clock);
    clock.settleOn(port.MSComm, sim);
    previous = spectro::SetCurrentSpectrometerPort(&port);
    swapped = true;
    spectro::gScanSettings.ComNumber = 3;
    spectro::OpenJ810Link(bench->spectrometers().findings());
    ASSERT_EQ(bench->spectrometers().j810Connected(), true);
  }
  void TearDown() override {
    if (swapped) {
      port.MSComm.close();
      clock.setSettled({});
      spectro::SetCurrentSpectrometerPort(previous);
      unsetenv("FLUXORA_COM3");
    }
    ProgramSessionTest::TearDown();
  }

  fxtest::ScriptedClock clock;
  sim::J810Sim sim;
  spectro::SpectrometerPort port;
  spectro::SpectrometerPort* previous = nullptr;
  bool swapped = false;
};

TEST_F(J810PanelLayoutTest, OpensWithNothingCutOrOverlapping) {
  fxtest::MsgBoxAnswerer answers;
  start();
  connect();
  spectro::CtrlJ810 w{bench->spectrometers()};
  w.show();
  QApplication::processEvents();
  EXPECT_THAT(Faults(w), IsEmpty());
  ExpectFits(w);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLayoutsTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

// The six graph windows, maximised in the maximised main window.
class GraphWindowLayoutsTest : public WindowLayoutsTest,
                               public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(GraphWindowLayoutsTest, OpensWithNothingCutOrOverlapping) {
  fxtest::MsgBoxAnswerer answers;
  app::startMDI& main = startMaximised();
  auto* w = openMaximised<QWidget>(GetParam());
  ASSERT_NE(w, nullptr);
  EXPECT_THAT(Faults(main), IsEmpty());
}

TEST_P(GraphWindowLayoutsTest, CtrlASelectsTheTextOfEveryBox) {
  fxtest::MsgBoxAnswerer answers;
  app::startMDI& main = startMaximised();
  auto* w = openMaximised<QWidget>(GetParam());
  ASSERT_NE(w, nullptr);
  ExpectCtrlASelectsEveryBox(*w);
  ExpectCtrlASelectsEveryBox(main);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GraphWindowLayoutsTest, ::testing::Range<std::int16_t>(1, 7));

// With a larger font on a short screen the maximised graph windows (the kinetics, spectra and
// diode-array ones among them) are shorter than their control panels: each control of the panel
// can be scrolled into sight whole, none squeezed below the height it needs, and the graph stays
// right of the panel.
class GraphWindowShortPanelTest : public ScaledFontTest,
                                  public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(GraphWindowShortPanelTest, EveryControlOfThePanelCanBeReached) {
  fxtest::MsgBoxAnswerer answers;
  scaleFont(1.5);
  startMaximised();
  auto* w = openMaximised<graph::GraphWindowBase>(GetParam());
  ASSERT_NE(w, nullptr);
  SettleLayouts();
  std::vector<QWidget*> controls;
  for (QWidget* c : w->ControlPanel->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                         qobject_cast<QGroupBox*>(c);
    if (control && c->isVisibleTo(w)) controls.push_back(c);
  }
  ASSERT_FALSE(controls.empty());
  for (QWidget* c : controls) {
    SCOPED_TRACE(c->objectName().toStdString());
    // As a user drags the panel's scroll bar until the control shows.
    for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(c, 0, 0);
    }
    QApplication::processEvents();
    EXPECT_EQ(c->visibleRegion().boundingRect(), c->rect());
    EXPECT_GE(c->height(), c->minimumSizeHint().height());
  }
  EXPECT_GE(w->CWGraph1->x(), w->ControlPanel->x() + w->ControlPanel->width());
}

INSTANTIATE_TEST_SUITE_P(Kinds, GraphWindowShortPanelTest, ::testing::Range<std::int16_t>(1, 7));

}  // namespace
