// The Peltier controller window driven through its controls, its clock ticked by hand.

#include "titrator/ui/peltier_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include "app/instrument_bench.h"
#include "app/sim_bench.h"
#include "changed_file_save.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "fake_peltier_link.h"
#include "file_dialog_answerer.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/peltier_menu_items.h"
#include "msgbox_answerer.h"
#include "pdf_answerer.h"
#include "pdf_words.h"
#include "plain_user.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "scaled_font.h"
#include "test_paths.h"
#include "tests/daq/board_fixture.h"
#include "titrator/peltier.h"
#include "titrator/titrator_state.h"

namespace {

using fxtest::MsgBoxAnswerer;

class TempRegTest : public fxtest::BoardFixture {
 protected:
  TempRegTest() {
    titrator::SetPeltierLaw();
    core::gExternalDeviceInstalled = -1;  // the set-point on analog output "1"
    main.setObjectName(QStringLiteral("startMDI"));
    peltierItem = main.menuBar()->addAction(QStringLiteral("&Peltier temperature controller"));
    graph::PeltierItems().follow(peltierItem);
    window = new titrator::TempReg(link);
    window->Timer1.stop();  // ticks come from the test
    board.clearLog();
  }
  ~TempRegTest() override {
    if (window) {
      window->Sequence.SequenceSaved = true;
      window->close();
    }
    titrator::ResetTitratorState();
  }
  double lastVolts() const {
    return board.analogWrites().empty() ? -1 : board.analogWrites().back().volts;
  }
  void type(QLineEdit* box, const char* text) {
    box->setText(QString::fromLatin1(text));
    emit box->returnPressed();
  }
  // A ramp created from the "Create sequence" boxes.
  void createRamp(const char* start, const char* stop, const char* step, const char* duration) {
    window->tstart->setText(QString::fromLatin1(start));
    window->tstop->setText(QString::fromLatin1(stop));
    window->tstep->setText(QString::fromLatin1(step));
    window->tdur->setText(QString::fromLatin1(duration));
    window->Commandok_Click();
  }
  QMainWindow main;
  QAction* peltierItem;
  fxtest::FakePeltierLink link{{.analogOutput1 = true}};
  QPointer<titrator::TempReg> window;
  fxtest::TempDir dir;
};

TEST_F(TempRegTest, AWindowTornDownWithoutClosingGivesThePeltierItemsBack) {
  ASSERT_FALSE(peltierItem->isEnabled());
  delete window.data();  // its frame went away: no close event
  EXPECT_TRUE(peltierItem->isEnabled());
  EXPECT_TRUE(graph::PeltierItems().enabled());  // and a window built later starts with it on
}

TEST_F(TempRegTest, OpenDisablesThePeltierItemsAndClosingResetsTheSetPoint) {
  EXPECT_FALSE(peltierItem->isEnabled());
  type(window->tref, "35");
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 35);
  EXPECT_NEAR(lastVolts(), titrator::PeltierCelsiusToVolts(35), 1e-6);
  {
    MsgBoxAnswerer boxes;
    type(window->tref, "150");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Temperature out of bounds"});
    EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 35);
  }
  // A running sequence ends with the window; the controller goes back to 20 °C.
  window->brun_Click();
  window->close();
  EXPECT_TRUE(peltierItem->isEnabled());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 20);
  EXPECT_NEAR(lastVolts(), titrator::PeltierCelsiusToVolts(20), 1e-6);
}

// A number pasted into a box (its keys take digits, "-" and ".") that single precision cannot hold
// is refused, naming the box, and nothing changes: a set point of 1e39 became 0 °C and was sent, a
// phase's temperature of 1e39 became 0 °C, a ramp starting at 1e39 started at 0 °C; one beyond
// the range of a double (1e400) became 0 °C without a word.
TEST_F(TempRegTest, APastedNumberSinglePrecisionCannotHoldIsRefused) {
  const std::string beyond = " lies beyond the range of single-precision numbers.";
  type(window->tref, "35");
  createRamp("20", "30", "2", "2");
  ASSERT_EQ(window->Sequence.SequenceCount, 6);
  for (const std::string pasted : {"1e39", "1e400"}) {
    SCOPED_TRACE(pasted);
    board.clearLog();
    {
      MsgBoxAnswerer boxes;
      type(window->tref, pasted.c_str());
      EXPECT_EQ(boxes.texts(),
                std::vector<std::string>{"The value " + pasted + " of Reference" + beyond});
      EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 35);
      EXPECT_TRUE(board.analogWrites().empty());
    }
    {
      MsgBoxAnswerer boxes;
      type(window->Temper[1], pasted.c_str());
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The value " + pasted +
                                                        " of the temperature of phase 2" + beyond});
      EXPECT_FLOAT_EQ(window->Sequence.phase(2).Temperature, 22);
      EXPECT_EQ(window->Temper[1]->text(), "22");
    }
    {
      MsgBoxAnswerer boxes;
      window->tstart->setText(QString::fromStdString(pasted));
      window->Commandok_Click();
      EXPECT_EQ(boxes.texts(),
                std::vector<std::string>{"The value " + pasted + " of Start" + beyond});
      EXPECT_FLOAT_EQ(window->Sequence.phase(1).Temperature, 20);
    }
  }
}

