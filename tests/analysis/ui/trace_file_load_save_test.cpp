// A trace file loaded and saved through the window: what follows the data of a text file is not
// taken for points, and a save then a load give back the values saved, or the save says which
// values its form cannot hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

#include "analysis/analysis_state.h"
#include "analysis/ui/analysis_window.h"
#include "data/ascii_text.h"
#include "data/binary_trace.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/loaded_file.h"
#include "data/multi_y_file.h"
#include "data/trace_file.h"
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "loaded_traces.h"
#include "test_paths.h"
#include "unicode_files.h"

namespace analysis {
namespace {

namespace fs = std::filesystem;
using fxtest::MsgBoxAnswerer;
using platform::MsgResult;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

class TraceFileLoadSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAnalysisWindow();
    data::gFileDialogs = data::FileDialogHooks{};
  }
  void TearDown() override {
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    data::gFileDialogs = data::FileDialogHooks{};
    platform::RemoveInstalledParts();
  }

  // The file (a 3-D data set for threeD) through the load road: into `into` in place of what it
  // holds, else a new window.
  Graph1* load(const std::string& name, Graph1* into = nullptr, bool threeD = false) {
    return fxtest::LoadInNewWindow(dir, {name}, into, threeD);
  }

  // The whole of X shown (0 to `all`), then a zoom into from..to: a huge trace is read again.
  static void zoom(Graph1& w, double all, double from, double to) {
    double allMax = all, allMin = 0;
    graph::SetXAxisRange(*w.CWGraph1, allMax, allMin);
    graph::ReadAxisRange(w.state().Current, *w.CWGraph1);
    w.state().Previous = w.state().Current;
    double xMax = to, xMin = from;
    graph::SetXAxisRange(*w.CWGraph1, xMax, xMin);
    graph::ReadAxisRange(w.state().Current, *w.CWGraph1);
    w.bChgeScale();
  }

  // File > Save As, the dialog answered with `target`, the form, the displayed part alone or
  // the whole, and the first `traces` traces of the legend selected.
  void saveAs(Graph1& w, const std::string& target, bool text, bool area = false,
              int traces = 1) {
    data::gFileDialogs.showSaveDialog = [&w, target, text, area, traces](QObject*) {
      data::gSaveOptions.NameToSave = target;
      data::gSaveOptions.SaveAsAscii = text ? -1 : 0;
      data::gSaveOptions.SaveGraphArea = area ? -1 : 0;
      data::gSaveOptions.ForceXYAscii = 0;
      for (int i = 1; i <= traces; ++i) data::gSaveOptions.Selected[static_cast<std::size_t>(i)] = -1;
      data::gSaveOptions.SelectedCount = static_cast<std::int16_t>(traces);
      w.SaveExternal({});
    };
    w.mSaveAs_Click();
  }

  // A window of `traces` traces of these values, at X = 0, 1, ... s.
  static Graph1* openValues(const std::vector<double>& values, int traces) {
    graph::PlotExchange& ex = graph::gPlotExchange;
    for (int k = 1; k <= traces; ++k) {
      data::DataSet& d = ex.Slot[static_cast<std::size_t>(k)];
      d.X.assign(1, 0.0);
      d.Y.assign(1, 0.0);
      for (std::size_t i = 0; i < values.size(); ++i) {
        d.X.push_back(static_cast<double>(i));
        d.Y.push_back(values[i]);
      }
      d.PointCount = static_cast<std::int32_t>(values.size());
      d.FileName = "T" + std::to_string(k);
      d.Header.XUnit = "s";
      d.Header.YUnit = "Volts";
      d.Header.LastX = static_cast<float>(values.size() - 1);
      d.Header.PointCount = d.PointCount;
      d.Header.XAscending = -1;
      ex.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
    }
    ex.PlotCount = static_cast<std::int16_t>(traces);
    return dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  }

  fxtest::TempDir dir;
};

// A text trace of n points (Y = i) with `tail` appended after its last data line.
std::string writeAscii(const std::string& path, int n, bool xPerPoint, const std::string& tail) {
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  data::TracePointWriter out;
  EXPECT_TRUE(
      out.open(path, data::kAsciiTraceFile, h, {}, n, xPerPoint ? 0.0f : 0.001f, 0, xPerPoint)
          .ok());
  for (int i = 0; i < n; ++i) out.writePoint(i * 0.001, i);
  EXPECT_TRUE(out.commit().ok());
  std::string bytes = fxtest::ReadBytes(path);
  bytes += tail;
  fxtest::WriteBytes(path, bytes);
  return path;
}

