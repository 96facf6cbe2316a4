// The Acquire Spectra window's keys, legend, graph clicks, scale commands, saves and menus.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "daq/daq_state.h"
#include "data/trace_file.h"
#include "graph/plot_slots.h"
#include "graph/save_dispatch.h"
#include "graph/ui/graph_image.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "spectra/spectra_keys.h"
#include "tests/spectra/ui/spectra_window_fixture.h"

namespace spectra {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

// A key pressed while `target` has the focus.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(target, &press);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GraphSPViewTest : public GraphSPTest {
 protected:
  void SetUp() override {
    GraphSPTest::SetUp();
    w = open();
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override {
    GraphSPTest::TearDown();
    platform::RemoveInstalledParts();
  }
  // Erases the active plot, answering the unsaved-data question.
  void erase(MsgResult answer) {
    MsgBoxAnswerer boxes({answer});
    w->Remove->click();
  }
  // The save dialog answered with a binary file and the given legend positions selected.
  void answerSaveOf(const std::string& name, const std::vector<int>& positions) {
    data::gFileDialogs.showSaveDialog = [this, name, positions](QObject*) {
      data::SaveOptions& o = data::gSaveOptions;
      o.NameToSave = dir.file(name);
      o.SaveAsAscii = 0;
      o.SaveGraphArea = 0;
      o.Selected = {};
      for (int p : positions) o.Selected[static_cast<std::size_t>(p)] = -1;
      o.SelectedCount = static_cast<std::int16_t>(positions.size());
      w->SaveExternal({});
    };
  }
  std::int16_t activeSlot() const { return w->state().Plots.ActiveSlot; }

  GraphSP* w = nullptr;
};

// ----- Keys --------------------------------------------------------------------------------------

TEST(SpectraKeys, CtrlLettersAndTheHiddenSequence) {
  EXPECT_EQ(CtrlKeyCommand('R'), SpectraKeyCommand::Run);
  EXPECT_EQ(CtrlKeyCommand('I'), SpectraKeyCommand::ShowHideBlank);
  EXPECT_EQ(CtrlKeyCommand('O'), SpectraKeyCommand::ShowHideBlank);
  EXPECT_EQ(CtrlKeyCommand('W'), SpectraKeyCommand::None);

  struct Case {
    const char* keys;
    std::int16_t state;
  };
  const Case cases[] = {
      {"PUL", 3},     // the whole sequence
      {"PULK", 2},    // one step back
      {"PUJ", 1},     // two forward, then the step from 2 back to 1
      {"PP", 1},      // the first letter again at state 1 changes nothing
      {"PXUL", 3},    // another key leaves the state alone
      {"PULKJH", 0},  // all the way back
      {"L", 0},       // a step only from its own state
  };
  for (const Case& c : cases) {
    std::int16_t state = 0;
    for (const char* k = c.keys; *k; ++k) StepHiddenKeyState(state, *k);
    EXPECT_EQ(state, c.state) << c.keys;
  }
  std::int16_t state = 0;
  EXPECT_FALSE(StepHiddenKeyState(state, 'X'));
  EXPECT_TRUE(StepHiddenKeyState(state, 'L'));  // one of the six, though it moved nothing
}

TEST_F(GraphSPViewTest, CtrlShortcutsActOnlyThroughEnabledControlsAndTypeNothing) {
  ASSERT_TRUE(w->DisplayAllOpt->isChecked());
  w->TextXmin->setText("300");
  // Ctrl+E in an axis box: Redraw is chosen and no "e" reaches the box.
  PressKey(w->TextXmin, Qt::Key_E, Qt::ControlModifier, QStringLiteral("\x05"));
  EXPECT_TRUE(w->RedrawOpt->isChecked());
  EXPECT_EQ(w->TextXmin->text(), "300");
  // Ctrl+V is the blank's Save As here, never a paste into the box.
  QApplication::clipboard()->setText(QStringLiteral("123"));
  PressKey(w->TextXmin, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  EXPECT_EQ(w->TextXmin->text(), "300");
  // Shift must be up.
  PressKey(w->FalseText, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(w->AverageOpt->isChecked());
  PressKey(w->FalseText, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(w->AverageOpt->isChecked());

  // During a run the display options are disabled: Ctrl+D and Ctrl+R do nothing.
  w->SetScanRunning(-1);
  PressKey(w->FalseText, Qt::Key_D, Qt::ControlModifier);
  PressKey(w->FalseText, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(w->AverageOpt->isChecked());
  EXPECT_EQ(w->Data.ScanDone, 0);
  w->SetScanRunning(0);
}

TEST_F(GraphSPViewTest, UpAndDownWrapAndDeleteAsksFirstButNotFromAnAxisBox) {
  ASSERT_EQ(addScan(w, 1), 1);
  ASSERT_EQ(addScan(w, 2), 2);
  ASSERT_EQ(addScan(w, 3), 3);
  w->FilesName_MouseDown(1, 0);
  ASSERT_EQ(activeSlot(), 1);
  PressKey(w->FalseText, Qt::Key_Up);
  EXPECT_EQ(activeSlot(), 3);
  PressKey(w->FalseText, Qt::Key_Down);
  EXPECT_EQ(activeSlot(), 1);

  w->TextXmin->show();  // the axis boxes are shown with the window maximised
  w->TextXmin->setFocus();
  {
    MsgBoxAnswerer none;
    PressKey(w->TextXmin, Qt::Key_Delete);
  }
  EXPECT_EQ(w->state().Plots.PlotCount, 3);

  w->FalseText->setFocus();
  {
    MsgBoxAnswerer no({MsgResult::No});
    PressKey(w->FalseText, Qt::Key_Delete);
    EXPECT_EQ(no.shown().size(), 1u);
  }
  EXPECT_EQ(w->state().Plots.PlotCount, 3);
  {
    MsgBoxAnswerer yes({MsgResult::Yes});
    PressKey(w->FalseText, Qt::Key_Delete);
  }
  EXPECT_EQ(w->state().Plots.PlotCount, 2);
  EXPECT_TRUE(w->state().Plots.Slot[1].FileName.empty());
}

TEST_F(GraphSPViewTest, TheHiddenSequenceShowsAndHidesTheRawDisplay) {
  const auto type = [this](const char* keys) {
    for (const char* k = keys; *k; ++k) PressKey(w->FalseText, Qt::Key_A + (*k - 'A'));
  };
  EXPECT_FALSE(w->Check1->isVisibleTo(w));
  type("PU");
  EXPECT_FALSE(w->Check1->isVisibleTo(w));
  type("L");
  EXPECT_TRUE(w->Check1->isVisibleTo(w));
  EXPECT_TRUE(w->Check1->isChecked());
  EXPECT_TRUE(w->Label3->isVisibleTo(w));
  type("KJ");  // states 2 and 1 change nothing on screen
  EXPECT_TRUE(w->Check1->isVisibleTo(w));
  type("H");
  EXPECT_FALSE(w->Check1->isVisibleTo(w));
  EXPECT_FALSE(w->Check1->isChecked());
  EXPECT_FALSE(w->Label4->isVisibleTo(w));
}

// ----- Legend and graph clicks -------------------------------------------------------------------

TEST_F(GraphSPViewTest, SelectorViewEraseAndUndo) {
  // No plot: the Selector only gives the focus back.
  w->LegendButton->setEnabled(true);
  w->LegendButton->click();
  EXPECT_FALSE(w->Framefile->isVisibleTo(w));

  ASSERT_EQ(addScan(w, 1), 1);
  ASSERT_EQ(addScan(w, 2), 2);
  w->LegendButton->click();
  EXPECT_TRUE(w->Framefile->isVisibleTo(w));
  EXPECT_EQ(w->LegendButton->text(), "Hide");

  EXPECT_EQ(w->GetFilenamewidth(), 17);
  w->filenameview->click();
  EXPECT_EQ(w->filenameview->text(), "View -");
  EXPECT_EQ(w->GetFilenamewidth(), 55);
  std::int16_t panel = 0, automatic = 0;
  w->GetFramefilenamewidth(panel, automatic);
  EXPECT_EQ(panel, 141);
  EXPECT_NE(automatic, 0);
  w->filenameview->click();
  EXPECT_EQ(w->GetFilenamewidth(), 17);

  // Clicks on the legend choose the active and the second plot, but not during a run.
  w->FilesName_MouseDown(1, 0);
  EXPECT_EQ(activeSlot(), 1);
  {
    const GraphSP::PreparingScan running(*w);
    w->SetScanRunning(-1);
    w->FilesName_MouseDown(2, 0);
    EXPECT_EQ(activeSlot(), 1);
    erase(MsgResult::Yes);  // Erase is refused during a run
    EXPECT_EQ(w->state().Plots.PlotCount, 2);
    w->SetScanRunning(0);
  }

  erase(MsgResult::No);
  EXPECT_EQ(w->state().Plots.PlotCount, 2);
  erase(MsgResult::Yes);
  erase(MsgResult::Yes);
  EXPECT_EQ(w->state().Plots.PlotCount, 0);
  EXPECT_EQ(w->LegendButton->text().remove(QLatin1Char('&')), "Selector");
  EXPECT_FALSE(w->Framefile->isVisibleTo(w));

  w->UndoRemove->click();
  EXPECT_EQ(w->state().Plots.PlotCount, 1);
  EXPECT_TRUE(w->CWGraph1->plotVisible(4));
  EXPECT_TRUE(w->Menus.mSave->isEnabled());
}

TEST_F(GraphSPViewTest, AClickBesideThePlotsDropsTheSecondPlotOnlyWithoutShift) {
  ASSERT_EQ(addScan(w, 1), 1);
  ASSERT_EQ(addScan(w, 2), 2);
  w->FilesName_MouseDown(1, 0);
  w->FilesName_MouseDown(2, 1);
  ASSERT_EQ(w->state().Plots.SecondSlot, 2);

  emit w->CWGraph1->plotAreaMouseDown(1, 1, 350, 0.5);  // with Shift: nothing
  EXPECT_EQ(w->state().Plots.SecondSlot, 2);
  emit w->CWGraph1->plotAreaMouseDown(1, 0, 350, 0.5);
  EXPECT_EQ(w->state().Plots.SecondSlot, 0);
  EXPECT_EQ(activeSlot(), 1);
  EXPECT_EQ(w->state().MouseX, 350);
}

// ----- Scale commands ----------------------------------------------------------------------------

TEST_F(GraphSPViewTest, ScaleCommandsFitTheBaseLineAloneWhileItIsShown) {
  const data::AxisRange before = w->state().Current;
  w->ScaleAllXY();  // neither plots nor base line: nothing
  EXPECT_EQ(w->state().Current.YMax, before.YMax);

  ASSERT_EQ(addScan(w, 1000), 1);  // 300..400 nm, Y 1001..1101
  SpectraData& d = w->Data;
  d.BaseLineX = {0, 500, 550, 600};
  d.BaseLineY = {0, 1, 3, 2};
  d.BaseLineCount = 3;
  d.BaseLineHeader.FirstX = 500;
  d.BaseLineHeader.LastX = 600;
  d.BaseLineHeader.PointCount = 3;
  d.BaseLineValid = -1;
  w->ShowHideBaseLine->setEnabled(true);
  w->ShowHideBaseLine->click();
  ASSERT_NE(d.BaseLineShown, 0);

  w->ScaleAllXY();
  const data::AxisRange& r = w->state().Current;
  EXPECT_NEAR(r.XMin, 500, 1);
  EXPECT_NEAR(r.XMax, 600, 1);
  EXPECT_LE(r.YMin, 1);
  EXPECT_GE(r.YMax, 3);
  EXPECT_LT(r.YMax, 10);  // not the data plot's values

  // Shifting X left then right gives the limits back.
  const double xMin = r.XMin, xMax = r.XMax;
  w->Xshift1[1]->click();
  EXPECT_LT(w->state().Current.XMin, xMin);
  w->Xshift1[2]->click();
  EXPECT_NEAR(w->state().Current.XMin, xMin, 1e-6);
  EXPECT_NEAR(w->state().Current.XMax, xMax, 1e-6);

  // With the data plots back the scale follows them again.
  w->ShowHideBaseLine->click();
  w->ScaleAllY();
  EXPECT_GT(w->state().Current.YMax, 1000);
}

// ----- Saving ------------------------------------------------------------------------------------

TEST_F(GraphSPViewTest, SaveAsWritesTheChosenPlotEvenAfterACancelledBlankSave) {
  ASSERT_EQ(addScan(w, 10), 1);
  ASSERT_EQ(addScan(w, 20), 2);
  w->Data.BlankSavePending = -1;  // left by a cancelled Save As of the blank
  answerSaveOf("second.fxw", {2});
  w->Menus.mSaveAs->trigger();
  EXPECT_EQ(w->Data.BlankSavePending, 0);
  const data::TraceReadResult r = data::ReadTraceFile(dir.file("second.fxw"));
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.trace.Count, 101);
  EXPECT_EQ(r.trace.Y[1], 21);
  EXPECT_EQ(w->state().Plots.Slot[2].FileName, dir.file("second.fxw"));
  EXPECT_EQ(w->state().Plots.Slot[1].FileName, "Scan1");

  // Nothing selected: nothing written, and the user is told.
  answerSaveOf("none.fxw", {});
  MsgBoxAnswerer boxes({MsgResult::Ok});
  w->Menus.mSaveAs->trigger();
  EXPECT_TRUE(boxes.sawText(graph::kNoTraceSelectedText));
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.fxw")));
}

TEST_F(GraphSPViewTest, SavePlusNamesEachPlotBySlotWithOneCounter) {
  data::gSavePlus.Folder = dir.file("plus");
  data::gSavePlus.Prefix = "spec";
  data::gSavePlus.Counter = 7;
  std::filesystem::create_directories(data::gSavePlus.Folder);

  std::int16_t other = 2;
  w->bExtCmde(other);       // not the Save + code
  w->Menus.mSavePlus->trigger();  // no plot: nothing written
  EXPECT_TRUE(std::filesystem::is_empty(data::gSavePlus.Folder));
  EXPECT_EQ(data::gSavePlus.Counter, 7);

  for (double base : {1.0, 2.0, 3.0, 4.0}) addScan(w, base);
  w->FilesName_MouseDown(3, 0);
  erase(MsgResult::Yes);  // slots 1, 2 and 4 are left
  std::int16_t savePlus = 1;
  w->bExtCmde(savePlus);
  for (int slot : {1, 2, 4}) {
    const std::filesystem::path file = std::filesystem::path(data::gSavePlus.Folder) /
                                       graph::SavePlusFileName("spec", slot, 7, false, false);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_NE(file.filename().string().find("_ch" + std::to_string(slot)), std::string::npos);
  }
  EXPECT_EQ(data::gSavePlus.Counter, 8);
}

// ----- Menus -------------------------------------------------------------------------------------

TEST_F(GraphSPViewTest, MenusLockDuringARunAndTheEmptyItemsStayGrey) {
  EXPECT_FALSE(w->Menus.mImpTramsel->isEnabled());
  EXPECT_FALSE(w->Menus.mAdd->isEnabled());
  EXPECT_FALSE(w->Menus.mSave->isEnabled());  // no plot yet
  addScan(w, 1);
  EXPECT_TRUE(w->Menus.mSave->isEnabled());

  const std::vector<QAction*> locked{w->Menus.mFile->menuAction(), w->Menus.mDevice->menuAction(),
                                     w->Menus.mAnalysis, w->Menus.mImage->menuAction(),
                                     w->Menus.mClose};
  w->SetScanRunning(-1);
  for (QAction* a : locked) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_FALSE(w->TextXmin->isEnabled());
  w->SetScanRunning(0);
  for (QAction* a : locked) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

  MsgBoxAnswerer boxes({MsgResult::Ok});
  w->Menus.mZel250->trigger();
  EXPECT_TRUE(boxes.sawText("Device already open"));
}

TEST_F(GraphSPViewTest, PrintToPdfAndPictureAsSvg) {
  addScan(w, 1);
  graph::gPrintToPdfOnly = true;
  const QString pdf = QString::fromStdString(dir.file("spectra.pdf"));
  graph::gAskPdfPath = [pdf](const QString&, const QString&) { return pdf; };
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<graph::PrintG*>(QApplication::activeModalWidget())) d->bOK->click();
  });
  w->Menus.mPrintGraph->trigger();
  graph::gPrintToPdfOnly = false;
  graph::gAskPdfPath = nullptr;
  EXPECT_EQ(ReadBytes(pdf.toStdString()).substr(0, 4), "%PDF");

  const QString svg = QString::fromStdString(dir.file("spectra.svg"));
  auto previous = graph::SetSaveFileNameChooser(
      [svg](QWidget*, const QString&, const QString&) { return svg; });
  w->Menus.ImageSave->trigger();
  graph::SetSaveFileNameChooser(previous);
  EXPECT_NE(ReadBytes(svg.toStdString()).find("</svg>"), std::string::npos);
}

// A click ticks a checkable item before its handler runs; the style still has to be applied.
TEST_F(GraphSPViewTest, PlotStyleItemsApplyTheirStyle) {
  addScan(w, 1);
  addScan(w, 2);
  w->Menus.mBold->trigger();
  EXPECT_TRUE(w->Menus.mBold->isChecked());
  EXPECT_FALSE(w->Menus.mNone->isChecked());
  EXPECT_EQ(w->CWGraph1->plotLineWidth(graph::kFirstTracePlot + 1), 2);  // the active plot
  EXPECT_EQ(w->CWGraph1->plotLineWidth(graph::kFirstTracePlot), 1);
  w->Menus.mBold->trigger();  // already ticked: stays ticked
  EXPECT_TRUE(w->Menus.mBold->isChecked());
  w->Menus.mNone->trigger();
  EXPECT_TRUE(w->Menus.mNone->isChecked());
  EXPECT_FALSE(w->Menus.mBold->isChecked());
  EXPECT_EQ(w->CWGraph1->plotLineWidth(graph::kFirstTracePlot + 1), 1);
}

TEST_F(GraphSPViewTest, GridAndTheAutoSaveBox) {
  w->Menus.SetGrid->trigger();
  EXPECT_NE(w->GridOn, 0);
  EXPECT_TRUE(w->Menus.SetGrid->isChecked());
  w->Menus.SetGrid->trigger();
  EXPECT_EQ(w->GridOn, 0);

  w->Checktrace->setChecked(true);
  EXPECT_NE(data::gSavePlus.AutoSaveTraces, 0);
  w->Checktrace->setChecked(false);
  EXPECT_EQ(data::gSavePlus.AutoSaveTraces, 0);
}

}  // namespace
}  // namespace spectra