TEST_F(TempRegTest, RampRunsOnTheClockWithPauseAndStop) {
  createRamp("20", "30", "2", "2");
  EXPECT_EQ(window->Sequence.SequenceCount, 6);
  EXPECT_EQ(window->Temper[5]->text(), "30");
  EXPECT_EQ(window->phnb[5]->text(), "6");
  EXPECT_FALSE(window->time[6]->isEnabled());

  window->brun_Click();
  EXPECT_EQ(window->Labelstate->text(), "Running");
  EXPECT_FALSE(window->brun->isEnabled());
  EXPECT_FALSE(window->Framesq->isEnabled());
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 20);
  titrator::gPeltierTemperature = 21.456f;
  window->tick();
  EXPECT_EQ(window->tmeas->text(), "21.46");
  EXPECT_EQ(window->labelph->text(), "Phase 1    Time : 1 s");
  window->tick();
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 22);
  EXPECT_EQ(window->tref->text(), "22");
  EXPECT_EQ(window->phnb[1]->palette().color(QPalette::Base), QColor(255, 255, 192));
  EXPECT_EQ(window->phnb[0]->palette().color(QPalette::Base), QColor(224, 224, 224));
  window->bpause_Click();
  EXPECT_EQ(window->Labelstate->text(), "Paused");
  for (int i = 0; i < 5; ++i) window->tick();
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 22);
  window->bpause_Click();
  for (int i = 0; i < 20; ++i) window->tick();
  // The end: stopped, the last set-point kept.
  EXPECT_EQ(window->Labelstate->text(), "Stopped");
  EXPECT_EQ(window->labelph->text(), "");
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 30);
}

// A ramp from -10 °C by -0.25 °C: its second phase, -10.25 °C, shows whole in its five-character
// box (cut, it read back -10.2 when the box lost the focus), and a box left or entered unchanged
// keeps its value. Running, the set-point box shows -10.25 to the tenth: Enter on it keeps the
// set-point (read back from its text it became -10.3); a set-point typed is taken as typed.
TEST_F(TempRegTest, ABoxNobodyChangedKeepsTheValueItShows) {
  window->tstart->setText("-10");
  window->tstop->setText("-11");
  window->tstep->setText("-0.25");
  window->tdur->setText("5");
  window->Commandok_Click();
  ASSERT_EQ(window->Sequence.SequenceCount, 5);
  QLineEdit* temperature = window->Temper[1];
  EXPECT_EQ(temperature->text(), "-10.25");
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(temperature, &out);
  EXPECT_FLOAT_EQ(window->Sequence.phase(2).Temperature, -10.25f);
  emit temperature->returnPressed();
  EXPECT_FLOAT_EQ(window->Sequence.phase(2).Temperature, -10.25f);
  EXPECT_EQ(window->Temper[1]->text(), "-10.25");

  window->brun_Click();
  for (int i = 0; i < 5; ++i) window->tick();
  ASSERT_FLOAT_EQ(titrator::gPeltierSetPoint, -10.25f);
  ASSERT_EQ(window->tref->text(), "-10.3");
  const double volts = lastVolts();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(window->tref, &enter);
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, -10.25f);
  EXPECT_DOUBLE_EQ(lastVolts(), volts);
  window->tref->selectAll();
  for (const char* c : {"-", "1", "0", ".", "3"}) {
    QKeyEvent key(QEvent::KeyPress, c[0], Qt::NoModifier, QString::fromLatin1(c));
    QCoreApplication::sendEvent(window->tref, &key);
  }
  QCoreApplication::sendEvent(window->tref, &enter);
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, -10.3f);
}

// The duration boxes hold whole seconds: a decimal mark, and the decimals typed after it, are
// refused with a beep as in every whole-number box; other keys are dropped silently.
TEST_F(TempRegTest, DurationBoxesRefuseADecimalMarkWithABeep) {
  int beeps = 0;
  const auto previous = platform::SetBeepHandler([&beeps] { ++beeps; });
  window->mcreate->trigger();
  for (QLineEdit* box : {window->tdur, window->time[0]}) {
    SCOPED_TRACE(box->objectName().toStdString());
    box->setFocus();
    box->clear();
    beeps = 0;
    for (const char* c : {"6", ",", "5", "x", "0", ".", "2"}) {
      QKeyEvent event(QEvent::KeyPress, c[0], Qt::NoModifier, QString::fromLatin1(c));
      QCoreApplication::sendEvent(box, &event);
    }
    EXPECT_EQ(box->text(), "60");
    EXPECT_EQ(beeps, 4);
  }
  platform::SetBeepHandler(previous);
}