// What a crash, an editor or another program can leave after the data: the load keeps the
// data's points and says what it left; a copy saved from the trace reads back with the data's
// points alone.
TEST_F(TraceFileLoadSaveTest, TextAfterTheDataIsNeitherAPointNorSaved) {
  const struct {
    const char* what;
    std::string tail;
    std::string said;            // after "...end after n points: the "
    bool xPerPointOnly = false;  // a Y alone where the file has a step
  } tails[] = {
      {"one NUL byte", std::string(1, '\0'), "line after them is not data and was not read."},
      {"a NUL tail", std::string(4096, '\0'), "line after them is not data and was not read."},
      {"a line of text", "garbage\r\n", "line after them is not data and was not read."},
      {"text, then lines of data", "garbage\r\n5\r\n6\r\n",
       "3 lines after them are not data and were not read."},
      {"a NUL byte, then an empty line", std::string(1, '\0') + "\r\n\r\n",
       "line after them is not data and was not read."},
      // Lines whose first byte could begin a number, which holds none.
      {"a comment", "# end of data\r\n", "line after them is not data and was not read."},
      {"blanks alone", "   \r\n5\r\n", "2 lines after them are not data and were not read."},
      {"a dash", "-\r\n", "line after them is not data and was not read."},
      {"stars", "*****\r\n", "line after them is not data and was not read."},
      {"a word beginning as NaN", "None\r\n", "line after them is not data and was not read."},
      {"a word beginning as Inf", "Index\t3\r\n", "line after them is not data and was not read."},
      // What other programs write after their data: words that begin as "Inf" and "NaN" do.
      {"a note beginning as Info", "Info: exported by another program\r\n",
       "line after them is not data and was not read."},
      {"a count in words", "INFO 12 points\r\n", "line after them is not data and was not read."},
      {"a word beginning as NaN, then data", "NaN-free data above\r\n5\t7\r\n",
       "2 lines after them are not data and were not read."},
      {"an X without its Y", "Infinity\r\n", "line after them is not data and was not read.", true},
  };
  Graph1* w = nullptr;
  for (const int n : {1000, 20000}) {
    for (const bool xPerPoint : {false, true}) {
      for (const auto& t : tails) {
        if (t.xPerPointOnly && !xPerPoint) continue;
        SCOPED_TRACE(std::to_string(n) + (xPerPoint ? " points with X, " : " points, ") + t.what);
        const std::string path = writeAscii(dir.file("t.fxa"), n, xPerPoint, t.tail);
        MsgBoxAnswerer boxes;
        w = load("t.fxa", w);
        ASSERT_NE(w, nullptr);
        EXPECT_THAT(boxes.texts(), ElementsAre("The data of " + path + " end after " +
                                               std::to_string(n) + " points: the " + t.said));
        EXPECT_EQ(w->Plots().Slot[1].Header.PointCount, n);
        boxes.clear();
        saveAs(*w, dir.file("copy.fxa"), true);
        EXPECT_THAT(boxes.texts(), ElementsAre());
        const data::TraceReadResult back = data::ReadTraceFile(dir.file("copy.fxa"));
        ASSERT_TRUE(back.ok()) << back.message;
        EXPECT_EQ(back.trace.Header.PointCount, n);
        fs::remove(dir.file("copy.fxa"));
        fs::remove(path);
      }
    }
  }
}

