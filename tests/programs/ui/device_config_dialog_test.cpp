// The stopped-flow configuration dialog and its custom-syringe editor, offscreen.

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "installed_controller.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "programs/device_config.h"
#include "programs/programs_state.h"
#include "programs/ui/device_config_dialog.h"
#include "programs/ui/program_editor.h"
#include "tests/programs/programs_fixture.h"
#include "ucn/shot_controller.h"

namespace {

using programs::ConfDev;
using programs::Custom;

class ConfDevTest : public fxtest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    useModel(1);
    ucn::gSequenceMode = 1;
    ucn::SaveUcnSettings();
  }
  void TearDown() override {
    platform::SetBeepHandler(previousBeep);
    ProgramsTest::TearDown();
  }
  int beeps = 0;
  std::function<void()> previousBeep;
};

TEST_F(ConfDevTest, ModelChoicesShowPositionsAndOptions) {
  ConfDev d{fxtest::InstalledController()};
  EXPECT_EQ(d.List1->count(), 15);
  EXPECT_EQ(d.List1->currentRow(), 1);
  EXPECT_FALSE(d.bsyr[3]->isHidden());
  EXPECT_TRUE(d.bsyr[4]->isHidden());
  d.List1->setCurrentRow(8);
  EXPECT_TRUE(d.freezecheck->isChecked());
  EXPECT_FALSE(d.freezecheck->isEnabled());
  EXPECT_TRUE(d.Optadvanced->isEnabled() == false || d.Optclassic->isChecked());
  d.List1->setCurrentRow(13);
  EXPECT_FALSE(d.cUseTitrator->isEnabled());
  EXPECT_FALSE(d.Optadvanced->isEnabled());
  EXPECT_TRUE(d.Optclassic->isChecked());
  EXPECT_FALSE(d.freezecheck->isChecked());
  d.List1->setCurrentRow(3);
  EXPECT_TRUE(d.Optadvanced->isChecked());
  EXPECT_FALSE(d.bsyr[4]->isHidden());
  d.cUseTitrator->click();
  EXPECT_TRUE(d.Optclassic->isChecked());
  // Positions show the model's default types; a list click changes the working copy only.
  EXPECT_EQ(programs::gPendingSyringeAtPosition[4], ucn::gDefaultSyringeAtPosition[3][4]);
  d.bsyr[2]->click();
  d.Listsyr->setCurrentRow(0);
  EXPECT_EQ(programs::gPendingSyringeAtPosition[2], d.Listsyr->item(0)->data(Qt::UserRole).toInt());
  EXPECT_EQ(d.lselsyr->text(), "Click to select syringe 2");
}

TEST_F(ConfDevTest, CancelChangesNothing) {
  const std::string before = ini();
  const auto positions = ucn::gSyringeAtPosition;
  {
    ConfDev d{fxtest::InstalledController()};
    d.List1->setCurrentRow(10);
    d.freezecheck->click();
    d.Cancel->click();
  }
  EXPECT_EQ(ucn::gMixerModel, 1);
  EXPECT_EQ(ucn::gFreezeQuench, 0);
  EXPECT_EQ(ucn::gSyringeAtPosition, positions);
  EXPECT_EQ(ini(), before);
}

TEST_F(ConfDevTest, OkCommitsWritesAndClosesOldWindows) {
  programs::ShowProgramEditor(0, fxtest::InstalledController());
  ASSERT_EQ(programs::gPrgstdOpen, -1);
  {
    ConfDev d{fxtest::InstalledController()};
    d.List1->setCurrentRow(3);
    d.OK->click();
  }
  QApplication::processEvents();
  EXPECT_EQ(ucn::gMixerModel, 3);
  EXPECT_EQ(ucn::gSyringeCount, 4);
  EXPECT_EQ(ucn::gSequenceMode, 2);
  EXPECT_EQ(programs::gPrgstdOpen, 0);
  // Read back from the file as at start-up.
  ucn::gMixerModel = 0;
  ucn::gSequenceMode = 1;
  startUp();
  EXPECT_EQ(ucn::gMixerModel, 3);
  EXPECT_EQ(ucn::gSequenceMode, 2);
}

