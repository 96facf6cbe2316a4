#pragma once
// Print Graph of every graph window: the PrintG dialog (comments or not, colour or black and
// white), the page drawn on a QPrinter, and the printer set-up.
//
// The page goes to the printer chosen in the printer set-up, else to the system's default
// printer, else (no printer at all) into a PDF file whose name gAskPdfPath gives.

#include <QDialog>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "graph/print_page.h"

class QPagedPaintDevice;
class QPainter;
class QRadioButton;
class QPushButton;

namespace graph {

class GraphWidget;
class GraphWindow;

// Print option bits of gPrintOptions.
inline constexpr std::int16_t kPrintComments = 1;  // "Graph and comments"
inline constexpr std::int16_t kPrintCancelled = 2;
inline constexpr std::int16_t kPrintColor = 4;  // "Color"

// Name of the PDF file to write when no printer exists, asked with the dialog's title and a
// suggested name; an empty name prints nothing. The program installs AskPdfPathWithDialog at
// start-up, tests their answer.
inline std::function<QString(const QString& title, const QString& suggestedName)> gAskPdfPath;
// The save dialog that asks for it.
QString AskPdfPathWithDialog(const QString& title, const QString& suggestedName);
// Always print into the PDF file (tests, and machines whose printers must not be used).
inline bool gPrintToPdfOnly = false;

// The dialog " Print": OptGraphComments / OptGraphOnly, bw / color, bOK / bCancel. OK writes
// the choice into the options (bit 1 cleared); Cancel and Escape leave them as they were.
// While it exists the tool windows leave the top-most layer, so that they cannot hide it.
class PrintG : public QDialog {
  Q_OBJECT
 public:
  PrintG(std::int16_t& options, QWidget* parent = nullptr);
  ~PrintG() override;

  QRadioButton* OptGraphComments;
  QRadioButton* OptGraphOnly;
  QRadioButton* bw;
  QRadioButton* color;
  QPushButton* bOK;
  QPushButton* bCancel;

 private:
  std::int16_t& options_;
};

// What a window passes besides itself: its grid flag and, for the analysis window, the residual
// graph with the residual arrays (1-based).
struct PrintSources {
  bool Grid = false;
  GraphWidget* ResidualGraph = nullptr;
  const std::vector<double>* ResidualX = nullptr;
  const std::vector<double>* ResidualY = nullptr;
  // The slots to print when the window shows others than those it stores (the kinetics
  // window's averages); null: the window's own.
  const data::PlotSet* Plots = nullptr;
};

// The Print Graph command: PrintG, then (unless cancelled) the page with the hourglass pointer.
void PrintGraphWindow(std::int16_t& printOptions, GraphWindow& window,
                      const PrintSources& sources = {});

// Lays out and prints one page of the window's graph on a printer (QPrinter) or a PDF writer
// and ends the job. The window's current range takes the graph's limits first. False when
// nothing was printed (a logarithmic axis with a limit at or below 0, or a device that could not
// start).
bool PrintGraphPage(QPagedPaintDevice& device, GraphWindow& window, const PrintSources& sources,
                    bool comments, bool colour);

// Every Print command's way to paper: the printer chosen in the printer set-up or the system's
// default one, else a PDF file named by the user in a save dialog titled `title` and offering
// `suggestedName` (gAskPdfPath in its place); no name prints nothing. The pages keep margins of
// at least 10 mm (inside any printer's unprintable edge) and the screen's resolution
// (PreparePrintDevice, from `screen`). printOn paints every page with its own painter and says
// whether it printed anything; a PDF it printed nothing on is not written. A file that could
// not be written is reported, named. True when something was printed.
bool PrintOnPrinterOrPdf(const QWidget* screen, const QString& title, const QString& suggestedName,
                         const std::function<bool(QPagedPaintDevice&)>& printOn);

// The printer set-up dialog; the chosen printer serves the next prints. Cancel changes nothing.
void ShowPrinterSetup(QWidget* parent = nullptr);

// A printer page as a PrintCanvas, for PrintWrappedText and other printed texts. The painter
// must be active on the device, a QPrinter or a QPdfWriter, whose size is the printable area.
class PainterCanvas : public PrintCanvas {
 public:
  PainterCanvas(QPainter& painter, QPagedPaintDevice& device);

  double pageWidth() const override;
  double pageHeight() const override;
  double textWidth(const QString& text) override;
  double textHeight() override;
  void setBold(bool bold) override;
  bool bold() const override { return font_.bold(); }
  void setFontName(const QString& name) override;
  QString fontName() const override { return font_.family(); }
  void setTextColor(std::int32_t color) override { textColor_ = color; }
  std::int32_t textColor() const override { return textColor_; }
  void setLineWidth(int width) override { lineWidth_ = width; }
  int lineWidth() const override { return lineWidth_; }
  void drawLine(double x1, double y1, double x2, double y2, std::int32_t color) override;
  void drawPolyline(const std::vector<double>& xy, std::int32_t color) override;
  void drawText(double x, double y, const QString& text) override;
  void newPage() override;

 private:
  QPainter& painter_;
  QPagedPaintDevice& device_;
  QFont font_;
  std::int32_t textColor_ = 0;
  int lineWidth_ = 1;
};

// Resolution of the device (QPrinter or QPdfWriter) := that of the screen showing the graph, so
// that text on the page has the size the user sees (at the printer's own resolution a font of
// screen pixels would come out several times too big).
void PreparePrintDevice(QPagedPaintDevice& device, const QWidget* graph);

}  // namespace graph
