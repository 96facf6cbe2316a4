// Imports that end in a new analysis window, and the export from that window.

#include <gtest/gtest.h>

#include "graph/load_dispatch.h"
#include "io/jasco_import.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "io/io_state.h"
#include "io/ui/export_dialog.h"
#include "io/ui/file_picker.h"
#include "io/ui/import_file.h"
#include "io/ui/io_dialogs.h"
#include "msgbox_answerer.h"
#include "tests/graph/ui/dialog_fixture.h"
#include "tests/io/import_files.h"

namespace {

class ImportWindowsTest : public fxtest::FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    io::InstallImportExportDialogs();
    // As the program wires it at start-up.
    graph::gForeignFileReaders.importJasco = io::ImportJascoFile;
  }
  void TearDown() override {
    graph::gForeignFileReaders = {};
    // The imported traces were never saved: the windows ask before closing.
    fxtest::MsgBoxAnswerer yes({platform::MsgResult::Yes, platform::MsgResult::Yes});
    for (analysis::Graph1* w : analysisWindows()) w->close();
    QApplication::processEvents();
    FileDialogTest::TearDown();
  }
  // A spectrum of 12 points from the clipboard, in the given Y unit.
  analysis::Graph1* importSpectrum(int unitY) {
    std::string text;
    for (int i = 0; i < 12; ++i)
      text += std::to_string(250 + i) + "\t" + std::to_string(i) + "\r\n";
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    data::gImportFromClipboard = -1;
    io::ImportFile dialog;
    dialog.XYOption->click();
    dialog.ComboUnitX->setCurrentIndex(1);  // nm
    dialog.ComboUnitY->setCurrentIndex(unitY);
    dialog.bOK_Click();
    const auto open = analysisWindows();
    return open.empty() ? nullptr : open.back();
  }
};

TEST_F(ImportWindowsTest, JascoFileFromTheRecentFilesOpensItsChannels) {
  const std::string path = dir.file("scan.jws");
  fxtest::WriteBytes(path, fxtest::ReadBytes(fxtest::FixturePath("jasco_b3.jws")));
  data::gLastFiles[2] = path;
  graph::OpenRecentFile(2, nullptr);
  ASSERT_EQ(analysisWindows().size(), 1u);
  EXPECT_EQ(legendFiles(*analysisWindows()[0]),
            (std::vector<std::string>{path + " - 1", path + " - 2", path + " - 3"}));
  EXPECT_EQ(graph::gPlotExchange.PlotCount, 0);  // taken by the window
  EXPECT_EQ(data::gLastFiles[1], path);
}

// A CD spectrum scanned downwards, 260 to 200 nm in steps of -1 nm.
std::string WriteDownwardScan(const std::string& path) {
  fxtest::JascoFixture f;
  f.points = 61;
  f.startX = 260;
  f.endX = 200;
  f.pitch = -1;
  for (int i = 0; i < f.points; ++i) f.values.push_back(static_cast<float>(i % 7));
  fxtest::WriteBytes(path, fxtest::JascoBytes(f));
  return path;
}

TEST_F(ImportWindowsTest, ADownwardScanOpensOnItsWholeWavelengthRange) {
  io::ImportJascoFile(WriteDownwardScan(dir.file("down.jws")));
  ASSERT_EQ(analysisWindows().size(), 1u);
  analysis::Graph1& w = *analysisWindows()[0];
  const data::DataSetHeader& h = w.Plots().Slot[w.Plots().ActiveSlot].Header;
  // Ordered, and its range from the smallest X to the largest, as the trace reader gives the
  // same spectrum once saved.
  EXPECT_EQ(h.XAscending, -1);
  EXPECT_EQ(h.FirstX, 200);
  EXPECT_EQ(h.LastX, 260);
  for (auto scale : {&analysis::Graph1::ScaleAllX, &analysis::Graph1::ScaleAllXY}) {
    (w.*scale)();
    EXPECT_LE(w.state().Current.XMin, 200);
    EXPECT_GE(w.state().Current.XMax, 260);
    EXPECT_LT(w.state().Current.XMax - w.state().Current.XMin, 100);
  }
}

TEST_F(ImportWindowsTest, AJascoFileOnTheLoadRoadIsImportedIntoItsOwnWindow) {
  const std::string path = WriteDownwardScan(dir.file("down.jws"));
  // Load into the current window with no analysis window open, as a file named on the command
  // line goes, and into a new window.
  for (std::int16_t current : {std::int16_t{-1}, std::int16_t{0}}) {
    fxtest::MsgBoxAnswerer boxes;
    data::gFilePath = dir.path().string();
    const std::size_t before = analysisWindows().size();
    graph::DispatchLoadCommand(graph::kLoadFileCommand, data::SingleFile(path), current, nullptr,
                               data::gLoadInNewWindow);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    ASSERT_EQ(analysisWindows().size(), before + 1) << current;
    EXPECT_EQ(legendFiles(*analysisWindows().back()), std::vector<std::string>{path});
    EXPECT_EQ(data::gLastFiles[1], path);
  }
}

TEST_F(ImportWindowsTest, ImportedCdSpectrumIsExportedForDicroprot) {
  analysis::Graph1* window = importSpectrum(4);  // MilliDegree
  ASSERT_NE(window, nullptr);
  const data::PlotSet& set = window->Plots();
  ASSERT_EQ(set.PlotCount, 1);
  const data::DataSet& s = set.Slot[static_cast<std::size_t>(set.SlotOrder[1])];
  EXPECT_EQ(s.Header.XUnit, "nm");
  EXPECT_EQ(s.Header.YUnit, "MilliDegree");
  EXPECT_EQ(s.PointCount, 12);

  io::gDicroprotParams = {"Name", 1, 100, 10, 10000, 0};
  fxtest::OnModal<io::Export>([&](io::Export& e) {
    e.picker->setNameText("scan.dic");
    fxtest::MsgBoxAnswerer boxes;
    e.OK_Click();
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Dicroprot file has been successfully created."});
  });
  window->mdicro_Click();
  const std::string file = fxtest::ReadBytes(dir.file("scan.dic"));
  EXPECT_EQ(file.substr(0, 27), "Name\r\n 12 \r\nEllipticities\r\n");
  EXPECT_NE(file.find("\r\n261,11000\r\n"), std::string::npos);
  EXPECT_EQ(io::gExportKind, 1);
}

TEST_F(ImportWindowsTest, OnlyACdSpectrumIsExported) {
  analysis::Graph1* window = importSpectrum(2);  // UA
  ASSERT_NE(window, nullptr);
  fxtest::MsgBoxAnswerer boxes;
  window->mdicro_Click();
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"Impossible to export. This is not a CD spectrum."});
}

}  // namespace
