// The Load dialog: its folder, file types and places, one or several files (a name with blanks
// among them) with the comment of the first previewed, typed names and patterns, Jasco files,
// and the window choice when several analysis windows are open.

#include "graph/ui/load_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "data/ui/file_dialog_controls.h"
#include "dialog_fixture.h"
#include "graph/load_dispatch.h"
#include "io/jasco_import.h"
#include "msgbox_answerer.h"

namespace data {
namespace {

using fxtest::MsgBoxAnswerer;
using ::testing::ElementsAre;

// A folder of three binary traces (one with blanks in its name), an ASCII trace, a text file
// and a subfolder.
class LoadDialogTest : public fxtest::FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    fxtest::WriteTrace(dir.file("b.fxw"), 5, "second buffer");
    fxtest::WriteTrace(dir.file("a.fxw"), 5, "first buffer\r\nafter mixing");
    fxtest::WriteTrace(dir.file("my trace.fxw"), 6, "with blanks");
    fxtest::WriteTrace(dir.file("c.fxa"), 4, "ascii");
    fxtest::WriteBytes(dir.file("notes.txt"), "not a trace");
    std::filesystem::create_directory(dir.file("sub"));
    fxtest::WriteTrace(dir.file("sub/deep.fxw"), 3, "deep");
    // Jasco files are previewed and imported as the program wires it at start-up.
    graph::gForeignFileReaders.importJasco = io::ImportJascoFile;
    graph::gForeignFileReaders.previewJasco = io::JascoFilePreview;
  }
  void TearDown() override {
    graph::gForeignFileReaders = {};
    FileDialogTest::TearDown();
  }
  static std::vector<std::string> typeEntries(const QComboBox& box) {
    std::vector<std::string> out;
    for (int i = 0; i < box.count(); ++i) out.push_back(box.itemText(i).toStdString());
    return out;
  }
};

TEST_F(LoadDialogTest, SeveralSelectedFilesLoadInListOrderAndTheFirstIsPreviewed) {
  gLoadPatternIndex = 0;
  LoadFile dialog(graph::kLoadFileCommand);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Load File");
  EXPECT_EQ(dialog.Path->text().toStdString(), ShortenPath(dir.path().string(), 55));
  EXPECT_THAT(dialog.File1->names(), ElementsAre("a.fxw", "b.fxw", "c.fxa", "my trace.fxw"));
  EXPECT_EQ(gLoadDialogOpen, -1);

  // Ctrl-clicks in any order: the names follow the list.
  dialog.File1->selectNames({"my trace.fxw", "b.fxw", "a.fxw"});
  EXPECT_EQ(dialog.FilesNames->text().toStdString(), "a.fxw b.fxw my trace.fxw");
  EXPECT_EQ(dialog.SelectedFilePath, dir.file("a.fxw"));
  EXPECT_EQ(dialog.Panelcomments->toPlainText().toStdString(), "first buffer\nafter mixing");

  dialog.OK->click();
  EXPECT_FALSE(dialog.isVisible());  // the dispatch closed it
  EXPECT_EQ(core::gDialogResult, 0);
  ASSERT_EQ(analysisWindows().size(), 1u);
  EXPECT_THAT(legendFiles(*analysisWindows()[0]),
              ElementsAre(dir.file("a.fxw"), dir.file("b.fxw"), dir.file("my trace.fxw")));
}

// What OK does with a text typed into the name box.
struct TypedCase {
  const char* typed;
  const char* message;  // the start of the message shown, or empty
  const char* loaded;   // the file that arrives in a new window, or empty
  const char* pattern;  // the file list's pattern afterwards, or empty when unchanged
};