// Data lines in the forms other programs write: values without a number in lower case or with a
// sign, and columns separated by blanks instead of a TAB. Every line is a point, each read as
// written, small traces and huge ones alike.
TEST_F(TraceFileLoadSaveTest, ForeignFormsOfDataLinesAreReadAsWritten) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    bool xPerPoint;
    const char* value;  // written for point 500 (Y = 499)
    double read;
    const char* lead = nullptr;  // put before every data line
  } cases[] = {{"nan", false, "nan", std::nan("")},       {"inf", false, "inf", inf},
               {"-inf", true, "-inf", -inf},               {"+Inf", true, "+Inf", inf},
               {"NaN led by blanks", true, "  NaN", std::nan("")},
               {"blanks between the columns", true, nullptr, 499},
               {"every line led by a TAB", true, nullptr, 499, "\t"},
               {"every line led by blanks and a TAB", true, nullptr, 499, "  \t"},
               {"every value led by a TAB", false, nullptr, 499, "\t"}};
  Graph1* w = nullptr;
  for (const int n : {1000, 20000}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(n) + " points, " + c.what);
      const std::string path = writeAscii(dir.file("f.fxa"), n, c.xPerPoint, "");
      std::string bytes = fxtest::ReadBytes(path);
      const std::size_t data = bytes.find("\"_DATA\"");
      ASSERT_NE(data, std::string::npos);
      if (c.lead != nullptr) {
        for (std::size_t k = bytes.find('\n', data) + 1; k < bytes.size();
             k = bytes.find('\n', k) + 1) {
          bytes.insert(k, c.lead);
          if (bytes.find('\n', k) == std::string::npos) break;
        }
      } else if (c.value == nullptr) {
        for (std::size_t k = data; k < bytes.size(); ++k)
          if (bytes[k] == '\t') bytes[k] = ' ';
      } else {
        const std::string was = c.xPerPoint ? "\t499\r\n" : "\n499\r\n";
        const std::size_t at = bytes.find(was, data);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at + 1, 3, c.value);
      }
      fxtest::WriteBytes(path, bytes);
      MsgBoxAnswerer boxes;
      w = load("f.fxa", w);
      ASSERT_NE(w, nullptr);
      EXPECT_THAT(boxes.texts(), ElementsAre());
      const data::DataSet& d = w->Plots().Slot[1];
      ASSERT_EQ(d.Header.PointCount, n);
      // Y = i at X = i ms (the window shows X in its own unit): Y over X is one ratio.
      const double perX = (d.Y[2] - d.Y[1]) / (d.X[2] - d.X[1]);
      bool seen = false;
      for (std::int32_t j = 1; j <= d.PointCount; ++j) {
        const double y = d.Y[static_cast<std::size_t>(j)];
        const double x = d.X[static_cast<std::size_t>(j)];
        if (!std::isfinite(y) || std::round(x * perX) == 499) {
          seen = true;
          EXPECT_TRUE(y == c.read || (std::isnan(y) && std::isnan(c.read))) << y;
        } else {
          EXPECT_NEAR(x * perX, y, 1e-6 * n) << "point " << j;
        }
      }
      EXPECT_TRUE(seen || n > 1000);
      if (n <= 1000 || c.lead == nullptr) continue;
      // A huge trace is read again from its file: its last X, a zoom and a save of the part
      // zoomed into read the lines as the load did.
      EXPECT_FLOAT_EQ(d.Header.LastX, (n - 1) * 0.001f);
      zoom(*w, n * 0.001, 9.99, 10.02);
      ASSERT_GE(d.PointCount, 30);
      EXPECT_EQ(d.Header.Decimation, 1);
      for (std::int32_t j = 1; j <= d.PointCount; ++j)
        EXPECT_NEAR(d.Y[static_cast<std::size_t>(j)],
                    std::round(d.X[static_cast<std::size_t>(j)] * perX), 1e-6);
      saveAs(*w, dir.file("part.fxa"), true, true);
      EXPECT_THAT(boxes.texts(), ElementsAre());
      const data::TraceReadResult part = data::ReadTraceFile(dir.file("part.fxa"));
      ASSERT_TRUE(part.ok()) << part.message;
      // The part holds the points inside the range the zoom read (a zoom of a trace with a step
      // may read one beyond it).
      EXPECT_GE(part.trace.Count, d.PointCount - 2);
      EXPECT_LE(part.trace.Count, d.PointCount);
      EXPECT_NEAR(part.trace.Y[1], std::round(part.trace.X[1] * perX), 1e-6);
      fs::remove(dir.file("part.fxa"));
    }
  }
}

