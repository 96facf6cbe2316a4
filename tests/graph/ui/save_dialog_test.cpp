// The save dialog: what it offers when it opens, the names it completes (extension, blanks,
// patterns), the overwrite question, the choice of traces with the multi-column check, the text
// option, 3-D data sets, and a window whose traces are all chosen at once.

#include "graph/ui/save_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "data/data3d.h"
#include "data/file_dialog_rules.h"
#include "data/loaded_file.h"
#include "data/multi_y_file.h"
#include "data/trace_file.h"
#include "data/ui/file_dialog_controls.h"
#include "dialog_fixture.h"
#include "graph/ui/plot_legend.h"
#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "test_paths.h"

namespace data {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;
using ::testing::ElementsAre;

// An analysis window with two traces of five points on one X axis, one of four points and,
// where a test asks for it, a huge one; the last read is the active trace.
class SaveDialogTest : public fxtest::FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    fxtest::WriteTrace(dir.file("a.fxw"), 5, "a");
    fxtest::WriteTrace(dir.file("b.fxw"), 5, "b");
    fxtest::WriteTrace(dir.file("c.fxa"), 4, "c");
    std::filesystem::create_directory(dir.file("out"));
    gFilePath = dir.file("out");
  }
  analysis::Graph1* window(std::vector<std::string> names = {"a.fxw", "b.fxw", "c.fxa"},
                           bool threeD = false) {
    analysis::Graph1* w = loadWindow(names, threeD);
    gFilePath = dir.file("out");
    return w;
  }
  // Save As on the window, body acting inside the dialog; the dialog is closed afterwards.
  static void saveAs(analysis::Graph1& w, std::function<void(SaveFile&)> body) {
    bool shown = false;
    fxtest::OnModal<SaveFile>([&](SaveFile& d) {
      shown = true;
      body(d);
    });
    w.mSaveAs_Click();
    EXPECT_TRUE(shown);
  }
  static void press(QWidget* w, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
  static bool inverted(const QLabel& label) {
    return graph::LabelBackColor(label) != graph::gPlotAreaColor;
  }
};

TEST_F(SaveDialogTest, FromAnAnalysisWindowOnlyTheActiveTraceIsChosen) {
  analysis::Graph1* w = window();
  gSaveOptions.SaveAsAscii = 0;
  gSavePatternIndex = 2;
  saveAs(*w, [&](SaveFile& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), " Save File As");
    EXPECT_EQ(d.Combo1->currentText().toStdString(), "Fluxora Ascii files (*.fxa)");
    EXPECT_EQ(d.Combo1->count(), 5);
    EXPECT_EQ(d.File1->path(), dir.file("out"));
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(d.FilesName[i]->isVisibleTo(&d)) << i;
    EXPECT_FALSE(d.FilesName[4]->isVisibleTo(&d));
    EXPECT_EQ(d.FilesName[1]->text().toStdString(), ShortenPath(dir.file("a.fxw"), 25));
    EXPECT_THAT(gSaveOptions.Selected, ::testing::Each(::testing::AnyOf(0, -1)));
    EXPECT_EQ(gSaveOptions.Selected[3], -1);
    EXPECT_EQ(gSaveOptions.SelectedCount, 1);
    EXPECT_TRUE(inverted(*d.FilesName[3]));
    EXPECT_FALSE(inverted(*d.FilesName[1]));
    EXPECT_EQ(d.Filesnames->text().toStdString(), "c.fxa");
    EXPECT_FALSE(d.SaveAsTextCheck3D->isChecked());
    EXPECT_FALSE(d.cForceXY->isEnabled());
  });
  EXPECT_EQ(graph::gPlotExchange.PlotCount, 0);
}

// The names take the colours of the window's own legend labels, not of another control in it
// that bears a label's name.
TEST_F(SaveDialogTest, NamesTakeTheColoursOfTheCallersOwnLegend) {
  analysis::Graph1* w = window();
  auto* stray = new QLabel(w);
  stray->setObjectName(QStringLiteral("FilesName_1"));
  graph::SetLabelColors(stray, 0x00FF00, 0x0000FF);
  stray->lower();  // first among the window's children
  QLabel* own = graph::LegendLabelAt(*w, 1);
  ASSERT_NE(own, nullptr);
  saveAs(*w, [&](SaveFile& d) {
    EXPECT_EQ(graph::LabelForeColor(*d.FilesName[1]), graph::LabelForeColor(*own));
    EXPECT_EQ(graph::LabelBackColor(*d.FilesName[1]), graph::LabelBackColor(*own));
  });
}

