/*
 * Prints the graph window's page on a printer or, when there is none, into a PDF file.
 * PrintGraphWindow lets the PrintG dialog fill the option bits, then hands PrintOnPrinterOrPdf a
 * callback; that routine picks the device, sets margins and resolution and calls back into
 * PrintGraphPage. There the axes and settings are copied from the widgets into a PrintedGraph and
 * drawn through PainterCanvas, which turns page calls into QPainter ones. The printer choice is
 * shared state for the run: ShowPrinterSetup writes it and SystemPrinter reads it.
 */
#include "graph/ui/graph_print.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDate>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/program_name.h"
#include "data/loaded_file.h"
#include "graph/graph_window.h"
#include "graph/main_controls.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/path_bytes.h"
#include "platform/process_reset.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "platform/ui/colors.h"
#include "platform/ui/save_file_dialog.h"

namespace graph {

namespace {

// What a QPdfWriter writes, handed to the safe writer as it comes.
class SafeWriterDevice : public QIODevice {
 public:
  explicit SafeWriterDevice(platform::SafeFileWriter& file) : file_(file) {}
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    // Reports the whole block or an error, so a failed write reaches Qt as -1 and not as a short
    // count.
    return file_.write(std::string_view(data, static_cast<std::size_t>(size))) ? size : -1;
  }

 private:
  platform::SafeFileWriter& file_;
};

constexpr double kFontPoints = 10;

// The printer the user chose in the printer set-up, for the rest of the run.
struct PrinterChoice {
  QString name;
  std::optional<QPageLayout> layout;
  QPrinter::ColorMode colorMode = QPrinter::Color;
};
PrinterChoice& ChosenPrinter() {
  static PrinterChoice choice;
  return choice;
}
// A test's printer or its PDF-only printing is not the next test's.
const bool kPrintingRegistered =
    platform::RegisterResettable("graph printing", platform::kResetGraph, [] {
      ChosenPrinter() = PrinterChoice{};
      gPrintToPdfOnly = false;
    });

// Margins of a printed page: what the printer needs, and never less than 10 mm.
constexpr double kMinMarginMm = 10;
// Compares and sets in millimetres, side by side: a left margin of 4 mm becomes 10, a bottom one
// of 12.7 mm stays.
void KeepMargins(QPagedPaintDevice& device) {
  QMarginsF m = device.pageLayout().margins(QPageLayout::Millimeter);
  m.setLeft(std::max(m.left(), kMinMarginMm));
  m.setTop(std::max(m.top(), kMinMarginMm));
  m.setRight(std::max(m.right(), kMinMarginMm));
  m.setBottom(std::max(m.bottom(), kMinMarginMm));
  device.setPageMargins(m, QPageLayout::Millimeter);
}

// The printer chosen in the set-up or the system's default one; null when there is none.
std::unique_ptr<QPrinter> SystemPrinter() {
  if (gPrintToPdfOnly) return nullptr;
  const PrinterChoice& choice = ChosenPrinter();
  QString name = choice.name;
  // The chosen printer may have been removed since the set-up, so its name is checked again before
  // use.
  if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull()) {
    name = QPrinterInfo::defaultPrinterName();
  }
  if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setPrinterName(name);
  // Layout and colour belong to the printer they were chosen for; a default printer standing in
  // for it keeps its own.
  if (name == choice.name) {
    if (choice.layout) printer->setPageLayout(*choice.layout);
    printer->setColorMode(choice.colorMode);
  }
  return printer;
}

QString CurrentTimeText() {
  const QLocale locale = QLocale::system();
  // The long form with its seconds, without the time zone.
  QString format = locale.timeFormat(QLocale::LongFormat);
  // In Qt's time formats t stands for the time zone; trimming removes the blank left behind, so
  // "HH:mm:ss t" becomes "HH:mm:ss".
  format.remove(QLatin1Char('t'));
  return locale.toString(QTime::currentTime(), format.trimmed());
}

PrintedAxis AxisOf(const GraphWidget& graph, int axis) {
  PrintedAxis a;
  a.Min = graph.axisMinimum(axis);
  a.Max = graph.axisMaximum(axis);
  a.Log = graph.axisLog(axis);
  a.Interval = graph.axisMajorTickInterval(axis);
  a.Caption = graph.axisCaption(axis);
  a.Color = graph.axisColor(axis);
  return a;
}