class TypedNameTest : public LoadDialogTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNameTest, OkTakesTheTypedText) {
  const TypedCase& c = GetParam();
  gLoadPatternIndex = 0;
  LoadFile dialog(graph::kLoadFileCommand);
  dialog.show();
  std::string typed = c.typed;
  if (typed.rfind("FULL:", 0) == 0) typed = dir.file(typed.substr(5));
  dialog.FilesNames->setText(QString::fromStdString(typed));
  MsgBoxAnswerer boxes;
  dialog.OK->click();
  if (*c.message) {
    EXPECT_THAT(boxes.texts(), ElementsAre(::testing::StartsWith(c.message)));
    EXPECT_EQ(boxes.shown()[0].title, "Load File");
  } else {
    EXPECT_TRUE(boxes.texts().empty());
  }
  if (*c.loaded) {
    ASSERT_EQ(analysisWindows().size(), 1u);
    EXPECT_THAT(legendFiles(*analysisWindows()[0]), ElementsAre(dir.file(c.loaded)));
    EXPECT_FALSE(dialog.isVisible());
  } else {
    EXPECT_TRUE(analysisWindows().empty());
    EXPECT_TRUE(dialog.isVisible());
  }
  if (*c.pattern) {
    EXPECT_EQ(dialog.File1->pattern(), c.pattern);
  }
}

INSTANTIATE_TEST_SUITE_P(LoadDialog, TypedNameTest,
                         ::testing::Values(TypedCase{"my trace.fxw", "", "my trace.fxw", ""},
                                           TypedCase{"  c.fxa ", "", "c.fxa", ""},
                                           TypedCase{"FULL:sub/deep.fxw", "", "sub/deep.fxw", ""},
                                           TypedCase{"*.txt", "", "", "*.txt"},
                                           TypedCase{"", "No file selected", "", ""},
                                           TypedCase{"missing.fxw", "File not found", "", ""},
                                           TypedCase{"notes.txt", "Can not read file /", "", ""}));

TEST_F(LoadDialogTest, APatternTypedWithAFolderShowsThatFolder) {
  LoadFile dialog(graph::kLoadFileCommand);
  dialog.show();
  dialog.FilesNames->setText(QString::fromStdString(dir.file("sub") + "/*.fx?"));
  dialog.OK->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.Dir1->path(), dir.file("sub"));
  EXPECT_EQ(dialog.File1->path(), dir.file("sub"));
  EXPECT_EQ(dialog.File1->pattern(), "*.fx?");
  EXPECT_THAT(dialog.File1->names(), ElementsAre("deep.fxw"));
  EXPECT_EQ(dialog.Path->text().toStdString(), ShortenPath(dir.file("sub"), 55));
}

TEST_F(LoadDialogTest, FileTypesFollowTheKindOfFileAndTheStoredChoice) {
  gLoadPatternIndex = 9;  // beyond the list, as a profile may hold it
  {
    LoadFile dialog(graph::kLoadFileCommand);
    EXPECT_TRUE(dialog.opt_2d->isChecked());
    EXPECT_THAT(typeEntries(*dialog.Combo1),
                ElementsAre("Fluxora files (*.fx?)", "Fluxora binary files (*.fxw)",
                            "Fluxora Ascii files (*.fxa)", "Fluxora Temporary files (fx*.tmp)",
                            "Jasco files (*.jws)", "All Files (*.*)"));
    EXPECT_EQ(dialog.Combo1->currentIndex(), 5);
    EXPECT_EQ(dialog.FilesNames->text().toStdString(), "*.*");
    EXPECT_THAT(dialog.File1->names(),
                ElementsAre("a.fxw", "b.fxw", "c.fxa", "my trace.fxw", "notes.txt"));

    dialog.File1->selectNames({"a.fxw"});
    dialog.Combo1->setCurrentIndex(2);
    EXPECT_EQ(gLoadPatternIndex, 2);
    EXPECT_EQ(dialog.FilesNames->text().toStdString(), "*.fxa");
    EXPECT_THAT(dialog.File1->names(), ElementsAre("c.fxa"));

    dialog.Opt_3d->setChecked(true);
    EXPECT_THAT(typeEntries(*dialog.Combo1),
                ElementsAre("3D files (*.dat)", "3D text files (*.fx3a)", "All Files (*.*)"));
    EXPECT_EQ(gLoadDialog3D, -1);
    dialog.opt_2d->setChecked(true);
    EXPECT_EQ(dialog.Combo1->currentText().toStdString(), "Fluxora files (*.fx?)");
    EXPECT_EQ(gLoadDialog3D, 0);
    dialog.Opt_3d->setChecked(true);
  }
  // The next opening starts on 3-D files; the window-choice frame only for "Load File".
  LoadFile again(graph::kAddFileCommand, false);
  EXPECT_TRUE(again.Opt_3d->isChecked());
  EXPECT_EQ(again.FilesNames->text().toStdString(), "*.dat");
  EXPECT_TRUE(again.FrameWindowChoice->isHidden());
  EXPECT_EQ(again.windowTitle().toStdString(), "Add File");
}

