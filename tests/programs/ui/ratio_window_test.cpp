// The ratio mixing window offscreen against the simulated controller: opening in advanced mode
// with the defaults, read-outs and advice, Ready downloading and entering shot mode, a refused
// download, ratio files, the shot description and closing in shot mode.

#include <gmock/gmock.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "changed_file_save.h"
#include "comma_locale.h"
#include "core/numeric.h"
#include "file_dialog_answerer.h"
#include "graph/ui/main_window_link.h"
#include "installed_controller.h"
#include "nothing_installed.h"
#include "programs/program_files.h"
#include "programs/programs_state.h"
#include "programs/ui/mixing_windows.h"
#include "programs/ui/program_editor.h"
#include "programs/ui/ratio_window.h"
#include "programs/ui/ratio_window_link.h"
#include "tests/ucn/link_fixture.h"
#include "ucn/catalogues.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_state.h"
#include "working_folder.h"

namespace {

using programs::Mix1;

class RatioWindowTest : public fxtest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ucn::gSequenceMode = 2;
    // 20 ml syringes: the default total flow suits them.
    for (int k = 1; k <= 5; ++k) ucn::gSyringeAtPosition[k] = 1;
    ucn::ApplySyringeTypes();
    ucn::InitRatioProgram();
    QObject::connect(&ucn::Shots(), &ucn::ShotController::mixingFormsEnabledChanged, &view,
                     [](bool enabled) { programs::EnableProgramEditors(enabled); });
    ucn::SetMixingWindows(&programs::OpenMixingWindows());
    model([](sim::UcnControllerModel& m) {
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 60000);
    });
    countdowns.setInterval(2);
    QObject::connect(&countdowns, &QTimer::timeout, [] {
      if (core::gTickCountdown1 > 0) --core::gTickCountdown1;
    });
    countdowns.start();
  }
  void TearDown() override {
    ucn::Shots().setShotState(ucn::ShotController::ShotState::Off);
    programs::CloseRatioWindow();
    QApplication::processEvents();
    ucn::SetMixingWindows(nullptr);
    LinkTest::TearDown();
  }
  Mix1* open() {
    programs::OpenRatioWindow(fxtest::InstalledController());
    return Mix1::instance();
  }
  QTimer countdowns;
};

TEST_F(RatioWindowTest, OpensWithDefaultsRaisedUntilTheVolumeWashes) {
  ucn::gHardStop = 0;
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(programs::gMix1Open, -1);
  EXPECT_EQ(ucn::gHardStop, -1);
  EXPECT_EQ(ucn::gMixingProgram.ratioDefaultsPending, 0);
  EXPECT_NE(w->Lvoltot->toolTip(), "Total volume too low for correct washing of cuvette");
  EXPECT_EQ(w->lsyrtype[4]->text(), "----");
  EXPECT_FALSE(w->Textratio[4]->isEnabled());
  EXPECT_FALSE(w->lvolsyr[1]->text().isEmpty());
  // Ratios 1:3: the volumes follow; all ratios 0 give the message.
  w->Textratio[2]->setText("3");
  w->DoShot(false, false);
  EXPECT_NEAR(w->plan().shotVolume[2] / w->plan().shotVolume[1], 3, 1e-4);
  for (int k = 1; k <= 3; ++k) w->Textratio[k]->setText("0");
  EXPECT_FALSE(w->DoShot(false, false));
  EXPECT_TRUE(boxes.sawText("No ratio defined."));
  // Concentrations after mixing.
  w->Textratio[1]->setText("1");
  w->Textratio[2]->setText("3");
  w->tiniconc[1]->setText("10mM");
  w->DoShot(false, false);
  EXPECT_EQ(w->tfinconc[1]->text(), "2.5 mM");
  EXPECT_EQ(w->tiniconc[1]->text(), "10 mM");
}

