// Print Graph into a PDF file, read back with pdftotext -bbox: where the header line, the
// comments block and the axis texts land on the page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <vector>

#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "data/loaded_file.h"
#include "graph/graph_state.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_image.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/slot_plots.h"
#include "msgbox_answerer.h"
#include "pdf_words.h"
#include "platform/path_bytes.h"
#include "platform/ui/colors.h"
#include "test_graph_window.h"
#include "test_paths.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TestGraphWindow;

using Word = fxtest::PdfWord;
using fxtest::PdfPage;
using fxtest::ReadPdfWords;

// Answers the PrintG dialog as soon as it shows.
void AnswerPrintDialog(std::function<void(PrintG&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<PrintG*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

class GraphPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
      GTEST_SKIP() << "pdftotext is not installed";
    }
    ResetGraphState();
    core::ResetAppState();
    gPrintToPdfOnly = true;
    pdf = QString::fromStdString(dir.file("graph.pdf"));
    gAskPdfPath = [this](const QString&, const QString&) { return pdf; };

    GraphWidget& g = *w.CWGraph1;
    data::PlotSet& set = w.state().Plots;
    for (int k : {3, 1}) {
      data::DataSet& s = set.Slot[static_cast<std::size_t>(k)];
      s.X = {0, 0, 5, 10};
      s.Y = {0, 0.1 * k, 0.2 * k, 0.15 * k};
      s.PointCount = 3;
      s.FileName = "/data/run" + std::to_string(k) + ".fxw";
      AddSlotPlot(set, g, k, gTraceColors[static_cast<std::size_t>(k)], s.PointCount);
    }
    set.Slot[3].Header.Comment = "Mixing 1:1\r\nRepeat 4";
    set.Slot[1].Header.SfTitle = "HVX-60";
    set.Slot[1].Header.SfSequence = "Phase 1 100";
    set.Slot[1].Header.SfConfig = "Cuvette FC-15";
    double xMax = 10, xMin = 0, yMax = 1, yMin = 0;
    SetXAxisRange(g, xMax, xMin);
    SetYAxisRange(g, yMax, yMin);
    g.setAxisCaption(GraphWidget::kXAxis, QStringLiteral("Time (s)"));
    g.setAxisCaption(GraphWidget::kYAxis, QStringLiteral("UA"));
  }
  void TearDown() override {
    gPrintToPdfOnly = false;
    gAskPdfPath = nullptr;
  }

  FakeMainWindow main;
  TestGraphWindow w{kKineticsWindow};
  fxtest::TempDir dir;
  QString pdf;
};

