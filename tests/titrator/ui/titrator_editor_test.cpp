// The titrator lines editor driven through its controls: typing in the grid and its edit box,
// totals, the layout switch, the step dialog, the automatic sequence, the file commands, Ready
// and closing.

#include "titrator/ui/titrator_editor.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>

#include "changed_file_save.h"
#include "data/file_paths.h"
#include "file_dialog_answerer.h"
#include "graph/ui/graph_print.h"
#include "nothing_installed.h"
#include "pdf_answerer.h"
#include "pdf_words.h"
#include "test_paths.h"
#include "platform/beep.h"
#include "platform/serial_port.h"
#include "tests/titrator/titrator_fixture.h"
#include "titrator/titrator_run.h"
#include "titrator/ui/titrator_settings_dialog.h"
#include "ucn/catalogues.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace titrator;
using platform::MsgResult;

class EditorTest : public fxtest::TitratorTest {
 protected:
  void SetUp() override {
    TitratorTest::SetUp();
    gTitratorFormLoaded = 0;
    beeps = 0;
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    ShowTitratorEditor(0, &*shots);
    w = TitratorWindow();
    ASSERT_NE(w, nullptr);
    boxes.clear();
  }
  void TearDown() override {
    if (w) {
      ucn::gMixingProgram.modified = 0;
      gTitratorRunOpen = 0;
      w->close();
    }
    QApplication::processEvents();
    platform::SetBeepHandler(previousBeep);
    gEditorSeams = {};
    graph::gAskPdfPath = nullptr;
    graph::gPrintToPdfOnly = false;
    TitratorTest::TearDown();
  }
  static void key(QWidget* target, int k, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
  }
  static void type(QWidget* target, const char* chars) {
    for (const char* c = chars; *c; ++c) key(target, *c, QString(QChar(*c)));
  }
  void cell(int row, int col) { w->Grid1->setCurrentCell(row - 1, col - 1); }
  QString shown(int row, int col) const {
    const QTableWidgetItem* item = w->Grid1->item(row - 1, col - 1);
    return item ? item->text() : QString();
  }

  QPointer<Titrator> w;
  int beeps = 0;
  std::function<void()> previousBeep;
};

TEST_F(EditorTest, LoadShowsAnEmptyTitration) {
  EXPECT_EQ(gTitratorFormLoaded, -1);
  EXPECT_EQ(w->windowTitle(), "Titrator - *.*");
  EXPECT_EQ(w->Grid1->columnCount(), 3);
  EXPECT_EQ(w->Grid1->horizontalHeaderItem(1)->text(), QString::fromUtf8("Syr. 1 (µl)"));
  EXPECT_EQ(shown(1, 1), "0:00");
  EXPECT_FALSE(w->TextGrid1->isVisible());
  EXPECT_FALSE(w->pVTot2->isVisible());
  EXPECT_EQ(ucn::gMixingProgram.modified, 0);
}

TEST_F(EditorTest, TypingGoesThroughTheEditBox) {
  cell(1, 2);
  key(w->Grid1, '1', "1");
  EXPECT_TRUE(w->TextGrid1->isVisible());
  EXPECT_FALSE(w->Grid1->isEnabled());
  type(w->TextGrid1, "23");
  EXPECT_EQ(grid().at(1, 2), "123");
  EXPECT_EQ(shown(1, 2), "123");
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
  EXPECT_EQ(shown(2, 1), "0:37") << "the start times follow each key";
  type(w->TextGrid1, ":x");
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(grid().at(1, 2), "123");
  key(w->TextGrid1, Qt::Key_Down);
  EXPECT_FALSE(w->TextGrid1->isVisible());
  EXPECT_TRUE(w->Grid1->isEnabled());
  EXPECT_EQ(grid().Row, 2);

  cell(1, 2);
  key(w->Grid1, Qt::Key_Backspace);
  EXPECT_EQ(w->TextGrid1->text(), "12");
  key(w->TextGrid1, Qt::Key_Return);
  EXPECT_FALSE(w->TextGrid1->isVisible());

  cell(2, 1);
  key(w->Grid1, ':', ":");
  EXPECT_TRUE(w->TextGrid1->isVisible()) << "':' is taken in the time column";
  key(w->TextGrid1, Qt::Key_Return);
  cell(1, 2);
  key(w->Grid1, 'a', "a");
  EXPECT_EQ(beeps, 3);
  key(w->Grid1, Qt::Key_Delete);
  EXPECT_EQ(grid().at(1, 2), "");
  EXPECT_EQ(shown(2, 1), "");
}