TEST_F(RatioWindowTest, ReadyDownloadsAndEntersShotMode) {
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  boxes.clear();
  w->cauto->click();
  ASSERT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
  EXPECT_TRUE(ucn::Shots().shotModeOn());
  EXPECT_FALSE(w->cauto->isEnabled());
  model([](sim::UcnControllerModel& m) { EXPECT_TRUE(m.sequenceLoaded()); });
  EXPECT_EQ(ucn::UcnDataTable[1][1], 1000000);  // the opening row
  // The shot description names the ratios.
  ucn::BuildShotDescription();
  EXPECT_THAT(ucn::gShotMixerText, ::testing::EndsWith("  Advanced mode"));
  EXPECT_THAT(ucn::gShotProgramText, ::testing::StartsWith("Ratio : S1: 1, S2: 1, S3: 1\r\n"));
  // Closing in shot mode only minimises.
  w->close();
  EXPECT_NE(Mix1::instance(), nullptr);
  ucn::LeaveShotMode(ucn::Shots());
  EXPECT_TRUE(w->cauto->isEnabled());
  // No longer above every window once shot mode ends; the menu command brings it back on top.
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  programs::OpenRatioWindow(fxtest::InstalledController());
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(RatioWindowTest, ControllerFaultGivesNoShotMode) {
  Mix1* w = open();
  model([](sim::UcnControllerModel& m) { m.faults.wrongSum = true; });
  w->cauto->click();
  EXPECT_FALSE(ucn::Shots().shotModeOn());
  EXPECT_TRUE(boxes.sawText("The mixing program could not be loaded into the UCN."));
  // Syringes not referenced: one message, nothing downloaded.
  model([](sim::UcnControllerModel& m) { m.faults.wrongSum = false; });
  boxes.clear();
  ucn::LinkOf(ucn::Shots()).SyringePositions[1] = -1;
  EXPECT_FALSE(w->DoShot(true, false));
  EXPECT_TRUE(boxes.sawText("You must do syringes references before running "));
}

// A ratio window handed a controller of its own, none installed for the process: Ready connects
// the controller it was handed, which is not the one whose link can be opened, and refuses with
// the message; nothing reaches for an installed one.
TEST_F(RatioWindowTest, ReadyOverAHandedControllerThatCannotConnectRefuses) {
  ucn::ShotController own;
  {
    const fxtest::NothingInstalled nothingInstalled;
    programs::OpenRatioWindow(&own);
    Mix1* w = Mix1::instance();
    ASSERT_NE(w, nullptr);
    boxes.clear();
    w->cauto->click();
    EXPECT_TRUE(boxes.sawText("Impossible to establish connection with UCN Device"));
    EXPECT_FALSE(own.shotModeOn());
    programs::CloseRatioWindow();
    QApplication::processEvents();
  }
}

TEST_F(RatioWindowTest, RatioFilesLoadHerePhaseFilesDoNot) {
  ucn::gMixingProgram.ratios = {0, 2, 1, 1, 1, 1};
  ucn::gMixingProgram.fluxMaxTotal = 8;
  programs::gMix1Open = -1;
  const std::string ratio = dir.file("r.HV3A");
  fxtest::WriteBytes(ratio, programs::RatioProgramText(ucn::gMixingProgram));
  programs::gMix1Open = 0;
  ucn::InitRatioProgram();
  programs::ReadProgramFile(ratio, "r.HV3A", fxtest::InstalledController());
  Mix1* w = Mix1::instance();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Textratio[1]->text(), "2");
  EXPECT_EQ(w->windowTitle(), "Mixing sequence - r.HV3A");
  const std::string phase = dir.file("p.HV3");
  fxtest::WriteBytes(phase, "HVX-3 /S ASCII FILE\r\nSYRINGES CONTENTS\r\n");
  boxes.clear();
  programs::ReadProgramFile(phase, "p.HV3", fxtest::InstalledController());
  EXPECT_THAT(boxes.texts(), ::testing::ElementsAre("This file is not valid in this mode."));
  EXPECT_EQ(w->Textratio[1]->text(), "2");
}

