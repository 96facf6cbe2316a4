// The import and export dialogs driven through their controls, without a display.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "data/data_state.h"
#include "data/ui/file_dialog_controls.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "io/io_state.h"
#include "io/ui/export_dialog.h"
#include "io/ui/file_picker.h"
#include "io/ui/import_file.h"
#include "io/ui/tramsel_import_dialog.h"
#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/safe_write.h"
#include "stub_analysis_window.h"
#include "test_paths.h"
#include "unicode_files.h"

namespace {

using fxtest::MsgBoxAnswerer;

class ImportDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graph::ClearPlotExchange();
    data::gFilePath = dir.path().string();
    // An import opens an analysis window on its traces; these tests look at the traces alone.
    previousFactory_ = graph::RegisterWindowFactory(
        graph::kAnalysisWindow,
        [](std::int16_t, const graph::WindowSource&) -> graph::GraphWindow* { return nullptr; });
  }
  void TearDown() override {
    graph::RegisterWindowFactory(graph::kAnalysisWindow, previousFactory_);
    graph::ClearPlotExchange();
  }
  static void click(io::FilePicker* picker, const std::string& name) {
    picker->File1->refresh();
    picker->File1->selectNames({name});
    emit picker->File1->itemClicked(picker->File1->currentItem());
  }
  fxtest::TempDir dir;

 private:
  graph::WindowFactory previousFactory_;
};

// A turn of the mouse wheel, as the window system delivers it to the control under the pointer:
// what that control ignores goes on to the widgets that hold it.
void WheelDownOver(QWidget* control) {
  const QPointF at(control->width() / 2.0, control->height() / 2.0);
  QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  // As the window system's events come, not as the program sends one (which it keeps spontaneous
  // no more).
  qApp->notify(control, &wheel);
}

// On a small screen the Import From Text File dialog scrolls. Wheeling down over it, the "X unit"
// box that comes under the pointer keeps its unit and the dialog scrolls on; the box takes the
// wheel only once the user chose it (it has the focus).
TEST_F(ImportDialogsTest, TheWheelScrollsTheDialogPastABoxNobodyChose) {
  data::gImportFromClipboard = 0;
  io::ImportFile dialog;
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QScrollArea* area = nullptr;
  for (QWidget* w = dialog.ComboUnitX; w && !area; w = w->parentWidget())
    area = qobject_cast<QScrollArea*>(w);
  ASSERT_NE(area, nullptr);
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the dialog does not scroll";
  ASSERT_EQ(dialog.ComboUnitX->currentText(), "s");
  bar->setValue(0);

  WheelDownOver(dialog.ComboUnitX);
  EXPECT_EQ(dialog.ComboUnitX->currentText(), "s");
  EXPECT_GT(bar->value(), 0) << "the dialog did not scroll";
  EXPECT_FALSE(dialog.ComboUnitX->hasFocus());

  dialog.ComboUnitX->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(dialog.ComboUnitX->hasFocus());
  const int scrolled = bar->value();
  WheelDownOver(dialog.ComboUnitX);
  EXPECT_EQ(dialog.ComboUnitX->currentText(), "nm");
  EXPECT_EQ(bar->value(), scrolled);
  dialog.bCancel->click();
}