// The windows built for the old configuration close at OK: a program changed in the phase editor
// is asked about first, as the editor's close asks. Cancel keeps the dialog open, the old
// configuration and the editor with its program; No closes it and takes the new configuration.
TEST_F(ConfDevTest, OkAsksAboutAChangedProgramBeforeItsEditorCloses) {
  programs::ShowProgramEditor(0, fxtest::InstalledController());
  programs::ProgramEditor* e = programs::ProgramEditor::instance();
  ASSERT_NE(e, nullptr);
  ucn::gMixingProgram.phaseCells[1][1] = "7";
  e->SetupProgramGrid();
  ucn::gMixingProgram.modified = -1;
  ASSERT_TRUE(e->programChanged());
  ConfDev d{fxtest::InstalledController()};
  d.List1->setCurrentRow(3);
  {
    fxtest::MsgBoxAnswerer cancel({platform::MsgResult::Cancel});
    d.OK->click();
    EXPECT_EQ(cancel.texts(), std::vector<std::string>{"Do you want to save program file ?"});
  }
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(ucn::gMixerModel, 1);
  EXPECT_EQ(programs::gPrgstdOpen, -1);
  EXPECT_EQ(ucn::gMixingProgram.phaseCells[1][1], "7");
  {
    fxtest::MsgBoxAnswerer no({platform::MsgResult::No});
    d.OK->click();
    EXPECT_EQ(no.texts(), std::vector<std::string>{"Do you want to save program file ?"});
  }
  QApplication::processEvents();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(ucn::gMixerModel, 3);
  EXPECT_EQ(programs::gPrgstdOpen, 0);
}

TEST_F(ConfDevTest, CustomEditor) {
  ConfDev d{fxtest::InstalledController()};
  Custom c(&d);
  EXPECT_EQ(c.pNumber->text(), "0/0");
  EXPECT_FALSE(c.bSuppr->isEnabled());
  EXPECT_FALSE(c.bModify->isEnabled());
  // Empty fields: one message per field, nothing stored.
  c.bAdd->click();
  EXPECT_THAT(boxes.texts(),
              ::testing::ElementsAre("Max. Vol. value must be > 0", "Diameter value must be > 0",
                                     "Screw pitch value must be > 0"));
  EXPECT_EQ(ucn::gCustomSyringeCount, 0);
  // Letters beep and are dropped.
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(c.tMaxVol, &letter);
  EXPECT_EQ(beeps, 4);
  c.tMaxVol->setText("1.5");
  c.tDiameter->setText("10");
  c.tScrewPitch->setText("0.5");
  EXPECT_EQ(c.windowTitle(), "Custom Syringe - 1.5 ml / 10.00 mm / 0.50 mm");
  // A diameter or pitch single precision cannot hold (pasted, the keys take digits only) is
  // refused, naming its box: it was kept as an infinity.
  boxes.clear();
  c.tDiameter->setText("1e39");
  c.bAdd->click();
  EXPECT_THAT(boxes.texts(),
              ::testing::ElementsAre(
                  "The value 1e39 of Diameter lies beyond the range of single-precision numbers."));
  EXPECT_EQ(ucn::gCustomSyringeCount, 0);
  c.tDiameter->setText("10");
  c.bAdd->click();
  c.tMaxVol->setText("2");
  c.bAdd->click();
  EXPECT_EQ(ucn::gCustomSyringeCount, 2);
  EXPECT_EQ(c.pNumber->text(), "2/2");
  EXPECT_THAT(d.Listsyr->item(d.Listsyr->count() - 1)->text().toStdString(),
              ::testing::EndsWith("(Custom 2/2)"));
  // A position using the first custom type falls back to type 0 when it is suppressed.
  programs::gPendingSyringeAtPosition[1] = 17;
  c.VScroll1->setValue(0);
  c.bSuppr->click();
  EXPECT_EQ(programs::gPendingSyringeAtPosition[1], 0);
  EXPECT_EQ(ucn::gCustomSyringeCount, 1);
  EXPECT_EQ(c.pNumber->text(), "1/1");
  c.bSuppr->click();
  EXPECT_EQ(c.pNumber->text(), "0/0");
  EXPECT_FALSE(c.bSuppr->isEnabled());
}