// One rule for what a field is, in every text file the window loads: "NaN", "Inf" and "Infinity"
// are numbers where the field ends after them; any other field that holds no number (a word that
// begins as they do, "N/A", an empty field, a word, the import's own forms), or a number beyond
// the range of a double, is no value. A text trace and a multi-column file end their data at the
// line that holds it, and the load says so; a 3-D text file, which has no end of data, reads it as
// NaN and says how many it could not read.
TEST_F(TraceFileLoadSaveTest, AFieldIsANumberOrTheLoadSaysItIsNone) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string digits400 = "1" + std::string(400, '0');
  const struct {
    const char* field;
    double value;  // NaN where the field holds no number, or "NaN"
    bool number;
    bool beyond = false;  // a number beyond the range of a double
  } fields[] = {{"Info", std::nan(""), false},
                {"Information", std::nan(""), false},
                {"Infinity", inf, true},
                {"inf", inf, true},
                {"-nan", std::nan(""), true},
                {"N/A", std::nan(""), false},
                {"", std::nan(""), false},
                {"abc", std::nan(""), false},
                {"1.5D+03", std::nan(""), false},
                {"&H10", std::nan(""), false},
                {"1e400", std::nan(""), false, true},
                {"-2e308", std::nan(""), false, true},
                {digits400.c_str(), std::nan(""), false, true},
                {"1e-400", 0, true},
                {"1.5e+308", 1.5e308, true}};
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  // The field in place of `value` where the data lines hold it between `before` and `after`.
  auto put = [](std::string& bytes, const std::string& before, const std::string& value,
                const std::string& after, const std::string& field) {
    const std::size_t k = bytes.find(before + value + after, bytes.find("\"_DATA\""));
    ASSERT_NE(k, std::string::npos) << before << value << after;
    bytes.replace(k + before.size(), value.size(), field);
  };
  enum class Kind { Pairs, Values, HugePairs, Columns, Set3D };
  const struct {
    const char* what;
    Kind kind;
    int n, at;
  } files[] = {{"a text trace with X per point", Kind::Pairs, 1000, 501},
               {"a text trace of Y values", Kind::Values, 1000, 501},
               {"a huge text trace", Kind::HugePairs, 20000, 10001},
               {"a multi-column file", Kind::Columns, 1000, 501},
               {"a 3-D text file", Kind::Set3D, 100, 51}};
  Graph1* w = nullptr;
  for (const auto& f : files) {
    for (const auto& c : fields) {
      SCOPED_TRACE(std::string(f.what) + ", field \"" + c.field + "\"");
      const bool set3D = f.kind == Kind::Set3D;
      const std::string path = dir.file(set3D ? "s.fx3a" : "f.fxa");
      const std::string at = std::to_string(f.at - 1);
      std::string bytes;
      if (f.kind == Kind::Columns) {
        bytes =
            "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n"
            "\"_UNITY1\"\t\"Volts\"\r\n\"_UNITY2\"\t\"Volts\"\r\n\"_DELTAX\"\t0\r\n\"_DATA\"\r\n";
        for (int i = 0; i < f.n; ++i)
          bytes +=
              std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(2 * i) + "\r\n";
        put(bytes, "\t", at, "\t" + std::to_string(2 * (f.at - 1)) + "\r", c.field);
      } else if (set3D) {
        // One wavelength, times 0 .. n - 1, the value at each time its number.
        data::Data3D d;
        d.Wavelengths = {500};
        for (int i = 0; i < f.n; ++i) d.Times.push_back(i), d.Values.push_back(i);
        ASSERT_TRUE(data::Write3DTextFile(path, d, "s", "UA"));
        bytes = fxtest::ReadBytes(path);
        put(bytes, "\t" + at + "\t", at, "\r", c.field);
      } else {
        writeAscii(path, f.n, f.kind != Kind::Values, "");
        bytes = fxtest::ReadBytes(path);
        put(bytes, f.kind == Kind::Values ? "\n" : "\t", at, "\r", c.field);
      }
      fxtest::WriteBytes(path, bytes);
      MsgBoxAnswerer boxes;
      w = load(set3D ? "s.fx3a" : "f.fxa", w, set3D);
      ASSERT_NE(w, nullptr);
      if (set3D) {
        ASSERT_NE(w->Fields.Is3D, 0);
        ASSERT_EQ(w->Fields.Data.Values.size(), static_cast<std::size_t>(f.n));
        EXPECT_TRUE(same(w->Fields.Data.Values[static_cast<std::size_t>(f.at - 1)], c.value))
            << w->Fields.Data.Values[static_cast<std::size_t>(f.at - 1)];
        if (c.number) {
          EXPECT_THAT(boxes.texts(), ElementsAre());
        } else {
          EXPECT_THAT(
              boxes.texts(),
              ElementsAre("The file " + path + " holds a field that is not a number" +
                          (c.beyond ? " a double can hold" : "") + " (the first on data line " +
                          std::to_string(f.at) + "): its value is NaN."));
        }
      } else {
        // Every trace the file holds.
        const data::PlotSet& set = w->Plots();
        ASSERT_EQ(set.PlotCount, f.kind == Kind::Columns ? 2 : 1);
        const int kept = c.number ? f.n : f.at - 1;
        for (int k = 1; k <= set.PlotCount; ++k) {
          const data::DataSet& d =
              set.Slot[static_cast<std::size_t>(set.SlotOrder[static_cast<std::size_t>(k)])];
          EXPECT_EQ(d.Header.PointCount, kept);
          if (c.number && k == 1 && f.kind != Kind::HugePairs) {
            ASSERT_EQ(d.PointCount, f.n);
            EXPECT_TRUE(same(d.Y[static_cast<std::size_t>(f.at)], c.value))
                << d.Y[static_cast<std::size_t>(f.at)];
          }
        }
        if (c.number) {
          EXPECT_THAT(boxes.texts(), ElementsAre());
        } else {
          // An empty line after the data says nothing of itself.
          const int after = f.n - kept - (f.kind == Kind::Values && *c.field == '\0' ? 1 : 0);
          EXPECT_THAT(boxes.texts(),
                      ElementsAre("The data of " + path + " end after " + std::to_string(kept) +
                                  " points: the " + std::to_string(after) +
                                  " lines after them are not data and were not read."));
        }
      }
      fs::remove(path);
    }
  }
}