TEST_F(GraphPrintTest, PageWithHeaderCommentsAndAxisTexts) {
  gPrintOptions = 3;  // graph and comments, black and white, as after start-up
  AnswerPrintDialog([](PrintG& d) {
    EXPECT_TRUE(d.OptGraphComments->isChecked());
    EXPECT_TRUE(d.bw->isChecked());
    d.bOK->click();
  });
  PrintGraphWindow(gPrintOptions, w);
  EXPECT_EQ(gPrintOptions, kPrintComments);

  const PdfPage page = ReadPdfWords(pdf);
  ASSERT_GT(page.width, 0) << "no PDF at " << pdf.toStdString();
  // A4 with 10 mm margins: the printable area the page geometry is measured in.
  const double margin = 10 / 25.4 * 72;
  const double W = page.width - 2 * margin, H = page.height - 2 * margin;
  const auto px = [&](double f) { return margin + f * W; };
  const auto py = [&](double f) { return margin + f * H; };
  const double tolerance = 3;

  // Header line at (0.05 W, 0.55 H).
  const Word* header = page.line({"Flux-Ora", "Software", "V1.08", "Date", ":"});
  ASSERT_NE(header, nullptr);
  EXPECT_NEAR(header->xMin, px(0.05), tolerance);
  EXPECT_NEAR(header->yMin, py(0.55), tolerance);

  // The comments block under it, headings at 0.05 W, texts at 0.07 W, sequence at 0.09 W.
  struct Expected {
    QStringList words;
    double x;
  };
  const Expected block[] = {
      {{"PLOT", "3", "COMMENTS", ":"}, 0.05},
      {{"File", "name", ":", "/data/run3.fxw"}, 0.07},
      {{"Mixing", "1:1"}, 0.07},
      {{"Repeat", "4"}, 0.07},
      {{"PLOT", "1", "COMMENTS", ":"}, 0.05},
      {{"File", "name", ":", "/data/run1.fxw"}, 0.07},
      {{"Stopped"}, 0.07},
      {{"Phase", "1", "100"}, 0.09},
      {{"Cuvette", "FC-15"}, 0.07},
  };
  double previous = header->yMin;
  for (const Expected& e : block) {
    const Word* first = page.line(e.words);
    ASSERT_NE(first, nullptr) << e.words.join(' ').toStdString();
    EXPECT_NEAR(first->xMin, px(e.x), tolerance) << e.words.join(' ').toStdString();
    EXPECT_GT(first->yMin, previous) << e.words.join(' ').toStdString();
    previous = first->yMin;
  }

  // X axis: labels centred on their ticks under the frame (0.14 W .. 0.96 W, bottom 0.50 H),
  // title centred between the frame's edges at 0.50 H + 0.02 H.
  const double lx = 0.01 * (0.50 - 0.04) * H;
  for (const auto& [label, fraction] : {std::pair{"0", 0.14}, std::pair{"10", 0.96}}) {
    const Word* w = nullptr;
    for (const Word& c : page.words) {
      if (c.text == label && std::abs(c.yMin - (py(0.50) + 1.2 * lx)) < tolerance) w = &c;
    }
    ASSERT_NE(w, nullptr) << label;
    EXPECT_NEAR((w->xMin + w->xMax) / 2, px(fraction), tolerance) << label;
  }
  const Word* time = page.find("Time");
  const Word* unit = page.find("(s)");
  ASSERT_TRUE(time && unit);
  EXPECT_NEAR((time->xMin + unit->xMax) / 2, px((0.14 + 0.96) / 2), tolerance);
  EXPECT_NEAR(time->yMin, py(0.52), tolerance);

  // Y axis title down the left of the labels, one character per line, centred on the frame.
  const Word* u = page.find("U");
  const Word* a = page.find("A");
  ASSERT_TRUE(u && a);
  EXPECT_LT(u->xMax, px(0.14));
  EXPECT_NEAR(u->xMin + u->xMax, a->xMin + a->xMax, tolerance);
  EXPECT_GT(a->yMin, u->yMax - 1);
  EXPECT_NEAR((u->yMin + a->yMax) / 2, py((0.04 + 0.50) / 2), tolerance);
  // Y labels right-aligned just left of the frame, the bottom one centred on the bottom.
  const Word* y0 = nullptr;
  for (const Word& c : page.words) {
    if (c.text == "0" && c.xMax < px(0.14)) y0 = &c;
  }
  ASSERT_NE(y0, nullptr);
  EXPECT_NEAR(y0->xMax, px(0.14) - 1.2 * 0.01 * 0.82 * W, tolerance);
  EXPECT_NEAR((y0->yMin + y0->yMax) / 2, py(0.50), tolerance);
}

TEST_F(GraphPrintTest, GraphOnlyInColourHasNoCommentsBlock) {
  gPrintOptions = 3;
  AnswerPrintDialog([](PrintG& d) {
    d.OptGraphOnly->setChecked(true);
    d.color->setChecked(true);
    d.bOK->click();
  });
  PrintGraphWindow(gPrintOptions, w);
  EXPECT_EQ(gPrintOptions, kPrintColor);
  const PdfPage page = ReadPdfWords(pdf);
  ASSERT_GT(page.width, 0);
  EXPECT_FALSE(page.find("Flux-Ora"));
  EXPECT_FALSE(page.find("COMMENTS"));
  EXPECT_TRUE(page.find("Time"));

  // The next print proposes the last confirmed choice.
  AnswerPrintDialog([](PrintG& d) {
    EXPECT_TRUE(d.OptGraphOnly->isChecked());
    EXPECT_TRUE(d.color->isChecked());
    d.bCancel->click();
  });
  PrintGraphWindow(gPrintOptions, w);
}