// Load over a changed ratio program asks first: Cancel keeps the ratios as typed, No reads the
// file in their place.
TEST_F(RatioWindowTest, LoadOverAChangedProgramAsksFirst) {
  ucn::gMixingProgram.ratios = {0, 2, 1, 1, 1, 1};
  programs::gMix1Open = -1;
  static std::string ratio;
  ratio = dir.file("r.HV3A");
  fxtest::WriteBytes(ratio, programs::RatioProgramText(ucn::gMixingProgram));
  programs::gMix1Open = 0;
  ucn::InitRatioProgram();
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  programs::gProgramFileDialogs.open = [](QWidget*, const std::string&, const std::string&) {
    return ratio;
  };
  for (const platform::MsgResult answer : {platform::MsgResult::Cancel, platform::MsgResult::No}) {
    SCOPED_TRACE(answer == platform::MsgResult::No ? "No" : "Cancel");
    w->Textratio[1]->setText("5");
    ASSERT_NE(ucn::gMixingProgram.modified, 0);
    boxes.clear();
    boxes.answer(answer);
    w->bloadad->click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Do you want to save program file ?"});
    ASSERT_EQ(Mix1::instance(), w);
    EXPECT_EQ(w->Textratio[1]->text(), answer == platform::MsgResult::Cancel ? "5" : "2");
  }
  programs::gProgramFileDialogs = {};
}

TEST_F(RatioWindowTest, OpensShowingTheTotalFlowTheSyringesCanGive) {
  ucn::gMixingProgram.fluxMaxTotal = 100;  // far more than the syringes can push
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  const float total = ucn::gMixingProgram.fluxMaxTotal;
  EXPECT_LT(total, 100);
  EXPECT_EQ(w->lmaxflow->text().toStdString(), core::FormatWithDot(total, "0.00"));
  double sum = 0;
  for (int k = 1; k <= ucn::gSyringeCount; ++k) sum += w->lflowsyr[k]->text().toDouble();
  EXPECT_NEAR(sum, total, 0.02);
}

TEST_F(RatioWindowTest, SaveAsGivesTheRatioExtensionToAPlainName) {
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  static std::string typed;
  typed = dir.file("ratio1");
  programs::gProgramFileDialogs.save = [](QWidget*, const std::string&, const std::string&) {
    return typed;
  };
  w->bsaveasad->click();
  programs::gProgramFileDialogs = {};
  const std::string saved = typed + "." + programs::ProgramFileCode(true);
  EXPECT_EQ(programs::ProgramFileCode(true), "HV3A");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(saved)));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(typed)));
  EXPECT_EQ(ucn::gMixingProgram.filePath, saved);
  EXPECT_EQ(w->windowTitle(), "Mixing sequence - ratio1.HV3A");
  // A name on the disk is UTF-8: the caption shows it as the messages do.
  typed = dir.file("caf\xC3\xA9");
  programs::gProgramFileDialogs.save = [](QWidget*, const std::string&, const std::string&) {
    return typed;
  };
  w->bsaveasad->click();
  programs::gProgramFileDialogs = {};
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Mixing sequence - caf\xC3\xA9.HV3A"));
  // A name that has its own extension keeps it.
  EXPECT_EQ(programs::WithProgramExtension(dir.file("r.txt"), true), dir.file("r.txt"));
}

// The ratio window's own file dialogs (no test seam): they start in the folder last used, whose
// name has an accent, and give back the name chosen as the disk holds it (UTF-8 bytes).
TEST_F(RatioWindowTest, TheFileDialogsKeepTheNamesBytes) {
  const std::string folder = dir.file("caf\xC3\xA9");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  ucn::gProgramSaveFolder = ucn::gProgramLoadFolder = folder;
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("ratio1.HV3A"));
    w->bsaveasad->click();
    EXPECT_EQ(answer.shownFolder.toStdString(), folder);
  }
  EXPECT_EQ(ucn::gMixingProgram.filePath, folder + "/ratio1.HV3A");
  EXPECT_TRUE(std::filesystem::exists(folder + "/ratio1.HV3A"));
  ucn::gMixingProgram.filePath.clear();
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("ratio1.HV3A"));
    w->bloadad->click();
    EXPECT_EQ(answer.shownFolder.toStdString(), folder);
  }
  EXPECT_EQ(ucn::gProgramLoadFolder, folder);
  EXPECT_EQ(ucn::gMixingProgram.filePath, folder + "/ratio1.HV3A") << "the file is read";
}