TEST_F(ImportDialogsTest, TramselHeaderFollowsTheClickedFileAndImports) {
  fxtest::WriteBytes(dir.file("good.trb"),
                     fxtest::ReadBytes(fxtest::FixturePath("tramsel_3x5.trb")));
  fxtest::WriteBytes(dir.file("bad.trb"), "not a tramsel file at all");
  io::gTramselImportSettings.TimeSlice = -1;
  io::gTramselImportSettings.WaveStart = 401;
  io::gTramselImportSettings.BandWidth = -1;
  io::ImpTramsel dialog;
  EXPECT_TRUE(dialog.OptTime->isChecked());
  EXPECT_EQ(dialog.txtFirst->text(), "401");
  EXPECT_EQ(dialog.txtWidth->text(), "");

  click(dialog.picker, "good.trb");
  EXPECT_EQ(dialog.lNormalization->text(), "Absorbance");
  EXPECT_EQ(dialog.lNbBlocs->text(), "3");
  // The NUL padding of the file's text fields is not shown (it would draw as glyphs).
  EXPECT_EQ(dialog.lVersion->text(), "Tramsel 2.1");
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QChar(0))) << label->objectName().toStdString();
  }
  click(dialog.picker, "bad.trb");
  EXPECT_EQ(dialog.lNormalization->text(), "");
  {
    MsgBoxAnswerer boxes;
    dialog.bOK_Click();
    ASSERT_EQ(boxes.texts(), std::vector<std::string>{"This is not a tramsel file"});
    EXPECT_EQ(boxes.shown()[0].title, " Import from Tramsel");
  }
  // Back to the file read before: read again and imported.
  click(dialog.picker, "good.trb");
  dialog.txtWidth->setText("1");
  dialog.bOK_Click();
  const graph::PlotExchange& x = graph::gPlotExchange;
  ASSERT_EQ(x.PlotCount, 1);
  EXPECT_EQ(x.Slot[1].FileName, "ImpTramsel");
  EXPECT_DOUBLE_EQ(x.Slot[1].Y[1], (102 + 103) / 2.0);  // 401 and 402 nm
  EXPECT_FLOAT_EQ(io::gTramselImportSettings.BandWidth, 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ImportDialogsTest, ClipboardImportWithCutsAndCrossingRefused) {
  std::string text = "time;value\r\nunits\r\n";
  for (int i = 1; i <= 12; ++i) text += std::to_string(i) + ",5;" + std::to_string(i * 2) + "\r\n";
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  data::gImportFromClipboard = -1;
  io::ImportFile dialog;
  ASSERT_FALSE(dialog.closedAtLoad());
  EXPECT_EQ(dialog.windowTitle(), "Import from Clipboard");
  EXPECT_EQ(dialog.Rows.LineCount, 14);
  dialog.XYOption->click();
  dialog.ComboSepCol->setCurrentText(";");
  EXPECT_EQ(dialog.lX[3]->text(), "1,5");
  dialog.lIndex_MouseUp(2, true);  // header rows 1..2 cut
  {
    MsgBoxAnswerer boxes;
    dialog.lIndex_MouseUp(1, false);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can not cross cut indexes"});
  }
  EXPECT_EQ(dialog.Cuts.Top, 2);
  EXPECT_EQ(dialog.Cuts.Bottom, -1);
  dialog.bOK_Click();
  const graph::PlotExchange& x = graph::gPlotExchange;
  ASSERT_EQ(x.PlotCount, 1);
  EXPECT_EQ(x.Slot[1].PointCount, 12);
  EXPECT_DOUBLE_EQ(x.Slot[1].X[1], 1.5);
  EXPECT_DOUBLE_EQ(x.Slot[1].Y[12], 24);
  EXPECT_EQ(x.Slot[1].FileName, "Clipboard");
  EXPECT_EQ(x.Slot[1].Header.Comment, "Imported from Clipboard");
}

TEST_F(ImportDialogsTest, EmptyClipboardClosesTheDialog) {
  QGuiApplication::clipboard()->setText(QString());
  data::gImportFromClipboard = -1;
  MsgBoxAnswerer boxes;
  io::ImportFile dialog;
  EXPECT_TRUE(dialog.closedAtLoad());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(boxes.texts()[0] == "Clipboard is empty" ||
              boxes.texts()[0] == "Clipboard does not have text format");
}

TEST_F(ImportDialogsTest, TypedFileNameIsReadAtOk) {
  fxtest::WriteBytes(dir.file("few.txt"), "1\r\n2\r\n");
  fxtest::WriteBytes(dir.file("rows.txt"),
                     fxtest::ReadBytes(fxtest::FixturePath("import_rows.txt")));
  data::gImportFromClipboard = 0;
  io::ImportFile dialog;
  click(dialog.pTextFile, "few.txt");
  EXPECT_EQ(dialog.Rows.LineCount, 2);
  {
    MsgBoxAnswerer boxes;
    dialog.bOK_Click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Not enough points"});
  }
  dialog.pTextFile->setNameText("rows.txt");
  dialog.XYOption->click();
  {
    // Read first, imported without cuts: the title row holds no number, which is said.
    MsgBoxAnswerer boxes;
    dialog.bOK_Click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"2 fields of the rows kept are not a number "
                                                      "(the first in row 1): their values are "
                                                      "NaN."});
  }
  const graph::PlotExchange& x = graph::gPlotExchange;
  ASSERT_EQ(x.PlotCount, 1);
  EXPECT_EQ(x.Slot[1].PointCount, 13);
  EXPECT_EQ(x.Slot[1].FileName, "rows.txt");
  EXPECT_TRUE(std::isnan(x.Slot[1].X[1]) && std::isnan(x.Slot[1].Y[1]));
  EXPECT_DOUBLE_EQ(x.Slot[1].Y[13], 121);
  EXPECT_EQ(x.Slot[1].Header.XAscending, 0);  // no X comes before the first one's NaN
  EXPECT_EQ(data::gFilePath, dir.path().string());
}