// Custom types added, changed or removed in a dialog that is then cancelled are undone: the
// catalogue and the committed positions are those of before, and so is what the settings file
// receives at the next save (the main window's unload saves it whatever the dialog did).
TEST_F(ConfDevTest, CancelUndoesTheCustomEditor) {
  programs::AddCustomSyringe({1.5, 10, 0.5});
  ucn::gSyringeAtPosition[2] = 17;
  ucn::SaveUcnSettings();
  const std::string before = ini();
  const auto types = ucn::gSyringeTypes;
  const auto positions = ucn::gSyringeAtPosition;
  struct Case {
    const char* name;
    std::function<void(ConfDev&)> close;
  } const cases[] = {
      {"Cancel", [](ConfDev& d) { d.Cancel->click(); }},
      {"Esc",
       [](ConfDev& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &esc);
       }},
      {"close box",
       [](ConfDev& d) {
         d.show();
         d.close();
       }},
  };
  for (const Case& k : cases) {
    {
      ConfDev d{fxtest::InstalledController()};
      Custom c(&d);
      c.tMaxVol->setText("2,5");
      c.tDiameter->setText("7,3");
      c.tScrewPitch->setText("0.5");
      c.bAdd->click();
      c.bAdd->click();
      c.VScroll1->setValue(0);
      c.bSuppr->click();  // the type in use at position 2
      ASSERT_EQ(ucn::gCustomSyringeCount, 2) << k.name;
      ASSERT_EQ(ucn::gSyringeAtPosition[2], 0) << k.name;
      c.bClose->click();
      k.close(d);
    }
    EXPECT_EQ(ucn::gCustomSyringeCount, 1) << k.name;
    EXPECT_EQ(ucn::gSyringeAtPosition, positions) << k.name;
    for (int t = 0; t < ucn::kSyringeSlots; ++t)
      EXPECT_EQ(ucn::gSyringeTypes[t].description, types[t].description) << k.name << " " << t;
    ucn::SaveUcnSettings();
    EXPECT_EQ(ini(), before) << k.name;
  }
}

// The editor shows a type's volume to the microlitre. A type of 1.23456 ml shows 1.235: Modify
// with that box unchanged keeps the type's travel (read back from "1.235" it grew), and a pitch
// typed alone gives the travel of the volume the type holds. A volume typed is taken as typed.
TEST_F(ConfDevTest, TheCustomEditorKeepsAVolumeItShowsRounded) {
  ASSERT_EQ(programs::AddCustomSyringe({1.23456, 10, 0.5}), programs::CustomEdit::Done);
  const ucn::SyringeType before = ucn::gSyringeTypes[17];
  ConfDev d{fxtest::InstalledController()};
  Custom c(&d);
  ASSERT_EQ(c.tMaxVol->text(), "1.235");
  auto typeInto = [](QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    for (const QChar ch : text) {
      QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(box, &e);
    }
  };
  c.bModify->click();
  EXPECT_EQ(ucn::gSyringeTypes[17].travel, before.travel);
  EXPECT_EQ(ucn::gSyringeTypes[17].description, before.description);

  typeInto(c.tScrewPitch, "1");
  c.bModify->click();
  const double held = static_cast<double>(before.ulPerMicrostep) * before.travel * 0.001;
  EXPECT_EQ(ucn::gSyringeTypes[17].travel, programs::CustomSyringeType({held, 10, 1}).travel);
  EXPECT_NE(ucn::gSyringeTypes[17].travel, programs::CustomSyringeType({1.235, 10, 1}).travel);

  typeInto(c.tMaxVol, "1,235");
  c.bModify->click();
  EXPECT_EQ(ucn::gSyringeTypes[17].travel, programs::CustomSyringeType({1.235, 10, 1}).travel);
  EXPECT_EQ(beeps, 0);
}

