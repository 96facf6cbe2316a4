// Replot cost of a graph window's 2-D graph, offscreen: ten slots of 32767 points against the
// bare plotting library drawing the same points in a plot of the same size, and one slot of 1000
// points; an interactive zoom step (new range, rounded ticks, replot) on the full set.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <cmath>
#include <memory>
#include <vector>

#include <qcustomplot.h>

#include "graph/graph_state.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"

namespace {

constexpr int kFullSlots = 10;
constexpr int kFullPoints = 32767;
constexpr int kSmallPoints = 1000;

// Trace k of a set (1-based arrays): a noisy first-order kinetic.
void TracePoints(int k, int points, std::vector<double>& x, std::vector<double>& y) {
  x.assign(points + 1, 0.0);
  y.assign(points + 1, 0.0);
  unsigned seed = 12345u * k;
  for (int i = 1; i <= points; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double noise = ((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
    x[i] = (i - 1) * 1e-4;
    y[i] = k * (1 - std::exp(-x[i] / 0.5)) + 0.05 * noise;
  }
}

// A graph as a window shows it: three fixed plots, then the traces.
std::unique_ptr<graph::GraphWidget> MakeGraph(int traces, int points) {
  auto g = std::make_unique<graph::GraphWidget>();
  g->resize(1000, 700);
  g->show();
  for (int n = 1; n <= 3; ++n) {
    g->addPlot();
    g->setPlotVisible(n, false);
  }
  std::vector<double> x, y;
  for (int k = 1; k <= traces; ++k) {
    TracePoints(k, points, x, y);
    const int n = g->addPlot();
    g->setPlotLineColor(n, graph::gTraceColors[k]);
    g->plotXY(n, x, y, 1, points);
  }
  double xMax = (points - 1) * 1e-4, xMin = 0, yMax = traces + 0.5, yMin = -0.5;
  graph::SetXAxisRange(*g, xMax, xMin);
  graph::SetYAxisRange(*g, yMax, yMin);
  g->replotNow();
  return g;
}

void BM_ReplotOneSlot1000(benchmark::State& state) {
  auto g = MakeGraph(1, kSmallPoints);
  for (auto _ : state) g->replotNow();
}
BENCHMARK(BM_ReplotOneSlot1000)->Unit(benchmark::kMillisecond);

void BM_ReplotTenSlots32767(benchmark::State& state) {
  auto g = MakeGraph(kFullSlots, kFullPoints);
  for (auto _ : state) g->replotNow();
}
BENCHMARK(BM_ReplotTenSlots32767)->Unit(benchmark::kMillisecond);

// The yardstick: the plotting library alone, as it comes, drawing the same ten traces in a plot
// of the same size.
void BM_BareLibraryTenSlots32767(benchmark::State& state) {
  QCustomPlot plot;
  plot.resize(1000, 700);
  plot.show();
  std::vector<double> x, y;
  for (int k = 1; k <= kFullSlots; ++k) {
    TracePoints(k, kFullPoints, x, y);
    QCPGraph* line = plot.addGraph();
    line->setPen(QPen(QColor(graph::gTraceColors[k] & 0xFF, (graph::gTraceColors[k] >> 8) & 0xFF,
                             (graph::gTraceColors[k] >> 16) & 0xFF)));
    line->setData(QVector<double>(x.begin() + 1, x.end()), QVector<double>(y.begin() + 1, y.end()),
                  true);
  }
  plot.xAxis->setRange(0, (kFullPoints - 1) * 1e-4);
  plot.yAxis->setRange(-0.5, kFullSlots + 0.5);
  plot.replot(QCustomPlot::rpImmediateRefresh);
  for (auto _ : state) plot.replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_BareLibraryTenSlots32767)->Unit(benchmark::kMillisecond);

void BM_ZoomStepTenSlots32767(benchmark::State& state) {
  auto g = MakeGraph(kFullSlots, kFullPoints);
  const double full = (kFullPoints - 1) * 1e-4;
  int step = 0;
  for (auto _ : state) {
    // Alternate between narrowing and widening, as a user zooming in and out would.
    const double width = full / (1 + (step++ % 8));
    double xMax = width, xMin = 0;
    graph::SetXAxisRange(*g, xMax, xMin);
    g->replotNow();
  }
}
BENCHMARK(BM_ZoomStepTenSlots32767)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
