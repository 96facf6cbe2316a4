// A window's traces saved as text, as its Save As dialog and Save + write them: what the trace
// held apart stays apart in the file, however far from 0 its X lie against their spacing, in a
// one-trace file, a multi-column file and the copy of a huge trace.

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/numeric.h"
#include "data/ascii_text.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/multi_y_file.h"
#include "data/text_lines.h"
#include "data/trace_file.h"
#include "graph/load_dispatch.h"
#include "graph/save_dispatch.h"
#include "test_paths.h"
#include "tests/graph/two_trace_window.h"

namespace graph {
namespace {

// A window whose traces are given: slots 1 and 2 in legend order.
class TracesWindow final : public TwoTraceWindow {
 public:
  explicit TracesWindow(const data::DataSet& trace)
      : TwoTraceWindow("Analyse 1", [&trace](int k, data::DataSet& d) {
          d = trace;
          d.FileName = trace.FileName.empty() ? "File" + std::to_string(k) : trace.FileName;
        }) {}
};

// n points from x0 every dx (with a wobble of a tenth of it on every other point when `uneven`:
// X of a sum of traces on other grids, which has no step).
data::DataSet Trace(double x0, double dx, int n, bool uneven) {
  data::DataSet d;
  d.X.assign(1, 0.0);
  d.Y.assign(1, 0.0);
  for (int i = 0; i < n; ++i) {
    d.X.push_back(x0 + dx * i + (uneven && i % 2 == 1 ? dx / 10 : 0));
    d.Y.push_back(1);
  }
  d.PointCount = n;
  d.Header.XUnit = "s";
  d.Header.YUnit = "Volts";
  d.Header.FirstX = static_cast<float>(d.X[1]);
  d.Header.LastX = static_cast<float>(d.X.back());
  d.Header.PointCount = n;
  d.Header.XAscending = -1;
  return d;
}

// The X field of every data line of a text trace file, as its readers read them.
std::vector<double> XOfEveryLine(const std::string& path) {
  data::TextLineReader in;
  EXPECT_TRUE(in.open(path));
  std::vector<double> xs;
  std::string_view line;
  bool data = false;
  while (in.next(line)) {
    if (data) xs.push_back(data::ReadKeyNumber(line));
    data = data || line == "\"_DATA\"";
  }
  return xs;
}

// The X of a file as its readers take them: as many distinct singles as the trace held, each the
// single of the trace's own X.
void ExpectTheTracesX(const std::vector<double>& read, const std::vector<double>& held) {
  ASSERT_EQ(read.size() + 1, held.size());
  std::set<float> distinct;
  for (std::size_t i = 0; i < read.size(); ++i) {
    distinct.insert(static_cast<float>(read[i]));
    if (static_cast<float>(read[i]) != static_cast<float>(held[i + 1]))
      FAIL() << "point " << i + 1 << " at " << held[i + 1] << " reads back as " << read[i];
  }
  EXPECT_EQ(distinct.size(), read.size());
}

class TextSave : public ::testing::Test {
 protected:
  void SetUp() override {
    data::gSaveOptions.SaveAsAscii = -1;
    data::gSaveOptions.Selected = {};
  }
  // Both traces of the window saved as one file of two columns, and that file read back as the
  // load reads it.
  data::PlotSet savedAsColumns(TracesWindow& window) {
    const std::string two = dir.file("two.fxa");
    data::gSaveOptions.Selected[1] = data::gSaveOptions.Selected[2] = -1;
    data::gSaveOptions.SelectedCount = 2;
    data::PlotSet back;
    EXPECT_TRUE(SaveWindowTraces(two, true, false, window, 1, {}).ok());
    data::MarkerList markers;
    EXPECT_EQ(data::ReadMultiYFile(two, back, markers), 2);
    return back;
  }
  fxtest::TempDir dir;
};

TEST_F(TextSave, KeepsApartTheXTheTraceHeldApart) {
  const struct {
    const char* what;
    double x0, dx;
    int n;
    bool uneven, forceXY;
  } cases[] = {
      {"10 s every 10 us, X on every line", 10, 1e-5, 1000, false, true},
      {"100 s every 100 us, X on every line", 100, 1e-4, 8000, false, true},
      {"X of their own from 10 s by about 10 us", 10, 1e-5, 1000, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const data::DataSet trace = Trace(c.x0, c.dx, c.n, c.uneven);
    TracesWindow window(trace);
    data::gSaveOptions.ForceXYAscii = c.forceXY ? -1 : 0;

    const std::string one = dir.file("one.fxa");
    data::gSaveOptions.SelectedCount = 1;
    ASSERT_TRUE(SaveWindowTraces(one, true, false, window, 1, {}).ok());
    ExpectTheTracesX(XOfEveryLine(one), trace.X);

    // Both traces as one file of two columns, which the load reads back as the two traces.
    const data::PlotSet back = savedAsColumns(window);
    ASSERT_EQ(back.PlotCount, 2);
    const data::DataSet& column = back.Slot[1];
    ExpectTheTracesX(std::vector<double>(column.X.begin() + 1, column.X.end()), trace.X);
  }
}

// Values at the ends of single precision's range (a signal clipped at the largest single, the
// smallest normal single, the smallest of all) read back as the values the trace keeps, in X and
// in Y: never beyond the largest single, which an average or a base line refuses.
TEST_F(TextSave, ValuesAtTheEndsOfSinglePrecisionReadBackAsKept) {
  constexpr double kMost = std::numeric_limits<float>::max();
  constexpr double kLeastNormal = std::numeric_limits<float>::min();
  constexpr double kLeast = std::numeric_limits<float>::denorm_min();
  const std::vector<double> ends = {0, kMost, -kMost, kLeastNormal, -kLeastNormal, kLeast, 1};
  data::DataSet trace = Trace(0, 1, static_cast<int>(ends.size()), false);
  for (std::size_t i = 0; i < ends.size(); ++i) trace.X[i + 1] = trace.Y[i + 1] = ends[i];
  TracesWindow window(trace);
  data::gSaveOptions.ForceXYAscii = -1;

  const std::string one = dir.file("one.fxa");
  data::gSaveOptions.SelectedCount = 1;
  ASSERT_TRUE(SaveWindowTraces(one, true, false, window, 1, {}).ok());
  const data::TraceReadResult read = data::ReadTraceFile(one);
  ASSERT_TRUE(read.ok()) << read.reason;
  const data::PlotSet back = savedAsColumns(window);
  ASSERT_EQ(back.PlotCount, 2);
  using Columns = std::pair<const std::vector<double>*, const std::vector<double>*>;
  for (const auto& [x, y] :
       {Columns{&read.trace.X, &read.trace.Y}, Columns{&back.Slot[1].X, &back.Slot[1].Y}}) {
    for (std::size_t i = 1; i <= ends.size(); ++i) {
      EXPECT_TRUE(core::ReadsBackAs((*x)[i], ends[i - 1])) << (*x)[i] << " for " << ends[i - 1];
      EXPECT_TRUE(core::ReadsBackAs((*y)[i], ends[i - 1])) << (*y)[i] << " for " << ends[i - 1];
    }
  }
}

// A huge trace is copied from its file: its X, of a constant step in its binary file, are each
// written on its line with what they need.
TEST_F(TextSave, TheCopyOfAHugeTraceKeepsApartItsX) {
  const data::DataSet whole = Trace(100, 1e-4, 10000, false);
  const std::string binary = dir.file("long.fxw");
  ASSERT_TRUE(data::WriteBinaryData(binary, whole.X, whole.Y, 1, 10000, whole.Header, {}).ok());
  // Loaded as the window loads it: a huge trace that stays in its file.
  data::PlotSet loaded;
  data::MarkerList shared;
  ListedFilesTarget target{loaded, shared, nullptr, {}, {}};
  ASSERT_EQ(ReadListedFiles(target, data::FileSelection{dir.path().string(), {"long.fxw"}}).size(),
            1u);
  ASSERT_NE(loaded.Slot[1].Header.Decimation, 0);
  TracesWindow window(loaded.Slot[1]);
  data::gSaveOptions.ForceXYAscii = -1;
  data::gSaveOptions.SelectedCount = 1;
  const std::string text = dir.file("long.fxa");
  const data::TraceWriteResult w = SaveWindowTraces(text, true, false, window, 1, {});
  ASSERT_TRUE(w.ok()) << w.message;
  // The X as the binary file gives them: its first X and step in single precision.
  data::BinaryTraceFile file;
  ASSERT_EQ(file.open(binary), data::TraceFileError::None);
  std::vector<double> x, y;
  ASSERT_TRUE(file.readPoints(1, 1, 10000, x, y));
  ExpectTheTracesX(XOfEveryLine(text), x);
}

}  // namespace
}  // namespace graph
