// A huge trace stays in its file: every read of that file (a zoom, a smoothing, a resampling, a
// change of time origin, a save) must find the file the trace was loaded from, as it was, and
// the program's own rewrites of it must not be taken for another program's.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <functional>
#include <utility>

#include "analysis/analysis_state.h"
#include "analysis/trace_math.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/processing_dialogs.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/huge_trace.h"
#include "data/multi_y_file.h"
#include "data/trace_file.h"
#include "fit/fit_state.h"
#include "graph/load_dispatch.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "loaded_traces.h"
#include "test_paths.h"

namespace analysis {
namespace {

namespace fs = std::filesystem;
using fxtest::MsgBoxAnswerer;
using ::testing::ElementsAre;

constexpr int kPoints = 20000;

// A trace file of `points` points (kPoints unless said) with a constant step (1 ms unless said):
// Y = 2 i + shift.
void writeHuge(const std::string& path, std::int16_t kind, double shift = 0, double step = 0.001,
               int points = kPoints) {
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  data::TracePointWriter out;
  ASSERT_TRUE(out.open(path, kind, h, {}, points, static_cast<float>(step), 0, false).ok());
  for (int i = 0; i < points; ++i) out.writePoint(i * step, 2.0 * i + shift);
  ASSERT_TRUE(out.commit().ok());
}

// A multi-column file of kPoints rows with a constant step of 1 ms and two columns, 2 i + shift
// and 4 i + shift: a shift of 1 keeps every row's length (neither column reaches a power of ten).
void writeTwoColumns(const std::string& path, double shift) {
  std::string text =
      std::string(data::kMultiYMagicLine) +
      "\r\n\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n\"_UNITY1\"\t\"Volts\"\r\n"
      "\"_UNITY2\"\t\"Volts\"\r\n\"_DELTAX\"\t0.001\r\n\"_FIRSTX\"\t0\r\n\"_DATA\"\r\n";
  const auto s = static_cast<int>(shift);
  for (int i = 0; i < kPoints; ++i)
    text += std::to_string(2 * i + s) + "\t" + std::to_string(4 * i + s) + "\r\n";
  fxtest::WriteBytes(path, text);
}

// Writes a file of one form at a path, its values shifted by the amount given.
using Writer = std::function<void(const std::string&, double)>;
// `base` is added to every value: 2 keeps a divisor off zero and every row's length as it is.
Writer traceOf(std::int16_t kind, double step = 0.001, int points = kPoints, double base = 0) {
  return [kind, step, points, base](const std::string& path, double shift) {
    writeHuge(path, kind, base + shift, step, points);
  };
}

// Sets the file's modification time to `seconds` and `nanoseconds`.
void setModified(const std::string& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Acts on the next modal dialog of type T once it shows.
template <class T>
void WhenShown(std::function<void(T*)> act) {
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no dialog shown";
      return;
    }
    act(d);
  });
}

void AnswerMath(const QString& b) {
  WhenShown<MathDialog>([b](MathDialog* d) {
    d->b->setText(b);
    d->OK->click();
  });
}

class HugeTraceFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    RegisterAnalysisWindow();
    data::gTempFolder = dir.file("tmp");
    data::gTempFiles.Letters = "ht";
    data::gFileDialogs = data::FileDialogHooks{};
  }
  void TearDown() override {
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    data::gFileDialogs = data::FileDialogHooks{};
    platform::RemoveInstalledParts();
  }

  // The file through the load road: into `into` in place of what it holds, else a new window.
  Graph1* load(const std::string& name, Graph1* into = nullptr) {
    return fxtest::LoadInNewWindow(dir, {name}, into);
  }

  // Zooms the window to a range of half a second it did not show before, as the scale controls
  // do; its first X.
  double zoom(Graph1& w) {
    const double xMin = 1 + zooms_++;
    zoomTo(w, xMin, xMin + 0.5);
    return xMin;
  }
  static void zoomTo(Graph1& w, double xMin, double xMax) {
    w.state().Previous = w.state().Current;
    graph::SetXAxisRange(*w.CWGraph1, xMax, xMin);
    graph::ReadAxisRange(w.state().Current, *w.CWGraph1);
    w.bChgeScale();
  }

  // File > Save As, the dialog answered with `target`.
  void saveAs(Graph1& w, const std::string& target, bool text) {
    data::gFileDialogs.showSaveDialog = [&w, target, text](QObject*) {
      data::gSaveOptions.NameToSave = target;
      data::gSaveOptions.SaveAsAscii = text ? -1 : 0;
      data::gSaveOptions.SaveGraphArea = 0;
      data::gSaveOptions.ForceXYAscii = 0;
      data::gSaveOptions.Selected[1] = -1;
      data::gSaveOptions.SelectedCount = 1;
      w.SaveExternal({});
    };
    w.mSaveAs_Click();
  }

  // The file through Add File, into the window beside what it holds.
  void add(const std::string& name, Graph1& w) {
    data::gFilePath = dir.path().string();
    graph::DispatchLoadCommand(graph::kAddFileCommand, data::FileSelection{data::gFilePath, {name}},
                               -1, &w, data::gLoadInNewWindow);
  }

  // What another program does to a file loaded with a modification time of whole second T +
  // 0.1 s: the file at a path changed, its new content made by a writer of its form.
  using ChangeFn =
      std::function<void(HugeTraceFileTest&, const std::string&, const Writer&, time_t)>;
  struct Change {
    const char* what;
    ChangeFn change;
  };
  // The file at path written over by another of the same length, within the second of the load.
  static void writeOver(HugeTraceFileTest& t, const std::string& path, const Writer& write,
                        time_t second) {
    write(t.dir.file("other"), 1);
    const std::string bytes = fxtest::ReadBytes(t.dir.file("other"));
    ASSERT_EQ(bytes.size(), fs::file_size(path));
    fxtest::WriteBytes(path, bytes);  // the same file, the same length
    setModified(path, second, 600000000);
    fs::remove(t.dir.file("other"));
  }
  // The file written over once the readers have passed `n` reads of a huge trace (1: the first).
  static ChangeFn writtenOverAtRead(int n) {
    return [n](HugeTraceFileTest& t, const std::string& path, const Writer& write, time_t second) {
      data::testing::SetHugeTraceReadHook([&t, path, write, second, n, reads = 0]() mutable {
        if (++reads == n) writeOver(t, path, write, second);
      });
    };
  }
  static const std::vector<Change>& changes() {
    static const std::vector<Change> all = {
        {"replaced by another file",
         [](HugeTraceFileTest& t, const std::string& path, const Writer& write, time_t) {
           write(t.dir.file("other"), 1);
           fs::rename(t.dir.file("other"), path);
         }},
        {"written over within the second of the load", writeOver},
        // Once the reader has read points of the file: the check made before the read passes.
        {"written over in the middle of the read", writtenOverAtRead(1)},
        // Only the change time, which no program can set, tells this one from the loaded file.
        {"written over, its time put back",
         [](HugeTraceFileTest& t, const std::string& path, const Writer& write, time_t second) {
           write(t.dir.file("other"), 1);
           fxtest::WriteBytes(path, fxtest::ReadBytes(t.dir.file("other")));
           setModified(path, second, 100000000);
           fs::remove(t.dir.file("other"));
         }},
    };
    return all;
  }

  fxtest::TempDir dir;

 private:
  int zooms_ = 0;
};