// A ratio program chosen by a name relative to the working folder: the next dialogs start in
// that folder as the disk names it, whether its name is UTF-8 or not.
TEST_F(RatioWindowTest, TheNextDialogsStartInTheFolderAsTheDiskNamesIt) {
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  programs::gProgramFileDialogs.save = [](QWidget*, const std::string&, const std::string&) {
    return std::string("r.HV3A");
  };
  programs::gProgramFileDialogs.open = [](QWidget*, const std::string&, const std::string&) {
    return std::string("r.HV3A");
  };
  for (const char* name : {"caf\xC3\xA9", "caf\xE9"}) {
    SCOPED_TRACE(name);
    const std::string folder = dir.file(name);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    fxtest::InWorkingFolder here(folder);
    const std::string bytes = std::filesystem::current_path().string();
    w->bsaveasad->click();
    EXPECT_EQ(ucn::gMixingProgram.filePath, "r.HV3A");
    EXPECT_EQ(ucn::gProgramSaveFolder, bytes);
    w->bloadad->click();
    EXPECT_EQ(ucn::gProgramLoadFolder, bytes);
  }
  programs::gProgramFileDialogs = {};
}

// Save As onto the ratio program's own file after another program wrote it asks first, whether
// the program was saved there or read from it.
TEST_F(RatioWindowTest, ASaveOverItsFileAnotherProgramChangedAsksFirst) {
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  static std::string path;
  path = dir.file("r.HV3A");
  programs::gProgramFileDialogs.save = [](QWidget*, const std::string&, const std::string&) {
    return path;
  };
  programs::gProgramFileDialogs.open = [](QWidget*, const std::string&, const std::string&) {
    return path;
  };
  w->bsaveasad->click();
  ASSERT_EQ(ucn::gMixingProgram.filePath, path);
  const auto saveAs = [&] { w->bsaveasad->click(); };
  {
    SCOPED_TRACE("saved there");
    fxtest::ExpectASaveOverAChangedFileAsks(path, ucn::MixerName(), saveAs,
                                            data::ReplaceExistingFileQuestion(path));
  }
  {
    SCOPED_TRACE("read from it");
    ucn::gMixingProgram.filePath.clear();
    w->bloadad->click();
    ASSERT_EQ(ucn::gMixingProgram.filePath, path);
    fxtest::ExpectASaveOverAChangedFileAsks(path, ucn::MixerName(), saveAs,
                                            data::ReplaceExistingFileQuestion(path));
  }
  programs::gProgramFileDialogs = {};
}

