/*
 * Lays out one printed page in page coordinates, with y growing downwards. PrintGraphPage drives
 * it: it checks the limits, derives frames and axis mappings, then draws traces, axes, the
 * residual band and last the comments. Traces are mapped unclamped and cut at the frame, while
 * ticks are clamped to it. Line width, text colour, font, CurrentX and CurrentY are canvas state
 * that carries over between calls, so a drawing step must set what it relies on.
 */
#include "graph/print_page.h"

#include <QPointF>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/app_state.h"
#include "core/numeric.h"
#include "data/trace_arrays.h"
#include "graph/axis_ticks.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/plot_slots.h"
#include "platform/text_codec.h"

namespace graph {

namespace {

constexpr std::int32_t kBlack = 0;
constexpr std::size_t kMaxTicks = 1000;

// Page units per axis unit, or per decade on a logarithmic axis. Y passes a negative span because
// page y grows downwards: with Yb 500, Yt 40 and limits 0 to 2 the scale is -460 / 2 = -230, so
// value 2 lands at 2 * -230 + 500 = 40.
double ScaleFor(double span, double min, double max, bool log) {
  std::int16_t error = 0;
  if (!log) return core::SafeDivide(span, max - min, error);
  const double hi = core::SafeLog10(max, error);
  const double lo = core::SafeLog10(min, error);
  return core::SafeDivide(span, hi - lo, error);
}

double MapValue(double value, const AxisMapping& axis, double origin, std::int16_t& error) {
  if (!axis.Log) return (value - axis.Min) * axis.Scale + origin;
  // The limit's logarithm gets its own flag, so its success cannot hide a failure reported for the
  // value. A linear axis leaves error untouched.
  std::int16_t minError = 0;
  const double v = core::SafeLog10(value, error);
  const double m = core::SafeLog10(axis.Min, minError);
  if (minError) error = core::kTrue;
  return (v - m) * axis.Scale + origin;
}

std::int32_t ArrayCount(const std::vector<double>& X, const std::vector<double>& Y,
                        std::int32_t n) {
  // Element 0 is unused, so 101 elements hold 100 points; the shorter array decides, and empty
  // arrays or a negative n give 0.
  const auto held = static_cast<std::int32_t>(std::min(X.size(), Y.size())) - 1;
  return std::clamp(n, 0, std::max(held, 0));
}

// Values far below the interval are rounding noise of a linear axis and print as "0"; on a
// logarithmic axis every decade is a real value, however small.
QString TickLabel(float t, double interval, bool log) {
  return QString::fromStdString(core::FormatSignificantOrZero(t, 4, log ? 0 : interval / 1000));
}

// The Y axis title down the left of the labels, one character per line.
void PrintVerticalTitle(PrintCanvas& canvas, const QString& title, double leftmost,
                        const PageFrame& frame) {
  if (title.isEmpty()) return;
  double widest = 0;
  for (const QChar c : title) widest = std::max(widest, canvas.textWidth(QString(c)));
  const double lineHeight = canvas.textHeight();
  const double centre = leftmost - 0.02 * canvas.pageWidth() - widest / 2;
  // Yb 500, Yt 40 and five lines of 20 give y = (540 - 100) / 2 = 220, so the title runs to 320
  // around the frame's middle, 270.
  double y = ((frame.Yb + frame.Yt) - title.size() * lineHeight) / 2;
  for (QChar c : title) {
    if (c == QLatin1Char('(') || c == QLatin1Char(')')) c = QLatin1Char(' ');
    const QString s(c);
    canvas.drawText(centre - canvas.textWidth(s) / 2, y, s);
    y += lineHeight;
  }
}

// A paragraph's next line: the longest prefix that fits (at least one character), broken after
// the last blank up to the character that follows it when there is one.
qsizetype LineBreakIn(PrintCanvas& canvas, const QString& text, double room) {
  // Binary search for the longest prefix that fits, which relies on text getting no narrower as it
  // grows. lo starts at 1, so a character is taken even when none fits and the loop in
  // PrintParagraph always advances.
  qsizetype lo = 1, hi = text.size();
  while (lo < hi) {
    // Rounding up keeps the loop moving: with lo 3 and hi 4, mid is 4, whereas rounding down could
    // retry 3 forever.
    const qsizetype mid = (lo + hi + 1) / 2;
    if (canvas.textWidth(text.left(mid)) <= room) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  const qsizetype fit = lo;
  // Starting at fit itself looks at the character just past the prefix: in "ab cd" with fit 2 the
  // blank at index 2 gives a cut of 3, so the next line begins with "cd". The min keeps the index
  // inside a text that fits whole.
  for (qsizetype i = std::min(fit, text.size() - 1); i >= 0; --i) {
    if (text[i] == QLatin1Char(' ')) return i + 1;
  }
  return fit;
}

void PrintParagraph(PrintCanvas& canvas, QString text, double margin) {
  const double room = canvas.pageWidth() - margin;
  while (true) {
    // printLine resets CurrentX to 0, so the margin is set anew for each line.
    canvas.CurrentX = margin;
    if (canvas.textWidth(text) <= room) {
      canvas.printLine(text);
      return;
    }
    const qsizetype cut = LineBreakIn(canvas, text, room);
    canvas.printLine(text.left(cut));
    text.remove(0, cut);
    if (text.isEmpty()) return;
  }
}

// The text up to its first line break, and the rest after it; a CR LF pair is one break.
QString NextParagraph(QString& text) {
  // Repeated calls consume text: a, CR LF, CR LF, b yields "a", an empty paragraph and "b". A
  // break at the very end adds no empty paragraph, since PrintWrappedText stops once the text is
  // used up.
  const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  if (at < 0) {
    QString all = text;
    text.clear();
    return all;
  }
  QString head = text.left(at);
  const bool pair =
      text[at] == QLatin1Char('\r') && at + 1 < text.size() && text[at + 1] == QLatin1Char('\n');
  text.remove(0, at + (pair ? 2 : 1));
  return head;
}

void PrintCommentsBlock(PrintCanvas& canvas, const data::PlotSet& set, const PrintedGraph& graph,
                        bool colour) {
  const double w = canvas.pageWidth();
  canvas.CurrentX = 0.05 * w;
  // Starts below the main frame, whose bottom is at 0.50 of the height; if the text runs past the
  // page end, printLine goes on to a new page.
  canvas.CurrentY = 0.55 * canvas.pageHeight();
  canvas.setBold(true);
  canvas.printLine(PrintHeaderLine(graph.Date, graph.Time));
  canvas.setBold(false);
  canvas.printLine(QStringLiteral(" "));

  for (int i = 1; i <= std::min<int>(set.PlotCount, data::kMaxSlots); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsSlotNumber(k)) continue;
    const data::DataSet& slot = set.Slot[static_cast<std::size_t>(k)];
    canvas.setTextColor(colour ? gTraceColors[static_cast<std::size_t>(k)] : kBlack);
    canvas.CurrentX = 0.05 * w;
    canvas.setBold(true);
    canvas.printLine(set.PlotCount == 1 ? QStringLiteral("COMMENTS : ")
                                        : QStringLiteral("PLOT %1 COMMENTS : ").arg(k));
    canvas.setBold(false);
    canvas.CurrentX = 0.07 * w;
    // The name as the disk holds it, shown as every name is.
    canvas.printLine(QStringLiteral("File name : ") + platform::ShownText(slot.FileName));
    if (!slot.Header.Comment.empty()) PrintWrappedText(canvas, slot.Header.Comment, 0.07 * w, true);
    if (!slot.Header.SfTitle.empty()) {
      canvas.printLine(QString());
      canvas.CurrentX = 0.07 * w;
      canvas.printLine(QStringLiteral("Stopped flow sequence :  (") +
                       platform::FromCp1252(slot.Header.SfTitle) + QLatin1Char(')'));
      const QString font = canvas.fontName();
      canvas.setFontName(QStringLiteral("Courier New"));
      PrintWrappedText(canvas, slot.Header.SfSequence, 0.09 * w, false);
      canvas.printLine(QString());
      canvas.setFontName(font);
      PrintWrappedText(canvas, slot.Header.SfConfig, 0.07 * w, false);
    }
    canvas.printLine(QString());
  }
}

}  // namespace

void PrintCanvas::drawPolyline(const std::vector<double>& xy, std::int32_t color) {
  for (std::size_t i = 2; i + 1 < xy.size(); i += 2) {
    drawLine(xy[i - 2], xy[i - 1], xy[i], xy[i + 1], color);
  }
}

void PrintCanvas::printLine(const QString& text) {
  const double lineHeight = textHeight();
  // The CurrentY > 0 test lets a line taller than the page print at the top instead of first
  // leaving an empty page.
  if (CurrentY > 0 && CurrentY + lineHeight > pageHeight()) {
    newPage();
    CurrentY = 0;
  }
  drawText(CurrentX, CurrentY, text);
  CurrentX = 0;
  CurrentY += lineHeight;
}

QString PrintHeaderLine(const QString& date, const QString& time) {
  return QStringLiteral("Flux-Ora Software V") + QLatin1String(core::kVersionText) +
         QStringLiteral("   Date : ") + date + QStringLiteral("   Time :  ") + time;
}

PageFrame MainFrame(double width, double height, bool residuals) {
  PageFrame f;
  f.X0 = 0.14 * width;
  f.X1 = 0.96 * width;
  f.Yb = 0.50 * height;
  // Residuals push the top down to 0.17, which leaves 0.04 to 0.14 for the band above.
  f.Yt = (residuals ? 0.17 : 0.04) * height;
  return f;
}

PageFrame ResidualFrame(double width, double height) {
  PageFrame f;
  // Same left and right as MainFrame, so one X mapping serves both frames.
  f.X0 = 0.14 * width;
  f.X1 = 0.96 * width;
  f.Yb = 0.14 * height;
  f.Yt = 0.04 * height;
  return f;
}

bool PageLimitsPrintable(const PrintedGraph& graph) {
  if (graph.X.Log && (graph.X.Min <= 0 || graph.X.Max <= 0)) return false;
  if (graph.Y.Log && (graph.Y.Min <= 0 || graph.Y.Max <= 0)) return false;
  return true;
}

double MapXToPage(double value, const AxisMapping& axis, const PageFrame& frame, bool clamp,
                  std::int16_t& error) {
  double v = MapValue(value, axis, frame.X0, error);
  if (clamp) v = std::clamp(v, frame.X0, frame.X1);
  return v;
}

double MapYToPage(double value, const AxisMapping& axis, const PageFrame& frame, bool clamp,
                  std::int16_t& error) {
  double v = MapValue(value, axis, frame.Yb, error);
  if (clamp) v = std::clamp(v, frame.Yt, frame.Yb);
  return v;
}

std::vector<float> AxisTickValues(double min, double max, double interval, bool log) {
  std::vector<float> ticks;
  if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max)) return ticks;
  // A tick a rounding error outside a limit is still the limit's tick.
  const auto ticksBetween = [&](double first, double last, auto value) {
    for (double k = first; k <= last && ticks.size() < kMaxTicks; ++k) {
      ticks.push_back(static_cast<float>(value(k)));
    }
  };
  if (log) {
    if (min <= 0) return ticks;
    // k runs over exponents: limits 0.5 to 200 give ceil(-0.30) = 0 and floor(2.30) = 2, hence
    // ticks 1, 10 and 100.
    ticksBetween(std::ceil(std::log10(min) - 1e-9), std::floor(std::log10(max) + 1e-9),
                 [](double k) { return std::pow(10.0, k); });
    return ticks;
  }
  const double step = ShownTickStep(min, max, interval);
  if (!(step > 0) || !std::isfinite(step)) return ticks;
  const double first = std::ceil(min / step - 1e-9);
  // With step 0.1 and max 0.3 the quotient is 2.9999999999999996; floor alone would drop the tick
  // at 0.3, and the added 1e-9 brings it to 3.
  const double last = std::floor(max / step + 1e-9);
  // A step too small for the numbers to tell its multiples apart gives no ticks at all.
  if (!(last - first < 1e7) || first + 1 == first) return ticks;
  // Each tick is a multiple of step rather than a running sum, so rounding errors do not add up.
  ticksBetween(first, last, [step](double k) { return k * step; });
  return ticks;
}