TEST_F(TempRegTest, SaveLoadAndPrint) {
  const std::string path = dir.file("two.tpr");
  window->chooseFile = [&](bool) { return path; };
  window->Sequence.Phases = {{}, {60, 20}, {120, 37.5f}};
  window->Sequence.SequenceCount = 2;
  window->Sequence.SequenceSaved = false;
  ASSERT_TRUE(window->SaveSequenceAs());
  EXPECT_EQ(fxtest::ReadBytes(path), "Temperature Regulator File\r\n60\t20\r\n120\t37.5\r\n");
  EXPECT_EQ(window->Framesq->title(), "Sequence  (two.tpr)");
  EXPECT_EQ(titrator::gSequenceFolder, dir.path().string());

  window->Sequence.NewSequence();
  ASSERT_TRUE(window->ITLoadFile());
  EXPECT_EQ(window->Sequence.SequenceCount, 2);
  EXPECT_EQ(window->Temper[1]->text(), "37.5");
  EXPECT_EQ(window->Framesq->title(), "sequence :  (two.tpr)");

  // A failed Save keeps the old file and says so.
  window->Sequence.SequenceFileName = dir.file("gone/two.tpr");
  {
    MsgBoxAnswerer boxes;
    EXPECT_FALSE(window->mSave_Click());
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Can not write file " + dir.file("gone/two.tpr") +
                                       "\rThe folder does not exist."});
  }

  // Cancelling the question before a load changes nothing.
  window->Sequence.SequenceSaved = false;
  {
    MsgBoxAnswerer boxes({platform::MsgResult::Cancel});
    EXPECT_FALSE(window->ITLoadFile());
    EXPECT_EQ(window->Sequence.SequenceCount, 2);
  }
  fxtest::WriteBytes(dir.file("other.tpr"), "Something else\r\n1\t2\r\n");
  window->chooseFile = [&](bool) { return dir.file("other.tpr"); };
  window->Sequence.SequenceSaved = true;
  {
    MsgBoxAnswerer boxes;
    EXPECT_FALSE(window->ITLoadFile());
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Selected file is not a Temperature Regulator file"});
    EXPECT_EQ(boxes.shown()[0].title, "Temperature controller");
  }
  // A phase whose number a single cannot hold refuses the file, where it loaded as 0 °C.
  fxtest::WriteBytes(dir.file("hot.tpr"), "Temperature Regulator File\r\n60\t1e39\r\n");
  window->chooseFile = [&](bool) { return dir.file("hot.tpr"); };
  {
    MsgBoxAnswerer boxes;
    EXPECT_FALSE(window->ITLoadFile());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The value 1e39 of the temperature on line "
                                                      "2 lies beyond the range of "
                                                      "single-precision numbers."});
    EXPECT_EQ(window->Sequence.SequenceCount, 2);
  }
  // Lines a spreadsheet wrote with "," between their fields: refused naming the first, where it
  // loaded 60.2 s and 120.37 s at 0 \xB0C.
  fxtest::WriteBytes(dir.file("comma.tpr"), "Temperature Regulator File\r\n60,20\r\n120,37\r\n");
  window->chooseFile = [&](bool) { return dir.file("comma.tpr"); };
  {
    MsgBoxAnswerer boxes;
    EXPECT_FALSE(window->ITLoadFile());
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Line 2 of the file, 60,20, is not a duration "
                                       "and a temperature separated by a TAB."});
    EXPECT_EQ(window->Sequence.SequenceCount, 2);
  }

  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.file("print.pdf")));
  window->PrintSequence(printer);
  QProcess text;
  text.start(QStringLiteral("pdftotext"),
             {QString::fromStdString(dir.file("print.pdf")), QStringLiteral("-")});
  if (!text.waitForFinished(20000) || text.exitCode() != 0) GTEST_SKIP() << "no pdftotext";
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  // (The PDF text may join "fi" into one glyph and lay the tab columns out apart.)
  EXPECT_TRUE(out.contains(QStringLiteral("Peltier temperature controller"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("Phase : 2"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("120 s"))) << out.toStdString();
  EXPECT_TRUE(
      out.contains(QString::fromUtf8("37.5 \xC2\xB0"
                                     "C")))
      << out.toStdString();
}

// The sequence's frame names its file as every name is shown: the disk's bytes, UTF-8 or not.
TEST_F(TempRegTest, TheFrameShowsTheFilesNameAsTheDiskHoldsIt) {
  const struct {
    const char* name;
    const char* shown;  // UTF-8
  } cases[] = {{"caf\xC3\xA9.tpr", "caf\xC3\xA9.tpr"},
               {"caf\xE9.tpr", "caf\xC3\xA9.tpr"},
               {"\xC5\x82\xC3\xB3"
                "d\xC5\xBA.tpr",
                "\xC5\x82\xC3\xB3"
                "d\xC5\xBA.tpr"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    window->chooseFile = [&](bool) { return path; };
    window->Sequence.Phases = {{}, {60, 20}};
    window->Sequence.SequenceCount = 1;
    window->Sequence.SequenceFileName.clear();
    ASSERT_TRUE(window->SaveSequenceAs());
    EXPECT_EQ(window->Framesq->title(),
              QString::fromUtf8("Sequence  (") + QString::fromUtf8(c.shown) + ")");
    ASSERT_TRUE(window->ITLoadFile());
    EXPECT_EQ(window->Framesq->title(),
              QString::fromUtf8("sequence :  (") + QString::fromUtf8(c.shown) + ")");
  }
}

// Save over the sequence's file after another program wrote it asks first; Save As onto it too.
TEST_F(TempRegTest, ASaveOverItsFileAnotherProgramChangedAsksFirst) {
  const std::string path = dir.file("seq.tpr");
  window->chooseFile = [&](bool) { return path; };
  window->Sequence.Phases = {{}, {60, 20}, {120, 37.5f}};
  window->Sequence.SequenceCount = 2;
  ASSERT_TRUE(window->SaveSequenceAs());
  {
    SCOPED_TRACE("Save");
    fxtest::ExpectASaveOverAChangedFileAsks(path, titrator::kTemperatureControllerTitle,
                                            [&] { window->mSave_Click(); });
  }
  {
    SCOPED_TRACE("Save As, after a load");
    window->Sequence.NewSequence();
    ASSERT_TRUE(window->ITLoadFile());
    fxtest::ExpectASaveOverAChangedFileAsks(
        path, titrator::kTemperatureControllerTitle, [&] { window->SaveSequenceAs(); },
        data::ReplaceExistingFileQuestion(path));
  }
}

// Save As to a name a file has: the file is replaced once the user agreed to, and only as it was
// then; another program's rewrite while the question was open is asked about again, and a No
// keeps it.
TEST_F(TempRegTest, SaveAsReplacesOnlyTheFileTheUserAgreedToReplace) {
  const std::string path = dir.file("x.tpr");
  fxtest::WriteBytes(path, "Temperature Regulator File\r\n30\t55\r\n");
  const std::string rewritten = "Temperature Regulator File\r\n30\t66\r\n";
  window->chooseFile = [&](bool) { return path; };
  window->Sequence.Phases = {{}, {60, 20}};
  window->Sequence.SequenceCount = 1;
  {
    MsgBoxAnswerer boxes;
    boxes.answerWith([&] {
      EXPECT_TRUE(fxtest::WriteOverKeepingTimes(path, rewritten));
      return platform::MsgResult::Yes;
    });
    boxes.answer(platform::MsgResult::No);
    EXPECT_FALSE(window->SaveSequenceAs());
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{data::ReplaceExistingFileQuestion(path),
                                                       data::ChangedWhileAskedQuestion(path)}));
    EXPECT_EQ(fxtest::ReadBytes(path), rewritten);
    EXPECT_TRUE(window->Sequence.SequenceFileName.empty());
  }
  MsgBoxAnswerer yes({platform::MsgResult::Yes});
  EXPECT_TRUE(window->SaveSequenceAs());
  EXPECT_EQ(yes.texts(), std::vector<std::string>{data::ReplaceExistingFileQuestion(path)});
  EXPECT_EQ(fxtest::ReadBytes(path), "Temperature Regulator File\r\n60\t20\r\n");
}