// Qt sets the C library's locale from the user's environment: under a German one the window
// shows what it shows under the "C" locale, and writes the same program file.
TEST_F(RatioWindowTest, ACommaLocaleShowsAndWritesWhatTheCLocaleDoes) {
  ucn::gMixingProgram.ratios = {0, 1, 2.5f, 0.5f, 1, 1};
  ucn::gMixingProgram.fluxMaxTotal = 4.5f;
  static std::string target;
  programs::gProgramFileDialogs.save = [](QWidget*, const std::string&, const std::string&) {
    return target;
  };
  auto session = [this](const std::string& name) {
    ucn::gMixingProgram.nbStepsUp = 10;
    Mix1* w = open();
    std::vector<std::string> shown;
    if (!w) return std::make_pair(shown, std::string());
    w->Textratio[2]->setText(QStringLiteral("2.5"));
    w->tiniconc[1]->setText(QStringLiteral("12.5 mM"));
    w->DoShot(false, false);
    for (int k = 1; k <= 3; ++k) {
      shown.push_back(w->lvolsyr[k]->text().toStdString());
      shown.push_back(w->lflowsyr[k]->text().toStdString());
      shown.push_back(w->tfinconc[k]->text().toStdString());
    }
    for (QLabel* l : {w->Lvoltot, w->lmaxflow, w->ldeadtime})
      shown.push_back(l->text().toStdString());
    target = dir.file(name);
    w->bsaveasad->click();
    programs::CloseRatioWindow();
    QApplication::processEvents();
    return std::make_pair(shown, fxtest::ReadBytes(target));
  };
  const auto plain = session("c.HV3A");
  fxtest::CommaLocale comma;
  if (!comma.ok()) {
    programs::gProgramFileDialogs = {};
    GTEST_SKIP() << fxtest::kNoCommaLocaleText;
  }
  const auto german = session("comma.HV3A");
  programs::gProgramFileDialogs = {};
  ASSERT_FALSE(plain.first.empty());
  EXPECT_EQ(german.first, plain.first);
  EXPECT_FALSE(plain.second.empty());
  EXPECT_EQ(german.second, plain.second);
  EXPECT_NE(plain.second.find("RATIO2\t2.5\r\n"), std::string::npos) << plain.second;
  for (const std::string& text : german.first) EXPECT_EQ(text.find(','), std::string::npos) << text;
}

TEST_F(RatioWindowTest, AdvancedModeOnlyWhereAllowed) {
  ucn::gMixerModel = 6;
  EXPECT_EQ(open(), nullptr);
  EXPECT_TRUE(boxes.sawText("Advanced mode not allowed with " + ucn::gMixerModels[6].name));
}

// The window closes after the controller it was handed is no longer the program's (its end
// takes the controller out before the windows): its close asks nothing of the installed one.
TEST_F(RatioWindowTest, ClosesWithNoControllerInstalled) {
  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  ucn::gMixingProgram.modified = 0;
  {
    const fxtest::NothingInstalled nothingInstalled;
    EXPECT_TRUE(w->close());
    QApplication::processEvents();
  }
  EXPECT_EQ(Mix1::instance(), nullptr);
  EXPECT_EQ(programs::gMix1Open, 0);
}

