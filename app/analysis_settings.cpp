// The analysis parameters kept in the profile: the simulation set-up, the user formulas, the
// resampling parameters and the Tramsel import slice; and the Dicroprot export defaults.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "app/catalogue_helpers.h"
#include "app/settings_catalogue.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "fit/fit_state.h"
#include "fit/formula_compiler.h"
#include "io/io_state.h"

namespace app {
namespace {

using catalogue::key;

constexpr const char* kSimulation = "Simulation";
constexpr const char* kFormulas = "Formulas";
constexpr const char* kTramsel = "ImportTramsel";
// Parameters are numbered from 1 to 10, in the keys as in the arrays; slot 0 is not used.
constexpr int kFormulaParamCount = 10;
constexpr int kCommentLines = 4;

// The pieces of a list of section Simulation, read one after the other: each its leading number,
// "." as the only decimal mark; 0 when the list has no more pieces. A piece beyond the range of a
// single (the values are kept in single precision) keeps the default list's piece, as a setting
// that does not fit its type keeps its default, never an infinity.
class SimulationList {
 public:
  // A missing key yields the default list itself. The defaults are also kept apart, to be cut in
  // step with the text and stand in for single pieces.
  SimulationList(std::string_view key, const char* defaults, const std::string& path,
                 std::string_view section = kSimulation)
      : rest_(core::ReadIniText(section, key, defaults, path)), defaults_(defaults) {}
  // The next piece.
  float next() {
    // For example, with defaults "1, 1, 0, 0, 0, 0" and the text "2, 1E99, 5", the first call
    // gives 2; the second piece is too large for a single, so the second call gives the default's
    // 1; the third gives 5.
    std::string def;
    const std::string text = split(def);
    return held(text, def);
  }
  // The last piece: the whole rest of the text.
  float last() const { return held(rest_, defaults_); }
  // The next piece's text, for a piece that is no single.
  std::string nextText() {
    // The default piece is thrown away here, but it still has to be cut off so that later pieces
    // face their own defaults.
    std::string def;
    return split(def);
  }