// A file Load refuses says why before any question and leaves the unsaved sequence as it was (a
// title line alone included); a file read whole asks first, and a Yes that saves the sequence
// into that very file loads the file as saved.
TEST_F(TempRegTest, ARefusedLoadIsSaidBeforeAnyQuestionAndKeepsTheSequence) {
  const std::string path = dir.file("seq.tpr");
  fxtest::WriteBytes(path, "Temperature Regulator File\r\n60\t20\r\n30\t40\r\n");
  const std::string empty = dir.file("empty.tpr"), title = dir.file("title.tpr"),
                    other = dir.file("other.tpr");
  fxtest::WriteBytes(empty, "");
  fxtest::WriteBytes(title, "Temperature Regulator File\r\n");
  fxtest::WriteBytes(other, "Something else\r\n1\t2\r\n");
  std::string chosen = path;
  window->chooseFile = [&](bool save) { return save ? std::string() : chosen; };
  ASSERT_TRUE(window->ITLoadFile());
  const struct {
    const char* what;
    std::string path;
    std::string message;
  } files[] = {
      {"missing", dir.file("gone.tpr"), "File not found"},
      {"empty", empty, "Empty file"},
      {"its title line alone", title, "Empty file"},
      {"another file", other, "Selected file is not a Temperature Regulator file"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    type(window->Temper[0], "35");
    ASSERT_FALSE(window->Sequence.SequenceSaved);
    chosen = f.path;
    MsgBoxAnswerer boxes({platform::MsgResult::Cancel});
    EXPECT_FALSE(window->ITLoadFile());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{f.message});
    EXPECT_EQ(window->Sequence.SequenceCount, 2);
    EXPECT_EQ(window->Sequence.phase(1).Temperature, 35);
    EXPECT_EQ(window->Temper[0]->text(), "35");
    EXPECT_FALSE(window->Sequence.SequenceSaved);
    EXPECT_EQ(window->Sequence.SequenceFileName, path);
  }
  chosen = path;
  MsgBoxAnswerer yes({platform::MsgResult::Yes});
  EXPECT_TRUE(window->ITLoadFile());
  EXPECT_EQ(yes.texts(), std::vector<std::string>{"Save previous sequence before load ?"});
  EXPECT_EQ(fxtest::ReadBytes(path), "Temperature Regulator File\r\n60\t35\r\n30\t40\r\n");
  EXPECT_EQ(window->Temper[0]->text(), "35");
  EXPECT_TRUE(window->Sequence.SequenceSaved);
}

// An unsaved sequence whose save, asked for before a load or at the close, wrote nothing (the
// user cancelled the file dialog, kept the file another program changed, or the write failed and
// said why) stays: the load does not go on and the window stays open, the sequence still unsaved.
TEST_F(TempRegTest, AnUnsavedSequenceStaysWhenItsSaveWroteNothing) {
  window->show();
  const std::string path = dir.file("seq.tpr");
  const std::string other = dir.file("other.tpr");
  fxtest::WriteBytes(other, "Temperature Regulator File\r\n30\t55\r\n");
  std::string saveTo = path;
  window->chooseFile = [&](bool save) { return save ? saveTo : other; };
  window->Sequence.Phases = {{}, {60, 20}};
  window->Sequence.SequenceCount = 1;
  ASSERT_TRUE(window->SaveSequenceAs());
  fxtest::WriteBytes(path, fxtest::ReadBytes(path) + "\r\n");
  const std::string theirs = fxtest::ReadBytes(path);
  const std::string gone = dir.file("gone/seq.tpr");
  const struct {
    const char* what;
    bool close;  // else a load
    std::string target;
    platform::MsgResult second;
    std::string secondText;
  } cases[] = {
      {"load, No to the change", false, path, platform::MsgResult::No,
       data::ChangedOnDiskQuestion(path)},
      {"load, a write into a folder that is gone", false, gone, platform::MsgResult::Ok,
       "Can not write file " + gone + "\rThe folder does not exist."},
      {"close, No to the change", true, path, platform::MsgResult::No,
       data::ChangedOnDiskQuestion(path)},
      {"close, a write into a folder that is gone", true, gone, platform::MsgResult::Ok,
       "Can not write file " + gone + "\rThe folder does not exist."},
      {"load, the file dialog cancelled", false, "", platform::MsgResult::Ok, ""},
      {"close, the file dialog cancelled", true, "", platform::MsgResult::Ok, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window->Sequence.Phases = {{}, {60, 20}, {30, 40}};
    window->Sequence.SequenceCount = 2;
    window->Sequence.SequenceSaved = false;
    window->Sequence.SequenceFileName = c.close ? path : c.target;
    saveTo = c.target;
    // The close's Save As names a file that is there: whether to replace it comes first.
    const bool replaceAsked = c.close && c.target == path;
    MsgBoxAnswerer boxes({platform::MsgResult::Yes});
    if (replaceAsked) boxes.answer(platform::MsgResult::Yes);
    boxes.answer(c.second);
    if (c.close) {
      window->close();
      QApplication::processEvents();
    } else {
      EXPECT_FALSE(window->ITLoadFile());
    }
    std::vector<std::string> asked = {c.close ? "Save sequence before exiting ?"
                                              : "Save previous sequence before load ?"};
    if (replaceAsked) asked.push_back(data::ReplaceExistingFileQuestion(path));
    if (!c.secondText.empty()) asked.push_back(c.secondText);
    EXPECT_EQ(boxes.texts(), asked);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Sequence.SequenceCount, 2);
    EXPECT_FALSE(window->Sequence.SequenceSaved);
    EXPECT_EQ(window->Framesq->title(), "Sequence  (seq.tpr)");
    EXPECT_EQ(fxtest::ReadBytes(path), theirs);
  }
}