// Every change of what the ratio program's file holds is asked about at the window's close: a
// ratio, a syringe's content or concentration typed, where the acquisition starts and how long
// before the stop, the volume, the total flow and its Default. Cancel keeps the window. Default
// over the default flow, or a time typed as it stood, changes nothing: no question.
TEST_F(RatioWindowTest, EveryChangeOfTheProgramIsAskedAboutAtTheClose) {
  const float defaultFlow = ucn::gCuvettes[static_cast<std::size_t>(std::clamp<int>(
                                               ucn::gSelectedCuvette, 0, ucn::kCuvetteCount - 1))]
                                .defaultTotalFlow;
  const struct {
    const char* what;
    std::function<void(Mix1&)> make;
    bool asked;
  } changes[] = {
      {"a ratio typed", [](Mix1& w) { w.Textratio[2]->setText("3"); }, true},
      {"a content typed", [](Mix1& w) { w.tcontent[1]->setText("buffer"); }, true},
      {"a concentration typed", [](Mix1& w) { w.tiniconc[1]->setText("10mM"); }, true},
      {"At stop", [](Mix1& w) { w.checkatstop->click(); }, true},
      {"the time before the stop typed", [](Mix1& w) { w.Textstop->setText("5"); }, true},
      {"more volume", [](Mix1& w) { w.volplus->click(); }, true},
      {"more flow", [](Mix1& w) { w.flowplus->click(); }, true},
      {"Default over another flow",
       [&](Mix1& w) {
         ucn::gMixingProgram.fluxMaxTotal = defaultFlow + 1;
         w.Command1->click();
       },
       true},
      {"Default over the default flow",
       [&](Mix1& w) {
         ucn::gMixingProgram.fluxMaxTotal = defaultFlow;
         w.Command1->click();
       },
       false},
      {"the time before the stop typed as it stood",
       [](Mix1& w) { w.Textstop->setText("0" + w.Textstop->text()); }, false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    QPointer<Mix1> w = open();
    ASSERT_NE(w, nullptr);
    ucn::gMixingProgram.modified = 0;
    c.make(*w);
    boxes.clear();
    if (c.asked) boxes.answer(platform::MsgResult::Cancel);
    w->close();
    QApplication::processEvents();
    if (c.asked) {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Do you want to save program file ?"});
      EXPECT_FALSE(w.isNull());
      EXPECT_EQ(Mix1::instance(), w.data());
      programs::CloseRatioWindow();
      QApplication::processEvents();
    } else {
      EXPECT_THAT(boxes.texts(), ::testing::IsEmpty());
      EXPECT_EQ(Mix1::instance(), nullptr);
    }
  }
}

// Kept above the other windows, the ratio window opens clear of the main window's menus and
// toolbar and of the buttons of a kinetics window at the area's top-left, where it would otherwise
// open; without a window manager nobody could move it off them.
TEST_F(RatioWindowTest, OpensClearOfTheMainWindowsControls) {
  QMainWindow main;
  main.menuBar()->addMenu(QStringLiteral("&File"));
  QToolBar* toolbar = main.addToolBar(QStringLiteral("Stopped flow"));
  toolbar->addWidget(new QPushButton(QStringLiteral("Syringes")));
  auto* area = new QMdiArea;
  main.setCentralWidget(area);
  main.setGeometry(main.screen()->availableGeometry());
  main.show();
  auto* kinetics = new QWidget;
  int x = 4;
  for (const char* text : {"Acquisition Setup", "Run", "Now", "End"}) {
    auto* b = new QPushButton(QString::fromLatin1(text), kinetics);
    b->setGeometry(x, 4, 70, 24);
    x += 72;
  }
  QMdiSubWindow* sub = area->addSubWindow(kinetics);
  sub->setGeometry(0, 0, 420, 300);
  sub->show();
  QApplication::processEvents();
  struct RestoreHook {
    ~RestoreHook() { graph::gMainWindowHooks.mdiArea = nullptr; }
  } restore;
  graph::gMainWindowHooks.mdiArea = [area] { return area; };

  Mix1* w = open();
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  const auto global = [](const QWidget* c) { return QRect(c->mapToGlobal(QPoint(0, 0)), c->size()); };
  std::vector<QRect> controls = {global(main.menuBar()), global(toolbar)};
  for (const QPushButton* b : area->findChildren<QPushButton*>()) controls.push_back(global(b));
  const QRect frame = w->frameGeometry();
  for (const QRect& r : controls)
    EXPECT_FALSE(frame.intersects(r))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height() << " over " << r.x() << "," << r.y() << " " << r.width() << "x"
        << r.height();
  EXPECT_TRUE(w->screen()->availableGeometry().contains(frame.topLeft()));
  programs::CloseRatioWindow();
  QApplication::processEvents();
}

// Its menu command pressed while it is open minimises the ratio window the user sees, and brings
// forward, at its normal size and above the other windows, one the user cannot see or one
// maximised over the main window's commands.
TEST_F(RatioWindowTest, ItsCommandMinimisesItInSightAndBringsItForwardOtherwise) {
  enum Before { Nothing, Maximised, Covered };
  const struct {
    const char* name;
    Before before;
    bool forward;
  } cases[] = {
      {"in sight", Nothing, false},
      {"maximised", Maximised, true},
      {"covered by a window shown over it", Covered, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mix1* w = open();
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    QWidget cover(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    if (c.before == Maximised) w->showMaximized();
    if (c.before == Covered) {
      cover.setGeometry(w->frameGeometry().adjusted(-20, -20, 20, 20));
      cover.show();
    }
    QApplication::processEvents();
    programs::OpenRatioWindow(fxtest::InstalledController());
    QApplication::processEvents();
    EXPECT_EQ(w->isMinimized(), !c.forward);
    if (c.forward) {
      EXPECT_FALSE(w->isMaximized());
      EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    programs::CloseRatioWindow();
    QApplication::processEvents();
  }
}

}  // namespace