// A text data file is read as its byte-order mark says: one that another editor saved in UTF-8
// with its mark loads with its texts as they are (the unit "\xB5s"), and a huge one is read
// again at a zoom where its lines lie; one saved in UTF-16, whose lines are not the file's bytes,
// is refused with that reason rather than as a file of no kind.
TEST_F(TraceFileLoadSaveTest, ATextDataFileIsReadAsItsByteOrderMarkSays) {
  enum Kind { Trace, Columns, Set3D };
  const struct {
    const char* what;
    Kind kind;
    const char* name;
    int n = 20;  // points of a trace
  } files[] = {{"a text trace", Trace, "t.fxa"},
               {"a huge text trace", Trace, "t.fxa", 20000},
               {"a multi-column file", Columns, "m.fxa"},
               {"a 3-D text file", Set3D, "s.fx3a"}};
  Graph1* w = nullptr;
  for (const auto& f : files) {
    for (const bool utf16 : {false, true}) {
      SCOPED_TRACE(std::string(f.what) + (utf16 ? " in UTF-16" : " in UTF-8"));
      const std::string path = dir.file(f.name);
      // The file as this program writes it, its time unit "\xB5s" in Windows-1252.
      std::string bytes;
      if (f.kind == Trace) {
        writeAscii(path, f.n, true, "");
        bytes = fxtest::ReadBytes(path);
        const std::string unit = "\"_UNITX\"\t\"s\"";
        bytes.replace(bytes.find(unit), unit.size(), "\"_UNITX\"\t\"\xB5s\"");
      } else if (f.kind == Columns) {
        bytes =
            "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_UNITX\"\t\"\xB5s\"\r\n\"_NBY\"\t2\r\n"
            "\"_UNITY1\"\t\"Volts\"\r\n\"_UNITY2\"\t\"Volts\"\r\n\"_DELTAX\"\t0\r\n\"_DATA\"\r\n";
        for (int i = 0; i < 20; ++i)
          bytes +=
              std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(2 * i) + "\r\n";
      } else {
        data::Data3D d;
        d.Wavelengths = {500, 600};
        d.Times = {0, 1};
        d.Values = {1, 2, 3, 4};
        ASSERT_TRUE(data::Write3DTextFile(path, d, "\xB5s", "UA"));
        bytes = fxtest::ReadBytes(path);
      }
      fxtest::WriteBytes(path, utf16 ? fxtest::Utf16WithMark(bytes) : fxtest::Utf8WithMark(bytes));
      MsgBoxAnswerer boxes;
      w = load(f.name, w, f.kind == Set3D);
      if (utf16) {
        EXPECT_THAT(boxes.texts(),
                    ElementsAre(AllOf(StartsWith("Can not read file "),
                                      EndsWith("\rThe file is UTF-16 (Unicode) text: data files "
                                               "are read as ANSI or UTF-8 text."))));
        continue;
      }
      EXPECT_THAT(boxes.texts(), ElementsAre());
      ASSERT_NE(w, nullptr);
      if (f.kind == Set3D) {
        ASSERT_NE(w->Fields.Is3D, 0);
        EXPECT_EQ(w->Fields.Data.Header.XUnit, "\xB5s");
        EXPECT_EQ(w->Fields.Data.Values, (data::Matrix{1, 2, 3, 4}));
        continue;
      }
      const data::PlotSet& set = w->Plots();
      ASSERT_EQ(set.PlotCount, f.kind == Columns ? 2 : 1);
      const data::DataSet& d = set.Slot[static_cast<std::size_t>(set.SlotOrder[1])];
      EXPECT_EQ(d.Header.XUnit, "\xB5s");
      EXPECT_EQ(d.Header.PointCount, f.n);
      if (f.n <= 1000) {
        ASSERT_EQ(d.PointCount, f.n);
        EXPECT_DOUBLE_EQ(d.Y[20], 19);
        continue;
      }
      zoom(*w, f.n * 0.001, 9.99, 10.02);
      EXPECT_EQ(d.Header.Decimation, 1);
      ASSERT_GE(d.PointCount, 30);
      for (std::int32_t j = 1; j <= d.PointCount; ++j)
        EXPECT_NEAR(d.Y[static_cast<std::size_t>(j)], d.X[static_cast<std::size_t>(j)] * 1000,
                    1e-6);
    }
  }
}