// The import reads a field by its own rule through the data files' one reading: an exponent of
// D and the "&H" and "&O" numbers as well; "NaN", "Inf" and "Infinity" where the field ends after
// them. Any other field holds no number: NaN, never 0, and the import says how many. A number the
// form cannot hold (beyond the range of a double, "&H" or "&O" beyond 32 bits) refuses the
// import, as a run-time error in the reading does; none is kept wrapped or cut.
TEST_F(ImportDialogsTest, AFieldIsReadByTheImportsOwnRule) {
  const double none = std::nan("");
  enum Outcome { Number, NoNumber, Refused };
  const struct {
    const char* field;
    double value;
    Outcome outcome;
  } fields[] = {{"Info", none, NoNumber},       {"Information", none, NoNumber},
                {"Infinity", HUGE_VAL, Number}, {"inf", HUGE_VAL, Number},
                {"-nan", none, Number},         {"N/A", none, NoNumber},
                {"", none, NoNumber},           {"abc", none, NoNumber},
                {"1.5D+03", 1500, Number},      {"&H10", 16, Number},
                {"&HFFFFFFFF", -1, Number},     {"&H0000000010", 16, Number},
                {"&O37777777777", -1, Number},  {"&H100000000", none, Refused},
                {"&H123456789", none, Refused}, {"&O40000000000", none, Refused},
                {"1e400", none, Refused}};
  for (const auto& c : fields) {
    SCOPED_TRACE(std::string("field \"") + c.field + "\"");
    std::string text;
    for (int i = 1; i <= 12; ++i)
      text += std::to_string(i) + ";" + (i == 6 ? std::string(c.field) : std::to_string(2 * i)) +
              "\r\n";
    fxtest::WriteBytes(dir.file("rows.txt"), text);
    graph::ClearPlotExchange();
    data::gImportFromClipboard = 0;
    io::ImportFile dialog;
    dialog.XYOption->click();
    dialog.ComboSepCol->setCurrentText(";");
    click(dialog.pTextFile, "rows.txt");
    MsgBoxAnswerer boxes;
    dialog.bOK_Click();
    const graph::PlotExchange& x = graph::gPlotExchange;
    if (c.outcome == Refused) {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Incorrect data format"});
      EXPECT_EQ(x.PlotCount, 0);
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      continue;
    }
    ASSERT_EQ(x.PlotCount, 1);
    ASSERT_EQ(x.Slot[1].PointCount, 12);
    const double y = x.Slot[1].Y[6];
    EXPECT_TRUE(y == c.value || (std::isnan(y) && std::isnan(c.value))) << y;
    EXPECT_DOUBLE_EQ(x.Slot[1].Y[7], 14);
    if (c.outcome == Number) {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{"1 field of the rows kept is not a number "
                                                        "(the first in row 6): its value is NaN."});
    }
  }
}

// The trace keeps its first X in single precision: a First X typed beyond its range takes no
// import, and the box says which value it could not hold, never an infinity kept in its place.
TEST_F(ImportDialogsTest, AFirstXSinglePrecisionCannotHoldIsNamedAndImportsNothing) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += std::to_string(2 * i) + "\r\n";
  fxtest::WriteBytes(dir.file("ys.txt"), text);
  data::gImportFromClipboard = 0;
  io::ImportFile dialog;
  click(dialog.pTextFile, "ys.txt");
  ASSERT_TRUE(dialog.YOption->isChecked());
  dialog.TextX0->setText("1e39");
  dialog.TextdX->setText("1");
  MsgBoxAnswerer boxes;
  dialog.bOK_Click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Incorrect data format\rThe value 1e39 of "
                                                    "First X lies beyond the range of "
                                                    "single-precision numbers."});
  EXPECT_EQ(graph::gPlotExchange.PlotCount, 0);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// A text file as other programs export it: its encoding told by its byte-order mark (spreadsheet