struct NameCase {
  const char* typed;
  bool text;
  const char* saved;    // the file written in the folder, or empty
  const char* message;  // or empty
};

class SaveNameTest : public SaveDialogTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SaveNameTest, TheTypedNameIsCompletedAndSaved) {
  const NameCase& c = GetParam();
  analysis::Graph1* w = window();
  gSavePatternIndex = 4;  // all files: the list shows what was saved
  MsgBoxAnswerer boxes;
  saveAs(*w, [&](SaveFile& d) {
    d.SaveAsTextCheck3D->setChecked(c.text);
    d.Filesnames->setText(QString::fromUtf8(c.typed));
    d.OK->click();
    if (*c.saved) {
      EXPECT_EQ(d.Filesnames->text().toStdString(), dir.file("out/") + c.saved);
      EXPECT_EQ(d.FilesName[3]->text().toStdString(), ShortenPath(dir.file("out/") + c.saved, 25));
      EXPECT_THAT(d.File1->names(), ElementsAre(c.saved));
    }
  });
  if (*c.message) {
    EXPECT_THAT(boxes.texts(), ElementsAre(c.message));
    EXPECT_EQ(boxes.shown()[0].title, " Save File As");
  } else {
    EXPECT_TRUE(boxes.texts().empty());
  }
  if (*c.saved) {
    const std::string path = dir.file("out/") + c.saved;
    const TraceReadResult back = ReadTraceFile(path);
    ASSERT_TRUE(back.ok()) << path;
    EXPECT_EQ(back.trace.Header.FileKind, c.text ? kAsciiTraceFile : kBinaryTraceFile);
    EXPECT_EQ(w->Plots().Slot[3].FileName, path);
    EXPECT_EQ(gFilePath, dir.file("out"));
  } else {
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
    EXPECT_EQ(w->Plots().Slot[3].FileName, dir.file("c.fxa"));
  }
}

INSTANTIATE_TEST_SUITE_P(SaveDialog, SaveNameTest,
                         ::testing::Values(NameCase{"result", true, "result.fxa", ""},
                                           NameCase{"Result", false, "Result.fxw", ""},
                                           NameCase{"result.", false, "result", ""},
                                           NameCase{"  my data ", false, "my_data.fxw", ""},
                                           NameCase{"*.txt", false, "", ""},
                                           NameCase{"   ", false, "", "File syntax error"}));

