// Numbers the windows show in a German session: every window writes them with one decimal mark,
// ".", the mark its boxes read back; the delay lines of the stopped-flow toolbar, the controller's
// temperature and the graph's ticks in the main window, the read-outs of the program editor and
// the Peltier window's measure and set-points alike.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/instrument_bench.h"
#include "app/ui/instrument_strip.h"
#include "app/ui/main_window.h"
#include "app/ui/shot_toolbar.h"
#include "app/ui/ucn_display.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "graph/ui/graph_widget.h"
#include "installed_shots.h"
#include "msgbox_answerer.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "programs/programs_state.h"
#include "programs/ui/program_editor.h"
#include "sim/sim_board.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/app/ui/peltier_window_holder.h"
#include "tests/app/ui/user_locale.h"
#include "tests/graph/ui/test_graph_window.h"
#include "tests/ucn/ucn_fixture.h"
#include "titrator/peltier.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/peltier_window.h"
#include "ucn/mixing_program.h"
#include "ucn/ucn_state.h"

namespace {

using graph::GraphWidget;

// A text the user reads on a control, and the text it must be.
struct Shown {
  std::string what;
  QString text;
  const char* expected;
};

// A window as the user sees it: its controls are searched for a decimal comma, and the named
// texts compared.
struct Opened {
  QWidget* window = nullptr;
  std::function<std::vector<Shown>()> shown;
  std::shared_ptr<void> keep;  // the window and whatever it needs, torn down last
};

struct Row {
  const char* name;
  std::function<Opened()> open;
  bool graph = false;  // the window shows a graph, whose ticks must be drawn
};

template <class T>
std::shared_ptr<void> Keep(std::shared_ptr<T> p) {
  return std::static_pointer_cast<void>(std::move(p));
}

// Every text of a window's controls, graph ticks included, each with where it stands.
std::vector<std::pair<std::string, QString>> AllTexts(QWidget* window) {
  std::vector<std::pair<std::string, QString>> out;
  auto name = [](const QObject* o) { return o->objectName().toStdString(); };
  for (const QLabel* l : window->findChildren<QLabel*>()) out.emplace_back(name(l), l->text());
  for (const QLineEdit* e : window->findChildren<QLineEdit*>())
    out.emplace_back(name(e), e->text());
  for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
    out.emplace_back(name(b), b->text());
  for (const QComboBox* c : window->findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) out.emplace_back(name(c), c->itemText(i));
  for (const QTableWidget* t : window->findChildren<QTableWidget*>())
    for (int r = 0; r < t->rowCount(); ++r)
      for (int c = 0; c < t->columnCount(); ++c)
        if (const QTableWidgetItem* item = t->item(r, c)) out.emplace_back(name(t), item->text());
  for (GraphWidget* g : window->findChildren<GraphWidget*>()) {
    g->replotNow();  // the ticks are those of the last drawing
    for (int axis : {GraphWidget::kXAxis, GraphWidget::kYAxis})
      for (const QString& tick : g->axisTickLabels(axis)) out.emplace_back("tick", tick);
  }
  return out;
}

// One tick of the main window's voltmeter timer.
void MeterTick(app::startMDI& main) {
  int ticks = 0;
  auto connection = QObject::connect(main.TimerMeters, &QTimer::timeout, [&ticks] { ++ticks; });
  main.TimerMeters->setInterval(0);
  main.TimerMeters->start();
  QElapsedTimer waited;
  waited.start();
  while (ticks == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents();
  main.TimerMeters->stop();
  QObject::disconnect(connection);
}

// The controller's catalogues as at start-up, four syringes and two delay lines (mixer model 3).
struct Controller {
  fxtest::InstalledShots shots;
  fxtest::TempDir dir;
  fxtest::MsgBoxAnswerer boxes;
  Controller() {
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    fxtest::StartUcnAsTheMainWindowDoes();
    ucn::gMixerModel = 3;
    ucn::gSyringeCount = ucn::gMixerModels[3].syringeCount;
    for (int k = 1; k <= 5; ++k) ucn::gSyringeAtPosition[k] = ucn::gDefaultSyringeAtPosition[3][k];
    ucn::ApplySyringeTypes();
    ucn::gDelayLine1 = 2;
    ucn::gDelayLine2 = 1;
    ucn::gMixingProgram = ucn::MixingProgram{};
  }
};

// A simulated board installed as the board in use.
struct SimBoardInUse {
  SimBoardInUse() {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    previous = platform::SetCurrentBoard(&board);
    core::gExternalDeviceInstalled = core::kTrue;
    core::gUseBoard = core::kTrue;
  }
  ~SimBoardInUse() { platform::SetCurrentBoard(previous); }
  sim::SimBoard board;
  platform::Board* previous = nullptr;
};

struct MainWindow {
  MainWindow() {
    main = std::make_unique<app::startMDI>(bench);
    main->show();
  }
  Controller controller;
  SimBoardInUse board;
  app::InstrumentBench bench{board.board};
  std::unique_ptr<app::startMDI> main;
};

// The stopped-flow toolbar's delay lines, the controller's temperature in the instrument strip
// and a graph window's ticks, side by side in the main window.
Opened MainWindowRow() {
  auto s = std::make_shared<MainWindow>();
  app::startMDI& main = *s->main;
  app::ConnectShotDisplay(&main);
  programs::ShowMixerCaptions();
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  main.inactive_VM();
  ucn::gUcnTemperature = {21.43f, core::kTrue};
  MeterTick(main);
  auto* graph = new fxtest::TestGraphWindow;
  main.addGraphWindow(graph);
  graph->show();
  graph->CWGraph1->setAxisRange(GraphWidget::kXAxis, 0, 1);
  // A logarithmic Y axis: its ticks are the plot's own.
  graph->CWGraph1->setAxisLog(GraphWidget::kYAxis, true);
  graph->CWGraph1->setAxisRange(GraphWidget::kYAxis, 0.01, 10);
  auto* strip = main.findChild<app::InstrumentStrip*>();
  return {
      &main,
      [s, strip, graph] {
        const app::ShotToolbar& bar = *s->main->ToolbarSF;
        GraphWidget& g = *graph->CWGraph1;
        g.replotNow();
        auto ticks = [&g](int axis) { return g.axisTickLabels(axis).join(QLatin1Char(' ')); };
        return std::vector<Shown>{
            {"ldl1", bar.ldl1->text(), "59.5"},
            {"ldl2", bar.ldl2->text(), "47.4"},
            {"Labeltemp", strip->Labeltemp->text(), "Temp (\u00b0C) 21.4"},
            {"X ticks", ticks(GraphWidget::kXAxis), "0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0"},
            {"Y ticks", ticks(GraphWidget::kYAxis), "0.01 0.1 1 10"}};
      },
      Keep(s)};
}

// The program editor's read-outs of a phase of 1 µl in 15 ms.
Opened ProgramEditorRow() {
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
  if (!e) return {nullptr, {}, Keep(s)};
  ucn::gMixingProgram.phaseCells[1][1] = "15";
  ucn::gMixingProgram.phaseCells[2][1] = "1";
  e->SetGridCell(2, 1);
  e->ShowPhasePanel();
  return {
      e,
      [e] {
        return std::vector<Shown>{{"Panelflow", e->Panelflow->text(), " Flow Rate : 0.0667 ml/s"}};
      },
      Keep(s)};
}

// The Peltier window: the measured temperature, the set-point and a phase of the sequence.
Opened PeltierRow() {
  auto s = std::make_shared<fxtest::PeltierWindowHolder<SimBoardInUse>>();
  titrator::SetPeltierLaw();
  titrator::gPeltierSetPoint = 25.5f;
  titrator::gPeltierTemperature = 22.123f;
  titrator::TempReg& w = s->open();
  w.Sequence.phase(1) = {90, 37.5f};
  w.ShowSequenceRows();
  w.tick();
  return {&w,
          [&w] {
            return std::vector<Shown>{{"tmeas", w.tmeas->text(), "22.12"},
                                      {"tref", w.tref->text(), "25.5"},
                                      {"Temper", w.Temper[0]->text(), "37.5"}};
          },
          Keep(s)};
}

const Row kRows[] = {
    {"MainWindow", MainWindowRow, true},
    {"ProgramEditor", ProgramEditorRow},
    {"PeltierWindow", PeltierRow},
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

class ShownNumbers : public fxtest::CatalogueTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ShownNumbers, OneDecimalMarkInAGermanSession) {
  fxtest::UserLocale locale(true);
  if (!locale.ok()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
  app::ReadFileSettings();  // the decimal mark of the session, as at start-up
  ASSERT_EQ(core::gDecimalSeparator, ",");
  const Opened opened = GetParam().open();
  ASSERT_NE(opened.window, nullptr);
  for (const Shown& s : opened.shown())
    EXPECT_EQ(s.text.toStdString(), QString::fromUtf8(s.expected).toStdString()) << s.what;
  const QRegularExpression commaMark(QStringLiteral("\\d,\\d"));
  bool ticks = false;
  for (const auto& [where, text] : AllTexts(opened.window)) {
    EXPECT_FALSE(text.contains(commaMark)) << where << ": " << text.toStdString();
    ticks = ticks || where == "tick";
  }
  EXPECT_EQ(ticks, GetParam().graph) << "graph ticks drawn";
}

INSTANTIATE_TEST_SUITE_P(Windows, ShownNumbers, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
