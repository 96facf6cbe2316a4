// The ZEL-250 simulator's sweep against the program's wavelength-to-pulse table: a sweep planned
// from the table's pulses and the speed's seconds per pulse gets exactly that many pulses from
// the simulator, and the light is at the wavelength the counting assigns to each point.

#include "sim/zel250_sim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "spectro/spectro_state.h"
#include "spectro/wave_pulse_table.h"

namespace {

class Zel250SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = spectro::gWavePulseTable;
    spectro::LoadWavePulseTable();
  }
  void TearDown() override { spectro::gWavePulseTable = saved; }
  static int pulseIndex(int nm) { return spectro::WavePulseRowAt(nm)->PulseIndex; }
  std::array<spectro::WavePulseRow, spectro::kWavePulseRows> saved{};
};

struct SweepCase {
  int start, end, speed;
};
constexpr SweepCase kSweeps[] = {
    {300, 600, 2}, {440, 450, 2}, {200, 1010, 0}, {740, 760, 3}, {500, 510, 7}, {600, 875, 1},
};
constexpr double kPulsesPerMinute[8] = {9600, 4800, 2400, 1200, 512, 256, 128, 60};

TEST_F(Zel250SweepTest, APlannedSweepGetsItsPulsesInItsPlannedTime) {
  for (const SweepCase& c : kSweeps) {
    const sim::Zel250Sweep sweep(c.start, c.end, c.speed);
    const int planned = pulseIndex(c.end) - pulseIndex(c.start) + 3;
    const double seconds = planned * 60.0 / kPulsesPerMinute[c.speed];
    // Rising edges of the pulse line, sampled far more finely than a pulse lasts.
    const int samples = planned * 40;
    int edges = 0;
    bool high = false;
    for (int i = 0; i < samples; ++i) {
      const bool now = sweep.pulseLevelAt(seconds * i / samples) > 2.5;
      edges += now && !high;
      high = now;
    }
    EXPECT_EQ(edges, planned) << c.start << ".." << c.end << " speed " << c.speed;
  }
}

// The counting takes the point of wavelength w at the pulse PulseIndex(w) - PulseIndex(start)
// + 3 after the first edge, mixing the two pulse intervals before it by the table's weight, and
// shows it shifted by the instrument's whole-nanometre lag: the light there is the point's
// labelled wavelength.
TEST_F(Zel250SweepTest, TheLightIsAtTheWavelengthEachPointIsLabelledWith) {
  for (const SweepCase& c : kSweeps) {
    const sim::Zel250Sweep sweep(c.start, c.end, c.speed);
    const double rate = sim::Zel250Sweep::pulseRate(c.speed);
    // Where the sweep is at the first point: its label is the start itself.
    const auto at = [&](int w) {
      const double edge = pulseIndex(w) - pulseIndex(c.start) + 3;
      const double weight = spectro::WavePulseRowAt(w)->Weight;
      const double phase = edge - 0.5 - weight;
      return sweep.wavelengthAt((phase + 0.25) / rate);
    };
    const double shift = std::round(at(c.start) - c.start);
    EXPECT_LE(std::fabs(shift), 3) << c.start;
    for (int w = c.start; w <= c.end; ++w) {
      // Within the table's 0.01 weights (a hundredth of a pulse, about a hundredth of a nm).
      EXPECT_NEAR(at(w), w + shift, 0.015) << c.start << ": " << w;
    }
  }
}

TEST_F(Zel250SweepTest, TheSweepRunsOutPastItsEndAndStops) {
  const sim::Zel250Sweep sweep(440, 450, 2);
  EXPECT_LT(sweep.wavelengthAt(0), 440);
  const double stop = sweep.wavelengthAt(1e6);
  EXPECT_NEAR(stop, 450 + 10 - 1, 0.5);  // 10 nm past the end, seen with the start's lag
  EXPECT_EQ(sweep.wavelengthAt(2e6), stop);
}

}  // namespace