 private:
  // The next piece's text, and the default list's piece at its place.
  std::string split(std::string& def) {
    std::string head;
    core::SplitAtSeparator(rest_, head, ", ");
    core::SplitAtSeparator(defaults_, def, ", ");
    return head;
  }
  static float held(const std::string& text, const std::string& def) {
    const double v = core::ParseNumberPrefix(text);
    // The limit is about 3.4E38. The test is written so that a NaN fails it too and falls to the
    // default.
    if (std::fabs(v) <= std::numeric_limits<float>::max()) return static_cast<float>(v);
    return static_cast<float>(core::ParseNumberPrefix(def));
  }
  // What is left of each list. last() reads them without cutting, so it belongs after the calls of
  // next().
  std::string rest_, defaults_;
};

// Singles with "." whatever the locale, as the list values are written (0.1, 1E-05).
std::string dotList(std::initializer_list<float> values) {
  std::string text;
  for (float v : values) {
    if (!text.empty()) text += ", ";
    // The ", " between values is the separator split() looks for; the two must change together.
    // The values 0, 100, 0.1 and 0 become "0, 100, 0.1, 0".
    text += core::HeldSingleText(v, ".");
  }
  return text;
}

// These names must match the ones ReadSimulationSettings compares with. For an unknown letter the
// result is null, and the caller then writes no Type at all, leaving the profile's entry alone.
const char* modelName(char model) {
  switch (model) {
    case 'e':
      return "MultiExponential";
    case 'o':
      return "SecondOrder";
    case 'u':
      return "UserFunction";
    default:
      return nullptr;
  }
}

// The comment cut at CR LF into at most four lines; missing lines are empty.
std::array<std::string, kCommentLines + 1> commentLines(const std::string& comments) {
  // One slot more than there are lines, so that the index equals the line number in the key. "a"
  // CR LF "b" gives "a" in slot 1, "b" in slot 2 and empty texts in 3 and 4; a fifth line would be
  // dropped.
  std::array<std::string, kCommentLines + 1> lines;
  std::string rest = comments;
  for (int i = 1; i <= kCommentLines && !rest.empty(); ++i) {
    core::SplitAtSeparator(rest, lines[static_cast<std::size_t>(i)], "\r\n");
  }
  return lines;
}

void readFormulas(const std::string& p) {
  using namespace fit;
  gFormulaCount = core::ReadIniInt16(kFormulas, "NbFormulas", 0, p);
  gCurrentFormula = core::ReadIniInt16(kFormulas, "CurFormula", 0, p);
  gFormulas.clear();
  // With no stored formula, one blank formula is put in slot 1 and made current, so that index is
  // valid. gFormulaCount keeps the value read, so writeFormulas does not save the blank one while
  // the count stays below 1.
  if (gFormulaCount < 1) {
    UserFormula empty;
    empty.ParamName.resize(2);
    empty.ParamValue.resize(2);
    empty.ParamLocked.resize(2);
    gFormulas.resize(2);
    gFormulas[1] = std::move(empty);
    gCurrentFormula = 1;
    return;
  }
  // Formulas count from 1, so the vector has one element more than the count and slot 0 is a
  // dummy.
  gFormulas.resize(static_cast<std::size_t>(gFormulaCount) + 1);
  for (int i = 1; i <= gFormulaCount; ++i) {
    UserFormula& f = gFormulas[static_cast<std::size_t>(i)];
    f.Name = core::ReadIniText(kFormulas, key("Name", i), "", p);
    f.Formula = core::ReadIniText(kFormulas, key("Formula", i), "", p);
    f.Comments.clear();
    for (int line = 1; line <= kCommentLines; ++line) {
      // The separator goes in even before an empty line, so each text keeps its line number when
      // commentLines cuts the comment again for writing.
      if (line > 1) f.Comments += "\r\n";
      f.Comments += core::ReadIniText(kFormulas, key("Comments", i, line), "", p);
    }
    // A formula has at most 10 parameters; a damaged or hand-edited count is cut to that.
    f.NbParam = std::min<std::int16_t>(core::ReadIniInt16(kFormulas, key("NbParam", i), 0, p), 10);
    // A count of zero or less leaves the three parameter vectors empty.
    if (f.NbParam <= 0) continue;
    // Again one extra element for the unused slot 0: three parameters need size 4.
    const auto size = static_cast<std::size_t>(f.NbParam) + 1;
    f.ParamName.resize(size);
    f.ParamValue.resize(size);
    f.ParamLocked.resize(size);
    for (int j = 1; j <= f.NbParam; ++j) {
      const auto k = static_cast<std::size_t>(j);
      f.ParamName[k] = core::ReadIniText(kFormulas, key("ParamName", i, j), "", p);
      // A parameter without a stored value starts at 1, and without a stored lock it is unlocked.
      f.ParamValue[k] = core::ReadIniDouble(kFormulas, key("ParamValue", i, j), 1, p);
      f.ParamLocked[k] = catalogue::flagFromText(
          core::ReadIniValue(kFormulas, key("ParamLocked", i, j), false, core::kIniFlag, p)
              .toText());
    }
  }
}

void writeFormulas(const std::string& p) {
  using namespace fit;
  core::WriteIniValue(kFormulas, "NbFormulas", gFormulaCount, p);
  core::WriteIniValue(kFormulas, "CurFormula", gCurrentFormula, p);
  // Only formulas and parameters that exist in memory are written.
  for (int i = 1; i <= gFormulaCount && static_cast<std::size_t>(i) < gFormulas.size(); ++i) {
    const UserFormula& f = gFormulas[static_cast<std::size_t>(i)];
    core::WriteIniValue(kFormulas, key("Name", i), f.Name, p);
    core::WriteIniValue(kFormulas, key("Formula", i), f.Formula, p);
    const auto lines = commentLines(f.Comments);
    for (int line = 1; line <= kCommentLines; ++line) {
      core::WriteIniValue(kFormulas, key("Comments", i, line),
                          lines[static_cast<std::size_t>(line)], p);
    }
    core::WriteIniValue(kFormulas, key("NbParam", i), f.NbParam, p);
    for (int j = 1; j <= f.NbParam; ++j) {
      const auto k = static_cast<std::size_t>(j);
      // The three vectors are separate and may be shorter than NbParam, so each size is tested
      // before the element is read.
      if (k >= f.ParamName.size() || k >= f.ParamValue.size() || k >= f.ParamLocked.size()) break;
      core::WriteIniValue(kFormulas, key("ParamName", i, j), f.ParamName[k], p);
      core::WriteIniValue(kFormulas, key("ParamValue", i, j), f.ParamValue[k], p);
      // Saved as a true or false value, to match the flag format it is read back with.
      core::WriteIniValue(kFormulas, key("ParamLocked", i, j), f.ParamLocked[k] != 0, p);
    }
  }
}

}  // namespace

void InitExportDefaults() {
  // Fixed starting values: they are neither read from the profile nor saved to it here.
  auto& d = io::gDicroprotParams;
  d.ProteinName = "Name";
  d.LightPathMm = 1;
  d.ResidueCount = 100;
  d.Concentration = 1;
  d.MolecularWeight = 10000;
  d.ConcentrationIsMgPerMl = -1;
}

void ReadSimulationSettings() {
  const std::string& p = core::gProfilePath;
  auto& sim = fit::gSimulationParams;

  // Amplitude and rate alternate, one pair for each exponential. By default the first has
  // amplitude 1 and rate 1 and the other two are 0.
  SimulationList exponentials("Exponentials", "1, 1, 0, 0, 0, 0", p);
  for (std::size_t i = 1; i <= 3; ++i) {
    sim.Ampl[i] = exponentials.next();
    sim.RateCte[i] = exponentials.next();
  }
  SimulationList baseLine("BaseLine", "0, 0", p, "simulation");
  sim.Slope = baseLine.next();
  sim.Offset = baseLine.last();
  SimulationList order2("2Order", "0, 0, 0, 0", p);
  sim.Order2A = order2.next();
  sim.Order2B = order2.next();
  sim.Order2C = order2.next();
  sim.Order2D = order2.last();
  // A missing key means MultiExponential, but a text that is none of the three names changes
  // nothing: sim.Model keeps its earlier value.
  const std::string type = core::ReadIniText(kSimulation, "Type", "MultiExponential", p);
  if (type == "MultiExponential")
    sim.Model = 'e';
  else if (type == "SecondOrder")
    sim.Model = 'o';
  else if (type == "UserFunction")
    sim.Model = 'u';
  SimulationList sampling("SamplingParam", "0, 100, 0.1, 0", p);
  sim.FirstX = sampling.next();
  sim.Points = sampling.next();
  sim.XStep = sampling.next();
  sim.FlowTime = sampling.last();
  SimulationList noise("Noise", "0, 0", p);
  {
    // The flag is an integer, so it is read as text and rounded as a double. The range is checked
    // before the cast, since casting a value that does not fit a 16-bit integer is undefined: "-1"
    // gives -1, while "40000" gives 0.
    const double flag = core::RoundHalfEven(core::ParseNumberPrefix(noise.nextText()));
    sim.AddNoise = (flag >= -32768 && flag <= 32767) ? static_cast<std::int16_t>(flag) : 0;
  }
  sim.NoiseAmpl = noise.last();
  sim.UnitY = core::ReadIniText(kSimulation, "UnitY", "Volt", p);
  for (int i = 1; i <= kFormulaParamCount; ++i) {
    sim.FormulaParam[static_cast<std::size_t>(i)] =
        core::ReadIniDouble(kSimulation, key("FormulaParam", i), 1, p);
  }

  readFormulas(p);
  // Runs once the formulas are in place. The token and the two codes are only there to receive the
  // results; nothing here looks at them, so reading goes on whatever they hold.
  std::string token;
  std::int16_t errorCode = 0;
  std::int16_t syntaxError = 0;
  fit::CompileFormula(token, errorCode, syntaxError);

  auto& proc = fit::gProcessingParams;
  proc.ReductionFactor = core::ReadIniInt16("LinSampling", "SamplingFactor", 1, p);
  proc.StopTime = core::ReadIniSingle("LogSampling", "StopTime", 0, p);
  proc.DeadTime = core::ReadIniSingle("LogSampling", "DeadTime", 0, p);
  proc.PointsPerDecade = core::ReadIniInt16("LogSampling", "NbPtsPerDecade", 10, p);
  // The smoothing count and the new origin are not kept in the profile: each read sets them back
  // to these values, and WriteSimulationSettings leaves them out.
  proc.SmoothingPoints = 5;
  proc.NewOriginX = 0;
  proc.NewOriginY = 0;
}

void WriteSimulationSettings() {
  const std::string& p = core::gProfilePath;
  const auto& sim = fit::gSimulationParams;

  // The order inside each list is the file format: it must be the order in which
  // ReadSimulationSettings takes the pieces, or values would silently change places.
  core::WriteIniValue(kSimulation, "Exponentials",
                      dotList({sim.Ampl[1], sim.RateCte[1], sim.Ampl[2], sim.RateCte[2],
                               sim.Ampl[3], sim.RateCte[3]}),
                      p);
  core::WriteIniValue(kSimulation, "2Order",
                      dotList({sim.Order2A, sim.Order2B, sim.Order2C, sim.Order2D}), p);
  if (const char* name = modelName(sim.Model)) core::WriteIniValue(kSimulation, "Type", name, p);
  core::WriteIniValue(kSimulation, "BaseLine", dotList({sim.Slope, sim.Offset}), p);
  core::WriteIniValue(kSimulation, "SamplingParam",
                      dotList({sim.FirstX, sim.Points, sim.XStep, sim.FlowTime}), p);
  // The flag is cast so that it fits a list of singles; a single holds every 16-bit integer
  // exactly.
  core::WriteIniValue(kSimulation, "Noise",
                      dotList({static_cast<float>(sim.AddNoise), sim.NoiseAmpl}), p);
  core::WriteIniValue(kSimulation, "UnitY", sim.UnitY, p);
  for (int i = 1; i <= kFormulaParamCount; ++i) {
    core::WriteIniValue(kSimulation, key("FormulaParam", i),
                        sim.FormulaParam[static_cast<std::size_t>(i)], p);
  }

  const auto& proc = fit::gProcessingParams;
  core::WriteIniValue("LinSampling", "SamplingFactor", proc.ReductionFactor, p);
  core::WriteIniValue("LogSampling", "StopTime", proc.StopTime, p);
  core::WriteIniValue("LogSampling", "DeadTime", proc.DeadTime, p);
  core::WriteIniValue("LogSampling", "NbPtsPerDecade", proc.PointsPerDecade, p);

  writeFormulas(p);
  // Init of the custom-formula fit waits for the next drawn fit.
  fit::gCustomFitPrevious = fit::CustomFitPrevious{};
}

void ReadImportTramselSettings() {
  const std::string& p = core::gProfilePath;
  auto& t = io::gTramselImportSettings;
  // Each of the five values falls back to -1 when its key is missing.
  t.TimeSlice = core::ReadIniInt16(kTramsel, "TimeSlice", -1, p);
  t.WaveStart = core::ReadIniSingle(kTramsel, "WaveStart", -1, p);
  t.BandWidth = core::ReadIniSingle(kTramsel, "BandWidth", -1, p);
  t.TimeStart = core::ReadIniSingle(kTramsel, "TimeStart", -1, p);
  t.TimeWindow = core::ReadIniSingle(kTramsel, "TimeWindow", -1, p);
}

void WriteImportTramselSettings() {
  const std::string& p = core::gProfilePath;
  const auto& t = io::gTramselImportSettings;
  // The keys and types mirror ReadImportTramselSettings; a key renamed on one side only would come
  // back as -1.
  core::WriteIniValue(kTramsel, "TimeSlice", t.TimeSlice, p);
  core::WriteIniValue(kTramsel, "WaveStart", t.WaveStart, p);
  core::WriteIniValue(kTramsel, "BandWidth", t.BandWidth, p);
  core::WriteIniValue(kTramsel, "TimeStart", t.TimeStart, p);
  core::WriteIniValue(kTramsel, "TimeWindow", t.TimeWindow, p);
}

}  // namespace app