// programs write "CSV UTF-8" and "Unicode text", UTF-16), its columns cut at the separator before
// a decimal comma is read. The title row is read as the text it is and cut off by a click on it.
TEST_F(ImportDialogsTest, AFileIsReadAsItsTextWithItsColumnsCutAtTheSeparator) {
  enum Encoding { Ansi, Utf8, Utf16LittleEndian, Utf16BigEndian };
  const struct {
    const char* what;
    Encoding encoding;
    const char* separator;  // as the box holds it
    const char* row;        // row i: "#" stands for i
    double x1, y1, y12;
  } files[] = {
      {"a CSV of three columns", Ansi, ",", "#,1#,7", 1, 11, 112},
      {"a CSV of three columns, Y with a point", Ansi, ",", "#,1#.5,7", 1, 11.5, 112.5},
      {"decimal commas between ';'", Ansi, ";", "#,5;2,#;7,25", 1.5, 2.1, 2.12},
      {"decimal commas between '.'", Ansi, ".", "#,5.2,#.7,25", 1.5, 2.1, 2.12},
      {"CSV UTF-8 with its mark", Utf8, ",", "#,1#,7", 1, 11, 112},
      {"CSV UTF-8, its numbers quoted with decimal commas", Utf8, ",", "\"#,5\",\"1#,25\",\"7\"",
       1.5, 11.25, 112.25},
      {"Unicode text, little-endian", Utf16LittleEndian, "Tab", "#\t1#,5\t7", 1, 11.5, 112.5},
      {"Unicode text, big-endian", Utf16BigEndian, "Tab", "#\t1#\t7", 1, 11, 112},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    const char sep = io::ColumnSeparator(f.separator);
    std::string text = std::string("Time (\xB5s)") + sep + "Signal\r\n";
    for (int i = 1; i <= 12; ++i) {
      std::string row = f.row;
      for (std::size_t k = row.find('#'); k != std::string::npos; k = row.find('#'))
        row.replace(k, 1, std::to_string(i));
      text += row + "\r\n";
    }
    const std::string bytes = f.encoding == Ansi ? text
                              : f.encoding == Utf8
                                  ? fxtest::Utf8WithMark(text)
                                  : fxtest::Utf16WithMark(text, f.encoding == Utf16LittleEndian);
    fxtest::WriteBytes(dir.file("export.txt"), bytes);
    graph::ClearPlotExchange();
    data::gImportFromClipboard = 0;
    io::ImportFile dialog;
    dialog.XYOption->click();
    dialog.ComboSepCol->setCurrentText(f.separator);
    click(dialog.pTextFile, "export.txt");
    ASSERT_EQ(dialog.Rows.LineCount, 13);
    EXPECT_EQ(dialog.lX[1]->text(), QStringLiteral("Time (\u00B5s)"));
    dialog.lIndex_MouseUp(1, true);  // the title row cut
    MsgBoxAnswerer boxes;
    dialog.bOK_Click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
    const graph::PlotExchange& x = graph::gPlotExchange;
    ASSERT_EQ(x.PlotCount, 1);
    ASSERT_EQ(x.Slot[1].PointCount, 12);
    EXPECT_DOUBLE_EQ(x.Slot[1].X[1], f.x1);
    EXPECT_DOUBLE_EQ(x.Slot[1].Y[1], f.y1);
    EXPECT_DOUBLE_EQ(x.Slot[1].Y[12], f.y12);
  }
}

class SpectrumWindow : public fxtest::StubAnalysisWindow {
 public:
  bool GetExportParam(std::vector<double>& x, std::vector<double>& y,
                      std::int32_t& numpts) override {
    x = {0, 250, 251, 252};
    y = {0, 10, -5, 0};
    numpts = 3;
    return true;
  }
};

TEST_F(ImportDialogsTest, DicroprotExportWritesAndAsksBeforeReplacing) {
  io::gExportKind = 1;
  io::gDicroprotParams = {"Name", 1, 100, 10, 10000, 0};
  SpectrumWindow window;
  io::Export dialog(&window);
  EXPECT_FALSE(dialog.Tmolec->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.Tconc->text(), "10");
  dialog.picker->setNameText("cd1");
  {
    MsgBoxAnswerer boxes;
    dialog.OK_Click();
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Dicroprot file has been successfully created."});
  }
  EXPECT_EQ(fxtest::ReadBytes(dir.file("cd1.dic")),
            "Name\r\n 3 \r\nEllipticities\r\n250,10000\r\n251,-5000\r\n252,0\r\n");

  fxtest::WriteBytes(dir.file("cd1.dic"), "old");
  MsgBoxAnswerer boxes({platform::MsgResult::No});
  dialog.OK_Click();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
  // The file named whole and as it is, not in capitals.
  EXPECT_EQ(boxes.texts()[0],
            dir.file("cd1.dic") + " file already exist .\r\nDo you want to rewrite file ?");
  EXPECT_EQ(fxtest::ReadBytes(dir.file("cd1.dic")), "old");
}

