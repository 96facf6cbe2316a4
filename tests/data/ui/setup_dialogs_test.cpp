// The Save + and temporary-file set-ups: what they show, the keys their boxes take, OK and
// Cancel, and the values the profile then keeps at exit.

#include "data/ui/setup_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <filesystem>

#include <unistd.h>

#include "app/settings_catalogue.h"
#include "core/settings_access.h"
#include "data/ui/file_dialog_controls.h"
#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/beep.h"
#include "tests/graph/ui/dialog_fixture.h"

namespace data {
namespace {

using fxtest::MsgBoxAnswerer;
using ::testing::ElementsAre;

class SetupDialogsTest : public fxtest::FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    core::gProfilePath = dir.file("fluxora.ini");
    previousBeep_ = platform::SetBeepHandler([this] { ++beeps; });
  }
  void TearDown() override {
    platform::SetBeepHandler(previousBeep_);
    FileDialogTest::TearDown();
  }
  // Types text into a box key by key, as the keyboard does.
  static void type(QLineEdit* box, const QString& text) {
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &press);
    }
  }
  std::string profileValue(const char* key) {
    return core::ReadIniText("Files", key, "<none>", core::gProfilePath);
  }

  int beeps = 0;

 private:
  std::function<void()> previousBeep_;
};

TEST_F(SetupDialogsTest, SavePlusSetupChangesWhatTheProfileKeeps) {
  std::filesystem::create_directory(dir.file("plus"));
  gSavePlus.Prefix = "fx";
  gSavePlus.Counter = 3;
  gSavePlus.Folder = dir.path().string();
  fxtest::OnModal<SavePlusSetup>([&](SavePlusSetup& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), " Save + Setup");
    EXPECT_EQ(d.TxtFirst4Char->text().toStdString(), "fx");
    EXPECT_EQ(d.TxtNb->text().toStdString(), "3");
    EXPECT_EQ(d.Dir1->path(), dir.path().string());
    EXPECT_EQ(d.path->text().toStdString(), ShortenPath(dir.path().string(), 55));

    d.TxtFirst4Char->clear();
    type(d.TxtFirst4Char, QStringLiteral("Run 1.x_~/(9)"));  // the blank, "." and "/" refused
    EXPECT_EQ(d.TxtFirst4Char->text().toStdString(), "Run1x_~(");
    EXPECT_EQ(beeps, 3);
    d.TxtNb->clear();
    type(d.TxtNb, QStringLiteral("0a07"));
    EXPECT_EQ(d.TxtNb->text().toStdString(), "007");
    EXPECT_EQ(beeps, 4);

    const std::vector<std::string> entries = d.Dir1->entries();
    const auto plus = std::find(entries.begin(), entries.end(), dir.file("plus"));
    ASSERT_NE(plus, entries.end());
    d.Dir1->openEntry(static_cast<int>(plus - entries.begin()));
    EXPECT_EQ(d.path->text().toStdString(), ShortenPath(dir.file("plus"), 55));
    d.OK->click();
  });
  gFileDialogs.showSavePlusSetup();
  EXPECT_EQ(gSavePlus.Prefix, "Run1x_~(");
  EXPECT_EQ(gSavePlus.Counter, 7);
  EXPECT_EQ(gSavePlus.Folder, dir.file("plus"));
  EXPECT_EQ(gFilePath, dir.file("plus"));  // the load and save dialogs open there next

  // Reset counter, then Cancel: nothing changes.
  fxtest::OnModal<SavePlusSetup>([](SavePlusSetup& d) {
    d.ResetNb->click();
    EXPECT_EQ(d.TxtNb->text().toStdString(), "0");
    d.Cancel->click();
  });
  gFileDialogs.showSavePlusSetup();
  EXPECT_EQ(gSavePlus.Counter, 7);

  app::WriteFileSettings();
  EXPECT_EQ(profileValue("SavePlusFirst4Char"), "Run1x_~(");
  EXPECT_EQ(profileValue("SavePlusNumber"), "7");
  EXPECT_EQ(profileValue("SavePlusFilesPath"), dir.file("plus"));
  EXPECT_EQ(profileValue("FilePath"), dir.file("plus"));
}