// Every change a user makes to a sequence read from its file is asked about at the window's close:
// a value typed into a box (Enter, or the focus leaving the box), a phase appended by Enter in the
// last temperature, Insert and Remove, a ramp. A Yes whose file dialog is cancelled keeps the
// window and the sequence. A box left as it was, or a value typed as it stood, changes nothing:
// the window closes without a question.
TEST_F(TempRegTest, EveryChangeOfTheSequenceIsAskedAboutAtTheClose) {
  window->show();
  const std::string path = dir.file("seq.tpr");
  fxtest::WriteBytes(path, "Temperature Regulator File\r\n60\t20\r\n30\t40\r\n");
  window->chooseFile = [&](bool save) { return save ? std::string() : path; };
  const auto leave = [](QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(box, &out);
  };
  const struct {
    const char* what;
    std::function<void()> make;
    bool asked;
  } changes[] = {
      {"a temperature typed", [&] { type(window->Temper[0], "35"); }, true},
      {"a duration typed", [&] { type(window->time[1], "45"); }, true},
      {"a value typed, the focus leaving its box",
       [&] {
         window->Temper[0]->setText("36");
         leave(window->Temper[0]);
       },
       true},
      {"a phase appended by Enter in the last temperature", [&] { type(window->Temper[1], "40"); },
       true},
      {"Insert phase", [&] { window->mInsertPhase->trigger(); }, true},
      {"Remove phase", [&] { window->mRemovePhase->trigger(); }, true},
      {"a ramp",
       [&] {
         window->tstart->setText("20");
         window->tstop->setText("30");
         window->tstep->setText("2");
         window->tdur->setText("60");
         window->Commandok_Click();
       },
       true},
      {"a box left as it was, a value typed as it stood",
       [&] {
         leave(window->Temper[0]);
         type(window->time[0], "60");
       },
       false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    window->Sequence.SequenceSaved = true;
    ASSERT_TRUE(window->ITLoadFile());
    c.make();
    MsgBoxAnswerer boxes({platform::MsgResult::Yes});
    window->close();
    QApplication::processEvents();
    if (!c.asked) {
      EXPECT_TRUE(boxes.texts().empty());
      EXPECT_TRUE(window.isNull() || !window->isVisible());
      break;
    }
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save sequence before exiting ?"});
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Sequence.SequenceSaved);
  }
}

// A value still being typed when the frame's close box (or Exit) comes is a change like one ended
// by Enter: no focus leaves the box, yet the question is asked and the value is in the sequence. A
// Yes whose file dialog is cancelled keeps the window; a No lets it close.
TEST_F(TempRegTest, AValueStillBeingTypedIsAskedAboutAtTheClose) {
  window->show();
  window->chooseFile = [](bool) { return std::string(); };
  const struct {
    const char* what;
    QLineEdit* box;
    const char* typed;
    float titrator::TemperaturePhase::*field;
  } cells[] = {
      {"a temperature", window->Temper[0], "35", &titrator::TemperaturePhase::Temperature},
      {"a duration", window->time[0], "45", &titrator::TemperaturePhase::Duration},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(c.what);
    QLineEdit* box = c.box;
    box->setFocus();
    box->setText(QString::fromLatin1(c.typed));  // no Enter
    {
      MsgBoxAnswerer boxes({platform::MsgResult::Yes});
      window->close();
      QApplication::processEvents();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save sequence before exiting ?"});
    }
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Sequence.SequenceSaved);
    EXPECT_FLOAT_EQ(window->Sequence.phase(1).*c.field, std::stof(c.typed));
    window->Sequence.NewSequence();
    window->ShowSequenceRows();
    window->Sequence.SequenceSaved = true;
  }
  window->Temper[0]->setText("35");
  MsgBoxAnswerer boxes({platform::MsgResult::No});
  window->close();
  QApplication::processEvents();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save sequence before exiting ?"});
  EXPECT_TRUE(window.isNull() || !window->isVisible());
}

// A ramp refused for its length leaves the typed sequence as it was.
TEST_F(TempRegTest, ARampWithTooManyPhasesKeepsTheSequence) {
  window->show();
  type(window->Temper[0], "35");
  ASSERT_EQ(window->Sequence.SequenceCount, 2);
  window->mcreate->trigger();
  window->tstart->setText("20");
  window->tstop->setText("80");
  window->tstep->setText("0.01");
  window->tdur->setText("60");
  MsgBoxAnswerer boxes;
  window->Commandok->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Too many phases (Max :  999)"});
  EXPECT_EQ(window->Sequence.SequenceCount, 2);
  EXPECT_FLOAT_EQ(window->Sequence.phase(1).Temperature, 35);
  EXPECT_EQ(window->Temper[0]->text(), "35");
  EXPECT_EQ(window->phnb[1]->text(), "2");
  EXPECT_FALSE(window->Sequence.SequenceSaved);
}