// The folder view opens subfolders and goes back up; the places jump, and a place whose volume
// is gone says so and puts the previous place back.
TEST_F(LoadDialogTest, FoldersAndPlaces) {
  std::filesystem::create_directory(dir.file("away"));
  LoadFile dialog(graph::kLoadFileCommand);
  dialog.show();
  dialog.Drive1->setPlaces({"/", dir.path().string(), dir.file("away"), dir.file("gone")});
  dialog.Drive1->follow(dialog.File1->path());

  const std::vector<std::string> entries = dialog.Dir1->entries();
  const auto sub = std::find(entries.begin(), entries.end(), dir.file("sub"));
  ASSERT_NE(sub, entries.end());
  ASSERT_TRUE(dialog.Dir1->openEntry(static_cast<int>(sub - entries.begin())));
  EXPECT_EQ(dialog.File1->path(), dir.file("sub"));
  EXPECT_EQ(dialog.Drive1->drive(), dir.path().string());
  ASSERT_TRUE(dialog.Dir1->openEntry(0));  // the root, first of the chain
  EXPECT_EQ(dialog.File1->path(), "/");
  EXPECT_EQ(dialog.Drive1->drive(), "/");

  dialog.Drive1->choose(dir.file("away"));
  EXPECT_EQ(dialog.Dir1->path(), dir.file("away"));
  EXPECT_EQ(dialog.LastDrive, dir.file("away"));

  MsgBoxAnswerer boxes;
  dialog.Drive1->choose(dir.file("gone"));
  EXPECT_THAT(boxes.texts(), ElementsAre("Path not found"));
  EXPECT_EQ(boxes.shown()[0].title, "Load File");
  EXPECT_EQ(dialog.Drive1->drive(), dir.file("away"));
  EXPECT_EQ(dialog.Dir1->path(), dir.file("away"));
}

// Folders and files whose names are not UTF-8 are listed, shown as every name is (each byte
// that is not UTF-8 as its letter of the code page, as the message boxes show it), and opened by
// the bytes of their names.
TEST_F(LoadDialogTest, NamesThatAreNotUtf8AreListedAndOpened) {
  std::filesystem::create_directory(dir.file("caf\xE9"));
  fxtest::WriteTrace(dir.file("caf\xE9/r\xE9sum\xE9.fxw"), 5, "latin");
  gLoadPatternIndex = 0;
  LoadFile dialog(graph::kLoadFileCommand);
  dialog.show();
  const std::vector<std::string> entries = dialog.Dir1->entries();
  const auto cafe = std::find(entries.begin(), entries.end(), dir.file("caf\xE9"));
  ASSERT_NE(cafe, entries.end());
  EXPECT_EQ(dialog.Dir1->item(static_cast<int>(cafe - entries.begin()))->text().trimmed(),
            QStringLiteral("caf\u00E9"));
  ASSERT_TRUE(dialog.Dir1->openEntry(static_cast<int>(cafe - entries.begin())));
  EXPECT_EQ(dialog.File1->path(), dir.file("caf\xE9"));
  ASSERT_THAT(dialog.File1->names(), ElementsAre("r\xE9sum\xE9.fxw"));
  EXPECT_EQ(dialog.File1->item(0)->text(), QStringLiteral("r\u00E9sum\u00E9.fxw"));
  dialog.File1->selectNames({"r\xE9sum\xE9.fxw"});
  EXPECT_EQ(dialog.Panelcomments->toPlainText().toStdString(), "latin");
  dialog.OK->click();
  ASSERT_EQ(analysisWindows().size(), 1u);
  EXPECT_THAT(legendFiles(*analysisWindows()[0]),
              ElementsAre(dir.file("caf\xE9/r\xE9sum\xE9.fxw")));
}