TEST_F(EditorTest, TotalsAndTheSecondVolumeColumn) {
  grid().at(1, 2) = "50";
  grid().at(1, 3) = "2";
  grid().at(2, 2) = "30";
  grid().at(2, 3) = "0";
  cell(3, 2);
  key(w->Grid1, Qt::Key_Down);
  EXPECT_EQ(w->pVTot1->text(), "130");

  const int narrow = w->width();
  conftitrator dialog(w);
  dialog.cSyr2As1->click();
  EXPECT_EQ(gSyr2As1, 0);
  EXPECT_EQ(w->Grid1->columnCount(), 4);
  EXPECT_EQ(shown(1, 3), "50");
  EXPECT_EQ(shown(1, 4), "2");
  EXPECT_TRUE(w->pVTot2->isVisible());
  EXPECT_EQ(w->pVTot2->text(), "130");
  EXPECT_GT(w->width(), narrow);
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
  dialog.cSyr2As1->click();
  EXPECT_EQ(w->Grid1->columnCount(), 3);
  EXPECT_EQ(shown(1, 3), "2");
  EXPECT_EQ(w->width(), narrow);
}

TEST_F(EditorTest, StepDialogDefaultsApplyAtOnce) {
  conftitrator dialog(w);
  EXPECT_EQ(dialog.windowTitle(), " Titrator advanced settings");
  EXPECT_EQ(dialog.tFlow1->text(), "0.1");
  EXPECT_EQ(dialog.CmboAction[2]->currentText(), "Syr. 4 pull  ");
  EXPECT_TRUE(dialog.tmn[1]->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.tmn[0]->isVisibleTo(&dialog));
  dialog.Command3->click();  // Without trigger
  EXPECT_EQ(gTitratorSteps.StepCount, 5);
  EXPECT_EQ(dialog.CmboAction[4]->currentIndex(), kMeasure);
  dialog.Command2->click();
  EXPECT_EQ(gTitratorSteps.StepCount, 6);
  dialog.tFlow2->setText("0");
  dialog.Command1->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Incorrect flow rate."});
}

TEST_F(EditorTest, SequenceLoadSaveAndPrint) {
  const auto framesRight = [&] { return w->FrameLines->x() + w->FrameLines->width(); };
  EXPECT_EQ(w->width(), framesRight() + 8);
  w->Command5->click();
  const int wide = w->width();
  EXPECT_EQ(w->Frameadv->x(), framesRight() + 10);
  EXPECT_EQ(wide, w->Frameadv->x() + w->Frameadv->width() + 10);
  w->Optiontit->click();
  EXPECT_FALSE(w->Framesamp->isVisibleTo(w));
  w->createseq->click();
  EXPECT_EQ(shown(1, 2), "51");
  EXPECT_EQ(shown(30, 2), "200");
  EXPECT_EQ(ucn::gMixingProgram.modified, -1) << "lines no file holds yet";
  EXPECT_TRUE(w->Grid1->item(29, 1)->isSelected()) << "the last line created is selected";
  w->Command4->click();
  EXPECT_EQ(w->width(), framesRight() + 8);

  const std::string path = dir.file("seq.TIT");
  gEditorSeams.chooseFileToSave = [&](const std::string&) { return path; };
  w->bsaveasclassic->click();
  EXPECT_EQ(w->windowTitle(), "Titrator - seq.TIT");
  EXPECT_EQ(ucn::gMixingProgram.filePath, path);

  w->bnewclassic->click();
  EXPECT_EQ(shown(1, 2), "");
  gAutoTitration.Defined = 0;
  gEditorSeams.chooseFileToOpen = [&](const std::string&) { return path; };
  w->bloadclassic->click();
  EXPECT_EQ(shown(30, 2), "200") << "the file's sequence is created again";
  EXPECT_EQ(ucn::gMixingProgram.modified, 0) << "as the file has them";
  EXPECT_EQ(gAutoTitration.StepNumber, 30);
  EXPECT_EQ(ucn::gProgramLoadFolder, dir.path().string());
  // A name on the disk is UTF-8: the caption shows it as the messages do.
  const std::string cafe = dir.file("caf\xC3\xA9.TIT");
  gEditorSeams.chooseFileToSave = [&](const std::string&) { return cafe; };
  w->bsaveasclassic->click();
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Titrator - caf\xC3\xA9.TIT"));
  w->bloadclassic->click();

  std::vector<std::string> printed;
  gEditorSeams.print = [&](const std::vector<std::string>& lines) { printed = lines; };
  w->bprintclassic->click();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0], "TITRATOR SEQUENCE");
}