// A zoomed graph printed: the page's tick labels are the screen's, on the same rounded values,
// and the zoom dragged with the mouse is the range printed.
TEST_F(GraphPrintTest, AfterAMouseZoomThePageShowsTheScreensTicks) {
  GraphWidget& g = *w.CWGraph1;
  double xMax = 2, xMin = 0, yMax = 3.405, yMin = -0.2016;
  SetXAxisRange(g, xMax, xMin);
  SetYAxisRange(g, yMax, yMin);
  w.show();
  g.replotNow();
  ZoomModeOn(g, w);
  ASSERT_TRUE(fxtest::DragZoomRectangle(g, 1.09, 2.52, 1.72, 0.82));
  g.replotNow();
  const auto screenTicks = [&](int axis) {
    std::vector<double> ticks;
    for (const QString& label : g.axisTickLabels(axis)) ticks.push_back(label.toDouble());
    return ticks;
  };
  const std::vector<double> screenX = screenTicks(GraphWidget::kXAxis);
  const std::vector<double> screenY = screenTicks(GraphWidget::kYAxis);
  ASSERT_GE(screenX.size(), 2u);
  ASSERT_GE(screenY.size(), 2u);

  gPrintOptions = 0;
  AnswerPrintDialog([](PrintG& d) { d.bOK->click(); });
  PrintGraphWindow(gPrintOptions, w);
  const PdfPage page = ReadPdfWords(pdf);
  ASSERT_GT(page.width, 0);
  const double margin = 10 / 25.4 * 72;
  const double W = page.width - 2 * margin, H = page.height - 2 * margin;
  const double frameLeft = margin + 0.14 * W, frameBottom = margin + 0.50 * H;
  const double xLabelsTop = frameBottom + 1.2 * 0.01 * 0.46 * H;
  std::vector<double> printedX, printedY;
  for (const Word& word : page.words) {
    bool number = false;
    const double value = word.text.toDouble(&number);
    if (!number) continue;
    if (std::abs(word.yMin - xLabelsTop) < 3) {
      printedX.push_back(value);
    } else if (word.xMax < frameLeft && word.yMin < frameBottom + 10) {
      printedY.push_back(value);
    }
  }
  std::sort(printedX.begin(), printedX.end());
  std::sort(printedY.begin(), printedY.end());
  ASSERT_EQ(printedX.size(), screenX.size());
  for (std::size_t i = 0; i < screenX.size(); ++i) EXPECT_NEAR(printedX[i], screenX[i], 1e-6);
  ASSERT_EQ(printedY.size(), screenY.size());
  for (std::size_t i = 0; i < screenY.size(); ++i) EXPECT_NEAR(printedY[i], screenY[i], 1e-6);
  // The zoomed range, not the one before it.
  EXPECT_GT(printedX.front(), 1.05);
  EXPECT_LT(printedY.back(), 2.6);
}

// In colour every trace and text shows on white paper: the first trace's screen colour, a pale
// yellow made for the dark plot area, is darkened; nothing is drawn in a colour that barely
// stands out from the paper.
TEST_F(GraphPrintTest, ColourPrintUsesColoursThatShowOnPaper) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
    GTEST_SKIP() << "pdftoppm is not installed";
  }
  gPrintOptions = kPrintComments | kPrintColor;
  AnswerPrintDialog([](PrintG& d) { d.bOK->click(); });
  PrintGraphWindow(gPrintOptions, w);
  // Rendered without anti-aliasing, every pixel is the paper or a colour that was drawn.
  const QString prefix = QString::fromStdString(dir.file("page"));
  QProcess render;
  render.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"),
                QStringLiteral("no"), QStringLiteral("-singlefile"), pdf, prefix});
  ASSERT_TRUE(render.waitForFinished(30000));
  const QImage image(prefix + QStringLiteral(".png"));
  ASSERT_FALSE(image.isNull());
  int pale = 0, drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == QColor(Qt::white)) continue;
      ++drawn;
      if (platform::ContrastRatio(c, Qt::white) < 2.5) ++pale;
    }
  }
  EXPECT_GT(drawn, 1000);
  EXPECT_EQ(pale, 0) << "pixels too pale to show on paper";
}