// A row of a multi-column file is data only where it holds every column the file names: a row
// that lacks one (the last column missing, a TAB at its end, its columns in blanks, a Y alone in
// a file with a step) ends the data there, as a field that holds no number does, and the load
// says so; no column reads 0 for it. A huge file's zoom reads the rows the load counted, each
// column its own value.
TEST_F(TraceFileLoadSaveTest, AMultiColumnRowLackingAColumnEndsTheData) {
  const struct {
    const char* what;
    bool step;        // Y alone on each row
    const char* sep;  // between the X and the first column of the short row
    const char* end;  // after the first column of the short row
  } rows[] = {{"the last column missing", false, "\t", ""},
              {"a TAB after the first column", false, "\t", "\t"},
              {"columns in blanks", false, " ", ""},
              {"a step file, one column", true, "", ""},
              {"a step file, a TAB after the column", true, "", "\t"}};
  const struct {
    int n, at;  // rows, and the one that lacks a column
  } sizes[] = {{5, 5}, {8, 5}, {20000, 15001}};
  Graph1* w = nullptr;
  for (const auto& size : sizes) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.what) + ", row " + std::to_string(size.at) + " of " +
                   std::to_string(size.n));
      // Row i (from 0) at X = i ms; column c holds c * 100000 + i.
      std::string bytes =
          "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n"
          "\"_UNITY1\"\t\"Volts\"\r\n\"_UNITY2\"\t\"Volts\"\r\n";
      bytes += r.step ? "\"_DELTAX\"\t0.001\r\n\"_DATA\"\r\n" : "\"_DELTAX\"\t0\r\n\"_DATA\"\r\n";
      for (int i = 0; i < size.n; ++i) {
        const std::string x = r.step ? "" : std::to_string(i * 0.001);
        if (i == size.at - 1) {
          bytes += x + r.sep + std::to_string(100000 + i) + r.end + "\r\n";
        } else {
          bytes += x + (r.step ? "" : "\t") + std::to_string(100000 + i) + "\t" +
                   std::to_string(200000 + i) + "\r\n";
        }
      }
      const std::string path = dir.file("m.fxa");
      fxtest::WriteBytes(path, bytes);
      MsgBoxAnswerer boxes;
      w = load("m.fxa", w);
      ASSERT_NE(w, nullptr);
      const int kept = size.at - 1, after = size.n - kept;
      EXPECT_THAT(boxes.texts(),
                  ElementsAre("The data of " + path + " end after " + std::to_string(kept) +
                              " points: the " +
                              (after == 1 ? std::string("line after them is not data and was "
                                                        "not read.")
                                          : std::to_string(after) +
                                                " lines after them are not data and were not "
                                                "read.")));
      const data::PlotSet& set = w->Plots();
      ASSERT_EQ(set.PlotCount, 2);
      auto column = [&](int k) -> data::DataSet& {
        return w->Plots().Slot[static_cast<std::size_t>(set.SlotOrder[static_cast<std::size_t>(k)])];
      };
      // Each point of column 2 lies 100000 above the same point of column 1.
      auto pointsPaired = [&] {
        const data::DataSet &one = column(1), &two = column(2);
        ASSERT_EQ(one.PointCount, two.PointCount);
        for (std::int32_t j = 1; j <= one.PointCount; ++j) {
          const double y = one.Y[static_cast<std::size_t>(j)];
          ASSERT_GE(y, 100000) << "point " << j;
          ASSERT_LE(y, 100000 + kept - 1) << "point " << j;
          ASSERT_EQ(two.Y[static_cast<std::size_t>(j)], y + 100000) << "point " << j;
        }
      };
      for (int k = 1; k <= 2; ++k) EXPECT_EQ(column(k).Header.PointCount, kept);
      pointsPaired();
      if (size.n <= 1000) {
        EXPECT_EQ(column(1).PointCount, kept);
        continue;
      }
      // A zoom across the end of the data reads each column again, up to the row the load kept.
      zoom(*w, size.n * 0.001, (size.at - 30) * 0.001, (size.at + 20) * 0.001);
      for (int k = 1; k <= 2; ++k) EXPECT_EQ(column(k).Header.Decimation, 1);
      ASSERT_GE(column(1).PointCount, 20);
      pointsPaired();
      EXPECT_EQ(column(1).Y[static_cast<std::size_t>(column(1).PointCount)], 100000 + kept - 1);
    }
  }
}

// A line of a 3-D text file holds its wavelength, its time and its value in its first three
// fields; fields after the value are ignored, as a trace's after its Y. A value field that holds
// no number (or one beyond the range of a double) is NaN, and the load says so. The times are
// those of the first wavelength's lines: a later line's time field is read by nobody, and the
// load says nothing of what it holds.
TEST_F(TraceFileLoadSaveTest, A3DTextLineReadsItsValueFromTheThirdField) {
  const struct {
    const char* line;  // in place of data line 6 (the second wavelength's), "450.125\t0.001\t3.25"
    double value;      // NaN: no number, told
    bool beyond = false;
  } cases[] = {{"450.125\t0.001\t3.25\t9", 3.25},
               {"450.125\t0.001\t3.25\t", 3.25},
               {"450.125\t0.001\t3.25\tnote\t7", 3.25},
               {"450.125\t0.001\t-2e3\tN/A", -2000},
               {"450.125\t0.001\tabc\t9", std::nan("")},
               {"450.125\t0.001\t\t9", std::nan("")},
               {"450.125\t0.001\t1e400", std::nan(""), true},
               {"450.125\tN/A\t3.25", 3.25},
               {"450.125\t\t3.25", 3.25},
               {"450.125\t1e400\t3.25", 3.25}};
  const std::string fixture = fxtest::ReadBytes(fxtest::FixturePath("set_3x4.fx3a"));
  const std::string original = "450.125\t0.001\t3.25";
  ASSERT_NE(fixture.find(original), std::string::npos);
  Graph1* w = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string bytes = fixture;
    bytes.replace(bytes.find(original), original.size(), c.line);
    const std::string path = dir.file("s.fx3a");
    fxtest::WriteBytes(path, bytes);
    MsgBoxAnswerer boxes;
    w = load("s.fx3a", w, true);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Fields.Is3D, 0);
    const data::Data3D& d = w->Fields.Data;
    ASSERT_EQ(d.Wavelengths.size(), 3u);
    ASSERT_EQ(d.Values.size(), 12u);
    EXPECT_DOUBLE_EQ(d.Times[1], 0.001);
    EXPECT_DOUBLE_EQ(d.Values[6], 100);  // the line after it
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(d.Values[5])) << d.Values[5];
      EXPECT_THAT(boxes.texts(),
                  ElementsAre("The file " + path + " holds a field that is not a number" +
                              (c.beyond ? " a double can hold" : "") +
                              " (the first on data line 6): its value is NaN."));
    } else {
      EXPECT_EQ(d.Values[5], c.value);
      EXPECT_THAT(boxes.texts(), ElementsAre());
    }
  }
}