// A name under which no file can be made, or whose file cannot be written over, is refused with
// the writer's own reason before any question, and the dialog stays open with nothing written (a
// link into a folder that is not there names that folder); a link that leads to a name that can be
// made is saved through, as the writer saves through it.
TEST_F(SaveDialogTest, ARefusedNameSaysWhyAndALinkIsSavedThrough) {
  namespace fs = std::filesystem;
  analysis::Graph1* w = window();
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  fs::create_directory(reach.file("ro"));
  // A file anyone may write, in a folder this user may not write in: a read-only disk.
  fxtest::WriteTrace(reach.file("ro/old.fxw"), 5, "old");
  fxtest::MakeReadOnlyForPlainUser(reach, reach.file("ro"), {reach.file("ro/old.fxw")});
  fs::create_symlink("loop2.fxw", dir.file("out/loop.fxw"));
  fs::create_symlink("loop.fxw", dir.file("out/loop2.fxw"));
  fs::create_symlink("nowhere/f.fxw", dir.file("out/d.fxw"));
  const struct {
    std::string typed;
    std::string target;
    bool plainUser;
    std::string reason;
  } cases[] = {
      {"missing/x", dir.file("out/missing/x.fxw"), false, "The folder does not exist."},
      {"d", dir.file("out/d.fxw"), false,
       "The folder " + dir.file("out/nowhere") + " does not exist."},
      {reach.file("ro/x"), reach.file("ro/x.fxw"), true,
       "Permission denied: the folder does not allow this user to make files in it."},
      // A file there that cannot be written over, as on a read-only disk: refused before the
      // question whether to.
      {reach.file("ro/old"), reach.file("ro/old.fxw"), true,
       "Permission denied: the folder does not allow this user to make files in it."},
      {"loop", dir.file("out/loop.fxw"), false, "Too many symbolic links."},
  };
  for (const auto& c : cases) {
    MsgBoxAnswerer boxes;
    saveAs(*w, [&](SaveFile& d) {
      d.Filesnames->setText(platform::ShownText(c.typed));
      std::optional<fxtest::AsPlainUser> user;
      if (c.plainUser) user.emplace();
      d.OK->click();
      user.reset();
      EXPECT_EQ(d.Filesnames->text().toStdString(), c.typed);
    });
    EXPECT_THAT(boxes.texts(), ElementsAre("Can not write file " + c.target + "\r" + c.reason))
        << c.typed;
    EXPECT_EQ(w->Plots().Slot[3].FileName, dir.file("c.fxa"));
  }
  EXPECT_FALSE(fs::exists(reach.file("ro/x.fxw")));
  EXPECT_EQ(ReadTraceFile(reach.file("ro/old.fxw")).trace.Header.Comment, "old");

  // A link to a file still to be made in another folder.
  fs::create_directory(dir.file("real"));
  fs::create_symlink(dir.file("real/kept.fxw"), dir.file("out/link.fxw"));
  MsgBoxAnswerer boxes;
  saveAs(*w, [&](SaveFile& d) {
    d.Filesnames->setText(QStringLiteral("link"));
    d.OK->click();
  });
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(fs::is_symlink(dir.file("out/link.fxw")));
  EXPECT_TRUE(ReadTraceFile(dir.file("real/kept.fxw")).ok());
}

// A file whose name is not UTF-8, chosen in the list, is saved over, not beside under the name
// its text would give.
TEST_F(SaveDialogTest, AListedNameThatIsNotUtf8IsSavedOver) {
  analysis::Graph1* w = window();
  const std::string latin = dir.file("out/caf\xE9.fxw");
  fxtest::WriteTrace(latin, 5, "old");
  gSaveOptions.SaveAsAscii = 0;
  gSavePatternIndex = 4;  // all files
  MsgBoxAnswerer boxes({MsgResult::Yes});
  saveAs(*w, [&](SaveFile& d) {
    ASSERT_THAT(d.File1->names(), ElementsAre("caf\xE9.fxw"));
    EXPECT_EQ(d.File1->item(0)->text(), QStringLiteral("caf\u00E9.fxw"));
    d.File1->setCurrentRow(0);
    emit d.File1->itemClicked(d.File1->item(0));
    EXPECT_EQ(d.Filesnames->text(), QStringLiteral("caf\u00E9.fxw"));
    d.OK->click();
  });
  EXPECT_THAT(boxes.texts(),
              ElementsAre(latin + " file already exist .\r\nDo you want to rewrite file ?"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("out")))
    names.push_back(e.path().filename().string());
  EXPECT_THAT(names, ElementsAre("caf\xE9.fxw"));
  EXPECT_EQ(ReadTraceFile(latin).trace.Header.Comment, "c");
  EXPECT_EQ(w->Plots().Slot[3].FileName, latin);
}

// The user types the name the list shows for a file whose name is not UTF-8: it is that file,
// so the save asks before it writes over it, and no second file showing the same name is made
// beside it.
TEST_F(SaveDialogTest, TypingTheNameAListedFileShowsIsThatFile) {
  analysis::Graph1* w = window();
  const std::string latin = dir.file("out/caf\xE9.fxw");
  fxtest::WriteTrace(latin, 5, "old");
  gSaveOptions.SaveAsAscii = 0;
  gSavePatternIndex = 4;  // all files
  MsgBoxAnswerer boxes({MsgResult::Yes});
  saveAs(*w, [&](SaveFile& d) {
    ASSERT_EQ(d.File1->item(0)->text(), QStringLiteral("caf\u00E9.fxw"));
    d.Filesnames->setText(QStringLiteral("caf\u00E9.fxw"));
    d.OK->click();
  });
  EXPECT_THAT(boxes.texts(),
              ElementsAre(latin + " file already exist .\r\nDo you want to rewrite file ?"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("out")))
    names.push_back(e.path().filename().string());
  EXPECT_THAT(names, ElementsAre("caf\xE9.fxw"));
}