TEST_F(ConfDevTest, OkKeepsTheCustomTypes) {
  {
    ConfDev d{fxtest::InstalledController()};
    Custom c(&d);
    c.tMaxVol->setText("1.5");
    c.tDiameter->setText("10");
    c.tScrewPitch->setText("0.5");
    c.bAdd->click();
    c.bClose->click();
    d.OK->click();
  }
  EXPECT_EQ(ucn::gCustomSyringeCount, 1);
  ucn::gCustomSyringeCount = 0;
  startUp();
  EXPECT_EQ(ucn::gCustomSyringeCount, 1);
  EXPECT_EQ(ucn::gSyringeTypes[17].description, "1.5 ml / 10.00 mm / 0.50 mm");
}

// The editor refreshes the syringe list; the list then still shows the edited position's own
// type, so that the focus coming back to it at Close stores nothing the user did not choose.
TEST_F(ConfDevTest, AddingOrModifyingACustomTypeKeepsThePositionsSyringes) {
  const auto section = [this] {
    const std::string text = ini();
    const auto from = text.find("[UcnSyringes]");
    return from == std::string::npos ? std::string()
                                     : text.substr(from, text.find('[', from + 1) - from);
  };
  for (int k = 1; k <= 3; ++k) ucn::gSyringeAtPosition[k] = 2;
  ucn::ApplySyringeTypes();
  ucn::SaveUcnSettings();
  const std::string before = section();
  std::string stored = "[UcnSyringes]\r\n";
  for (int k = 1; k <= 3; ++k) stored += "n\xB0" + std::to_string(k) + "=2\r\n";
  ASSERT_EQ(before, stored);
  for (const char* button : {"bAdd", "bModify"}) {
    ConfDev d{fxtest::InstalledController()};
    d.show();
    QApplication::setActiveWindow(&d);
    d.bsyr[2]->click();  // position 2 is edited
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* c = qobject_cast<Custom*>(QApplication::activeModalWidget());
      if (!c) {
        if (auto* any = qobject_cast<QDialog*>(QApplication::activeModalWidget())) any->reject();
        return;
      }
      shown = true;
      c->tMaxVol->setText("5");
      c->tDiameter->setText("12,5");
      c->tScrewPitch->setText("0,5");
      c->findChild<QPushButton*>(button)->click();
      c->bClose->click();
    });
    d.bCustom->click();
    // The editor closed, the window system gives the dialog back its activation and the
    // focus to the widget that had it.
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();
    ASSERT_TRUE(shown) << button;
    d.OK->click();
    EXPECT_EQ(section(), before) << button;
    EXPECT_EQ(ucn::gSyringeAtPosition[1], 2) << button;
    EXPECT_EQ(ucn::gSyringeAtPosition[2], 2) << button;
  }
  EXPECT_EQ(ucn::gCustomSyringeCount, 1);
}