// Gigabytes of zeros after the data (a file whose length was set but never written) are told of
// by their size: the load does not read them.
TEST_F(TraceFileLoadSaveTest, AHugeTailIsToldOfWithoutBeingRead) {
  const std::string path = writeAscii(dir.file("t.fxa"), 20000, false, "");
  const auto data = static_cast<std::int64_t>(fs::file_size(path));
  constexpr std::int64_t kTail = std::int64_t{5} << 30;
  ASSERT_EQ(::truncate(path.c_str(), data + kTail), 0);  // a sparse file: no disk used
  MsgBoxAnswerer boxes;
  Graph1* w = load("t.fxa");
  ASSERT_NE(w, nullptr);
  EXPECT_THAT(boxes.texts(), ElementsAre("The data of " + path + " end after 20000 points: the " +
                                         std::to_string(kTail) +
                                         " bytes after them are not data and were not read."));
  EXPECT_EQ(w->Plots().Slot[1].Header.PointCount, 20000);
}

// Values without a number, and values beyond single precision: a text file gives them back; a
// binary file holds single precision and its save says which values it could not keep.
TEST_F(TraceFileLoadSaveTest, ASavedTraceReadsBackOrTheSaveSaysWhatItLost) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {1.5, std::nan(""), inf, -inf, 1e300, -1e39, 1e-50, -2.25};
  Graph1* w = openValues(values, 1);
  ASSERT_NE(w, nullptr);

  MsgBoxAnswerer boxes;
  saveAs(*w, dir.file("v.fxa"), true);
  EXPECT_THAT(boxes.texts(), ElementsAre());
  const data::TraceReadResult text = data::ReadTraceFile(dir.file("v.fxa"));
  ASSERT_TRUE(text.ok()) << text.message;
  ASSERT_EQ(text.trace.Count, static_cast<std::int32_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    const double back = text.trace.Y[i + 1];
    if (std::isnan(values[i])) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      EXPECT_DOUBLE_EQ(back, values[i]);
    }
  }

  const std::string binary = dir.file("v.fxw");
  saveAs(*w, binary, false);
  EXPECT_THAT(boxes.texts(),
              ElementsAre("The file " + binary +
                          " holds its values in single precision, which cannot hold 3 of them, "
                          "among which: 1e300 (point 5) became Inf, -1e39 (point 6) became "
                          "-Inf, 1e-50 (point 7) became 0."));
  const data::TraceReadResult single = data::ReadTraceFile(binary);
  ASSERT_TRUE(single.ok()) << single.message;
  EXPECT_FLOAT_EQ(single.trace.Y[1], 1.5f);
  EXPECT_TRUE(std::isnan(single.trace.Y[2]));
  EXPECT_EQ(single.trace.Y[3], inf);
  EXPECT_EQ(single.trace.Y[5], inf);  // as the save said
  EXPECT_EQ(single.trace.Y[7], 0);
}

// Another program writes over the file a trace was loaded from (the same length, its time put
// back): a save over that file, by Save or Save As, one trace or a multi-column file, asks before
// it overwrites, and a No keeps the other program's bytes. A Yes writes the trace; the program's
// own save is then the file as the trace knows it, so the next save asks nothing; a save to
// another file asks nothing either.
TEST_F(TraceFileLoadSaveTest, ASaveOverAFileAnotherProgramChangedAsksFirst) {
  const struct {
    const char* name;
    bool text;
    int traces;  // traces saved together (two: the multi-column file)
  } cases[] = {{"t.fxw", false, 1}, {"t.fxa", true, 1}, {"multi.fxa", true, 2}};
  Graph1* w = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    if (c.traces > 1) {
      fxtest::WriteBytes(path, fxtest::ReadBytes(fxtest::FixturePath("three_columns.fxa")));
    } else if (c.text) {
      writeAscii(path, 50, false, "");
    } else {
      std::vector<double> x(1, 0.0), y(1, 0.0);
      for (int i = 0; i < 50; ++i) x.push_back(0.001 * i), y.push_back(i);
      data::DataSetHeader h;
      h.XUnit = "s";
      h.YUnit = "Volts";
      ASSERT_TRUE(data::WriteBinaryData(path, x, y, 1, 50, h, {}).ok());
    }
    w = load(c.name, w);
    ASSERT_NE(w, nullptr);
    // The first trace's values in the file.
    auto valuesIn = [&](const std::string& file) {
      if (c.traces > 1) {
        data::PlotSet set;
        data::MarkerList markers;
        return data::ReadMultiYFile(file, set, markers) >= c.traces ? set.Slot[1].Y
                                                                     : std::vector<double>{};
      }
      const data::TraceReadResult back = data::ReadTraceFile(file);
      return back.ok() ? back.trace.Y : std::vector<double>{};
    };
    const std::vector<double> loaded = valuesIn(path);
    ASSERT_GT(loaded.size(), 1u);
    std::string other = fxtest::ReadBytes(path);
    other[other.size() - 3] ^= 1;  // a digit of the last line, a bit of the last value
    ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
    const std::string question = data::ChangedOnDiskQuestion(path);
    auto save = [&] {
      if (c.traces > 1) {
        saveAs(*w, path, c.text, false, c.traces);
      } else {
        w->mSave_Click();
      }
    };
    {
      MsgBoxAnswerer no({MsgResult::No, MsgResult::No});
      save();
      saveAs(*w, path, c.text, false, c.traces);
      EXPECT_THAT(no.texts(), ElementsAre(question, question));
      for (const platform::MsgRequest& box : no.shown())
        EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
      EXPECT_EQ(fxtest::ReadBytes(path), other);
    }
    {
      MsgBoxAnswerer yes({MsgResult::Yes});
      save();
      EXPECT_THAT(yes.texts(), ElementsAre(question));
      EXPECT_NE(fxtest::ReadBytes(path), other);
      EXPECT_EQ(valuesIn(path), loaded);
      save();
      EXPECT_THAT(yes.texts(), ElementsAre(question));
    }
    MsgBoxAnswerer boxes;
    const std::string elsewhere = dir.file(std::string("copy_") + c.name);
    ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
    saveAs(*w, elsewhere, c.text, false, c.traces);
    EXPECT_THAT(boxes.texts(), ElementsAre());
    EXPECT_EQ(valuesIn(elsewhere), loaded);
    EXPECT_EQ(fxtest::ReadBytes(path), other);
  }
}

