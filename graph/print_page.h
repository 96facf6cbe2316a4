#pragma once
// The printed graph page: the window's 2-D graph drawn from its plot data, axis limits and tick
// intervals over the upper half of the page, then a comments block listing every plot's file
// name, comment and stopped-flow texts. Drawing goes through PrintCanvas so that the page can be
// laid out without a printer; graph/ui/graph_print.h puts it on a QPrinter.
//
// Page units are the printer's device units, with y growing downwards.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "data/plot_set.h"

namespace graph {

// What the page needs of a printer: the printable size, text measure, a current text position,
// a current font (bold, name), text colour and line width, lines and text.
class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;

  virtual double pageWidth() const = 0;
  virtual double pageHeight() const = 0;
  // Width of the widest line of the text, and the height of one line, in the current font.
  virtual double textWidth(const QString& text) = 0;
  virtual double textHeight() = 0;

  virtual void setBold(bool bold) = 0;
  virtual bool bold() const = 0;
  virtual void setFontName(const QString& name) = 0;
  virtual QString fontName() const = 0;
  virtual void setTextColor(std::int32_t color) = 0;  // R + 256 G + 65536 B
  virtual std::int32_t textColor() const = 0;
  virtual void setLineWidth(int width) = 0;
  virtual int lineWidth() const = 0;

  virtual void drawLine(double x1, double y1, double x2, double y2, std::int32_t color) = 0;
  // Connected segments through (xy[0], xy[1]), (xy[2], xy[3]) ...; by default one line each.
  virtual void drawPolyline(const std::vector<double>& xy, std::int32_t color);
  // Text with its top-left corner at (x, y); the current position does not move.
  virtual void drawText(double x, double y, const QString& text) = 0;
  // Ends the page and starts the next one.
  virtual void newPage() = 0;

  // Text at the current position; the position then moves to the left edge of the next line
  // (of the next page when that line would not fit on this one).
  void printLine(const QString& text);

  double CurrentX = 0;
  double CurrentY = 0;
};

// One axis as the graph shows it.
struct PrintedAxis {
  double Min = 0;
  double Max = 0;
  bool Log = false;
  double Interval = 0;  // major tick interval
  QString Caption;
  std::int32_t Color = 0;
};

// Everything of the window that the page shows besides its traces.
struct PrintedGraph {
  PrintedAxis X, Y;
  bool Grid = false;
  std::int16_t WindowMode = 0;
  // Analysis window: the fitted slot whose residuals are printed above the graph (0 none), the
  // residual graph's axes (X colour; Y limits, interval and colour) and the residual arrays
  // (1-based, PointCount of the fitted slot).
  std::int16_t ResidualSlot = 0;
  PrintedAxis ResidualX, ResidualY;
  const std::vector<double>* ResidualXs = nullptr;
  const std::vector<double>* ResidualYs = nullptr;
  QString Date, Time;  // in the user's formats
};

// The plot frame and the page position of its edges.
struct PageFrame {
  double X0 = 0, X1 = 0;  // left, right
  double Yb = 0, Yt = 0;  // bottom, top
};

// Maps values of one axis onto the page: (value - Min) x Scale from the frame's left (bottom),
// or (log10 value - log10 Min) x Scale on a logarithmic axis.
struct AxisMapping {
  double Min = 0;
  double Scale = 0;
  bool Log = false;
};

// Page geometry of the main frame (and of the residual band above it when `residuals`).
PageFrame MainFrame(double width, double height, bool residuals);
PageFrame ResidualFrame(double width, double height);

// False when a logarithmic axis has a limit at or below 0: such a page is not printed at all.
bool PageLimitsPrintable(const PrintedGraph& graph);

// Page X of a value (error set when its logarithm fails); with clamp, limited to X0..X1.
double MapXToPage(double value, const AxisMapping& axis, const PageFrame& frame, bool clamp,
                  std::int16_t& error);
// Page Y of a value; with clamp, limited to Yt..Yb.
double MapYToPage(double value, const AxisMapping& axis, const PageFrame& frame, bool clamp,
                  std::int16_t& error);

// The tick values of an axis, as 32-bit floats, where the screen puts them: on a linear axis the
// whole multiples of its shown step (ShownTickStep for the interval) from the minimum to the
// maximum, on a logarithmic one the powers of ten between them. At most 1000 ticks.
std::vector<float> AxisTickValues(double min, double max, double interval, bool log);

// One trace, samples 1..n, clipped at the frame as the screen clips it: a segment leaving the
// frame ends at its edge and what lies outside is not drawn; a segment touching a point with no
// logarithm is left out.
void PrintTrace(PrintCanvas& canvas, const std::vector<double>& X, const std::vector<double>& Y,
                std::int32_t n, std::int32_t color, const AxisMapping& x, const AxisMapping& y,
                const PageFrame& frame);

// Bottom axis (width 3), top and right frame lines (width 1), ticks of length lx downwards with
// optional grid lines and labels. Sets the text colour to the axis colour.
void PrintXAxis(PrintCanvas& canvas, const PrintedAxis& axis, double interval, bool labels,
                const AxisMapping& x, const PageFrame& frame, double lx, bool grid,
                std::int32_t gridColor);
// Left axis, ticks of length ly to the left, labels right-aligned left of them; with `track`,
// leftmost receives the smallest left edge of a label (the page width when none is printed).
void PrintYAxis(PrintCanvas& canvas, const PrintedAxis& axis, double interval, const AxisMapping& y,
                const PageFrame& frame, double ly, bool grid, std::int32_t gridColor, bool track,
                double& leftmost);

// The text word-wrapped between the margin and the right edge of the page, from the current
// line on: paragraphs end at CR LF (or a lone CR or LF); a line breaks after the last blank that
// fits, or inside a word that alone does not fit.
void PrintWrappedText(PrintCanvas& canvas, const std::string& text, double margin,
                      bool keepLineBreaks);

// The whole page: traces in legend order (colour: trace colours, width 1; black and white:
// black, widths 2 to 11), axes with their titles, the residual band of the analysis window, and
// with `comments` the header line and one block per plot. False, with nothing drawn, when a
// logarithmic axis has a limit at or below 0.
bool PrintGraphPage(PrintCanvas& canvas, const data::PlotSet& set, const PrintedGraph& graph,
                    bool comments, bool colour);

// "Flux-Ora Software V1.08   Date : <date>   Time :  <time>"
QString PrintHeaderLine(const QString& date, const QString& time);

}  // namespace graph