// New, Load, Create Sequence and a titrator file opened from the main window, over lines typed and
// not saved, ask first, each naming itself: Cancel keeps the lines as typed, No lets the command
// put its lines in their place. A Create Sequence whose boxes refuse asks nothing.
TEST_F(EditorTest, CommandsThatReplaceChangedLinesAskFirst) {
  const std::string path = dir.file("seq.TIT");
  w->createseq->click();
  gEditorSeams.chooseFileToSave = [&](const std::string&) { return path; };
  w->bsaveasclassic->click();
  ASSERT_EQ(ucn::gMixingProgram.modified, 0);
  gEditorSeams.chooseFileToOpen = [&](const std::string&) { return path; };
  const struct {
    const char* what;
    std::function<void()> command;
    std::string question;
    QString firstVolume;  // once replaced
  } commands[] = {
      {"New", [&] { w->bnewclassic->click(); }, "Save Titrator sequence lines before new lines ?",
       ""},
      {"Load", [&] { w->bloadclassic->click(); }, "Save Titrator sequence lines before load ?",
       "51"},
      {"Create Sequence", [&] { w->createseq->click(); },
       "Save Titrator sequence lines before creating a sequence ?", "51"},
      {"a file opened from the main window", [&] { OpenTitratorFile(path, "seq.TIT", &*shots); },
       "Save Titrator sequence lines before load ?", "51"},
  };
  for (const auto& c : commands) {
    for (const MsgResult answer : {MsgResult::Cancel, MsgResult::No}) {
      SCOPED_TRACE(std::string(c.what) + (answer == MsgResult::No ? ", No" : ", Cancel"));
      cell(1, 2);
      key(w->Grid1, '7', "7");
      key(w->TextGrid1, Qt::Key_Return);
      ASSERT_EQ(shown(1, 2), "7");
      ASSERT_EQ(ucn::gMixingProgram.modified, -1);
      boxes.clear();
      boxes.answer(answer);
      c.command();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.question});
      EXPECT_EQ(shown(1, 2), answer == MsgResult::Cancel ? QString("7") : c.firstVolume);
    }
  }
  cell(1, 2);
  key(w->Grid1, '7', "7");
  key(w->TextGrid1, Qt::Key_Return);
  w->voltotitr->setText("0");
  boxes.clear();
  w->createseq->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Incorrect titration volume"});
  EXPECT_EQ(shown(1, 2), "7");
}