namespace {

// The part of the segment a-b inside the frame (Liang-Barsky), with whether each end was cut;
// nothing when none of it is inside.
struct ClippedSegment {
  QPointF a, b;
  bool aCut = false, bCut = false;
};
std::optional<ClippedSegment> ClipToFrame(QPointF a, QPointF b, const PageFrame& frame) {
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
      !std::isfinite(b.y()))
    return std::nullopt;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  double t0 = 0, t1 = 1;
  // p is the movement towards the edge, q the room left before it. Negative p means entering,
  // which raises t0; positive p means leaving, which lowers t1. With X0 0, X1 10 and x going from
  // -5 to 5, the left edge has p -10, q -5, t 0.5, so t0 becomes 0.5; the right edge has t 1.5 and
  // leaves t1 at 1. The kept part starts at x 0.
  const auto edge = [&](double p, double q) {
    // A segment parallel to the edge never crosses it, so it stays or goes by its side; this also
    // avoids dividing by 0.
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!edge(-dx, a.x() - frame.X0) || !edge(dx, frame.X1 - a.x()) || !edge(-dy, a.y() - frame.Yt) ||
      !edge(dy, frame.Yb - a.y()))
    return std::nullopt;
  ClippedSegment s;
  s.aCut = t0 > 0;
  s.bCut = t1 < 1;
  // An uncut end is passed on unchanged, so it meets the next segment at exactly the same point.
  s.a = s.aCut ? QPointF(a.x() + t0 * dx, a.y() + t0 * dy) : a;
  s.b = s.bCut ? QPointF(a.x() + t1 * dx, a.y() + t1 * dy) : b;
  return s;
}

}  // namespace