// The program's own rewrite of the file (a new time origin) is the file the trace is read from
// from then on: it is zoomed into, saved under another name in either form, and smoothed,
// without a word.
TEST_F(HugeTraceFileTest, AfterAChangeOfTimeOriginTheTraceIsSavedAndZoomed) {
  Graph1* w = nullptr;  // each file is loaded into the one window, in place of the last
  for (const std::int16_t kind : {data::kBinaryTraceFile, data::kAsciiTraceFile}) {
    for (const bool text : {false, true}) {
      SCOPED_TRACE(std::string(kind == data::kAsciiTraceFile ? "fxa" : "fxw") + " saved as " +
                   (text ? "fxa" : "fxw"));
      const std::string name = kind == data::kAsciiTraceFile ? "h.fxa" : "h.fxw";
      writeHuge(dir.file(name), kind);
      {
        // The last file's smoothed trace, in a temporary file alone, is asked about first.
        MsgBoxAnswerer replacing({platform::MsgResult::Yes});
        const bool into = w != nullptr;
        w = load(name, w);
        EXPECT_EQ(replacing.texts().size(), into ? 1u : 0u);
      }
      ASSERT_NE(w, nullptr);
      ASSERT_NE(w->Plots().Slot[1].Header.Decimation, 0);
      MsgBoxAnswerer boxes;
      AnswerMath(QStringLiteral("0.01"));
      w->mChangeT0->trigger();
      ASSERT_THAT(boxes.texts(), ElementsAre());

      const double xMin = zoom(*w);
      EXPECT_THAT(boxes.texts(), ElementsAre());
      EXPECT_EQ(w->Plots().Slot[1].Header.Decimation, 1);
      EXPECT_NEAR(w->Plots().Slot[1].X[1], xMin, 0.002);

      const std::string target = dir.file(text ? "copy.fxa" : "copy.fxw");
      saveAs(*w, target, text);
      EXPECT_THAT(boxes.texts(), ElementsAre());
      const data::TraceReadResult copy = data::ReadTraceFile(target);
      ASSERT_TRUE(copy.ok()) << copy.message;
      EXPECT_EQ(copy.trace.Header.PointCount, kPoints);
      EXPECT_NEAR(copy.trace.Header.FirstX, -0.01, 1e-6);

      // The trace is read from its copy now, which is smoothed too.
      WhenShown<AverageFilterDialog>([](AverageFilterDialog* d) {
        d->TextPts->setText(QStringLiteral("3"));
        d->Proceed->click();
        d->buttonClose->click();
      });
      w->mAverageFilter->trigger();
      EXPECT_THAT(boxes.texts(), ElementsAre());
      EXPECT_EQ(w->Plots().Slot[1].Header.PointCount, kPoints);
      fs::remove(target);
    }
  }
}