// The values without a number and beyond single precision in the other saves of the window: the
// part of a huge text trace shown (zoomed in), saved as text, keeps every value as written, saved
// as binary says which it could not hold; two traces saved in one text file read back as they
// were.
TEST_F(TraceFileLoadSaveTest, EverySaveOfTheWindowGivesBackItsValuesOrSaysWhatItLost) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {1.5, std::nan(""), inf, -inf, 1e300, -1e39, 1e-50, -2.25};
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  // A huge text trace, Y = i at X = i ms, but for the values at points 10001 on.
  constexpr int kN = 20000, kAt = 10000;
  {
    data::DataSetHeader h;
    h.XUnit = "s";
    h.YUnit = "Volts";
    data::TracePointWriter out;
    ASSERT_TRUE(out.open(dir.file("h.fxa"), data::kAsciiTraceFile, h, {}, kN, 0.0f, 0, true).ok());
    for (int i = 0; i < kN; ++i) {
      const bool odd = i >= kAt && i < kAt + static_cast<int>(values.size());
      out.writePoint(i * 0.001, odd ? values[static_cast<std::size_t>(i - kAt)] : i);
    }
    ASSERT_TRUE(out.commit().ok());
  }
  MsgBoxAnswerer boxes;
  Graph1* w = load("h.fxa");
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->Plots().Slot[1].Header.Decimation, 0) << "not a huge trace";
  // Zoomed in around the values.
  w->state().Previous = w->state().Current;
  double xMax = 10.02, xMin = 9.99;
  graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
  graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
  w->bChgeScale();

  const std::string text = dir.file("part.fxa");
  saveAs(*w, text, true, true);
  EXPECT_THAT(boxes.texts(), ElementsAre());
  {
    // Its data lines, read as every reader reads them.
    const std::string bytes = fxtest::ReadBytes(text);
    std::size_t at = bytes.find('\n', bytes.find("\"_DATA\""));
    ASSERT_NE(at, std::string::npos);
    int seen = 0;
    while (++at < bytes.size()) {
      std::size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string_view line(bytes.data() + at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) break;
      double x = 0, y = 0;
      data::ReadDataPair(line, x, y);
      const long i = std::lround(x * 1000);
      if (i >= kAt && i < kAt + static_cast<long>(values.size())) {
        ++seen;
        EXPECT_TRUE(same(y, values[static_cast<std::size_t>(i - kAt)])) << "point at " << x << ": " << y;
      }
      at = end;
    }
    EXPECT_EQ(seen, static_cast<int>(values.size()));
  }

  const std::string binary = dir.file("part.fxw");
  saveAs(*w, binary, false, true);
  ASSERT_EQ(boxes.texts().size(), 1u);
  const std::string said = boxes.texts()[0];
  EXPECT_EQ(said.rfind("The file " + binary +
                           " holds its values in single precision, which cannot hold 3 of them, "
                           "among which: 1e300 (point ",
                       0),
            0u)
      << said;
  for (const char* lost : {") became Inf, -1e39 (point ", ") became -Inf, 1e-50 (point "})
    EXPECT_NE(said.find(lost), std::string::npos) << said;
  boxes.clear();

  // Two traces of these values in one text file, and back.
  Graph1* two = openValues(values, 2);
  ASSERT_NE(two, nullptr);
  saveAs(*two, dir.file("m.fxa"), true, false, 2);
  EXPECT_THAT(boxes.texts(), ElementsAre());
  Graph1* back = load("m.fxa");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Plots().PlotCount, 2);
  for (int k : {1, 2}) {
    const data::DataSet& d = back->Plots().Slot[static_cast<std::size_t>(k)];
    ASSERT_EQ(d.PointCount, static_cast<std::int32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_TRUE(same(d.Y[i + 1], values[i])) << "trace " << k << " point " << i + 1 << ": "
                                               << d.Y[i + 1];
  }
}

}  // namespace
}  // namespace analysis