// Another program makes the file while the export writes under a name that was free: it stays,
// and the export says why it did not write. A file the user was asked about and let go is
// replaced.
std::string gMadeMeanwhile;
void MakeTheFileAtItsRename(platform::SafeWriteStep step) {
  if (step != platform::SafeWriteStep::BeforeRename || gMadeMeanwhile.empty()) return;
  fxtest::WriteBytes(gMadeMeanwhile, "another program's");
  gMadeMeanwhile.clear();
}

TEST_F(ImportDialogsTest, DicroprotExportReplacesOnlyAFileTheUserLetGo) {
  io::gExportKind = 1;
  io::gDicroprotParams = {"Name", 1, 100, 10, 10000, 0};
  SpectrumWindow window;
  io::Export dialog(&window);
  const std::string path = dir.file("cd3.dic");
  const std::string exported =
      "Name\r\n 3 \r\nEllipticities\r\n250,10000\r\n251,-5000\r\n252,0\r\n";
  const struct {
    const char* name;
    bool there;          // a file has the name when OK is clicked
    bool madeMeanwhile;  // another program makes it while the export writes
    std::vector<std::string> said;
    std::string left;
  } cases[] = {
      {"made meanwhile",
       false,
       true,
       {"Can not write file " + path + "\r" +
        platform::WriteErrorReason(platform::kErrNameTaken, path)},
       "another program's"},
      {"there and let go", true, false, {}, exported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.there) fxtest::WriteBytes(path, "old");
    if (c.madeMeanwhile) gMadeMeanwhile = path;
    platform::testing::SetStepFunction(MakeTheFileAtItsRename);
    dialog.picker->setNameText("cd3");
    MsgBoxAnswerer boxes({platform::MsgResult::Yes});
    dialog.OK_Click();
    platform::testing::SetStepFunction(nullptr);
    std::vector<std::string> said = boxes.texts();
    if (c.there) {
      ASSERT_FALSE(said.empty());
      said.erase(said.begin());  // the question
    }
    if (c.said.empty()) {
      EXPECT_EQ(said, std::vector<std::string>{"Dicroprot file has been successfully created."});
    } else {
      EXPECT_EQ(said, c.said);
    }
    EXPECT_EQ(fxtest::ReadBytes(path), c.left);
  }
}

// A file that cannot be made says which and why, once, rather than a syntax error; a missing
// folder that a symbolic link leads to is the folder named.
TEST_F(ImportDialogsTest, DicroprotExportToAFolderThatCannotTakeItSaysWhy) {
  namespace fs = std::filesystem;
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  io::gExportKind = 1;
  io::gDicroprotParams = {"Name", 1, 100, 10, 10000, 0};
  SpectrumWindow window;
  io::Export dialog(&window);
  fs::create_directory(reach.file("ro"));
  fxtest::MakeReadOnlyForPlainUser(reach, reach.file("ro"));
  // A name that is a symbolic link to a file in a folder that is not there.
  fs::create_symlink("nowhere/f.dic", reach.file("d.dic"));
  const struct {
    std::string name;
    bool plainUser;
    std::string reason;
  } cases[] = {
      {reach.file("missing/cd2"), false, "The folder does not exist."},
      {reach.file("d"), false, "The folder " + reach.file("nowhere") + " does not exist."},
      {reach.file("ro/cd2"), true,
       "Permission denied: the folder does not allow this user to make files in it."},
  };
  for (const auto& c : cases) {
    dialog.picker->setNameText(c.name);
    MsgBoxAnswerer boxes;
    {
      std::optional<fxtest::AsPlainUser> user;
      if (c.plainUser) user.emplace();
      dialog.OK_Click();
    }
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Can not write file " + c.name + ".dic\r" + c.reason});
  }
  fs::permissions(reach.file("ro"), fs::perms::owner_all);
}

}  // namespace