// A file that Load or the main window's open refuses says why before any question, and leaves
// the typed lines and the steps as they were; a file read whole asks first, and its Yes saves the
// typed lines before the file's take their place.
TEST_F(EditorTest, ARefusedFileIsSaidBeforeAnyQuestionAndKeepsTheLines) {
  const std::string good = dir.file("seq.TIT");
  w->createseq->click();
  gEditorSeams.chooseFileToSave = [&](const std::string&) { return good; };
  w->bsaveasclassic->click();
  const std::string text = fxtest::ReadBytes(good);
  const std::string missing = dir.file("gone.TIT");
  const std::string other = dir.file("other.TIT");
  fxtest::WriteBytes(other, "SOMETHING ELSE\r\n");
  // Its steps are read before the lines' heading is found wanting.
  const std::string broken = dir.file("broken.TIT");
  std::string damaged = text;
  damaged.replace(damaged.find("Step 2 : "), 9, "Step 3 : ");
  damaged.replace(damaged.find("TITRATOR LINES"), 14, "TITRATOR LINEZ");
  fxtest::WriteBytes(broken, damaged);
  const struct {
    const char* what;
    std::string path;
    std::string message;
  } files[] = {
      {"missing", missing, "Can not find " + data::ShortenPath(missing, 55)},
      {"not a titrator file", other, data::ShortenPath(other, 55) + " is not a titrator file !"},
      {"broken", broken, "Error in reading " + data::ShortenPath(broken, 55) + " !"},
  };
  std::string chosen;
  gEditorSeams.chooseFileToOpen = [&](const std::string&) { return chosen; };
  const struct {
    const char* what;
    std::function<void()> open;
  } opens[] = {
      {"Load", [&] { w->bloadclassic->click(); }},
      {"main window", [&] { OpenTitratorFile(chosen, "x.TIT", &*shots); }},
  };
  for (const auto& o : opens) {
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(o.what) + ", " + f.what);
      cell(1, 2);
      key(w->Grid1, '7', "7");
      key(w->TextGrid1, Qt::Key_Return);
      ASSERT_EQ(ucn::gMixingProgram.modified, -1);
      const TitratorSteps steps = gTitratorSteps;
      chosen = f.path;
      boxes.clear();
      boxes.answer(MsgResult::Cancel);
      o.open();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{f.message});
      EXPECT_EQ(shown(1, 2), "7");
      EXPECT_EQ(gTitratorGrid.at(1, 2), "7");
      EXPECT_EQ(gTitratorSteps.StepAction, steps.StepAction);
      EXPECT_EQ(gTitratorSteps.StepCount, steps.StepCount);
      EXPECT_EQ(ucn::gMixingProgram.modified, -1);
      EXPECT_EQ(ucn::gMixingProgram.filePath, good);
    }
  }
  // Read whole: Yes saves the typed lines, then the file's are shown.
  const std::string kept = dir.file("kept.TIT");
  gEditorSeams.chooseFileToSave = [&](const std::string&) { return kept; };
  chosen = good;
  boxes.clear();
  boxes.answer(MsgResult::Yes);
  w->bloadclassic->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save Titrator sequence lines before load ?"});
  EXPECT_NE(fxtest::ReadBytes(kept).find("\t7          \t"), std::string::npos);
  EXPECT_EQ(shown(1, 2), "51");
  EXPECT_EQ(ucn::gMixingProgram.filePath, good);
  EXPECT_EQ(ucn::gMixingProgram.modified, 0);
}

// Save As onto the lines' own file after another program wrote it asks first, whether the
// lines were saved there or read from it.
TEST_F(EditorTest, ASaveOverItsFileAnotherProgramChangedAsksFirst) {
  w->createseq->click();
  const std::string path = dir.file("seq.TIT");
  gEditorSeams.chooseFileToSave = [&](const std::string&) { return path; };
  gEditorSeams.chooseFileToOpen = [&](const std::string&) { return path; };
  w->bsaveasclassic->click();
  ASSERT_EQ(ucn::gMixingProgram.filePath, path);
  const auto saveAs = [&] { w->bsaveasclassic->click(); };
  {
    SCOPED_TRACE("saved there");
    fxtest::ExpectASaveOverAChangedFileAsks(path, ucn::MixerName(), saveAs,
                                            data::ReplaceExistingFileQuestion(path));
  }
  {
    SCOPED_TRACE("read from it");
    w->bnewclassic->click();
    w->bloadclassic->click();
    ASSERT_EQ(shown(30, 2), "200");
    fxtest::ExpectASaveOverAChangedFileAsks(path, ucn::MixerName(), saveAs,
                                            data::ReplaceExistingFileQuestion(path));
  }
}

// The editor's own file dialogs, the ones the program installs: they start in the folder asked
// for, whose name has an accent, and give back the name chosen as the disk holds it (UTF-8 bytes).
TEST_F(EditorTest, TheFileDialogsKeepTheNamesBytes) {
  const std::string folder = dir.path().string() + "/caf\xC3\xA9";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  fxtest::WriteBytes(folder + "/old.TIT", "lines");
  InstallTitratorEditorSeams();
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("new.TIT"));
    EXPECT_EQ(gEditorSeams.chooseFileToSave(folder), folder + "/new.TIT");
    EXPECT_EQ(answer.shownFolder.toStdString(), folder);
  }
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("old.TIT"));
    EXPECT_EQ(gEditorSeams.chooseFileToOpen(folder), folder + "/old.TIT");
    EXPECT_EQ(answer.shownFolder.toStdString(), folder);
  }
}