// Every reader of a huge trace's file (the streamed ones all through one stream, of which two
// are driven here) refuses a file that another program replaced or wrote over
// since the load (a rewrite of the same size within the second of the load included), or wrote
// over while the reader had read part of it, says so, and makes nothing of the other file's
// points.
TEST_F(HugeTraceFileTest, EveryReaderRefusesAFileChangedSinceTheLoad) {
  const struct {
    const char* what;
    // Reads the file through the window; what the refusal must say (the file's name follows).
    std::function<void(HugeTraceFileTest&, Graph1&)> read;
    std::string said;
  } readers[] = {
      {"zoom", [](HugeTraceFileTest& t, Graph1& w) { t.zoom(w); }, ""},
      {"smoothing",
       [](HugeTraceFileTest&, Graph1& w) {
         WhenShown<AverageFilterDialog>([](AverageFilterDialog* d) {
           d->TextPts->setText(QStringLiteral("3"));
           d->Proceed->click();
           d->buttonClose->click();
         });
         w.mAverageFilter->trigger();
       },
       ""},
      {"linear sampling",
       [](HugeTraceFileTest&, Graph1& w) {
         WhenShown<LinSamplingDialog>([](LinSamplingDialog* d) {
           d->tRedFact->setText(QStringLiteral("4"));
           d->bOK->click();
         });
         w.mLinearSampling->trigger();
       },
       ""},
      // Groups wider than a block's quarter are read point by point.
      {"linear sampling by wide groups",
       [](HugeTraceFileTest&, Graph1& w) {
         WhenShown<LinSamplingDialog>([](LinSamplingDialog* d) {
           d->tRedFact->setText(QStringLiteral("2000"));
           d->bOK->click();
         });
         w.mLinearSampling->trigger();
       },
       ""},
      {"logarithmic sampling",
       [](HugeTraceFileTest&, Graph1& w) {
         WhenShown<LogSamplingDialog>([](LogSamplingDialog* d) {
           d->tStopTime->setText(QStringLiteral("0.001"));
           d->tDeadTime->setText(QStringLiteral("0"));
           d->tNbPtsDec->setText(QStringLiteral("10"));
           d->bOK->click();
         });
         w.mLogSampling->trigger();
       },
       ""},
      {"base line subtraction",
       [](HugeTraceFileTest&, Graph1& w) {
         w.Fields.BaselineSlope[1] = 0;
         w.Fields.BaselineOffset[1] = 1;
         w.Fields.BaselineComputed = -1;
         w.DoBLSubstract();
       },
       ""},
      {"a.F1 + b",
       [](HugeTraceFileTest&, Graph1& w) {
         AnswerMath(QStringLiteral("1"));
         w.maF1pb->trigger();
       },
       ""},
      {"sum of two traces",
       [](HugeTraceFileTest&, Graph1& w) {
         w.Plots().SecondSlot = 1;
         AnswerMath(QStringLiteral("1"));
         w.maF1pbF2->trigger();
       },
       ""},
      {"change of time origin",
       [](HugeTraceFileTest&, Graph1& w) {
         AnswerMath(QStringLiteral("0.01"));
         w.mChangeT0->trigger();
       },
       std::string(data::kSaveFailureText) + "\r"},
      {"save as",
       [](HugeTraceFileTest& t, Graph1& w) { t.saveAs(w, t.dir.file("copy.fxw"), false); },
       std::string(data::kSaveFailureText) + "\r"},
      // A binary trace is copied point by point into text, a text one as its file is.
      {"save as text",
       [](HugeTraceFileTest& t, Graph1& w) { t.saveAs(w, t.dir.file("copy.fxa"), true); },
       std::string(data::kSaveFailureText) + "\r"},
  };
  Graph1* w = nullptr;
  for (const std::int16_t kind : {data::kBinaryTraceFile, data::kAsciiTraceFile}) {
    for (const auto& c : changes()) {
      for (const auto& r : readers) {
        SCOPED_TRACE(std::string(kind == data::kAsciiTraceFile ? "fxa, " : "fxw, ") + c.what +
                     ", " + r.what);
        const std::string name = kind == data::kAsciiTraceFile ? "h.fxa" : "h.fxw";
        const std::string path = dir.file(name);
        writeHuge(path, kind);
        const time_t second = ::time(nullptr) - 100;
        setModified(path, second, 100000000);
        w = load(name, w);
        ASSERT_NE(w, nullptr);
        const data::PlotSet& set = w->Plots();
        ASSERT_NE(set.Slot[1].Header.Decimation, 0);
        const std::vector<double> held = set.Slot[1].Y;
        writeHuge(dir.file("changed"), kind, 1);
        const std::string changed = fxtest::ReadBytes(dir.file("changed"));
        fs::remove(dir.file("changed"));
        c.change(*this, path, traceOf(kind), second);

        MsgBoxAnswerer boxes;
        r.read(*this, *w);
        data::testing::SetHugeTraceReadHook(nullptr);
        EXPECT_THAT(boxes.texts(),
                    ElementsAre(r.said + "The file " + path + " changed since it was loaded."));
        EXPECT_EQ(set.PlotCount, 1);
        EXPECT_EQ(set.Slot[1].FileName, path);
        EXPECT_EQ(set.Slot[1].Y, held);  // nothing of the other file shown
        EXPECT_EQ(fxtest::ReadBytes(path), changed);
        EXPECT_FALSE(fs::exists(dir.file("copy.fxw")));
        EXPECT_FALSE(fs::exists(dir.file("copy.fxa")));
        fs::remove(path);
      }
    }
  }
}