void PrintTrace(PrintCanvas& canvas, const std::vector<double>& X, const std::vector<double>& Y,
                std::int32_t n, std::int32_t color, const AxisMapping& x, const AxisMapping& y,
                const PageFrame& frame) {
  n = ArrayCount(X, Y, n);
  if (n < 1) return;
  std::vector<double> run;
  auto flush = [&] {
    if (run.size() >= 4) canvas.drawPolyline(run, color);
    run.clear();
  };
  std::int16_t prevError = 0;
  // Mapping is unclamped: clamping would drag outside points onto the frame and change the slope
  // of the lines near it.
  QPointF previous(MapXToPage(X[1], x, frame, false, prevError),
                   MapYToPage(Y[1], y, frame, false, prevError));
  for (std::int32_t j = 2; j <= n; ++j) {
    std::int16_t error = 0;
    const QPointF current(MapXToPage(X[static_cast<std::size_t>(j)], x, frame, false, error),
                          MapYToPage(Y[static_cast<std::size_t>(j)], y, frame, false, error));
    // A point that failed to map, such as a value without a logarithm, breaks both segments that
    // touch it.
    const std::optional<ClippedSegment> inside =
        !error && !prevError ? ClipToFrame(previous, current, frame) : std::nullopt;
    if (!inside) {
      flush();
    } else {
      // A segment whose start was not cut continues the open run, whose last point is already its
      // start, so just the end is added. Three points inside the frame thus give one run of six
      // numbers.
      if (run.empty() || inside->aCut) {
        flush();
        run.insert(run.end(), {inside->a.x(), inside->a.y()});
      }
      run.insert(run.end(), {inside->b.x(), inside->b.y()});
      // The trace leaves the frame here; a later return must not be joined to this point across
      // the gap.
      if (inside->bCut) flush();
    }
    previous = current;
    prevError = error;
  }
  flush();
}

