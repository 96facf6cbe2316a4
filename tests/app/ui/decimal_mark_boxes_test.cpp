// Numbers typed key by key into the program's number boxes, through each box's own key filter and
// reader, under the "C" locale and under a German one: "," and "." are both the decimal mark, so
// 2,5 and 2.5 give the same value, and never the 25 of a dropped comma.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "acq/ui/acquisition_setup.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/fit_windows.h"
#include "app/instrument_bench.h"
#include "app/settings_catalogue.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "fake_instruments.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "installed_shots.h"
#include "msgbox_answerer.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "platform/process_reset.h"
#include "programs/program_model.h"
#include "programs/programs_state.h"
#include "programs/ui/device_config_dialog.h"
#include "programs/ui/program_editor.h"
#include "scankin/ui/scan_kinetic_setup.h"
#include "sim/sim_board.h"
#include "test_paths.h"
#include "tests/app/ui/peltier_window_holder.h"
#include "tests/app/ui/user_locale.h"
#include "tests/graph/ui/test_graph_window.h"
#include "tests/ucn/ucn_fixture.h"
#include "titrator/peltier.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/peltier_window.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/ucn_state.h"

namespace {

// One key press per character, as the keyboard sends it.
void Type(QWidget* target, const QString& text) {
  for (QChar c : text) {
    int key = c.unicode();
    if (c == QLatin1Char(',')) key = Qt::Key_Comma;
    if (c == QLatin1Char('.')) key = Qt::Key_Period;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
  }
}

void Enter(QWidget* target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(target, &press);
}

// A box in its window: typing into it, then what the program made of the number.
struct Box {
  std::function<void(const QString&)> type;
  std::function<double()> commit;
  std::shared_ptr<void> keep;  // the window and whatever it needs, torn down last
};

struct Row {
  const char* name;
  const char* typed;  // with "." as the mark; the comma form is made from it
  double value;
  std::function<Box()> open;
};

// Everything a row sets up, undone when the last of its holders goes.
template <class T>
std::shared_ptr<void> Keep(std::shared_ptr<T> p) {
  return std::static_pointer_cast<void>(std::move(p));
}

// A box whose number is taken on Enter: cleared, typed into, then Enter and `read` of what the
// program made of it.
Box EnterBox(QLineEdit* box, std::function<double()> read, std::shared_ptr<void> keep) {
  box->clear();
  return {[box](const QString& t) { Type(box, t); },
          [box, read = std::move(read)] {
            Enter(box);
            return read();
          },
          std::move(keep)};
}

// --- The rows -------------------------------------------------------------------------------

Box AxisLimit() {
  struct State {
    fxtest::FakeMainWindow main;
    fxtest::TestGraphWindow window;
  };
  auto s = std::make_shared<State>();
  s->window.TextYmin->setText(QStringLiteral("0"));
  return EnterBox(
      s->window.TextYmax, [s] { return s->window.state().Current.YMax; }, Keep(s));
}

// An analysis window on y = 0.2 + 1.5 exp(-2x), x = 0 .. 5 s.
struct AnalysisWindow {
  AnalysisWindow() {
    analysis::RegisterAnalysisWindow();
    data::DataSet& d = graph::gPlotExchange.Slot[1];
    d = data::DataSet{};
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
    for (int i = 0; i <= 500; ++i) {
      d.X.push_back(i * 0.01);
      d.Y.push_back(0.2 + 1.5 * std::exp(-2 * i * 0.01));
    }
    d.PointCount = 501;
    d.FileName = "Kinetic";
    d.Header.XUnit = "s";
    d.Header.YUnit = "Volts";
    d.Header.FirstX = 0;
    d.Header.LastX = 5;
    d.Header.XAscending = -1;
    graph::gPlotExchange.SlotOrder[1] = 1;
    graph::gPlotExchange.PlotCount = 1;
    window = dynamic_cast<analysis::Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
    double xMax = 5, xMin = 0, yMax = 2, yMin = 0;
    graph::SetXAxisRange(*window->CWGraph1, xMax, xMin);
    graph::SetYAxisRange(*window->CWGraph1, yMax, yMin);
    graph::ReadAxisRange(window->state().Current, *window->CWGraph1);
  }
  ~AnalysisWindow() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<analysis::SimplexWindow*>(w)) delete w;
    for (auto& [slot, w] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(w);
    // Deleted windows stay registered: the next window of the same test must not meet them.
    graph::ResetWindowRegistry();
    platform::RemoveInstalledParts();
  }
  analysis::Graph1* window = nullptr;
};