// Sequence > New, and a ramp made by Sequence > Create and Apply, over a sequence typed and never
// saved (50 and Enter in phase 1's temperature) ask first, each naming itself. Cancel, or a Yes
// whose file dialog is cancelled, keeps the typed sequence (and the Create panel open); a No, or a
// Yes that wrote it, puts the new sequence in its place. Nothing unsaved: no question.
TEST_F(TempRegTest, NewAndCreateOverATypedSequenceAskFirst) {
  window->show();
  const std::string path = dir.file("seq.tpr");
  std::string saveTo;
  window->chooseFile = [&](bool) { return saveTo; };
  const auto create = [&] {
    window->mcreate->trigger();
    type(window->tstart, "20");
    type(window->tstop, "30");
    type(window->tstep, "2");
    type(window->tdur, "10");
    window->Commandok->click();
  };
  const struct {
    const char* what;
    std::function<void()> command;
    std::string question;
    std::int32_t phases;  // once replaced
    bool savedAfter;      // once replaced
  } commands[] = {
      {"New", [&] { window->mNew->trigger(); }, "Save previous sequence before new sequence ?", 1,
       true},
      {"Create", create, "Save previous sequence before creating a sequence ?", 6, false},
  };
  const struct {
    const char* what;
    platform::MsgResult answer;
    std::string saveTo;
    bool kept;
  } answers[] = {
      {"Cancel", platform::MsgResult::Cancel, "", true},
      {"Yes, the file dialog cancelled", platform::MsgResult::Yes, "", true},
      {"No", platform::MsgResult::No, "", false},
      {"Yes, written", platform::MsgResult::Yes, path, false},
  };
  for (const auto& c : commands) {
    for (const auto& a : answers) {
      SCOPED_TRACE(std::string(c.what) + ", " + a.what);
      window->Sequence.SequenceSaved = true;
      window->mNew->trigger();
      window->FrameCreate->hide();
      type(window->Temper[0], "50");
      ASSERT_EQ(window->Sequence.SequenceCount, 2);
      ASSERT_FALSE(window->Sequence.SequenceSaved);
      std::filesystem::remove(path);
      window->Sequence.SequenceFileName.clear();
      saveTo = a.saveTo;
      MsgBoxAnswerer boxes({a.answer});
      c.command();
      ASSERT_EQ(boxes.texts(), std::vector<std::string>{c.question});
      EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNoCancel);
      EXPECT_EQ(window->Sequence.SequenceCount, a.kept ? 2 : c.phases);
      EXPECT_EQ(window->Temper[0]->text(), a.kept ? "50" : "20");
      EXPECT_EQ(window->Sequence.SequenceSaved, a.kept ? false : c.savedAfter);
      if (!a.saveTo.empty()) {
        EXPECT_NE(fxtest::ReadBytes(path).find("\t50\r\n"), std::string::npos);
      }
    }
  }
  // A sequence with nothing unsaved is replaced without a question.
  window->Sequence.SequenceSaved = true;
  MsgBoxAnswerer boxes;
  window->mNew->trigger();
  create();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(window->Sequence.SequenceCount, 6);
}

// The window's own close over an unsaved sequence offers Cancel, as the other windows' close
// questions do: the window stays, with its sequence, and no file dialog opens.
TEST_F(TempRegTest, TheCloseQuestionOffersCancel) {
  window->show();
  bool dialogOpened = false;
  window->chooseFile = [&](bool) {
    dialogOpened = true;
    return std::string();
  };
  type(window->Temper[0], "50");
  MsgBoxAnswerer boxes({platform::MsgResult::Cancel});
  window->mClose->trigger();
  QApplication::processEvents();
  ASSERT_EQ(boxes.texts(), std::vector<std::string>{"Save sequence before exiting ?"});
  EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNoCancel);
  EXPECT_EQ(boxes.shown()[0].title, titrator::kTemperatureControllerTitle);
  EXPECT_FALSE(dialogOpened);
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FLOAT_EQ(window->Sequence.phase(1).Temperature, 50);
  EXPECT_FALSE(window->Sequence.SequenceSaved);
}

// File > Print without a printer: the PDF named replaces the file there only once it is complete,
// and a file that cannot be replaced (write-protected) is kept as it was and named in a message.
TEST_F(TempRegTest, PrintReplacesAPdfOnlyWhenItIsWritten) {
  window->Sequence.Phases = {{}, {60, 20}, {120, 37.5f}};
  window->Sequence.SequenceCount = 2;
  fxtest::PdfAnswerer pdf;
  const std::string path = dir.file("print.pdf");
  fxtest::WriteBytes(path, "an older print-out");
  pdf.answer = QString::fromStdString(path);

  {
    MsgBoxAnswerer yes({platform::MsgResult::Yes});
    window->mPrint->trigger();
    EXPECT_EQ(yes.texts(), std::vector<std::string>{data::ReplaceExistingFileQuestion(path)});
  }
  EXPECT_EQ(pdf.asked, 1);
  EXPECT_EQ(fxtest::ReadBytes(path).substr(0, 5), "%PDF-");
  const fxtest::PdfPage page = fxtest::ReadPdfWords(QString::fromStdString(path));
  if (page.read()) {
    EXPECT_TRUE(page.text().contains(QStringLiteral("120"))) << page.text().toStdString();
  }

  fxtest::WriteBytes(path, "kept");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  MsgBoxAnswerer boxes;
  window->mPrint->trigger();
  EXPECT_EQ(fxtest::ReadBytes(path), "kept");
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0].rfind("Impossible to write the file " + path, 0), 0u)
      << boxes.texts()[0];
  ::chmod(path.c_str(), 0644);
}