void PrintXAxis(PrintCanvas& canvas, const PrintedAxis& axis, double interval, bool labels,
                const AxisMapping& x, const PageFrame& frame, double lx, bool grid,
                std::int32_t gridColor) {
  canvas.setLineWidth(3);
  canvas.drawLine(frame.X0, frame.Yb, frame.X1, frame.Yb, axis.Color);
  canvas.setLineWidth(1);
  canvas.drawLine(frame.X0, frame.Yt, frame.X1, frame.Yt, axis.Color);
  canvas.drawLine(frame.X1, frame.Yb, frame.X1, frame.Yt, axis.Color);
  canvas.setTextColor(axis.Color);
  for (const float t : AxisTickValues(axis.Min, axis.Max, interval, axis.Log)) {
    std::int16_t error = 0;
    const double px = MapXToPage(t, x, frame, true, error);
    // Set again for each tick because the grid line below leaves the width at 1.
    canvas.setLineWidth(3);
    canvas.drawLine(px, frame.Yb, px, frame.Yb + lx, axis.Color);
    if (grid) {
      canvas.setLineWidth(1);
      canvas.drawLine(px, frame.Yb, px, frame.Yt, gridColor);
    }
    if (labels) {
      const QString label = TickLabel(t, interval, axis.Log);
      canvas.drawText(px - canvas.textWidth(label) / 2, frame.Yb + 1.2 * lx, label);
    }
  }
}