// A huge multi-column file changed since its load, or while a zoom or a save reads one of its
// columns: each column's zoom refuses it and says so, a save of a column makes no file and says
// so, and every column keeps the points of the file loaded.
TEST_F(HugeTraceFileTest, AZoomIntoAMultiColumnFileRefusesAFileChangedSinceTheLoad) {
  const std::string path = dir.file("two.fxa");
  const std::string said = "The file " + path + " changed since it was loaded.";
  const std::string notSaved = std::string(data::kSaveFailureText) + "\r" + said;
  const struct {
    const char* what;
    std::function<void(HugeTraceFileTest&, Graph1&)> read;
    std::vector<std::string> said;
  } readers[] = {
      {"zoom", [](HugeTraceFileTest& t, Graph1& w) { t.zoom(w); }, {said, said}},  // each column
      {"save as",
       [](HugeTraceFileTest& t, Graph1& w) { t.saveAs(w, t.dir.file("copy.fxw"), false); },
       {notSaved}},
      {"save as text",
       [](HugeTraceFileTest& t, Graph1& w) { t.saveAs(w, t.dir.file("copy.fxa"), true); },
       {notSaved}},
  };
  Graph1* w = nullptr;  // each file is loaded into the one window, in place of the last
  for (const auto& c : changes()) {
    for (const auto& r : readers) {
      SCOPED_TRACE(std::string(c.what) + ", " + r.what);
      writeTwoColumns(path, 0);
      const time_t second = ::time(nullptr) - 100;
      setModified(path, second, 100000000);
      w = load("two.fxa", w);
      ASSERT_NE(w, nullptr);
      const data::PlotSet& set = w->Plots();
      ASSERT_EQ(set.PlotCount, 2);
      for (int k = 1; k <= 2; ++k) {
        ASSERT_NE(set.Slot[static_cast<std::size_t>(k)].Header.MultiYColumn, 0);
        ASSERT_NE(set.Slot[static_cast<std::size_t>(k)].Header.Decimation, 0);
      }
      const std::vector<double> held[] = {set.Slot[1].Y, set.Slot[2].Y};
      writeTwoColumns(dir.file("changed"), 1);
      const std::string changed = fxtest::ReadBytes(dir.file("changed"));
      fs::remove(dir.file("changed"));
      c.change(*this, path, writeTwoColumns, second);

      MsgBoxAnswerer boxes;
      r.read(*this, *w);
      data::testing::SetHugeTraceReadHook(nullptr);
      EXPECT_EQ(boxes.texts(), r.said);
      EXPECT_EQ(set.Slot[1].Y, held[0]);
      EXPECT_EQ(set.Slot[2].Y, held[1]);
      EXPECT_EQ(fxtest::ReadBytes(path), changed);
      EXPECT_FALSE(fs::exists(dir.file("copy.fxw")));
      EXPECT_FALSE(fs::exists(dir.file("copy.fxa")));
      fs::remove(path);
    }
  }
}