// Without a printer the sequence goes into the PDF file the user names (never a file of the
// program's own choosing), inside the page's margins.
TEST_F(EditorTest, PrintAsksForTheFileAndPrintsInsideTheMargins) {
  grid().at(1, 2) = "10";
  ucn::gProgramSaveFolder = dir.file("programs");
  std::filesystem::create_directories(ucn::gProgramSaveFolder);
  fxtest::PdfAnswerer pdf;
  gEditorSeams.print = PrintLinesOnPrinterOrPdf;
  w->bprintclassic->click();
  EXPECT_EQ(pdf.asked, 1);
  EXPECT_TRUE(std::filesystem::is_empty(ucn::gProgramSaveFolder));

  pdf.answer = QString::fromStdString(dir.file("sequence.pdf"));
  w->bprintclassic->click();
  EXPECT_EQ(pdf.asked, 2);
  EXPECT_TRUE(std::filesystem::is_empty(ucn::gProgramSaveFolder));
  const fxtest::PdfPage page = fxtest::ReadPdfWords(pdf.answer);
  if (!page.read()) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_TRUE(page.text().contains(QStringLiteral("TITRATOR"))) << page.text().toStdString();
  constexpr double kMargin = 25.5;  // points: 9 mm, glyphs may start a little left of their origin
  for (const fxtest::PdfWord& word : page.words) {
    EXPECT_GE(word.xMin, kMargin) << word.text.toStdString();
    EXPECT_GE(word.yMin, kMargin) << word.text.toStdString();
  }
}

TEST_F(EditorTest, ReadyWithoutAControllerOpensNothing) {
  setenv("FLUXORA_COM9", dir.file("no-such-port").c_str(), 1);
  platform::SerialPort port;
  ucn::LinkOf(ucn::Shots()).UcnComm = &port;
  ucn::gUcnPortNumber = 9;
  ucn::LinkOf(ucn::Shots()).UcnHelloWaitMs = 50;
  int opened = 0;
  gEditorSeams.openRunWindow = [&] { ++opened; };
  grid().at(1, 2) = "10";
  w->bShot->click();
  EXPECT_TRUE(boxes.sawText("Impossible to establish connection with UCN Device"));
  EXPECT_EQ(boxes.shown().back().title, ucn::MixerName());
  EXPECT_EQ(opened, 0);
  ucn::LinkOf(ucn::Shots()).UcnComm = nullptr;
  unsetenv("FLUXORA_COM9");
}

// An editor opened with no syringe controller, none installed for the process either: the lines
// are edited and timed as usual, and Ready refuses with a message instead of ending the program.
TEST_F(EditorTest, WithoutAControllerTheLinesAreEditedAndReadyRefuses) {
  w->close();
  QApplication::processEvents();
  const fxtest::NothingInstalled nothingInstalled;
  ShowTitratorEditor(0, nullptr);
  w = TitratorWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(boxes.shown().empty());
  cell(1, 2);
  key(w->Grid1, '5', "5");
  type(w->TextGrid1, "0");
  key(w->TextGrid1, Qt::Key_Down);
  EXPECT_EQ(shown(2, 1), "0:36");
  int opened = 0;
  gEditorSeams.openRunWindow = [&] { ++opened; };
  w->bShot->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kNoControllerText});
  EXPECT_EQ(boxes.shown().back().title, ucn::MixerName());
  EXPECT_EQ(opened, 0);
  boxes.clear();
  boxes.answer(platform::MsgResult::No);
  w->bnewclassic->click();
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"Save Titrator sequence lines before new lines ?"});
  EXPECT_EQ(grid().at(1, 2), "");
}

// An editor handed a controller of its own, none installed for the process: Ready connects the
// controller it was handed, which is not the one whose link can be opened, and refuses with the
// message; it never reaches for an installed one.
TEST_F(EditorTest, ReadyOverAHandedControllerThatCannotConnectRefuses) {
  w->close();
  QApplication::processEvents();
  ucn::ShotController own;
  const fxtest::NothingInstalled nothingInstalled;
  ShowTitratorEditor(0, &own);
  w = TitratorWindow();
  ASSERT_NE(w, nullptr);
  int opened = 0;
  gEditorSeams.openRunWindow = [&] { ++opened; };
  w->bShot->click();
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"Impossible to establish connection with UCN Device"});
  EXPECT_EQ(opened, 0);
  w->close();
  QApplication::processEvents();
}