void PrintYAxis(PrintCanvas& canvas, const PrintedAxis& axis, double interval, const AxisMapping& y,
                const PageFrame& frame, double ly, bool grid, std::int32_t gridColor, bool track,
                double& leftmost) {
  canvas.setLineWidth(3);
  canvas.drawLine(frame.X0, frame.Yb, frame.X0, frame.Yt, axis.Color);
  canvas.setTextColor(axis.Color);
  // Starts at the page's right edge so that labels lower it; with no ticks it stays there, which
  // PrintGraphPage tests for.
  if (track) leftmost = canvas.pageWidth();
  const double lineHeight = canvas.textHeight();
  for (const float t : AxisTickValues(axis.Min, axis.Max, interval, axis.Log)) {
    std::int16_t error = 0;
    const double py = MapYToPage(t, y, frame, true, error);
    canvas.setLineWidth(3);
    canvas.drawLine(frame.X0 - ly, py, frame.X0, py, axis.Color);
    if (grid) {
      canvas.setLineWidth(1);
      canvas.drawLine(frame.X0, py, frame.X1, py, gridColor);
    }
    const QString label = TickLabel(t, interval, axis.Log);
    const double left = frame.X0 - 1.2 * ly - canvas.textWidth(label);
    canvas.drawText(left, py - lineHeight / 2, label);
    if (track) leftmost = std::min(leftmost, left);
  }
}

void PrintWrappedText(PrintCanvas& canvas, const std::string& text, double margin,
                      bool keepLineBreaks) {
  QString rest = platform::FromCp1252(text);
  const bool hasBreak = rest.contains(QLatin1Char('\r')) || rest.contains(QLatin1Char('\n'));
  // An empty text prints one blank line here; with keepLineBreaks set it prints nothing, as the
  // loop below has no paragraph to take.
  if (!keepLineBreaks && !hasBreak && canvas.textWidth(rest) <= canvas.pageWidth() - margin) {
    canvas.CurrentX = margin;
    canvas.printLine(rest);
    return;
  }
  while (!rest.isEmpty()) PrintParagraph(canvas, NextParagraph(rest), margin);
}

