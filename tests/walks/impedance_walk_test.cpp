// The impedance spectrum of the QTR-200 on the simulated bench: set up and started from the
// kinetics window's conductimetry measurement window, drawn behind it as a Nyquist diagram and
// as ReZ and -ImZ against frequency, and saved from the kinetics window's File menu.

#include <gtest/gtest.h>

#include <QLabel>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "bench_walk.h"
#include "graph/plot_slots.h"
#include "graph/ui/graph_widget.h"
#include "recipe_steps.h"

namespace walk {
namespace {

// The bench's cell: 100 Ohm in series with 1000 Ohm parallel to 1 µF. Its semicircle runs from
// 100 to 1100 Ohm, topped at 500 Ohm near 159 Hz.
std::complex<double> CellImpedance(double hz) {
  return 100.0 + 1000.0 / std::complex<double>(1.0, 2 * M_PI * hz * 1000.0 * 1e-6);
}

// The spectrum typed into the set-up: 21 frequencies from 10 kHz down to 1 Hz, five a decade.
constexpr int kPoints = 21;
double FrequencyOf(int point) {  // from 1
  return std::pow(10.0, 4.0 - (point - 1) / 5.0);
}

// What the kinetics window's graph draws: the points of each trace (the plots after the
// cursors' and markers').
struct Drawn {
  std::vector<std::vector<std::pair<double, double>>> plots;
  bool logX = false;
};
Drawn GraphOfKinetics() {
  return Gui<Drawn>([] {
    Drawn d;
    auto* g = dynamic_cast<graph::GraphWidget*>(Locate(Find::Named("CWGraph1", "Graph3")));
    if (!g) return d;
    d.logX = g->axisLog(graph::GraphWidget::kXAxis);
    for (int p = graph::kMarkerPlot + 1; p <= g->plotCount(); ++p) {
      std::vector<std::pair<double, double>> points;
      for (int i = 1; i <= g->plotPointCount(p); ++i)
        points.emplace_back(g->plotX(p, i), g->plotY(p, i));
      d.plots.push_back(std::move(points));
    }
    return d;
  });
}

// The point (from 1) farthest from the cell, and by how many Ohm: `re` and `minusIm` give a
// point's ReZ and -ImZ, `hz` its frequency (none where the view does not show it).
struct Farthest {
  int point = 0;
  double ohm = 0;
};
Farthest FarthestFromCell(const std::function<double(int)>& hz,
                          const std::function<double(int)>& re,
                          const std::function<double(int)>& minusIm) {
  Farthest f;
  for (int k = 1; k <= kPoints; ++k) {
    const std::complex<double> z = CellImpedance(FrequencyOf(k));
    double off = std::max(std::abs(re(k) - z.real()), std::abs(minusIm(k) + z.imag()));
    // A frequency off by a thousandth counts as far as a point off by 1 Ohm.
    if (hz) off = std::max(off, 1000 * std::abs(hz(k) / FrequencyOf(k) - 1));
    if (off > f.ohm) f = {k, off};
  }
  return f;
}
std::ostream& operator<<(std::ostream& out, const Farthest& f) {
  return out << "point " << f.point << " (" << FrequencyOf(f.point) << " Hz) is " << f.ohm
             << " Ohm off the cell's impedance";
}

// The QTR-200 connected; the set-up command opens the measurement window, whose Impedance
// Spectrum page takes 10 kHz to 1 Hz in 21 points; Get Spectrum measures it and the kinetics
// window draws the cell's semicircle behind the window; OK closes it. The Nyquist diagram and
// the ReZ/ImZ view each hold a point per frequency, and Save As writes what is drawn.
TEST_F(BenchWalk, ImpedanceSpectrum) {
  run({"--sim-qtr200"}, [&](User& u) {
    ConnectQtr200(u);
    u.click(Named("scanbutton"));
    u.waitForControl(Named("Optionsp", "condspectrum"));
    u.tick(Named("Optionsp", "condspectrum"));
    u.waitForControl(Named("Commandstart", "condspectrum"));
    u.type(Named("Textinitfreq", "condspectrum"), "10000");
    u.type(Named("Textfinfreq", "condspectrum"), "1");
    u.type(Named("Textnbpoints", "condspectrum"), QString::number(kPoints));
    u.click(Named("Commandstart", "condspectrum"));
    // The display's options open once the spectrum is drawn.
    u.waitFor([] { return Locate(Find::Named("Framedcond", "Graph3"))->isEnabled(); },
              "the spectrum to be drawn", Wait::Step);
    u.click(Named("Commandok", "condspectrum"));
    u.waitFor([] { return !Locate(Find::Named("condspectrum")); },
              "the measurement window to close");
    EXPECT_TRUE(u.boxesShown().empty()) << u.boxesShown().front().toStdString();

    // The Nyquist diagram on a linear axis: every point on the cell's semicircle, from the
    // highest frequency (near 100 Ohm) to the lowest (near 1100 Ohm).
    const Drawn nyquist = GraphOfKinetics();
    ASSERT_EQ(nyquist.plots.size(), 1u);
    ASSERT_EQ(nyquist.plots[0].size(), std::size_t(kPoints));
    EXPECT_FALSE(nyquist.logX);
    {
      const auto& p = nyquist.plots[0];
      const Farthest f = FarthestFromCell(
          nullptr, [&](int k) { return p[std::size_t(k - 1)].first; },
          [&](int k) { return p[std::size_t(k - 1)].second; });
      EXPECT_LT(f.ohm, 1.0) << "Nyquist diagram: " << f;
    }
    const data::TraceData saved = SaveActiveTrace(*this, u, "nyquist.fxw");
    ASSERT_EQ(saved.Count, kPoints);
    double top = 0;
    for (int i = 1; i <= saved.Count; ++i) top = std::max(top, saved.Y[i]);
    EXPECT_NEAR(top, 500, 5) << "the semicircle's top";
    EXPECT_NEAR(saved.X[1], 100, 5);
    EXPECT_NEAR(saved.X[saved.Count], 1100, 5);

    // ReZ and -ImZ against the frequencies of the set-up, on a logarithmic axis.
    u.click(Named("OptionReIm", "Graph3"));
    u.waitFor(
        [] {
          auto* g = dynamic_cast<graph::GraphWidget*>(Locate(Find::Named("CWGraph1", "Graph3")));
          return g && g->plotCount() == graph::kMarkerPlot + 2;
        },
        "ReZ and -ImZ to be drawn", Wait::Moment);
    const Drawn byFrequency = GraphOfKinetics();
    ASSERT_EQ(byFrequency.plots.size(), 2u);
    EXPECT_TRUE(byFrequency.logX);
    ASSERT_EQ(byFrequency.plots[0].size(), std::size_t(kPoints));
    ASSERT_EQ(byFrequency.plots[1].size(), std::size_t(kPoints));
    {
      const auto& reZ = byFrequency.plots[0];
      const auto& imZ = byFrequency.plots[1];
      const Farthest f = FarthestFromCell([&](int k) { return reZ[std::size_t(k - 1)].first; },
                                          [&](int k) { return reZ[std::size_t(k - 1)].second; },
                                          [&](int k) { return imZ[std::size_t(k - 1)].second; });
      EXPECT_LT(f.ohm, 1.0) << "ReZ/ImZ view: " << f;
      for (int k = 1; k <= kPoints; ++k)
        ASSERT_EQ(imZ[std::size_t(k - 1)].first, reZ[std::size_t(k - 1)].first) << "point " << k;
    }
    // Both traces go to one text file: a frequency, ReZ and -ImZ a line.
    u.menu({"&File", "Save As..."});
    u.waitForControl(Named("SaveFile"));
    const std::string path = file("spectrum.txt");
    u.type(Named("Filesnames", "SaveFile"), QString::fromStdString(path));
    u.click(Named("OK", "SaveFile"));
    u.waitFor([&] { return std::filesystem::exists(path); }, "the file spectrum.txt");
    u.click(Named("Cancel", "SaveFile"));
    u.waitFor([] { return !Locate(Find::Named("SaveFile")); }, "the save dialog to close");
    std::vector<std::array<double, 3>> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::array<double, 3> v{};
      if (fields >> v[0] >> v[1] >> v[2]) lines.push_back(v);
    }
    ASSERT_EQ(lines.size(), std::size_t(kPoints)) << "lines of three numbers in " << path;
    const Farthest f = FarthestFromCell([&](int k) { return lines[std::size_t(k - 1)][0]; },
                                        [&](int k) { return lines[std::size_t(k - 1)][1]; },
                                        [&](int k) { return lines[std::size_t(k - 1)][2]; });
    EXPECT_LT(f.ohm, 1.0) << "saved spectrum: " << f;
  });
}

}  // namespace
}  // namespace walk