Box VerticalLine() {
  auto s = std::make_shared<AnalysisWindow>();
  s->window->show();
  s->window->bVertLines();
  return EnterBox(
      s->window->TextVL[0], [s] { return s->window->Fields.VertLines[0].X; }, Keep(s));
}

Box FitRate() {
  auto s = std::make_shared<AnalysisWindow>();
  s->window->mSimplex->trigger();
  analysis::SimplexWindow* fitWindow = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<analysis::SimplexWindow*>(w)) fitWindow = f;
  if (!fitWindow) return {[](const QString&) {}, [] { return -1.0; }, Keep(s)};
  QLineEdit* box = fitWindow->tK[1];
  box->clear();
  return {[box](const QString& t) { Type(box, t); },
          [fitWindow] {
            fitWindow->bFit->click();
            return fitWindow->session().Fit.Param[4];
          },
          Keep(s)};
}

Box ScanKineticEndTime() {
  struct State {
    fxtest::FakeInstruments instruments;  // the dialog's; it outlives it
    std::unique_ptr<scankin::Setupgk> dialog;
  };
  auto s = std::make_shared<State>();
  s->dialog = std::make_unique<scankin::Setupgk>(s->instruments);
  s->dialog->ComboPeriod[1]->setCurrentIndex(9);  // 10 ms
  return EnterBox(
      s->dialog->TextT1[1], [s] { return s->dialog->TextPts[1]->text().toDouble(); }, Keep(s));
}

// A simulated board installed as the board in use, with the settings of a first start.
struct BoardAndSettings {
  BoardAndSettings() {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    previous = platform::SetCurrentBoard(&board);
    core::gSettingsFolder = dir.path().string();
    core::gSystemSettingsPath = dir.file("fxsys.ini");
    core::gProfilePath = dir.file("fluxora.ini");
    core::gExternalDeviceInstalled = core::kTrue;
    core::gUseBoard = core::kTrue;
  }
  ~BoardAndSettings() { platform::SetCurrentBoard(previous); }
  fxtest::TempDir dir;
  sim::SimBoard board;
  platform::Board* previous = nullptr;
};

Box AcquisitionEndTime() {
  struct State {
    BoardAndSettings bench;
    app::InstrumentBench instruments;  // the dialog's; it outlives it
    std::unique_ptr<acq::SetUp3> dialog;
  };
  auto s = std::make_shared<State>();
  app::ReadDeviceSettings();  // 101 points every 10 ms
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  s->dialog = std::make_unique<acq::SetUp3>(s->instruments, nullptr, nullptr);
  s->dialog->show();
  return EnterBox(
      s->dialog->TextT1[1], [s] { return s->dialog->TextPts[1]->text().toDouble(); }, Keep(s));
}

Box PeltierSetPoint() {
  auto s = std::make_shared<fxtest::PeltierWindowHolder<BoardAndSettings>>();
  titrator::SetPeltierLaw();
  QLineEdit* box = s->open().tref;
  box->clear();
  return {[box](const QString& t) { Type(box, t); },
          [box] {
            fxtest::MsgBoxAnswerer refused;  // "Temperature out of bounds" when misread
            Enter(box);
            return refused.texts().empty() ? double{titrator::gPeltierSetPoint} : -1.0;
          },
          Keep(s)};
}

// The controller's catalogues and settings as at start-up, mixer model 1.
struct Controller {
  fxtest::InstalledShots shots;
  Controller() {
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    fxtest::StartUcnAsTheMainWindowDoes();
    ucn::gMixerModel = 1;
    ucn::gSyringeCount = ucn::gMixerModels[1].syringeCount;
    for (int k = 1; k <= 5; ++k) ucn::gSyringeAtPosition[k] = ucn::gDefaultSyringeAtPosition[1][k];
    ucn::ApplySyringeTypes();
    ucn::gMixingProgram = ucn::MixingProgram{};
  }
  fxtest::TempDir dir;
  fxtest::MsgBoxAnswerer boxes;
};