bool PrintGraphPage(PrintCanvas& canvas, const data::PlotSet& set, const PrintedGraph& graph,
                    bool comments, bool colour) {
  // Refused before anything is drawn, so a false result leaves the page untouched.
  if (!PageLimitsPrintable(graph)) return false;
  const double w = canvas.pageWidth();
  const double h = canvas.pageHeight();
  const bool residuals = graph.WindowMode == kAnalysisWindow && IsSlotNumber(graph.ResidualSlot);
  const PageFrame frame = MainFrame(w, h, residuals);
  const double lx = 0.01 * (frame.Yb - frame.Yt);
  const double ly = 0.01 * (frame.X1 - frame.X0);
  const AxisMapping x{graph.X.Min,
                      ScaleFor(frame.X1 - frame.X0, graph.X.Min, graph.X.Max, graph.X.Log),
                      graph.X.Log};
  const AxisMapping y{graph.Y.Min,
                      ScaleFor(frame.Yt - frame.Yb, graph.Y.Min, graph.Y.Max, graph.Y.Log),
                      graph.Y.Log};

  // Traces, in legend order.
  for (int i = 1; i <= std::min<int>(set.PlotCount, data::kMaxSlots); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsSlotNumber(k)) continue;
    const data::DataSet& slot = set.Slot[static_cast<std::size_t>(k)];
    // In black the traces differ by line width: legend position 1 gets 2, position 3 gets 4.
    canvas.setLineWidth(colour ? 1 : i + 1);
    PrintTrace(canvas, slot.X, slot.Y, slot.PointCount,
               colour ? gTraceColors[static_cast<std::size_t>(k)] : kBlack, x, y, frame);
  }
  canvas.setLineWidth(1);

  // X axis and its title.
  PrintXAxis(canvas, graph.X, graph.X.Interval, true, x, frame, lx, graph.Grid, kBlack);
  canvas.setTextColor(graph.X.Color);
  canvas.drawText((frame.X0 + frame.X1) / 2 - canvas.textWidth(graph.X.Caption) / 2,
                  frame.Yb + 0.02 * h, graph.X.Caption);

  // Y axis and its title down the left.
  PrintedAxis yAxis = graph.Y;
  if (!colour) yAxis.Color = kBlack;
  double leftmost = w;
  PrintYAxis(canvas, yAxis, graph.Y.Interval, y, frame, ly, graph.Grid, kBlack, true, leftmost);
  // A Y axis without a label leaves the title beside the axis itself.
  if (leftmost >= w) leftmost = frame.X0 - 1.2 * ly;
  canvas.setTextColor(graph.Y.Color);
  PrintVerticalTitle(canvas, graph.Y.Caption, leftmost, frame);

  // Residual band of the analysis window.
  if (residuals && graph.ResidualXs && graph.ResidualYs) {
    const PageFrame band = ResidualFrame(w, h);
    const std::vector<double>& rx = *graph.ResidualXs;
    const std::vector<double>& ry = *graph.ResidualYs;
    const std::int32_t n =
        ArrayCount(rx, ry, set.Slot[static_cast<std::size_t>(graph.ResidualSlot)].PointCount);
    const AxisMapping bandY{
        graph.ResidualY.Min,
        ScaleFor(band.Yt - band.Yb, graph.ResidualY.Min, graph.ResidualY.Max, false), false};
    const std::int32_t color =
        colour ? gTraceColors[static_cast<std::size_t>(graph.ResidualSlot)] : kBlack;
    canvas.setLineWidth(1);
    if (n >= 1) {
      std::int16_t error = 0;
      // Clamped, so with residual limits of 1 to 3 the zero line lies on the band's bottom edge.
      const double zero = MapYToPage(0, bandY, band, true, error);
      const double from = MapXToPage(rx[static_cast<std::size_t>(data::PositiveTailStart(rx, n))],
                                     x, band, true, error);
      const double to = MapXToPage(rx[static_cast<std::size_t>(n)], x, band, true, error);
      canvas.drawLine(from, zero, to, zero, color);
    }
    PrintTrace(canvas, rx, ry, n, color, x, bandY, band);
    // Copy of the main X axis in the residual colour; the same limits and interval put its ticks
    // in line with the main ones, and the labels are left out.
    PrintedAxis bandX = graph.X;
    bandX.Color = graph.ResidualX.Color;
    PrintXAxis(canvas, bandX, graph.X.Interval, false, x, band, lx, graph.Grid, kBlack);
    PrintedAxis bandYAxis = graph.ResidualY;
    // The ticks must be linear like bandY, whatever Log came in with the graph.
    bandYAxis.Log = false;
    if (!colour) bandYAxis.Color = kBlack;
    double unused = 0;
    PrintYAxis(canvas, bandYAxis, graph.ResidualY.Interval, bandY, band, ly, graph.Grid, kBlack,
               false, unused);
  }

  // Comes last because printLine may start a new page, and anything drawn afterwards would land
  // there.
  if (comments) PrintCommentsBlock(canvas, set, graph, colour);
  return true;
}

}  // namespace graph