// The chosen trace's name in the dialog shows the file it is in: a save refused after the
// dialog's own checks leaves it, a save made shows the new file. A file no save may replace
// (write-protected) is refused with the reason, without asking first whether to rewrite it.
TEST_F(SaveDialogTest, TheChosenNameShowsOnlyWhatWasSaved) {
  namespace fs = std::filesystem;
  analysis::Graph1* w = window();
  const std::string locked = dir.file("out/locked.fxw");
  fxtest::WriteTrace(locked, 5, "locked");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  gSaveOptions.SaveAsAscii = 0;
  MsgBoxAnswerer boxes({MsgResult::Yes});
  saveAs(*w, [&](SaveFile& d) {
    const QString before = d.FilesName[3]->text();
    d.Filesnames->setText(QStringLiteral("locked"));
    d.OK->click();
    ASSERT_EQ(boxes.texts().size(), 1u);  // why the save failed
    EXPECT_THAT(boxes.texts()[0], ::testing::HasSubstr("The file is write-protected."));
    EXPECT_EQ(d.FilesName[3]->text(), before);
    EXPECT_EQ(ReadTraceFile(locked).trace.Header.Comment, "locked");

    d.Filesnames->setText(QStringLiteral("made"));
    d.OK->click();
    EXPECT_EQ(d.FilesName[3]->text().toStdString(), ShortenPath(dir.file("out/made.fxw"), 25));
  });
  EXPECT_EQ(w->Plots().Slot[3].FileName, dir.file("out/made.fxw"));
}

// A trace of a long dated name: the dialog's list shows its end and its extension in its room,
// and the question before it is saved over names the file whole.
TEST_F(SaveDialogTest, ALongNameIsShownByItsEndAndAskedAboutWhole) {
  const std::string name = "2026.12.17_a_long_description_of_the_run_that_goes_on.fxw";
  fxtest::WriteTrace(dir.file(name), 5, "dated");
  analysis::Graph1* w = window({name});
  gSaveOptions.SaveAsAscii = 0;
  gFilePath = dir.path().string();
  MsgBoxAnswerer boxes({MsgResult::No});
  saveAs(*w, [&](SaveFile& d) {
    EXPECT_EQ(d.FilesName[1]->text().toStdString(), "2026.12...hat_goes_on.fxw");
    EXPECT_EQ(d.Filesnames->text().toStdString(), name);
    d.OK->click();
  });
  EXPECT_THAT(boxes.texts(), ElementsAre(dir.file(name) + " file already exist .\r\n"
                                                          "Do you want to rewrite file ?"));
}

TEST_F(SaveDialogTest, SavingOverAFileAsksFirst) {
  analysis::Graph1* w = window();
  const std::string path = dir.file("out/twice.fxw");
  saveAs(*w, [&](SaveFile& d) {
    d.Filesnames->setText(QStringLiteral("twice"));
    d.OK->click();
    ASSERT_TRUE(ReadTraceFile(path).ok());
    fxtest::WriteBytes(path, "older");

    // The dialog stays open and shows the full path: Save again asks.
    MsgBoxAnswerer boxes({MsgResult::No});
    d.OK->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              path + " file already exist .\r\nDo you want to rewrite file ?");
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Question);
    EXPECT_EQ(fxtest::ReadBytes(path), "older");

    // Yes; then, as another program wrote the file since this one saved it, Yes again.
    boxes.answer(MsgResult::Yes);
    boxes.answer(MsgResult::Yes);
    d.OK->click();
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2].text, data::ChangedOnDiskQuestion(path));
    EXPECT_TRUE(ReadTraceFile(path).ok());
  });
}