TEST_F(GraphPrintTest, CancelEscapeAndLogarithmicLimitsPrintNothing) {
  fxtest::WriteBytes(pdf.toStdString(), "old page");
  gPrintOptions = kPrintComments;
  // The tool windows leave the top-most layer while the dialog shows.
  core::gMainWindowLoaded = core::kTrue;
  std::vector<bool> topmost;
  const auto previous = core::SetToolWindowLayerHandler([&](bool top) { topmost.push_back(top); });
  AnswerPrintDialog([&](PrintG& d) {
    EXPECT_EQ(topmost, std::vector<bool>{false});
    d.bCancel->click();
  });
  PrintGraphWindow(gPrintOptions, w);
  EXPECT_EQ(topmost, (std::vector<bool>{false, true}));
  core::SetToolWindowLayerHandler(previous);
  EXPECT_TRUE(gPrintOptions & kPrintCancelled);
  EXPECT_TRUE(gPrintOptions & kPrintComments);

  AnswerPrintDialog([](PrintG& d) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &escape);
  });
  PrintGraphWindow(gPrintOptions, w);
  EXPECT_TRUE(gPrintOptions & kPrintCancelled);
  EXPECT_EQ(fxtest::ReadBytes(pdf.toStdString()), "old page");

  // Confirmed, the old file let go, but a logarithmic axis down to 0: no page, and the old file
  // stays.
  w.CWGraph1->setAxisLog(GraphWidget::kXAxis, true);
  AnswerPrintDialog([](PrintG& d) { d.bOK->click(); });
  fxtest::MsgBoxAnswerer yes({platform::MsgResult::Yes});
  PrintGraphWindow(gPrintOptions, w);
  EXPECT_EQ(yes.texts(),
            std::vector<std::string>{data::ReplaceExistingFileQuestion(pdf.toStdString())});
  EXPECT_EQ(gPrintOptions, kPrintComments);
  EXPECT_EQ(fxtest::ReadBytes(pdf.toStdString()), "old page");
}

// Printing without a printer: the page goes to the PDF file whose name `path` holds.
class PdfFile : public ::testing::Test {
 protected:
  PdfFile() {
    gPrintToPdfOnly = true;
    gAskPdfPath = [this](const QString&, const QString&) { return path; };
  }
  ~PdfFile() override {
    gPrintToPdfOnly = false;
    gAskPdfPath = nullptr;
  }
  static bool page(QPagedPaintDevice& device) {
    QPainter painter(&device);
    painter.drawText(100, 100, QStringLiteral("page"));
    return true;
  }

  FakeMainWindow main;
  fxtest::TempDir dir;
  QString path;
};

