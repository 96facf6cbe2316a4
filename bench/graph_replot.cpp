// Replot cost of a graph window's 2-D graph, offscreen: ten slots of 32767 points against one
// slot of 1000 points, and an interactive zoom step (new range, rounded ticks, replot) on the
// full set.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <cmath>
#include <memory>
#include <vector>

#include "graph/graph_state.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"

namespace {

constexpr int kFullSlots = 10;
constexpr int kFullPoints = 32767;
constexpr int kSmallPoints = 1000;

// A graph as a window shows it: three fixed plots, then the traces (1-based arrays), a noisy
// first-order kinetic per slot.
std::unique_ptr<graph::GraphWidget> MakeGraph(int traces, int points) {
  auto g = std::make_unique<graph::GraphWidget>();
  g->resize(1000, 700);
  g->show();
  for (int n = 1; n <= 3; ++n) {
    g->addPlot();
    g->setPlotVisible(n, false);
  }
  std::vector<double> x(points + 1), y(points + 1);
  for (int k = 1; k <= traces; ++k) {
    unsigned seed = 12345u * k;
    for (int i = 1; i <= points; ++i) {
      seed = seed * 1103515245u + 12345u;
      const double noise = ((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
      x[i] = (i - 1) * 1e-4;
      y[i] = k * (1 - std::exp(-x[i] / 0.5)) + 0.05 * noise;
    }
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