// Save As of a loaded trace over x.fxw, which another program rewrites while the overwrite
// question is open: the user is asked again about the file as it is now, and a No keeps it; Yes
// to the file as it is replaces it. A name that was free when the user chose it is taken only
// while it stays free: another program's file made there meanwhile stays, and the save says so.
const char* gTakenMeanwhile = nullptr;
void TakeTheNameBeforeRename(platform::SafeWriteStep step) {
  if (step != platform::SafeWriteStep::BeforeRename || !gTakenMeanwhile) return;
  // Written once, by a writer of its own.
  const std::string path = std::exchange(gTakenMeanwhile, nullptr);
  fxtest::WriteTrace(path, 5, "another program's");
}

TEST_F(SaveDialogTest, ReplacesOnlyTheFileTheUserAgreedToReplace) {
  analysis::Graph1* w = window();
  const std::string path = dir.file("out/x.fxw");
  fxtest::WriteTrace(path, 5, "theirs");
  gSaveOptions.SaveAsAscii = 0;
  const std::string rewrite = path + " file already exist .\r\nDo you want to rewrite file ?";
  const auto rewrittenWhileAsked = [&] {
    fxtest::WriteTrace(path, 5, "rewritten meanwhile");
    return MsgResult::Yes;
  };
  const std::string free = dir.file("out/free.fxw");
  gTakenMeanwhile = free.c_str();
  saveAs(*w, [&](SaveFile& d) {
    const QString before = d.FilesName[3]->text();
    {
      MsgBoxAnswerer boxes;
      boxes.answerWith(rewrittenWhileAsked);
      boxes.answer(MsgResult::No);
      d.Filesnames->setText(QStringLiteral("x"));
      d.OK->click();
      EXPECT_EQ(boxes.texts(),
                (std::vector<std::string>{rewrite, data::ChangedWhileAskedQuestion(path)}));
      EXPECT_EQ(ReadTraceFile(path).trace.Header.Comment, "rewritten meanwhile");
      EXPECT_EQ(d.FilesName[3]->text(), before);
    }
    {
      MsgBoxAnswerer boxes;
      boxes.answerWith(rewrittenWhileAsked);
      boxes.answer(MsgResult::Yes);
      d.OK->click();
      EXPECT_EQ(boxes.texts().size(), 2u);
      EXPECT_EQ(ReadTraceFile(path).trace.Header.Comment, "c");
    }
    {
      MsgBoxAnswerer boxes;
      platform::testing::SetStepFunction(TakeTheNameBeforeRename);
      d.Filesnames->setText(QStringLiteral("free"));
      d.OK->click();
      platform::testing::SetStepFunction(nullptr);
      ASSERT_EQ(boxes.texts().size(), 1u) << "no question, then why nothing was saved";
      EXPECT_THAT(boxes.texts()[0], ::testing::HasSubstr(free));
      EXPECT_EQ(ReadTraceFile(free).trace.Header.Comment, "another program's");
      EXPECT_EQ(d.FilesName[3]->text().toStdString(), ShortenPath(path, 25))
          << "the trace is in the file it saved before";
    }
  });
  EXPECT_EQ(w->Plots().Slot[3].FileName, path);
}