// Without a printer the page goes to a PDF file, replaced as any save replaces a file once the
// user agreed to; a file that cannot be written is named with the reason, asking nothing first,
// and a pipe under the name is not waited on.
TEST_F(PdfFile, IsReplacedWholeOrNamedWithTheReason) {
  namespace fs = std::filesystem;

  const std::string good = dir.file("graph.pdf");
  fxtest::WriteBytes(good, "old page");
  path = QString::fromStdString(good);
  {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes});
    EXPECT_TRUE(PrintOnPrinterOrPdf(nullptr, QStringLiteral("Print"), QString(), page));
    EXPECT_EQ(answers.texts(), std::vector<std::string>{data::ReplaceExistingFileQuestion(good)});
  }
  EXPECT_EQ(fxtest::ReadBytes(good).substr(0, 5), "%PDF-");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  const std::string pipe = dir.file("pipe.pdf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {dir.file("missing/graph.pdf"), "The folder does not exist."},
      {pipe, "A device or a pipe of that name is there, not a file."},
  };
  for (const auto& c : cases) {
    path = QString::fromStdString(c.file);
    fxtest::MsgBoxAnswerer answers;
    EXPECT_FALSE(PrintOnPrinterOrPdf(nullptr, QStringLiteral("Print"), QString(), page));
    ASSERT_EQ(answers.shown().size(), 1u) << c.file;
    EXPECT_EQ(answers.shown()[0].text, "Impossible to write the file " + c.file + "\r" + c.reason);
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// A PDF chosen in a folder, or under a name, that is not UTF-8 is written there: the file the
// user chose, not a new one under a name made of U+FFFD.
TEST_F(PdfFile, ANameThatIsNotUtf8IsTheOneWritten) {
  namespace fs = std::filesystem;
  const std::string folder = dir.file("caf\xE9");
  fs::create_directory(folder);
  const std::string chosen = folder + "/r\xE9sum\xE9.pdf";
  fxtest::WriteBytes(chosen, "old page");
  for (const std::string& file : {chosen, folder + "/graph.pdf"}) {
    path = QFile::decodeName(QByteArray::fromStdString(file));
    const bool there = fs::exists(file);
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes});
    EXPECT_TRUE(PrintOnPrinterOrPdf(nullptr, QStringLiteral("Print"), QString(), page));
    EXPECT_EQ(answers.texts(),
              there ? std::vector<std::string>{data::ReplaceExistingFileQuestion(file)}
                    : std::vector<std::string>{});
    EXPECT_EQ(fxtest::ReadBytes(file).substr(0, 5), "%PDF-");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The picture writers take a name that is not UTF-8 by its bytes: a PDF or an SVG chosen as
// such a file replaces that very file; a text that two names of the folder show as is refused,
// never written under a third name.
TEST_F(PdfFile, PicturesGoToTheFileChosenByItsBytes) {
  namespace fs = std::filesystem;
  GraphWidget graph;
  const SaveFileNameChooser previous =
      SetSaveFileNameChooser([this](QWidget*, const QString&, const QString&) { return path; });
  const struct {
    std::string extension;
    std::function<bool()> write;
    std::string firstLine;
  } writers[] = {
      {"pdf", [] { return PrintOnPrinterOrPdf(nullptr, QStringLiteral("Print"), QString(), page); },
       "Impossible to write the file "},
      {"svg", [&] { return SaveGraphAsMetafile(graph); }, "Impossible to write the picture file "},
  };
  const auto shown = [](const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.extension);
    const std::string folder = dir.file("caf\xE9 " + w.extension);
    fs::create_directory(folder);
    const std::string chosen = folder + "/r\xE9sum\xE9." + w.extension;
    const std::string twins[] = {folder + "/two\xE8." + w.extension,
                                 folder + "/two\xE9." + w.extension};
    fxtest::WriteBytes(chosen, "old picture");
    for (const std::string& twin : twins) fxtest::WriteBytes(twin, "a twin");
    {
      path = shown(chosen);
      fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes});
      EXPECT_TRUE(w.write());
      EXPECT_EQ(answers.texts(),
                std::vector<std::string>{data::ReplaceExistingFileQuestion(chosen)});
      EXPECT_NE(fxtest::ReadBytes(chosen), "old picture");
    }
    {
      path = shown(twins[1]);
      fxtest::MsgBoxAnswerer answers;
      EXPECT_FALSE(w.write());
      ASSERT_EQ(answers.shown().size(), 1u);
      EXPECT_THAT(answers.shown()[0].text, ::testing::StartsWith(w.firstLine));
      EXPECT_THAT(answers.shown()[0].text,
                  ::testing::EndsWith(std::string("\r") + platform::kPathShownAlikeText));
    }
    {
      // A file that cannot be written is named as the disk would name it, whatever its letters.
      const std::string missing = folder + "/gone \xC5\x82/r\xC3\xA9sum\xC3\xA9." + w.extension;
      path = shown(missing);
      fxtest::MsgBoxAnswerer answers;
      EXPECT_FALSE(w.write());
      EXPECT_THAT(answers.texts(),
                  ::testing::ElementsAre(w.firstLine + missing + "\rThe folder does not exist."));
    }
    for (const std::string& twin : twins) EXPECT_EQ(fxtest::ReadBytes(twin), "a twin");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
  }
  SetSaveFileNameChooser(previous);
}

}  // namespace
}  // namespace graph