// A base line taken off a huge trace and put back: the trace is read from the result of the
// subtraction then, which, written over while the line is put back, is refused and named, and
// the trace stays as it was shown, without its line, in seconds and in wavenumbers alike.
TEST_F(HugeTraceFileTest, PuttingABaseLineBackRefusesAResultWrittenOverWhileItIsRead) {
  for (const bool wavenumbers : {false, true}) {
    SCOPED_TRACE(wavenumbers ? "nm shown in cm-1" : "s");
    data::DataSetHeader h;
    h.XUnit = wavenumbers ? "nm" : "s";
    data::TracePointWriter out;
    ASSERT_TRUE(
        out.open(dir.file("h.fxw"), data::kBinaryTraceFile, h, {}, kPoints, 0.001f, 200, false)
            .ok());
    for (int i = 0; i < kPoints; ++i) out.writePoint(200 + i * 0.001, 2.0 * i);
    ASSERT_TRUE(out.commit().ok());
    Graph1* w = load("h.fxw");  // a window of its own, no line taken off before
    ASSERT_NE(w, nullptr);
    data::PlotSet& set = w->Plots();
    if (wavenumbers) {
      w->mMilliUnitX->trigger();
      ASSERT_NE(set.XMilli, 0);
    }
    w->Fields.BaselineSlope[1] = 0;
    w->Fields.BaselineOffset[1] = 1;
    w->Fields.BaselineComputed = -1;
    MsgBoxAnswerer boxes;
    w->DoBLSubstract();
    ASSERT_THAT(boxes.texts(), ElementsAre());
    const std::string result = set.Slot[1].FileName;
    ASSERT_NE(result, dir.file("h.fxw"));
    ASSERT_NE(set.Slot[1].Header.Decimation, 0);
    const std::vector<double> held = set.Slot[1].Y;
    // Another file of the same length: the result with its last value changed.
    const std::string before = fxtest::ReadBytes(result);
    const Writer another = [before](const std::string& path, double) {
      std::string bytes = before;
      bytes.back() ^= 0x40;
      fxtest::WriteBytes(path, bytes);
    };
    writtenOverAtRead(1)(*this, result, another, ::time(nullptr));

    w->UndoBLSubstract();
    data::testing::SetHugeTraceReadHook(nullptr);
    EXPECT_THAT(boxes.texts(), ElementsAre("The file " + result + " changed since it was loaded."));
    EXPECT_EQ(set.Slot[1].FileName, result);
    EXPECT_EQ(set.Slot[1].Y, held);
    EXPECT_NE(fxtest::ReadBytes(result), before);
    fs::remove(dir.file("h.fxw"));
  }
}

// Two traces to sum, or to divide: File 1's step is 1 ms, File 2's is `step2`, so that File 2 is
// on File 1's grid (two binary files: combined point by point) or on another one (merged). Each
// has kPoints points unless said: one of kSmall points is held in memory, not read from its
// file. `b` is the sum's coefficient of File 2: 1e38 leaves single precision, so the sum point by
// point gives its points up to the general merge.
constexpr int kSmall = 100;
struct SumPair {
  const char* what;
  std::int16_t kind;
  double step2;
  MathOp op = MathOp::Sum;
  int points1 = kPoints;
  int points2 = kPoints;
  const char* b = "1";
  // The read of File 1 that it is written over at, in the middle of the sum: past the reads of
  // the sum point by point, into the general merge that takes over from it.
  int writeAtRead = 1;
};
constexpr SumPair kSumPairs[] = {
    {"fxw on one grid", data::kBinaryTraceFile, 0.001},
    {"fxw on two grids", data::kBinaryTraceFile, 0.0015},
    {"fxa on one grid", data::kAsciiTraceFile, 0.001},
    {"fxa on two grids", data::kAsciiTraceFile, 0.0015},
    {"fxw ratio on one grid", data::kBinaryTraceFile, 0.001, MathOp::Ratio},
    {"fxw ratio on two grids", data::kBinaryTraceFile, 0.0015, MathOp::Ratio},
    {"fxa ratio on two grids", data::kAsciiTraceFile, 0.0015, MathOp::Ratio},
    {"fxw on one grid, the merge taking over", data::kBinaryTraceFile, 0.001, MathOp::Sum, kPoints,
     kPoints, "1e38", 5},
    {"fxw File 1 in memory", data::kBinaryTraceFile, 0.001, MathOp::Sum, kSmall},
    {"fxw File 2 in memory", data::kBinaryTraceFile, 0.001, MathOp::Sum, kPoints, kSmall},
    {"fxa ratio, File 2 in memory", data::kAsciiTraceFile, 0.0015, MathOp::Ratio, kPoints, kSmall},
};

// Whether File `k` (1 or 2) of the pair is read from its file.
bool Huge(const SumPair& p, int k) {
  return (k == 1 ? p.points1 : p.points2) > data::kMaxWholePoints;
}