// The user types the name the list shows for a file whose name is not UTF-8: that file opens.
TEST_F(LoadDialogTest, TypingTheNameAListedFileShowsOpensThatFile) {
  std::filesystem::create_directory(dir.file("in"));
  fxtest::WriteTrace(dir.file("in/r\xE9sum\xE9.fxw"), 5, "latin");
  gFilePath = dir.file("in");
  gLoadPatternIndex = 0;
  LoadFile dialog(graph::kLoadFileCommand);
  dialog.show();
  ASSERT_EQ(dialog.File1->item(0)->text(), QStringLiteral("r\u00E9sum\u00E9.fxw"));
  dialog.FilesNames->setText(QStringLiteral("r\u00E9sum\u00E9.fxw"));
  dialog.OK->click();
  ASSERT_EQ(analysisWindows().size(), 1u);
  EXPECT_THAT(legendFiles(*analysisWindows()[0]),
              ElementsAre(dir.file("in/r\xE9sum\xE9.fxw")));
}

TEST_F(LoadDialogTest, AFolderThatIsGoneOpensOnTheFolderViewsOwn) {
  gFilePath = dir.file("gone");
  LoadFile dialog(graph::kLoadFileCommand);
  EXPECT_EQ(gFilePath, dialog.Dir1->path());
  EXPECT_EQ(dialog.Path->text().toStdString(), ShortenPath(gFilePath, 55));
}

// Jasco files go to the import one by one, the others then through the dispatch; with only
// Jasco files the dialog closes without a dispatch. (Both Jasco files here are cut short, so
// the import refuses them.)
TEST_F(LoadDialogTest, JascoFilesGoToTheImport) {
  std::string cut = fxtest::ReadBytes(fxtest::FixturePath("jasco_cd_a.jws"));
  cut.resize(1000);
  fxtest::WriteBytes(dir.file("s1.jws"), cut);
  fxtest::WriteBytes(dir.file("S2.JWS"), cut);
  gLoadPatternIndex = 5;
  {
    LoadFile dialog(graph::kLoadFileCommand);
    dialog.show();
    dialog.File1->selectNames({"s1.jws", "S2.JWS", "b.fxw"});
    EXPECT_TRUE(dialog.Panelcomments->isVisible());  // no Jasco header to show
    MsgBoxAnswerer boxes;
    dialog.OK->click();
    EXPECT_THAT(boxes.texts(), ElementsAre("This Jasco file is truncated or damaged",
                                           "This Jasco file is truncated or damaged"));
    ASSERT_EQ(analysisWindows().size(), 1u);
    EXPECT_THAT(legendFiles(*analysisWindows()[0]), ElementsAre(dir.file("b.fxw")));
  }
  LoadFile dialog(graph::kLoadFileCommand);
  dialog.show();
  dialog.File1->selectNames({"s1.jws"});
  MsgBoxAnswerer boxes;
  dialog.OK->click();
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(analysisWindows().size(), 1u);
}