// Several traces make one multi-column file, which needs one X axis and no huge trace.
TEST_F(SaveDialogTest, ChoosingSeveralTracesChecksTheirXAndSavesOneMultiColumnFile) {
  fxtest::WriteTrace(dir.file("h.fxw"), 9000, "huge");
  analysis::Graph1* w = window({"a.fxw", "b.fxw", "c.fxa", "h.fxw"});
  gSaveOptions.SaveAsAscii = 0;
  saveAs(*w, [&](SaveFile& d) {
    d.FilesName_MouseDown(1, 0);
    d.FilesName_MouseDown(3, 2);  // Ctrl
    EXPECT_EQ(gSaveOptions.SelectedCount, 2);
    EXPECT_EQ(d.Filesnames->text().toStdString(), "a.fxw_2");
    EXPECT_TRUE(d.SaveAsTextCheck3D->isChecked());
    EXPECT_FALSE(d.SaveAsTextCheck3D->isEnabled());
    EXPECT_TRUE(d.cForceXY->isChecked());
    EXPECT_FALSE(d.SaveAreaCheck3D->isChecked());
    EXPECT_FALSE(d.SaveAreaCheck3D->isEnabled());
    EXPECT_EQ(gSaveOptions.SaveAsAscii, -1);  // a multi-column file is text
    EXPECT_TRUE(inverted(*d.FilesName[1]) && inverted(*d.FilesName[3]));

    MsgBoxAnswerer boxes;
    d.OK->click();
    EXPECT_THAT(boxes.texts(), ElementsAre(kMultiYSameXText));
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::None);

    d.FilesName_MouseDown(4, 2);
    boxes.clear();
    d.OK->click();
    EXPECT_THAT(boxes.texts(), ElementsAre(kMultiYHugeText));

    d.FilesName_MouseDown(3, 2);  // out again
    d.FilesName_MouseDown(4, 2);
    d.FilesName_MouseDown(2, 1);  // Shift
    EXPECT_EQ(gSaveOptions.SelectedCount, 2);
    d.Filesnames->setText(QStringLiteral("pair"));
    boxes.clear();
    d.OK->click();
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(d.FilesName[2]->text(), d.FilesName[1]->text());
  });
  const std::string pair = dir.file("out/pair.fxa");
  EXPECT_EQ(fxtest::ReadBytes(pair).substr(0, std::strlen(kMultiYMagicLine)), kMultiYMagicLine);
  EXPECT_EQ(w->Plots().Slot[1].FileName, pair);
  EXPECT_EQ(w->Plots().Slot[2].FileName, pair);
  EXPECT_EQ(w->Plots().Slot[3].FileName, dir.file("c.fxa"));
}

// Removing the active trace from a choice of several makes the lowest chosen one active; the Up
// and Down keys choose one trace, wrapping round.
TEST_F(SaveDialogTest, TheChoiceFollowsModifiersAndKeys) {
  analysis::Graph1* w = window();
  saveAs(*w, [&](SaveFile& d) {
    d.FilesName_MouseDown(2, 0);
    d.FilesName_MouseDown(2, 2);  // the active one with one chosen: nothing
    EXPECT_EQ(gSaveOptions.SelectedCount, 1);
    d.FilesName_MouseDown(3, 2);
    d.FilesName_MouseDown(1, 2);
    EXPECT_EQ(gSaveOptions.SelectedCount, 3);
    d.FilesName_MouseDown(2, 2);
    EXPECT_EQ(graph::gPlotExchange.ActivePosition, 1);
    d.FilesName_MouseDown(3, 2);
    EXPECT_EQ(gSaveOptions.SelectedCount, 1);
    EXPECT_EQ(d.Filesnames->text().toStdString(), "a.fxw");
    EXPECT_TRUE(d.SaveAsTextCheck3D->isEnabled());

    press(d.FalseText, Qt::Key_Up);
    EXPECT_EQ(graph::gPlotExchange.ActivePosition, 3);
    EXPECT_EQ(gSaveOptions.SelectedCount, 1);
    EXPECT_EQ(d.Filesnames->text().toStdString(), "c.fxa");
    press(d.FalseText, Qt::Key_Down);
    EXPECT_EQ(graph::gPlotExchange.ActivePosition, 1);
    EXPECT_EQ(graph::gPlotExchange.ActiveSlot, 1);
  });
}

TEST_F(SaveDialogTest, TheTextOptionSwitchesTheProposedExtension) {
  analysis::Graph1* w = window({"a.fxw"});
  gSaveOptions.SaveAsAscii = 0;
  gSaveOptions.ForceXYAscii = 0;
  saveAs(*w, [&](SaveFile& d) {
    EXPECT_EQ(d.Filesnames->text().toStdString(), "a.fxw");
    d.SaveAsTextCheck3D->setChecked(true);
    EXPECT_EQ(d.Filesnames->text().toStdString(), "a.fxa");
    EXPECT_TRUE(d.cForceXY->isEnabled());
    EXPECT_EQ(gSaveOptions.ForceXYAscii, -1);
    d.SaveAsTextCheck3D->setChecked(false);
    EXPECT_EQ(d.Filesnames->text().toStdString(), "a.fxw");
    EXPECT_FALSE(d.cForceXY->isEnabled());
    d.SaveAreaCheck3D->setChecked(true);
  });
  EXPECT_EQ(gSaveOptions.SaveAsAscii, 0);
  EXPECT_EQ(gSaveOptions.ForceXYAscii, 0);
  EXPECT_EQ(gSaveOptions.SaveGraphArea, -1);
}