// A folder typed into the path box is taken when it exists and can be written; any other is
// refused with a message that names it, and the dialog stays open on the folder it had.
TEST_F(SetupDialogsTest, SavePlusSetupTakesATypedFolderOrRefusesIt) {
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  std::filesystem::create_directory(reach.file("typed"));
  std::filesystem::permissions(reach.file("typed"), std::filesystem::perms::all);
  std::filesystem::create_directory(reach.file("locked"));
  std::filesystem::permissions(reach.file("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
  // Typed as a plain user: root writes into any folder.
  std::filesystem::permissions(reach.path(), std::filesystem::perms::all);
  gSavePlus.Folder = reach.path().string();
  struct Case {
    std::string typed;
    std::string refusal;  // empty: taken
  };
  std::vector<Case> cases = {
      {reach.file("gone"), "Folder " + reach.file("gone") + " not found."},
      {"relative/folder", "Folder relative/folder not found."},
      // Named as typed, whatever its letters.
      {reach.file("gone \xC5\x82\xC3\xB3"
                  "d\xC5\xBA"),
       "Folder " +
           reach.file("gone \xC5\x82\xC3\xB3"
                      "d\xC5\xBA") +
           " not found."},
  };
  cases.push_back(
      {reach.file("locked"), "Folder " + reach.file("locked") + " can not be written."});
  cases.push_back({reach.file("typed") + "/", ""});
  for (const Case& c : cases) {
    SavePlusSetup d;
    d.path->clear();
    type(d.path, QString::fromStdString(c.typed));
    EXPECT_EQ(d.path->text().toStdString(), c.typed);
    MsgBoxAnswerer boxes;
    {
      fxtest::AsPlainUser user;
      d.OK->click();
    }
    if (c.refusal.empty()) {
      EXPECT_TRUE(boxes.shown().empty()) << c.typed;
      EXPECT_EQ(d.result(), QDialog::Accepted) << c.typed;
      EXPECT_EQ(gSavePlus.Folder, reach.file("typed")) << c.typed;
    } else {
      EXPECT_THAT(boxes.texts(), ElementsAre(c.refusal)) << c.typed;
      EXPECT_EQ(d.result(), QDialog::Rejected) << c.typed;  // still open, nothing taken
      EXPECT_EQ(gSavePlus.Folder, reach.path().string()) << c.typed;
    }
  }
  std::filesystem::permissions(reach.file("locked"), std::filesystem::perms::owner_all);
}

TEST_F(SetupDialogsTest, APlaceThatIsGoneIsNotAvailable) {
  gSavePlus.Folder = dir.path().string();
  SavePlusSetup d;
  d.Drive1->setPlaces({"/", dir.path().string(), dir.file("gone")});
  d.Dir1->setPath(dir.path().string());
  MsgBoxAnswerer boxes;
  d.Drive1->choose(dir.file("gone"));
  EXPECT_THAT(boxes.texts(), ElementsAre("Drive " + dir.file("gone") + " is not available"));
  EXPECT_EQ(boxes.shown()[0].title, " Save + Setup");
  EXPECT_EQ(d.Drive1->drive(), dir.path().string());
  d.Drive1->choose("/");
  EXPECT_EQ(d.Dir1->path(), "/");
}

// The Save + beginning and the temporary files' letters begin file names: they are shown as every
// name is and kept as the bytes of the names, UTF-8 or not, never through the code page; a
// character of several bytes is kept whole in the letters or not at all.
TEST_F(SetupDialogsTest, TheBeginningsOfMadeNamesAreTheBytesOfNames) {
  const struct {
    const char* what;
    std::string stored;
    QString shown;
  } prefixes[] = {{"UTF-8", "\xC3\xA9t\xC3\xA9", QStringLiteral("\u00E9t\u00E9")},
                  {"another code page", "\xE9t\xE9", QStringLiteral("\u00E9t\u00E9")}};
  gSavePlus.Folder = dir.path().string();
  for (const auto& p : prefixes) {
    SCOPED_TRACE(p.what);
    gSavePlus.Prefix = p.stored;
    fxtest::OnModal<SavePlusSetup>([&](SavePlusSetup& d) {
      EXPECT_EQ(d.TxtFirst4Char->text(), p.shown);
      d.OK->click();
    });
    gFileDialogs.showSavePlusSetup();
    EXPECT_EQ(gSavePlus.Prefix, p.stored);
  }
  fxtest::OnModal<SavePlusSetup>([&](SavePlusSetup& d) {
    d.TxtFirst4Char->setText(QStringLiteral("caf\u00E9"));
    d.OK->click();
  });
  gFileDialogs.showSavePlusSetup();
  EXPECT_EQ(gSavePlus.Prefix, "caf\xC3\xA9");

  const struct {
    const char* what;
    std::string stored;
    QString typed;  // empty: the box as shown
    QString shown;
    std::string kept;
  } letters[] = {
      {"UTF-8", "\xC3\xA9", QString(), QStringLiteral("\u00E9"), "\xC3\xA9"},
      {"another code page", "\xE9x", QString(), QStringLiteral("\u00E9x"), "\xE9x"},
      {"typed, the first whole", "fx", QStringLiteral("\u00E9a"), QString(), "\xC3\xA9"},
      {"typed, the second cut", "fx", QStringLiteral("a\u00E9"), QString(), "a "},
  };
  for (const auto& l : letters) {
    SCOPED_TRACE(l.what);
    gTempFiles.Letters = l.stored;
    fxtest::OnModal<SetupTmp>([&](SetupTmp& d) {
      if (l.typed.isEmpty()) {
        EXPECT_EQ(d.tTmp2Letters->text(), l.shown);
      } else {
        d.tTmp2Letters->setText(l.typed);
      }
      d.OK->click();
    });
    gFileDialogs.showTempFilesSetup();
    EXPECT_EQ(gTempFiles.Letters, l.kept);
  }
}

// A temporary folder deep in the tree (TMPDIR may be long) still leaves the dialog within the
// screen; shortened as every path shown is, it keeps its first folder and its last, the whole
// path in the tip.
TEST_F(SetupDialogsTest, ALongTemporaryFolderKeepsTheDialogWithinTheScreen) {
  const std::string folder = "/tmp/a folder with a space/" + std::string(200, 'd') + "/end";
  gTempFolder = folder;
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  fxtest::OnModal<SetupTmp>([&](SetupTmp& d) {
    EXPECT_LE(d.frameGeometry().width(), room.width());
    EXPECT_TRUE(room.contains(d.frameGeometry())) << d.frameGeometry().x();
    const QString shown = d.pTmpPath->text();
    EXPECT_EQ(shown.toStdString(), " /.../end");
    EXPECT_EQ(d.pTmpPath->toolTip().toStdString(), folder);
    d.Cancel->click();
  });
  gFileDialogs.showTempFilesSetup();
}

TEST_F(SetupDialogsTest, TemporaryFilesSetupChangesWhatTheProfileKeeps) {
  gTempFolder = "/tmp/Fluxora-Test";
  gTempFiles.Letters = "fx";
  gTempFiles.ClearAtExit = -1;
  fxtest::OnModal<SetupTmp>([&](SetupTmp& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), " Temporary files setup");
    EXPECT_EQ(d.pTmpPath->text().toStdString(), " /tmp/Fluxora-Test");
    EXPECT_TRUE(d.ClearTmpFilesCheck->isChecked());
    EXPECT_EQ(d.tTmp2Letters->text().toStdString(), "fx");
    d.tTmp2Letters->clear();
    d.ClearTmpFilesCheck->setChecked(false);
    d.OK->click();
  });
  gFileDialogs.showTempFilesSetup();
  EXPECT_EQ(gTempFiles.Letters, "  ");
  EXPECT_EQ(gTempFiles.ClearAtExit, 0);

  fxtest::OnModal<SetupTmp>([&](SetupTmp& d) {
    d.tTmp2Letters->clear();
    type(d.tTmp2Letters, QStringLiteral("/q"));  // a "/" would lead out of the folder
    EXPECT_EQ(d.tTmp2Letters->text().toStdString(), "q");
    d.OK->click();
  });
  gFileDialogs.showTempFilesSetup();
  EXPECT_EQ(gTempFiles.Letters, "q ");

  fxtest::OnModal<SetupTmp>([](SetupTmp& d) {
    d.tTmp2Letters->setText(QStringLiteral("zz"));
    d.Cancel->click();
  });
  gFileDialogs.showTempFilesSetup();
  EXPECT_EQ(gTempFiles.Letters, "q ");

  app::WriteFileSettings();
  gTempFiles = TempFileSettings{};
  app::ReadFileSettings();
  EXPECT_EQ(gTempFiles.Letters, "q ");
  EXPECT_EQ(gTempFiles.ClearAtExit, 0);
}

}  // namespace
}  // namespace data