// "Load File" from the main window with two analysis windows open asks which one; Cancel there
// leaves the Load dialog open with its selection.
TEST_F(LoadDialogTest, TheWindowChoiceNamesTheOpenAnalysisWindows) {
  analysis::Graph1* first = loadWindow({"a.fxw"});
  analysis::Graph1* second = loadWindow({"b.fxw"});
  ASSERT_NE(first, second);
  QWidget mainWindow;

  LoadFile dialog(graph::kLoadFileCommand, true, &mainWindow);
  dialog.show();
  dialog.File1->selectNames({"c.fxa"});
  std::vector<std::string> offered;
  fxtest::OnModal<LoadFileErr>([&](LoadFileErr& choice) {
    EXPECT_EQ(choice.windowTitle().toStdString(), " Load File Error");
    EXPECT_FALSE(choice.OpenedWindows->isChecked());
    EXPECT_FALSE(choice.NewWindow->isChecked());
    for (int i = 0; i < choice.List1->count(); ++i)
      offered.push_back(choice.List1->item(i)->text().toStdString());
    choice.Cancel->click();
  });
  dialog.OK->click();
  EXPECT_THAT(offered, ElementsAre("Analyse 1", "Analyse 2"));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.FilesNames->text().toStdString(), "c.fxa");
  EXPECT_THAT(legendFiles(*second), ElementsAre(dir.file("b.fxw")));

  fxtest::OnModal<LoadFileErr>([](LoadFileErr& choice) {
    choice.OpenedWindows->setChecked(true);
    choice.List1->setCurrentRow(1);
    choice.OK->click();
  });
  dialog.OK->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_THAT(legendFiles(*second), ElementsAre(dir.file("c.fxa")));
  EXPECT_THAT(legendFiles(*first), ElementsAre(dir.file("a.fxw")));
  EXPECT_EQ(gLoadInNewWindow, 0);
}

// Through the File menu of an analysis window: "Load File" into the window itself ("Current")
// or into a new one ("New"), and "Add File" without the window choice.
TEST_F(LoadDialogTest, TheAnalysisWindowsFileMenuLoadsAndAddsThroughTheDialog) {
  analysis::Graph1* w = loadWindow({"a.fxw"});
  ASSERT_NE(w, nullptr);

  fxtest::OnModal<LoadFile>([](LoadFile& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Add File");
    EXPECT_TRUE(d.FrameWindowChoice->isHidden());
    d.FilesNames->setText(QStringLiteral("my trace.fxw"));
    d.OK->click();
  });
  w->mFileAdd_Click();
  EXPECT_THAT(legendFiles(*w), ElementsAre(dir.file("a.fxw"), dir.file("my trace.fxw")));

  fxtest::OnModal<LoadFile>([](LoadFile& d) {
    EXPECT_TRUE(d.CurrentWindow->isChecked());
    d.File1->selectNames({"b.fxw"});
    d.OK->click();
  });
  w->mLoad_Click();
  EXPECT_THAT(legendFiles(*w), ElementsAre(dir.file("b.fxw")));
  EXPECT_EQ(analysisWindows().size(), 1u);

  fxtest::OnModal<LoadFile>([](LoadFile& d) {
    d.NewWindow->setChecked(true);
    d.File1->selectNames({"c.fxa"});
    d.OK->click();
  });
  w->mLoad_Click();
  ASSERT_EQ(analysisWindows().size(), 2u);
  EXPECT_THAT(legendFiles(*analysisWindows()[1]), ElementsAre(dir.file("c.fxa")));
  EXPECT_EQ(gLoadDialogOpen, 0);
}

TEST_F(LoadDialogTest, ThreeDimensionalFilesLoadAsADataSet) {
  fxtest::WriteBytes(dir.file("set.fx3a"), fxtest::ReadBytes(fxtest::FixturePath("set_3x4.fx3a")));
  LoadFile dialog(graph::kLoadFileCommand);
  dialog.show();
  dialog.Opt_3d->setChecked(true);
  dialog.Combo1->setCurrentIndex(1);
  EXPECT_THAT(dialog.File1->names(), ElementsAre("set.fx3a"));
  dialog.File1->selectNames({"set.fx3a"});
  dialog.OK->click();
  ASSERT_EQ(analysisWindows().size(), 1u);
  EXPECT_EQ(analysisWindows()[0]->Fields.Is3D, 1);
}

}  // namespace
}  // namespace data