// A data set opens on the binary 3-D type; saved as text it takes the 3-D text extension.
TEST_F(SaveDialogTest, ADataSetIsSavedUnderItsOwnExtensions) {
  fxtest::WriteBytes(dir.file("set.fx3a"), fxtest::ReadBytes(fxtest::FixturePath("set_3x4.fx3a")));
  analysis::Graph1* w = window({"set.fx3a"}, true);
  ASSERT_EQ(w->Fields.Is3D, 1);
  gSaveOptions.SaveAsAscii3D = -1;
  saveAs(*w, [&](SaveFile& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Save 3D file As");
    EXPECT_EQ(d.Combo1->currentText().toStdString(), "3D files (*.dat)");
    EXPECT_FALSE(d.SaveAsTextCheck3D->isChecked());
    EXPECT_EQ(gSaveOptions.SaveAsAscii3D, 0);
    EXPECT_TRUE(d.cForceXY->isHidden());
    EXPECT_EQ(d.Filesnames->text().toStdString(), "set.fx3a");

    d.Combo1->setCurrentIndex(1);
    EXPECT_TRUE(d.SaveAsTextCheck3D->isChecked());
    d.Filesnames->setText(QStringLiteral("cube"));
    d.OK->click();
    d.SaveAsTextCheck3D->setChecked(false);
    d.Filesnames->setText(QStringLiteral("cube"));
    d.OK->click();
    EXPECT_EQ(d.FilesName[1]->text().toStdString(), ShortenPath(dir.file("out/cube.dat"), 25));
  });
  EXPECT_EQ(fxtest::ReadBytes(dir.file("out/cube.fx3a")).substr(0, std::strlen(k3DTextMagic)),
            k3DTextMagic);
  Data3D back;
  std::string timeUnit, valueUnit;
  EXPECT_TRUE(Read3DFile(dir.file("out/cube.dat"), back, timeUnit, valueUnit));
  EXPECT_EQ(w->Fields.FileName3D, dir.file("out/cube.dat"));
  EXPECT_EQ(gSaveOptions.Save3D, 0);
}

// A window other than the analysis window (the kinetics window's four curves) has every trace
// chosen at once, which can only be a multi-column file.
TEST_F(SaveDialogTest, AnotherWindowHasAllItsTracesChosen) {
  graph::PlotExchange& ex = graph::gPlotExchange;
  for (int k = 1; k <= 4; ++k) {
    ex.Slot[static_cast<std::size_t>(k)].FileName = "Channel" + std::to_string(k);
    ex.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
  }
  ex.PlotCount = 4;
  ex.ActiveSlot = 2;
  ex.ActivePosition = 2;
  QWidget kinetics;
  kinetics.setObjectName(QStringLiteral("Graph3"));
  gSaveOptions.SaveAsAscii = 0;
  bool shown = false;
  fxtest::OnModal<SaveFile>([&](SaveFile& d) {
    shown = true;
    EXPECT_EQ(gSaveOptions.SelectedCount, 4);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(inverted(*d.FilesName[i])) << i;
    EXPECT_EQ(d.Filesnames->text().toStdString(), "Channel1_4");
    EXPECT_TRUE(d.SaveAsTextCheck3D->isChecked());
    EXPECT_FALSE(d.SaveAsTextCheck3D->isEnabled());
    EXPECT_FALSE(d.cForceXY->isEnabled());
    d.FilesName_MouseDown(4, 0);
    EXPECT_EQ(d.Filesnames->text().toStdString(), "Channel4");
    EXPECT_TRUE(d.SaveAsTextCheck3D->isEnabled());
    EXPECT_FALSE(inverted(*d.FilesName[1]));
  });
  gFileDialogs.showSaveDialog(&kinetics);
  EXPECT_TRUE(shown);
  EXPECT_EQ(ex.PlotCount, 0);
}

}  // namespace
}  // namespace data