// The sequence's file dialogs, as the program opens them: they start in the folder last used,
// whose name has an accent, and give back the name chosen as the disk holds it (UTF-8 bytes).
TEST_F(TempRegTest, TheFileDialogsKeepTheNamesBytes) {
  const std::string folder = dir.path().string() + "/caf\xC3\xA9";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  titrator::gSequenceFolder = folder;
  window->chooseFile = nullptr;
  window->Sequence.Phases = {{}, {60, 20}};
  window->Sequence.SequenceCount = 1;
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("ramp.tpr"));
    EXPECT_TRUE(window->SaveSequenceAs());
    EXPECT_EQ(answer.shownFolder.toStdString(), folder);
  }
  EXPECT_EQ(fxtest::ReadBytes(folder + "/ramp.tpr"), "Temperature Regulator File\r\n60\t20\r\n");
  EXPECT_EQ(titrator::gSequenceFolder, folder);

  window->Sequence.NewSequence();
  window->Sequence.SequenceSaved = true;
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("ramp.tpr"));
    EXPECT_TRUE(window->ITLoadFile());
    EXPECT_EQ(answer.shownFolder.toStdString(), folder);
  }
  EXPECT_EQ(window->Sequence.SequenceCount, 1);
}

// File > Save As, as the user meets it: a name typed without an extension is saved with the
// filter's .tpr, which the Load dialog lists. Where the file cannot be written (a folder this user
// may not write in, as a read-only disk), the command says why, before any question over a file
// there, and the sequence keeps its caption.
TEST_F(TempRegTest, SaveAsAddsTheExtensionAndSaysWhyItCannotWriteBeforeAnyQuestion) {
  namespace fs = std::filesystem;
  window->show();
  window->Sequence.Phases = {{}, {60, 20}};
  window->Sequence.SequenceCount = 1;
  titrator::gSequenceFolder = dir.path().string();
  window->chooseFile = nullptr;
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("ramp"));
    window->mSaveAs->trigger();
  }
  EXPECT_EQ(fxtest::ReadBytes(dir.file("ramp.tpr")), "Temperature Regulator File\r\n60\t20\r\n");
  EXPECT_FALSE(fs::exists(dir.file("ramp")));
  EXPECT_EQ(window->Framesq->title(), "Sequence  (ramp.tpr)");

  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  fs::create_directory(reach.file("ro"));
  const std::string old = reach.file("ro/old.tpr");
  fxtest::WriteBytes(old, "Temperature Regulator File\r\n30\t55\r\n");
  fxtest::MakeReadOnlyForPlainUser(reach, reach.file("ro"), {old});
  for (const std::string& target : {reach.file("ro/new.tpr"), old}) {
    SCOPED_TRACE(target);
    window->chooseFile = [&](bool) { return target; };
    MsgBoxAnswerer boxes;
    {
      fxtest::AsPlainUser user;
      if (!user.acting()) GTEST_SKIP() << "needs root to act as another user";
      window->mSaveAs->trigger();
    }
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Can not write file " + target +
                                       "\rPermission denied: the folder does not allow this user "
                                       "to make files in it."});
    EXPECT_EQ(window->Framesq->title(), "Sequence  (ramp.tpr)");
  }
  EXPECT_FALSE(fs::exists(reach.file("ro/new.tpr")));
  EXPECT_EQ(fxtest::ReadBytes(old), "Temperature Regulator File\r\n30\t55\r\n");
}

// Where Device > Peltier opens the window. Without a window manager the user can neither move
// nor close a window that lies over the main window's menus and toolbar or a kinetics window's
// buttons: it opens clear of them; one the user moved stays where the user put it.
class PeltierPlacementTest : public fxtest::BoardFixture {
 protected:
  PeltierPlacementTest() {
    titrator::SetPeltierLaw();
    core::gExternalDeviceInstalled = -1;
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.menuBar()->addMenu(QStringLiteral("&Device"));
    toolbar = main.addToolBar(QStringLiteral("Stopped flow"));
    toolbar->addWidget(new QPushButton(QStringLiteral("Syringes")));
    area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(main.screen()->availableGeometry());
    main.show();
    QApplication::processEvents();
    graph::gMainWindowHooks.mdiArea = [this] { return area; };
  }
  ~PeltierPlacementTest() override {
    if (window) {
      window->Sequence.SequenceSaved = true;
      window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    graph::gMainWindowHooks.mdiArea = nullptr;
    titrator::ResetTitratorState();
  }
  // A kinetics window at the area's top-left, its buttons along its top.
  void openKineticsWindow() {
    auto* w = new QWidget;
    int x = 4;
    for (const char* text : {"Acquisition Setup", "Run", "Now", "End"}) {
      auto* b = new QPushButton(QString::fromLatin1(text), w);
      b->setGeometry(x, 4, 70, 24);
      x += 72;
    }
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->setGeometry(0, 0, 420, 300);
    sub->show();
    QApplication::processEvents();
  }
  static QRect globalRect(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  }
  // The main window's menus and toolbar and the kinetics window's buttons.
  std::vector<QRect> controls() const {
    std::vector<QRect> keep = {globalRect(main.menuBar()), globalRect(toolbar)};
    for (const QPushButton* b : area->findChildren<QPushButton*>()) keep.push_back(globalRect(b));
    return keep;
  }

  QMainWindow main;
  QToolBar* toolbar = nullptr;
  QMdiArea* area = nullptr;
  fxtest::FakePeltierLink link{{.analogOutput1 = true}};
  QPointer<titrator::TempReg> window;
};

TEST_F(PeltierPlacementTest, OpensClearOfTheControlsAndStaysWhereTheUserMovedIt) {
  openKineticsWindow();
  window = titrator::ShowPeltierWindow(link);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  const QRect frame = window->frameGeometry();
  for (const QRect& r : controls())
    EXPECT_FALSE(frame.intersects(r))
        << "frame " << frame.x() << "," << frame.y() << " over " << r.x() << "," << r.y() << " "
        << r.width() << "x" << r.height();
  EXPECT_TRUE(window->screen()->availableGeometry().contains(frame));

  // With a window manager the user may put it anywhere, even over a button: asking for the
  // window again, or another window opening, leaves it there.
  const QPoint chosen = area->mapToGlobal(QPoint(10, 10));
  window->move(chosen);
  QApplication::processEvents();
  EXPECT_EQ(titrator::ShowPeltierWindow(link), window.data());
  openKineticsWindow();
  QApplication::processEvents();
  EXPECT_EQ(window->pos(), chosen);
}

// At a large scale (or on a small screen) the window is taller than the room under the main
// window's menus and toolbar: it opens under them all the same, inside the screen, and scrolls
// its controls; without a window manager nothing could move it off the menus.
TEST_F(PeltierPlacementTest, AtALargeScaleItOpensUnderTheMenusInsideTheScreen) {
  const fxtest::ScaledAppFont scale(2.5);
  QApplication::processEvents();
  window = titrator::ShowPeltierWindow(link);
  ASSERT_TRUE(window);
  QApplication::processEvents();
  const QRect frame = window->frameGeometry();
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(frame))
      << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
      << " on " << screen.width() << "x" << screen.height();
  for (const QRect& r : controls())
    EXPECT_FALSE(frame.intersects(r)) << "frame " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << "x" << frame.height() << " over " << r.x()
                                      << "," << r.y() << " " << r.width() << "x" << r.height();
}