// Colours on white paper: the screen's trace colours are chosen for the dark plot area, and the
// pale ones (the first trace's light yellow) would hardly show; they are darkened just enough.
QColor OnPaper(std::int32_t color, double contrast) {
  return platform::ReadableTextColor(platform::BgrToQColor(color), Qt::white, contrast);
}
constexpr double kLineContrast = 3;
constexpr double kTextContrast = 4.5;

QPen PenFor(std::int32_t color, int width) {
  QPen pen(OnPaper(color, kLineContrast));
  pen.setWidthF(width);
  // Flat caps end a line exactly at its end point, and round joins keep a jagged trace from
  // growing spikes at sharp angles.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

}  // namespace

// --- PrintG ------------------------------------------------------------------------------------

PrintG::PrintG(std::int16_t& options, QWidget* parent) : QDialog(parent), options_(options) {
  setObjectName(QStringLiteral("PrintG"));
  setWindowTitle(QStringLiteral(" Print"));
  setModal(true);
  // A title bar without the system menu and close button, which leaves OK, Cancel and the keyboard
  // to end the dialog.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  // Radio buttons exclude each other within one parent, so the two group boxes make two
  // independent choices.
  auto* what = new QGroupBox(this);
  OptGraphComments = new QRadioButton(QStringLiteral("Graph and comments"), what);
  OptGraphComments->setObjectName(QStringLiteral("OptGraphComments"));
  OptGraphOnly = new QRadioButton(QStringLiteral("Graph only"), what);
  OptGraphOnly->setObjectName(QStringLiteral("OptGraphOnly"));
  auto* whatLayout = new QVBoxLayout(what);
  whatLayout->addWidget(OptGraphComments);
  whatLayout->addWidget(OptGraphOnly);

  auto* how = new QGroupBox(this);
  bw = new QRadioButton(QStringLiteral("Black and white"), how);
  bw->setObjectName(QStringLiteral("bw"));
  color = new QRadioButton(QStringLiteral("Color"), how);
  color->setObjectName(QStringLiteral("color"));
  auto* howLayout = new QVBoxLayout(how);
  howLayout->addWidget(bw);
  howLayout->addWidget(color);

  bOK = new QPushButton(QStringLiteral("&OK"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bOK->setDefault(true);
  bCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  bCancel->setObjectName(QStringLiteral("bCancel"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bOK);
  buttons->addWidget(bCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(what);
  layout->addWidget(how);
  layout->addLayout(buttons);

  // Topmost tool windows would cover the dialog, so they are lowered until the destructor raises
  // them again.
  core::SetToolWindowsTopmost(core::kHwndNotTopmost);
  (options_ & kPrintComments ? OptGraphComments : OptGraphOnly)->setChecked(true);
  (options_ & kPrintColor ? color : bw)->setChecked(true);

  connect(bOK, &QPushButton::clicked, this, [this] {
    // Starts from 0, which clears the kPrintCancelled bit that PrintGraphWindow set beforehand;
    // that is how the caller recognises OK. Cancel leaves options_ untouched, the earlier choices
    // included.
    std::int16_t chosen = 0;
    if (OptGraphComments->isChecked()) chosen |= kPrintComments;
    if (color->isChecked()) chosen |= kPrintColor;
    options_ = chosen;
    accept();
  });
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

PrintG::~PrintG() {
  core::SetToolWindowsTopmost(core::kHwndTopmost);
}

// --- The page on a device ----------------------------------------------------------------------

PainterCanvas::PainterCanvas(QPainter& painter, QPagedPaintDevice& device)
    : painter_(painter), device_(device), font_(QApplication::font()) {
  font_.setPointSizeF(kFontPoints);
  font_.setBold(false);
}

double PainterCanvas::pageWidth() const {
  return device_.width();
}

double PainterCanvas::pageHeight() const {
  return device_.height();
}

double PainterCanvas::textWidth(const QString& text) {
  const QFontMetricsF metrics(font_, &device_);
  double widest = 0;
  // The two-character break comes first in the pattern, so it counts as one. The widest line
  // decides: "ab" above "cdef" gives the width of "cdef", and empty text gives 0.
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  return widest;
}

double PainterCanvas::textHeight() {
  return QFontMetricsF(font_, &device_).height();
}

void PainterCanvas::setBold(bool bold) {
  font_.setBold(bold);
}

void PainterCanvas::setFontName(const QString& name) {
  font_.setFamily(name);
  // The hint makes the substitute a fixed-pitch font where Courier New is not installed; the other
  // branch undoes it for the next font.
  if (name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) {
    font_.setStyleHint(QFont::Monospace);
  } else {
    font_.setStyleHint(QFont::AnyStyle);
  }
}

void PainterCanvas::drawLine(double x1, double y1, double x2, double y2, std::int32_t color) {
  painter_.setPen(PenFor(color, lineWidth_));
  painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PainterCanvas::drawPolyline(const std::vector<double>& xy, std::int32_t color) {
  if (xy.size() < 4) return;
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(xy.size() / 2));
  // Takes the numbers in x, y pairs and leaves out an odd one at the end: 5 numbers give 2 points.
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) polygon.append(QPointF(xy[i], xy[i + 1]));
  painter_.setPen(PenFor(color, lineWidth_));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawPolyline(polygon);
}

void PainterCanvas::drawText(double x, double y, const QString& text) {
  painter_.setFont(font_);
  painter_.setPen(OnPaper(textColor_, kTextContrast));
  const QFontMetricsF metrics(font_, &device_);
  // y is the top of the text, but QPainter draws from the baseline: with y 100 and an ascent of 12
  // the baseline lies at 112.
  painter_.drawText(QPointF(x, y + metrics.ascent()), text);
}

void PainterCanvas::newPage() {
  device_.newPage();
}

void PreparePrintDevice(QPagedPaintDevice& device, const QWidget* graph) {
  // The page is measured in screen-sized pixels: at 96 dpi an A4 page with 10 mm margins is 190 mm
  // or about 718 pixels wide. The base class has no setResolution, hence the casts; a device of
  // another type keeps its own resolution.
  const int dpi = graph ? graph->logicalDpiX() : 96;
  if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
    printer->setResolution(dpi);
  } else if (auto* pdf = dynamic_cast<QPdfWriter*>(&device)) {
    pdf->setResolution(dpi);
  }
}

bool PrintGraphPage(QPagedPaintDevice& device, GraphWindow& window, const PrintSources& sources,
                    bool comments, bool colour) {
  // Handles pending events first, so the axes are read after changes still waiting in the queue.
  QCoreApplication::processEvents();
  GraphWidget* graph = window.graph();
  if (!graph) return false;
  GraphWindowState& s = window.state();
  ReadAxisRange(s.Current, *graph);

  PrintedGraph page;
  page.X = AxisOf(*graph, GraphWidget::kXAxis);
  page.Y = AxisOf(*graph, GraphWidget::kYAxis);
  page.Grid = sources.Grid;
  page.WindowMode = window.windowMode();
  page.ResidualSlot = s.ResidualSlot;
  if (sources.ResidualGraph) {
    page.ResidualX = AxisOf(*sources.ResidualGraph, GraphWidget::kXAxis);
    page.ResidualY = AxisOf(*sources.ResidualGraph, GraphWidget::kYAxis);
  }
  // The residual graph needs its widget and both value sets; if one is missing, slot 0 marks the
  // page as having none.
  if (!sources.ResidualGraph || !sources.ResidualX || !sources.ResidualY) page.ResidualSlot = 0;
  page.ResidualXs = sources.ResidualX;
  page.ResidualYs = sources.ResidualY;
  page.Date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  page.Time = CurrentTimeText();
  // Checked before the painter begins, so a refused page starts no print job.
  if (!PageLimitsPrintable(page)) return false;

  // Repeated here for callers that bring their own device; it has to come before begin, as the
  // resolution cannot change while painting.
  PreparePrintDevice(device, graph);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter.setRenderHint(QPainter::Antialiasing);
  PainterCanvas canvas(painter, device);
  PrintGraphPage(canvas, sources.Plots ? *sources.Plots : s.Plots, page, comments, colour);
  return painter.end();
}

void PrintGraphWindow(std::int16_t& printOptions, GraphWindow& window,
                      const PrintSources& sources) {
  // Set in advance, so that Cancel and Esc count as cancelled without code of their own; OK alone
  // clears it.
  printOptions |= kPrintCancelled;
  {
    // The block destroys the dialog before printing starts, and its destructor makes the tool
    // windows topmost again.
    PrintG dialog(printOptions, window.widget());
    dialog.exec();
  }
  if (printOptions & kPrintCancelled) return;

  const bool comments = printOptions & kPrintComments;
  const bool colour = printOptions & kPrintColor;
  PrintOnPrinterOrPdf(window.graph(), QStringLiteral("Print Graph"), QStringLiteral("graph.pdf"),
                      [&](QPagedPaintDevice& device) {
                        return PrintGraphPage(device, window, sources, comments, colour);
                      });
}

QString AskPdfPathWithDialog(const QString& title, const QString& suggestedName) {
  return platform::ChooseSaveFile(QApplication::activeWindow(), title, suggestedName,
                                  QStringLiteral("PDF files (*.pdf)"));
}

bool PrintOnPrinterOrPdf(const QWidget* screen, const QString& title, const QString& suggestedName,
                         const std::function<bool(QPagedPaintDevice&)>& printOn) {
  if (auto printer = SystemPrinter()) {
    KeepMargins(*printer);
    PreparePrintDevice(*printer, screen);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = printOn(*printer);
    QApplication::restoreOverrideCursor();
    return printed;
  }

  // No printer: a PDF file, written beside the target and renamed over it once complete.
  const QString path = platform::CallSeam("graph::gAskPdfPath", gAskPdfPath, title, suggestedName);
  if (path.isEmpty()) return false;
  // The name's own bytes: a folder or file whose name is not UTF-8 is the one chosen.
  const std::string target = platform::PathBytes(path);
  // A file the name is taken by is replaced only as the user agreed to.
  platform::MayReplace agreed;
  // An empty target skips the question and falls through to the error message at the end.
  if (!target.empty() &&
      !data::MayReplaceChosenFile(target, platform::ShownBytes(Controls().caption()), agreed))
    return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  platform::SafeFileWriter file(target);
  agreed.setOn(file);
  // written is about the file and printed about the page; success needs both.
  bool written = false, printed = false;
  if (!target.empty() && file.open()) {
    {
      // The scope destroys the PDF writer, then its device, before commit or discard, so nothing
      // reaches the file after that.
      SafeWriterDevice device(file);
      device.open(QIODevice::WriteOnly);
      QPdfWriter pdf(&device);
      pdf.setCreator(QString::fromLatin1(core::kProgramName));
      // A PDF has no printer to ask for its paper, so it is A4 portrait with the least margin of
      // 10 mm on the four sides.
      pdf.setPageLayout(
          QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                      QMarginsF(kMinMarginMm, kMinMarginMm, kMinMarginMm, kMinMarginMm),
                      QPageLayout::Millimeter));
      PreparePrintDevice(pdf, screen);
      printed = printOn(pdf);
    }
    if (printed) {
      written = file.commit();
    } else {
      // A page refused (a graph's logarithmic limits) is no failure of the file.
      file.discard();
      // Keeps the error message away; the function still returns false, as printed is false.
      written = true;
    }
  }
  QApplication::restoreOverrideCursor();
  if (!written) {
    // With no target the path as shown stands in for it, and the reason is a fixed text, since the
    // file was not opened.
    platform::MsgBox("Impossible to write the file " +
                         (target.empty() ? platform::ShownBytes(path) : target) + "\r" +
                         (target.empty() ? std::string(platform::kPathShownAlikeText)
                                         : platform::WriteErrorReason(file.error(), target)),
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     platform::ShownBytes(Controls().caption()));
  }
  return printed && written;
}

void ShowPrinterSetup(QWidget* parent) {
  // A scratch printer that carries the choice into the dialog and back; nothing is printed with
  // it.
  QPrinter printer(QPrinter::HighResolution);
  PrinterChoice& choice = ChosenPrinter();
  if (!choice.name.isEmpty()) printer.setPrinterName(choice.name);
  if (choice.layout) printer.setPageLayout(*choice.layout);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Printer Setup"));
  // A cancelled dialog leaves the earlier choice as it was.
  if (dialog.exec() != QDialog::Accepted) return;
  choice.name = printer.printerName();
  choice.layout = printer.pageLayout();
  choice.colorMode = printer.colorMode();
}

}  // namespace graph