TEST_F(EditorTest, ClosingAsksWhenModifiedAndOnlyMinimisesDuringARun) {
  gTitratorRunOpen = -1;
  w->close();
  EXPECT_TRUE(w->isMinimized());
  EXPECT_EQ(gTitratorFormLoaded, -1);
  gTitratorRunOpen = 0;

  ucn::gMixingProgram.modified = -1;
  boxes.answer(MsgResult::Cancel);
  w->close();
  ASSERT_EQ(boxes.texts(),
            std::vector<std::string>{"Save Titrator sequence lines before exiting ?"});
  EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNoCancel);
  EXPECT_EQ(gTitratorFormLoaded, -1);

  // Yes runs Save As; its dialog cancelled keeps the window and the lines, as the program editor
  // keeps its program. No closes it.
  int saves = 0;
  gEditorSeams.chooseFileToSave = [&](const std::string&) {
    ++saves;
    return std::string();
  };
  boxes.answer(MsgResult::Yes);
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(gTitratorFormLoaded, -1);
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
  boxes.answer(MsgResult::No);
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(gTitratorFormLoaded, 0);
  EXPECT_TRUE(w.isNull() || !w->isVisible());
}

// Yes to the close's question saves the lines; a save that wrote nothing (the user kept the file
// another program changed, or the write failed and said why) keeps the window open with the lines
// as typed, and the caption still names the file they were last saved to.
TEST_F(EditorTest, ClosingKeepsTheLinesWhenTheirSaveWroteNothing) {
  w->createseq->click();
  const std::string path = dir.file("seq.TIT");
  gEditorSeams.chooseFileToSave = [&](const std::string&) { return path; };
  w->bsaveasclassic->click();
  ASSERT_EQ(ucn::gMixingProgram.filePath, path);
  const std::string alias = dir.file("alias.TIT");
  ASSERT_EQ(::link(path.c_str(), alias.c_str()), 0);
  fxtest::WriteBytes(path, fxtest::ReadBytes(path) + "\r\n");
  const std::string theirs = fxtest::ReadBytes(path);
  // Save As names a file in the caption only once the lines are in it.
  gEditorSeams.chooseFileToSave = [&](const std::string&) { return dir.file("gone/new.TIT"); };
  boxes.clear();
  w->bsaveasclassic->click();
  EXPECT_THAT(boxes.texts(), ::testing::ElementsAre(::testing::StartsWith("Impossible to write ")));
  EXPECT_EQ(w->windowTitle(), "Titrator - seq.TIT");
  const struct {
    const char* what;
    std::string chosen;
    MsgResult second;  // the answer to the box after "Save ... before exiting ?"
    bool asksTheChange;
    char typed;  // into the first line's volume
  } cases[] = {
      {"No to the change of its own file", path, MsgResult::No, true, '7'},
      {"No to the change of its file named by a hard link", alias, MsgResult::No, true, '8'},
      {"a write into a folder that is gone", dir.file("gone/new.TIT"), MsgResult::Ok, false, '9'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cell(1, 2);
    key(w->Grid1, c.typed, QString(QChar(c.typed)));
    key(w->TextGrid1, Qt::Key_Return);
    ASSERT_EQ(shown(1, 2), QString(QChar(c.typed)));
    ASSERT_EQ(ucn::gMixingProgram.modified, -1);
    gEditorSeams.chooseFileToSave = [&](const std::string&) { return c.chosen; };
    boxes.clear();
    boxes.answer(MsgResult::Yes);
    // Save As names a file that is there: Yes to replacing it, then the change is asked about.
    if (c.asksTheChange) boxes.answer(MsgResult::Yes);
    boxes.answer(c.second);
    w->close();
    QApplication::processEvents();
    ASSERT_EQ(boxes.texts().size(), c.asksTheChange ? 3u : 2u);
    EXPECT_EQ(boxes.texts()[0], "Save Titrator sequence lines before exiting ?");
    if (c.asksTheChange) {
      EXPECT_EQ(boxes.texts()[1], data::ReplaceExistingFileQuestion(c.chosen));
      EXPECT_EQ(boxes.texts()[2], data::ChangedOnDiskQuestion(c.chosen));
    } else {
      EXPECT_THAT(boxes.texts()[1], ::testing::StartsWith("Impossible to write "));
    }
    ASSERT_FALSE(w.isNull()) << "the window and its lines are gone";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(gTitratorFormLoaded, -1);
    EXPECT_EQ(shown(1, 2), QString(QChar(c.typed)));
    EXPECT_EQ(ucn::gMixingProgram.modified, -1) << "still asked about";
    EXPECT_EQ(w->windowTitle(), "Titrator - seq.TIT");
    EXPECT_EQ(ucn::gMixingProgram.filePath, path);
    EXPECT_EQ(fxtest::ReadBytes(path), theirs);
  }
}

}  // namespace