// Sequence > Create widens the window with its panel: a window placed by the screen's right edge
// (where it opens beside a kinetics window on a wide screen) keeps the panel's boxes and buttons
// on the screen.
TEST_F(PeltierPlacementTest, TheCreatePanelStaysOnTheScreen) {
  window = titrator::ShowPeltierWindow(link);
  ASSERT_TRUE(window);
  const QRect screen = window->screen()->availableGeometry();
  window->move(screen.right() + 1 - window->frameGeometry().width(), window->pos().y());
  QApplication::processEvents();
  ASSERT_TRUE(screen.contains(window->frameGeometry()));
  auto* create = window->findChild<QAction*>(QStringLiteral("mcreate"));
  ASSERT_NE(create, nullptr);
  create->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(window->FrameCreate->isVisible());
  // Each box and button as wide as it asks to be (not a sliver, "Cancel" read whole), and nothing
  // to scroll sideways while the screen has room.
  for (QWidget* w :
       std::initializer_list<QWidget*>{window->tstart, window->tstop, window->tstep, window->tdur,
                                       window->Commandok, window->Command1}) {
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
  }
  EXPECT_GE(window->Command1->width(), window->Command1->sizeHint().width());
  for (const QScrollBar* bar : window->findChildren<QScrollBar*>()) {
    if (bar->orientation() == Qt::Horizontal) {
      EXPECT_FALSE(bar->isVisible());
    }
  }
  const QRect frame = window->frameGeometry();
  EXPECT_TRUE(screen.contains(frame))
      << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
      << " on " << screen.width() << "x" << screen.height();
}

// The Peltier recipe on the simulated bench: a ramp of 2 °C every 60 s is followed by the probe
// with the controller's lag, each phase's temperature reached within a few tenths of a degree by
// the phase's end, on the bench's scripted seconds.
TEST(TempRegOnTheBench, TheMeasureFollowsARamp) {
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  platform::Board* previousBoard = platform::SetCurrentBoard(&board);
  titrator::ResetTitratorState();
  core::ResetInstalledDevices();
  core::gExternalDeviceInstalled = -1;
  core::gPeltierInstalled = -1;
  app::InstalledPeltierOutputs outputs{platform::BoardInUse()};
  titrator::ResetPeltier(outputs);
  ASSERT_TRUE(app::StartSimBench());
  QMainWindow main;
  main.setObjectName(QStringLiteral("startMDI"));
  auto* window = new titrator::TempReg(outputs);
  window->Timer1.stop();
  // One second: the bench's controller, the program's reading of the probe, the window's tick.
  const auto second = [&] {
    app::StepSimBenchPeltier(1);
    const int input = daq::TemperatureInputChannel(core::InstallationFromProfile()) - 1;
    titrator::gPeltierTemperature =
        titrator::PeltierVoltsToCelsius(static_cast<float>(board.signal(input).at(0)));
    window->tick();
  };
  for (int i = 0; i < 300; ++i) second();
  EXPECT_NEAR(window->tmeas->text().toDouble(), 20, 0.1);
  window->tstart->setText("20");
  window->tstop->setText("30");
  window->tstep->setText("2");
  window->tdur->setText("60");
  window->Commandok_Click();
  window->brun_Click();
  for (int phase = 1; phase <= 6; ++phase) {
    const float setPoint = titrator::gPeltierSetPoint;
    EXPECT_FLOAT_EQ(setPoint, 18 + 2 * phase);
    for (int i = 0; i < 59; ++i) second();
    EXPECT_NEAR(window->tmeas->text().toDouble(), setPoint, 0.35) << phase;
    second();
  }
  EXPECT_EQ(window->Labelstate->text(), "Stopped");
  window->Sequence.SequenceSaved = true;
  window->close();
  app::StopSimBench();
  core::ResetInstalledDevices();
  titrator::ResetTitratorState();
  platform::SetCurrentBoard(previousBoard);
}

}  // namespace