// Loads File 1 and adds File 2 of the pair into one window (in place of what `w` holds), makes
// `c` of File `changed`, and asks for the sum: it is refused, the changed file named, and nothing
// is made of either file's points.
void SumAfterAChange(HugeTraceFileTest& t, Graph1*& w, const SumPair& p, int changed,
                     const HugeTraceFileTest::Change& c) {
  const std::string ext = p.kind == data::kAsciiTraceFile ? ".fxa" : ".fxw";
  const std::string path1 = t.dir.file("one" + ext), path2 = t.dir.file("two" + ext);
  const double base2 = p.op == MathOp::Ratio ? 2 : 0;
  const Writer writers[] = {traceOf(p.kind, 0.001, p.points1),
                            traceOf(p.kind, p.step2, p.points2, base2)};
  writers[0](path1, 0);
  writers[1](path2, 0);
  const std::string& path = changed == 1 ? path1 : path2;
  const Writer& write = writers[changed - 1];
  const time_t second = ::time(nullptr) - 100;
  setModified(path, second, 100000000);
  w = t.load("one" + ext, w);
  ASSERT_NE(w, nullptr);
  t.add("two" + ext, *w);
  data::PlotSet& set = w->Plots();
  ASSERT_EQ(set.PlotCount, 2);
  ASSERT_EQ(set.Slot[2].FileName, path2);
  ASSERT_EQ(set.Slot[1].Header.Decimation != 0, Huge(p, 1));
  ASSERT_EQ(set.Slot[2].Header.Decimation != 0, Huge(p, 2));
  set.ActiveSlot = 1;
  set.SecondSlot = 2;
  const std::vector<double> held[] = {set.Slot[1].Y, set.Slot[2].Y};
  write(t.dir.file("changed"), 1);
  const std::string changedBytes = fxtest::ReadBytes(t.dir.file("changed"));
  fs::remove(t.dir.file("changed"));
  c.change(t, path, write, second);

  MsgBoxAnswerer boxes;
  AnswerMath(QString::fromLatin1(p.b));
  (p.op == MathOp::Ratio ? w->maF1dF2 : w->maF1pbF2)->trigger();
  data::testing::SetHugeTraceReadHook(nullptr);
  EXPECT_THAT(boxes.texts(), ElementsAre("The file " + path + " changed since it was loaded."));
  EXPECT_EQ(set.PlotCount, 2) << "a sum was made";
  EXPECT_EQ(set.Slot[1].Y, held[0]);
  EXPECT_EQ(set.Slot[2].Y, held[1]);
  EXPECT_EQ(fxtest::ReadBytes(path), changedBytes);
  fs::remove(path1);
  fs::remove(path2);
}

// The sum of two huge traces reads File 2 as it reads File 1: File 2 changed since its load, or
// while the sum reads it, is refused and named, and nothing is made of its points.
TEST_F(HugeTraceFileTest, TheSumRefusesASecondTraceChangedSinceTheLoad) {
  Graph1* w = nullptr;  // each pair is loaded into the one window, in place of the last
  for (const auto& p : kSumPairs) {
    if (!Huge(p, 2)) continue;  // nothing of it is read
    for (const auto& c : changes()) {
      SCOPED_TRACE(std::string(p.what) + ", " + c.what);
      SumAfterAChange(*this, w, p, 2, c);
    }
  }
}

// File 1 written over while the sum reads it, File 2 left as loaded: the check after the read
// must look at File 1 too, on one grid and in the general merge alike.
TEST_F(HugeTraceFileTest, TheSumRefusesAFirstTraceWrittenOverWhileItIsRead) {
  Graph1* w = nullptr;
  for (const auto& p : kSumPairs) {
    if (!Huge(p, 1)) continue;  // nothing of it is read
    SCOPED_TRACE(p.what);
    SumAfterAChange(*this, w, p, 1,
                    {"written over in the middle of the read", writtenOverAtRead(p.writeAtRead)});
  }
}

}  // namespace
}  // namespace analysis