Box PhaseVolume() {
  struct State {
    Controller controller;
    ~State() {
      ucn::gMixingProgram.modified = 0;
      programs::CloseProgramEditors(true, true);
      QApplication::processEvents();
    }
  };
  auto s = std::make_shared<State>();
  programs::ShowProgramEditor(0, fxtest::InstalledController());
  programs::ProgramEditor* e = programs::ProgramEditor::instance();
  if (!e) return {[](const QString&) {}, [] { return -1.0; }, Keep(s)};
  e->SetGridCell(2, 1);  // syringe 1 of phase 1
  // The first key opens the cell's edit box, the others go to it.
  return {[e](const QString& t) {
            Type(e->Grid1, t.left(1));
            Type(e->TextGrid1, t.mid(1));
          },
          [e] {
            Enter(e->TextGrid1);
            return programs::LeadingNumber(ucn::gMixingProgram.phaseCells[2][1]);
          },
          Keep(s)};
}

Box CustomSyringeDiameter() {
  struct State {
    Controller controller;
    programs::ConfDev dialog{fxtest::InstalledController()};
    programs::Custom editor{&dialog};
    ~State() {
      editor.close();
      dialog.reject();
    }
  };
  auto s = std::make_shared<State>();
  programs::Custom& c = s->editor;
  c.tMaxVol->setText(QStringLiteral("1"));
  c.tScrewPitch->setText(QStringLiteral("0.5"));
  c.tDiameter->clear();
  return {[&c](const QString& t) { Type(c.tDiameter, t); },
          [&c] {
            c.bAdd->click();
            const int count = ucn::gCustomSyringeCount;
            if (count < 1) return -1.0;
            return double{ucn::gSyringeTypes[ucn::kBuiltinSyringeCount + count - 1].diameter};
          },
          Keep(s)};
}

Box TitratorVolume() {
  struct State {
    Controller controller;
    QPointer<titrator::Titrator> window;
    ~State() {
      ucn::gMixingProgram.modified = 0;
      titrator::gTitratorRunOpen = 0;
      if (window) window->close();
      QApplication::processEvents();
    }
  };
  auto s = std::make_shared<State>();
  titrator::SetTitratorSyringes();
  titrator::gTitratorFormLoaded = 0;
  titrator::ShowTitratorEditor(0, &*s->controller.shots);
  s->window = titrator::TitratorWindow();
  titrator::Titrator* w = s->window;
  if (!w) return {[](const QString&) {}, [] { return -1.0; }, Keep(s)};
  w->Grid1->setCurrentCell(0, 1);  // line 1, volume of syringe A
  // The first key opens the cell's edit box, the others go to it.
  return {[w](const QString& t) {
            Type(w->Grid1, t.left(1));
            Type(w->TextGrid1, t.mid(1));
          },
          [w] {
            Enter(w->TextGrid1);
            return titrator::SafeVal(titrator::gTitratorGrid.at(1, 2));
          },
          Keep(s)};
}

const Row kRows[] = {
    {"AxisYMax", "2.5", 2.5, AxisLimit},
    {"VerticalLine", "2.5", 2.5, VerticalLine},
    {"FitRate", "2.5", 2.5, FitRate},
    {"ScanKineticEndTime", "0.5", 51, ScanKineticEndTime},  // 0.5 s at 10 ms
    {"AcquisitionEndTime", "0.5", 51, AcquisitionEndTime},
    {"PeltierSetPoint", "25.5", 25.5, PeltierSetPoint},
    {"PhaseVolume", "100.5", 100.5, PhaseVolume},
    {"CustomSyringeDiameter", "7.3", 7.3, CustomSyringeDiameter},
    {"TitratorVolume", "12.5", 12.5, TitratorVolume},
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

class DecimalMarkBoxes : public ::testing::TestWithParam<Row> {};

TEST_P(DecimalMarkBoxes, CommaAndPointGiveTheTypedNumberInEitherLocale) {
  const Row& row = GetParam();
  const QString point = QString::fromLatin1(row.typed);
  QString comma = point;
  comma.replace(QLatin1Char('.'), QLatin1Char(','));
  for (bool commaLocale : {false, true}) {
    fxtest::UserLocale locale(commaLocale);
    if (!locale.ok()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
    for (const QString& typed : {point, comma}) {
      Box box = row.open();
      locale.apply();
      box.type(typed);
      const double value = box.commit();
      EXPECT_NEAR(value, row.value, 1e-5 * std::fabs(row.value))
          << row.name << ": " << typed.toStdString() << (commaLocale ? " (German)" : " (C)");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, DecimalMarkBoxes, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
