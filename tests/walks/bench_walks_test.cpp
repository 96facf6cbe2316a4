// The README's recipes on the simulated bench, each walked as a user walks it from a fresh
// folder: what the README says shows (captions, values in a saved file, the questions asked)
// is checked on the screen and in the files, and every window lies inside the screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include <qcustomplot.h>

#include "app/sim_bench.h"
#include "bench_walk.h"
#include "data/trace_file.h"
#include "diodearray/spectra_run.h"
#include "diodearray/ui/diode_array_window.h"
#include "graph/plot_slots.h"
#include "graph/ui/graph_widget.h"
#include "recipe_steps.h"
#include "test_paths.h"

namespace walk {
namespace {

// The lines of a printed page drawn in a colour (the traces; the frame, the ticks and the text
// are black or grey), read from the page turned into SVG by poppler's pdftocairo: each line's
// points in page units.
std::vector<std::vector<QPointF>> ColouredLines(const std::string& pdf) {
  std::vector<std::vector<QPointF>> lines;
  const std::string svg = pdf + ".svg";
  QProcess convert;
  convert.start(QStringLiteral("pdftocairo"),
                {QStringLiteral("-svg"), QString::fromStdString(pdf), QString::fromStdString(svg)});
  if (!convert.waitForFinished(Allowance(Wait::Step)) || convert.exitCode() != 0) return lines;
  std::ifstream in(svg);
  const QString text = QString::fromStdString(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  static const QRegularExpression path(
      QStringLiteral(R"re(<path style="[^"]*stroke:rgb\(([\d.]+)%,([\d.]+)%,([\d.]+)%\)[^"]*" d="([^"]*)")re"));
  for (auto m = path.globalMatch(text); m.hasNext();) {
    const auto found = m.next();
    const double r = found.captured(1).toDouble(), g = found.captured(2).toDouble(),
                 b = found.captured(3).toDouble();
    if (std::max({r, g, b}) - std::min({r, g, b}) < 5) continue;
    std::vector<QPointF> points;
    const QStringList words = found.captured(4).split(' ', Qt::SkipEmptyParts);
    for (qsizetype k = 0; k + 2 < words.size(); ++k) {
      if (words[k] != "M" && words[k] != "L") continue;
      points.emplace_back(words[k + 1].toDouble(), words[k + 2].toDouble());
      k += 2;
    }
    lines.push_back(std::move(points));
  }
  return lines;
}

// The shot recipe up to its saved record; `end` then leaves shot mode.
void ShotWalk(BenchWalk& w, User& u, bool end) {
  {
    Install(u, {"External device", "Use stopped flow"});
    SetUpKinetics(u, {"cTrigger"});
    // The toolbar's buttons wrap onto rows, whole, on any screen.
    ExpectWholeCaptions(u, Named("Toolbar"));
    u.tick(Named("cSingleShot", "Graph3"));
    u.click(Named("brun", "Graph3"));
    u.waitFor(
        [] {
          auto* l = qobject_cast<QLabel*>(Locate(Find::Named("AcqState", "Graph3")));
          return l && l->text() == "Waiting for Trigger";
        },
        "the kinetics window to wait for its trigger");

    LoadShotProgram(u);
    ExpectWholeCaptions(u, Named("Toolbar"));
    FireShot(u);
    // One record: the run ends with it, and its File menu saves it.
    const data::TraceData t = SaveActiveTrace(w, u, "shot.fxw");
    // The rise from 0.1 V to about 3.1 V at 25 s-1, from the trigger on.
    ASSERT_GT(t.Count, 20);
    EXPECT_NEAR(t.Y[1], 0.1, 0.1);
    EXPECT_NEAR(t.Y[t.Count], 3.1, 0.1);
    double worst = 0;
    for (int i = 1; i <= t.Count; ++i) {
      const double expected = 0.1 + 3.0 * (1 - std::exp(-25 * t.X[i]));
      worst = std::max(worst, std::abs(t.Y[i] - expected));
    }
    EXPECT_LT(worst, 0.15) << "the record is not the rise of 25 s-1";

    if (!end) return;
    // End leaves shot mode; the editor stays on the screen.
    u.click(Named("Exitbutton"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) == nullptr; }, "shot mode to end");
    u.waitFor([] { return Locate(Find::Named("Prgstd")) != nullptr; }, "the editor after End");
    u.settle();
    // No longer above every window, the editor leaves in sight the shot just recorded and the
    // analysis window opened next.
    u.see(Named("CWGraph1", "Graph3"));
    u.menuItem("&Analysis");
    u.waitForControl(Named("Graph1"));
    u.see(Named("CWGraph1", "Graph1"));
  }
}

TEST_F(BenchWalk, Shot) {
  run({}, [&](User& u) { ShotWalk(*this, u, false); });
}

TEST_F(BenchWalk, ShotThenEnd) {
  run({}, [&](User& u) { ShotWalk(*this, u, true); });
}

// The shot's rise zoomed by dragging across the analysis graph (Zoom, then 0.05-0.3 s and
// 1.0-2.5 V): the axis boxes follow; printed to PDF, the trace leaves through the top of the frame
// as the screen clips it, and nothing of it runs along the frame.
void ZoomAndPrint(BenchWalk& w, User& u) {
  const Find plot = Named("plotArea", "Graph1");
  u.waitForControl(plot);
  u.click(Named("Zoom"));
  const auto at = [&](double x, double y) {
    return Gui<QPoint>([&] {
      auto* p = qobject_cast<QCustomPlot*>(Locate(Find::Named("plotArea", "Graph1")));
      if (!p) return QPoint();
      return QPoint(qRound(p->xAxis->coordToPixel(x)), qRound(p->yAxis->coordToPixel(y)));
    });
  };
  u.drag(plot, at(0.05, 2.5), at(0.3, 1.0));
  const auto box = [&](const char* name) {
    return u.text(Named(name, "Graph1")).trimmed().replace(',', '.').toDouble();
  };
  u.waitFor([&] { return std::abs(box("TextXmax") - 0.3) < 0.01; }, "the X axis box to read 0.3");
  EXPECT_NEAR(box("TextXmin"), 0.05, 0.01);
  EXPECT_NEAR(box("TextYmin"), 1.0, 0.05);
  EXPECT_NEAR(box("TextYmax"), 2.5, 0.05);

  // The ticks the screen shows, to be printed at the same values.
  const std::set<double> screenTicks = Gui<std::set<double>>([] {
    std::set<double> ticks;
    auto* p = qobject_cast<QCustomPlot*>(Locate(Find::Named("plotArea", "Graph1")));
    if (!p) return ticks;
    for (QCPAxis* axis : {p->xAxis, p->yAxis}) {
      for (const QString& label : axis->tickVectorLabels())
        if (!label.trimmed().isEmpty()) ticks.insert(label.trimmed().toDouble());
    }
    return ticks;
  });
  // Print Graph asks what to print, then, with no printer, where to write the PDF.
  u.menu({"&File", "&Print Graph..."});
  u.waitForControl(Named("PrintG"));
  u.tick(Captioned("Graph only", "PrintG"));
  u.tick(Captioned("Color", "PrintG"));
  u.click(Captioned("OK", "PrintG"));
  u.waitForControl(Named("fileNameEdit"));
  // A name in the folder the dialog opens in (the program's): a whole path would open the
  // completer's list of folders over the dialog's buttons.
  const std::string pdf = w.file("zoom.pdf");
  u.type(Named("fileNameEdit"), "zoom.pdf", true);
  u.waitFor([&] { return std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0; },
            "the PDF file");
  // The page's numbers are the screen's ticks.
  std::set<double> printedTicks;
  {
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    text.waitForFinished(Allowance(Wait::Step));
    static const QRegularExpression number(QStringLiteral(R"((?<![\w.])-?\d+(\.\d+)?(?![\w.]))"));
    for (auto m = number.globalMatch(QString::fromUtf8(text.readAllStandardOutput())); m.hasNext();)
      printedTicks.insert(m.next().captured(0).toDouble());
  }
  EXPECT_EQ(printedTicks, screenTicks) << "the printed ticks are not the screen's";
  // The rise leaves through the top of the frame: nothing of it runs level along an edge.
  const std::vector<std::vector<QPointF>> lines = ColouredLines(pdf);
  ASSERT_FALSE(lines.empty()) << "no trace on the printed page";
  double left = 1e9, right = -1e9, level = 0;
  for (const auto& line : lines) {
    for (std::size_t k = 0; k < line.size(); ++k) {
      left = std::min(left, line[k].x());
      right = std::max(right, line[k].x());
      if (k > 0 && std::abs(line[k].y() - line[k - 1].y()) < 0.01)
        level += std::abs(line[k].x() - line[k - 1].x());
    }
  }
  EXPECT_LT(level, 0.02 * (right - left))
      << "the printed trace runs level along the frame over " << level << " of " << right - left;
}

// The shot's record and its fit: Analysis sends the record to an analysis window, where it is
// zoomed and printed (ZoomAndPrint); then Tools > Multi-Exponential > Simplex fits one
// exponential: Init's estimate, Start, and Fit draws the curve: the rate of 25 s-1 and the rise of
// 3 V.
TEST_F(BenchWalk, ShotFit) {
  run({}, [&](User& u) {
    ShotWalk(*this, u, false);
    u.menuItem("&Analysis");
    u.waitForControl(Named("Graph1"));
    ZoomAndPrint(*this, u);
    u.menu({"&Tools", "&Multi-Exponential", "&Simplex"});
    u.waitForControl(Named("bFit", "Simplex"));
    // Init asks for the starting parameters: an estimate of one exponential.
    u.click(Named("bInit", "Simplex"));
    u.waitForControl(Named("bOK", "SimplexStart"));
    u.tick(Named("OptAuto", "SimplexStart"));
    EXPECT_EQ(u.text(Named("PanelOrder", "SimplexStart")), "1");
    u.click(Named("bOK", "SimplexStart"));
    u.waitFor([] { return !Locate(Find::Named("SimplexStart")); }, "the starting parameters");
    // Start runs the simplex from there; Fit draws its curve.
    u.click(Named("bStart", "Simplex"));
    const auto shown = [&](const char* box) {
      bool ok = false;
      const double v = u.text(Named(box, "Simplex")).trimmed().replace(',', '.').toDouble(&ok);
      return ok ? v : std::nan("");
    };
    // The run shows its values as it goes; what counts is where it ends: Start raised again
    // and the sum of squares shown.
    u.waitFor(
        [] {
          auto* start = qobject_cast<QAbstractButton*>(Locate(Find::Named("bStart", "Simplex")));
          auto* sum = qobject_cast<QLabel*>(Locate(Find::Named("PanelChi2", "Simplex")));
          return start && !start->isChecked() && sum && !sum->text().trimmed().isEmpty();
        },
        "the fit to end", Wait::Instrument);
    EXPECT_NEAR(shown("tK_1"), 25, 0.5) << "the rise's rate";
    EXPECT_NEAR(std::abs(shown("tAmpl_1")), 3.0, 0.1) << "the rise's amplitude";
    u.waitForControl(Named("bFit", "Simplex"));
    u.click(Named("bFit", "Simplex"));
    u.settle();
    u.click(Named("bClose", "Simplex"));
    u.waitFor([] { return !Locate(Find::Named("Simplex")); }, "the fit window to close");
  });
}

// The ZEL-250's emission sweep from 300 to 600 nm at 2000 nm/min: a point per nanometre, the
// band peaking at 450 nm at about 3.2 V.
TEST_F(BenchWalk, Zel250Band) {
  run({}, [&](User& u) {
    Install(u, {"ZEL-250"});
    u.menu({"&Device", "Scanning spectrometer (ZEL-250)"});
    u.waitForControl(Named("gRun", "GraphSP"));
    u.click(Named("scanbutton"));
    u.waitForControl(Named("SetL250"));
    u.tick(Named("EmissionOpt", "SetL250"));
    u.type(Named("TextLowerEnd", "SetL250"), "300");
    u.type(Named("TextUpperEnd", "SetL250"), "600");
    u.choose(Named("ComboSpeed_0", "SetL250"), "2000");
    u.click(Named("OK", "SetL250"));
    u.waitFor([] { return !Locate(Find::Named("SetL250")); }, "the set-up to close");
    RunSpectrum(u);
    const data::TraceData t = SaveActiveTrace(*this, u, "band.fxw", "Save As");
    EXPECT_EQ(t.Count, 301);
    EXPECT_NEAR(t.X[1], 300, 1);
    EXPECT_NEAR(t.X[t.Count], 600, 1);
    EXPECT_NEAR(PeakAt(t), 450, 2);
  });
}

// The ZEL-450's excitation scan from 300 to 400 nm: the band at 350 nm.
TEST_F(BenchWalk, Zel450Excitation) {
  run({}, [&](User& u) {
    InstallZel450(u);
    u.menu({"&Device", "Scanning spectrometer (ZEL-450)"});
    u.waitForControl(Named("gRun", "GraphSP"), Wait::Instrument);
    u.click(Named("scanbutton"));
    u.waitForControl(Named("SetL250"));
    u.tick(Named("ExcitationOpt", "SetL250"));
    u.type(Named("TextLowerEnd", "SetL250"), "300");
    u.type(Named("TextUpperEnd", "SetL250"), "400");
    u.click(Named("OK", "SetL250"));
    u.waitFor([] { return !Locate(Find::Named("SetL250")); }, "the set-up to close");
    RunSpectrum(u);
    const data::TraceData t = SaveActiveTrace(*this, u, "excitation.fxw", "Save As");
    EXPECT_NEAR(t.X[1], 300, 1);
    EXPECT_NEAR(t.X[t.Count], 400, 1);
    EXPECT_NEAR(PeakAt(t), 350, 2);
  });
}

// The chart recorder with the ZEL-450: the level follows the wavelengths of the main window's
// Ex box, about 3.1 V at 350 nm (emission at 450 nm).
TEST_F(BenchWalk, Chart) {
  run({}, [&](User& u) {
    InstallZel450(u);
    u.type(Named("TextWave_0", "Framespectro"), "350", true);
    u.menu({"&Device", "&Chart Recorder"});
    u.waitForControl(Named("brun", "Graph5"), Wait::Instrument);
    u.click(Named("brun", "Graph5"));
    u.pause(3000);
    u.click(Named("bstop", "Graph5"));
    u.waitForControl(Named("brun", "Graph5"));
    const data::TraceData t = SaveActiveTrace(*this, u, "chart.fxw", "Save As...");
    ASSERT_GT(t.Count, 2);
    EXPECT_NEAR(t.Y[t.Count], 3.1, 0.15);
  });
}

// The Peltier probe's time, shortened: the bench's thermal model let run for that many seconds
// at once (its own timer runs it on the real clock besides).
void LetPeltierRun(User& u, int seconds) {
  OnGui([seconds] {
    for (int i = 0; i < seconds; ++i) app::StepSimBenchPeltier(1.0);
  });
}

double Measure(User& u) {
  bool ok = false;
  const double value = u.text(Named("tmeas", "TempReg")).trimmed().replace(',', '.').toDouble(&ok);
  return ok ? value : -1000;
}

// The Peltier controller with the External device: opening its window sends 20 °C; a Reference
// of 40 is reached within about three minutes; a ramp from 20 to 30 °C by 2 made by Sequence >
// Create runs, and Measure follows its first set-point.
TEST_F(BenchWalk, Peltier) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Peltier temperature controller"});
    u.menu({"&Device", "&Peltier temperature controller"});
    u.waitForControl(Named("tref", "TempReg"));
    u.type(Named("tref", "TempReg"), "40", true);
    LetPeltierRun(u, 180);
    u.waitFor([&] { return std::abs(Measure(u) - 40) < 0.5; }, "Measure to read 40 °C", Wait::Step);

    u.menu({"&Sequence", "&Create"}, "TempReg");
    u.waitForControl(Named("tstart", "TempReg"));
    u.type(Named("tstart", "TempReg"), "20");
    u.type(Named("tstop", "TempReg"), "30");
    u.type(Named("tstep", "TempReg"), "2");
    u.type(Named("tdur", "TempReg"), "60");
    u.click(Named("Commandok", "TempReg"));
    // Six phases: 20, 22, ... 30 °C, a minute each.
    for (int phase = 1; phase <= 6; ++phase) {
      const std::string row = std::to_string(phase - 1);
      EXPECT_EQ(u.text(Find::Named(QString::fromStdString("Temper_" + row), "TempReg")).toDouble(),
                18 + 2 * phase)
          << "phase " << phase;
      EXPECT_EQ(u.text(Find::Named(QString::fromStdString("time_" + row), "TempReg")).toInt(), 60)
          << "phase " << phase;
    }
    u.click(Named("brun", "TempReg"));
    LetPeltierRun(u, 180);
    u.waitFor([&] { return std::abs(Measure(u) - 20) < 0.5; }, "Measure to follow the ramp",
              Wait::Step);
  });
}

// The points a J-810 record holds (its later points, never measured, hold none) all stand at the
// instrument's DC level of 0.44 V.
void ExpectDcLevel(const data::TraceData& t) {
  int measured = 0, off = 0;
  double offValue = 0;
  for (int i = 1; i <= t.Count; ++i) {
    if (std::abs(t.Y[i]) < 1e-100) continue;
    ++measured;
    if (std::abs(t.Y[i] - 0.44) > 0.02) {
      ++off;
      offValue = t.Y[i];
    }
  }
  EXPECT_GT(measured, 0) << "no point measured";
  EXPECT_EQ(off, 0) << "points away from the DC level of 0.44 V, one at " << offValue << " V";
}

// The J-810 installed; the kinetics window's set-up with channel 2 ticked, and Trigger as asked.
void OpenJ810Kinetics(User& u, const std::vector<const char*>& devices, bool trigger) {
  Install(u, devices);
  if (trigger)
    SetUpKinetics(u, {"CN_2", "cTrigger"});
  else
    SetUpKinetics(u, {"CN_2"}, {"cTrigger"});
}

// J-810 kinetics: channel 2 ticked, Run draws the instrument's DC level (0.44 V); Stop Now
// ends the run at once.
TEST_F(BenchWalk, J810) {
  run({"--sim-bench-j810"}, [&](User& u) {
    OpenJ810Kinetics(u, {"J-810 ( serial acquisition )"}, false);
    u.click(Named("brun", "Graph3"));
    u.waitForControl(Named("bstopnow", "Graph3"));
    u.pause(1500);
    u.click(Named("bstopnow", "Graph3"));
    u.waitForControl(Named("brun", "Graph3"), Wait::Moment);
    ExpectDcLevel(SaveActiveTrace(*this, u, "j810.fxw"));
  });
}

// The J-810 triggered by a shot: with Trigger and Single Shot ticked, Run arms the instrument
// ("Waiting for Trigger"); the shot's synchro line starts its measurement, whose points are the
// DC level, and the record ends the run.
TEST_F(BenchWalk, J810Triggered) {
  run({"--sim-bench-j810"}, [&](User& u) {
    OpenJ810Kinetics(u, {"J-810 ( serial acquisition )", "Use stopped flow"}, true);
    u.tick(Named("cSingleShot", "Graph3"));
    u.click(Named("brun", "Graph3"));
    const auto state = [] {
      auto* l = qobject_cast<QLabel*>(Locate(Find::Named("AcqState", "Graph3")));
      return l ? Plain(l->text()) : QString();
    };
    u.waitFor([&] { return state() == "Waiting for Trigger"; },
              "the kinetics window to wait for its trigger");
    LoadShotProgram(u);
    EXPECT_EQ(state(), "Waiting for Trigger") << "the J-810 did not wait for the shot";
    FireShot(u);
    u.waitForControl(Named("brun", "Graph3"), Wait::Instrument);
    ExpectDcLevel(SaveActiveTrace(*this, u, "j810-shot.fxw"));
  });
}

// A triggered diode-array series: the window boots the simulated spectrometer from the boot
// files of the starting folder and opens in the 3-D view, whose dark and reference frames are
// greyed; in the 2-D view, with Trigger ticked, Run waits, a shot from the shot control
// triggers it, and the series is shown without a question.
TEST_F(BenchWalk, DiodeArrayTriggered) {
  run({}, [&](User& u) {
    Install(u, {"ORVEX diode array", "Use stopped flow"}, false);
    // The spectrometer's configuration opens after the installation: its defaults are the
    // bench's.
    u.click(Named("OK", "ConfigDAD"));
    u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
    u.menu({"&Device", "&Diode Array Spectrometer"});
    u.waitForControl(Named("brun", "GraphDAD"), Wait::Instrument);
    EXPECT_FALSE(
        Gui<bool>([] { return Locate(Find::Named("Framedark", "GraphDAD"))->isEnabled(); }));
    EXPECT_FALSE(
        Gui<bool>([] { return Locate(Find::Named("Frameref", "GraphDAD"))->isEnabled(); }));
    // The series is looked at in the 2-D view: the 3-D view's first drawing, on the software
    // OpenGL of a virtual display, holds the program for up to a minute.
    u.click(Named("CommandD", "GraphDAD"));
    u.waitForControl(Named("Framedark", "GraphDAD"));
    u.click(Named("scanbutton"));
    u.waitForControl(Named("SetupDAD"));
    u.tick(Named("ctrigger", "SetupDAD"));
    u.type(Named("Textinttime", "SetupDAD"), "2");
    u.type(Named("Textmeas_1", "SetupDAD"), "20");
    u.click(Named("bOK", "SetupDAD"));
    u.waitFor([] { return !Locate(Find::Named("SetupDAD")); }, "the set-up to close");
    LoadShotProgram(u);
    u.click(Named("brun", "GraphDAD"));
    const auto running = [] {
      QWidget* run = Locate(Find::Named("brun", "GraphDAD"));
      return run && !run->isEnabled();
    };
    u.waitFor(
        [] {
          auto* l = qobject_cast<QLabel*>(Locate(Find::Named("AcqState", "GraphDAD")));
          return l && Plain(l->text()) == diodearray::kWaitingForTrigger;
        },
        "the series to wait for its trigger", Wait::Step);
    EXPECT_TRUE(Gui<bool>(running));
    FireShot(u);
    // A triggered run shows the series it recorded (its first spectrum drawn over the
    // detector's pixels) and waits for the next shot: Run stays locked until Stop Now.
    const auto shownAndRearmed = [] {
      auto* w = dynamic_cast<diodearray::GraphDAD*>(Locate(Find::Named("GraphDAD")));
      auto* state = qobject_cast<QLabel*>(Locate(Find::Named("AcqState", "GraphDAD")));
      auto* g = dynamic_cast<graph::GraphWidget*>(Locate(Find::Named("CWGraph1", "GraphDAD")));
      return w && state && g && w->Data().SpectraCount == 20 &&
             Plain(state->text()) == diodearray::kWaitingForTrigger &&
             g->plotCount() > graph::kMarkerPlot && g->plotPointCount(graph::kMarkerPlot + 1) > 100;
    };
    u.waitFor(shownAndRearmed, "the series to be shown", Wait::Instrument);
    u.click(Named("bstopnow", "GraphDAD"));
    u.waitFor([&] { return !running(); }, "Stop Now to end the run", Wait::Step);
    EXPECT_TRUE(u.boxesShown().empty()) << u.boxesShown().front().toStdString();
  });
}

// The QTR-200 installed for the session by --sim-qtr200: Device > Transient Recorder opens its
// connection panel, which connects ("Connection OK") and readies its channel ("Channel Ready");
// its OK opens the measurement window in the kinetics window's place.
TEST_F(BenchWalk, Impedance) {
  run({"--sim-qtr200"}, [&](User& u) {
    ConnectQtr200(u);
    EXPECT_TRUE(u.visible(Named("Framedcond", "Graph3")));
  });
}

}  // namespace
}  // namespace walk