// The list rebuilt after a custom type is added or changed shows the types of the model shown in
// the dialog (which the user may have changed) and keeps the type the user picked for the edited
// position highlighted, not the one saved before; OK stores that pick.
TEST_F(ConfDevTest, TheListRebuiltByTheCustomEditorKeepsTheUsersPick) {
  const struct {
    const char* name;
    int model;  // the model chosen in the dialog (1: the saved one)
    const char* button;
  } cases[] = {{"same model, Add", 1, "bAdd"},
               {"same model, Modify", 1, "bModify"},
               {"model changed, Add", 9, "bAdd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const programs::SyringeCatalogueState catalogue = programs::SaveSyringeCatalogue();
    useModel(1);
    for (int k = 1; k <= 3; ++k) ucn::gSyringeAtPosition[k] = 2;
    ucn::ApplySyringeTypes();
    ucn::SaveUcnSettings();
    ConfDev d{fxtest::InstalledController()};
    d.List1->setCurrentRow(c.model);
    d.bsyr[2]->click();
    // The user picks the list's last built-in type for position 2.
    std::vector<int> offered;
    for (const auto& item : ucn::FillSyringeList(static_cast<std::int16_t>(c.model)))
      if (item.type < ucn::kBuiltinSyringeCount) offered.push_back(item.type);
    ASSERT_FALSE(offered.empty());
    const int picked = offered.back();
    ASSERT_NE(picked, 2);
    d.Listsyr->setCurrentRow(static_cast<int>(offered.size()) - 1);
    ASSERT_EQ(programs::gPendingSyringeAtPosition[2], picked);
    {
      Custom editor(&d);
      editor.tMaxVol->setText("5");
      editor.tDiameter->setText("12,5");
      editor.tScrewPitch->setText("0,5");
      if (std::string(c.button) == "bModify") editor.bAdd->click();
      editor.findChild<QPushButton*>(c.button)->click();
    }
    std::vector<int> listed;
    for (int i = 0; i < d.Listsyr->count(); ++i) {
      const int t = d.Listsyr->item(i)->data(Qt::UserRole).toInt();
      if (t < ucn::kBuiltinSyringeCount) listed.push_back(t);
    }
    EXPECT_EQ(listed, offered);
    ASSERT_NE(d.Listsyr->currentItem(), nullptr);
    EXPECT_TRUE(d.Listsyr->currentItem()->isSelected());
    EXPECT_EQ(d.Listsyr->currentItem()->data(Qt::UserRole).toInt(), picked);
    d.OK->click();
    EXPECT_EQ(ucn::gSyringeAtPosition[2], picked);
    programs::RestoreSyringeCatalogue(catalogue);
  }
}

// A position whose syringe type the model's list does not offer (a settings file may hold one)
// keeps it through the dialog until the user picks another: the focus that gives the list its
// first row is no choice. Every position of the model says so, the fifth of a five-syringe
// mixer as well as the first.
TEST_F(ConfDevTest, OkKeepsASyringeTheModelDoesNotOffer) {
  const struct { int model, position; } cases[] = {{13, 1}, {6, 5}};
  const int unoffered = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << ", position " << c.position);
    useModel(c.model);
    ASSERT_GE(ucn::gMixerModels[c.model].syringeCount, c.position);
    for (const auto& item : ucn::FillSyringeList(c.model)) ASSERT_NE(item.type, unoffered);
    ucn::gSyringeAtPosition[c.position] = unoffered;
    ucn::ApplySyringeTypes();
    ucn::SaveUcnSettings();
    const auto positions = ucn::gSyringeAtPosition;
    {
      ConfDev d{fxtest::InstalledController()};
      d.show();
      QApplication::setActiveWindow(&d);
      d.Listsyr->setFocus();
      QApplication::processEvents();
      EXPECT_EQ(d.Lvoldiam[c.position]->text().toStdString(),
                ucn::SyringeCaption(ucn::gSyringeTypes[unoffered].description));
      for (int k = 1; k <= ucn::gMixerModels[c.model].syringeCount; ++k)
        EXPECT_EQ(d.Lvoldiam[k]->toolTip().isEmpty(), k != c.position) << "position " << k;
      d.bsyr[c.position]->click();
      EXPECT_TRUE(d.Listsyr->selectedItems().isEmpty());
      d.bsyr[c.position == 2 ? 1 : 2]->click();
      d.bsyr[c.position]->click();
      QApplication::processEvents();
      d.OK->click();
    }
    EXPECT_EQ(ucn::gSyringeAtPosition, positions);
    // Read back from the file as at start-up.
    ucn::gSyringeAtPosition[c.position] = 0;
    startUp();
    EXPECT_EQ(ucn::gSyringeAtPosition[c.position], unoffered);

    // The user's own pick of the list's first row is stored.
    ConfDev d{fxtest::InstalledController()};
    d.show();
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();
    d.bsyr[c.position]->click();
    d.Listsyr->setCurrentRow(0);
    EXPECT_TRUE(d.Lvoldiam[c.position]->toolTip().isEmpty());
    d.OK->click();
    EXPECT_EQ(ucn::gSyringeAtPosition[c.position], d.Listsyr->item(0)->data(Qt::UserRole).toInt());
  }
}

}  // namespace
