// Steps that the README's recipes share, as a user takes them.

#include "recipe_steps.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_paths.h"

namespace walk {

Find Named(const char* name, const char* window) {
  return Find::Named(QString::fromUtf8(name), QString::fromUtf8(window));
}
Find Captioned(const char* caption, const char* window) {
  return Find::Captioned(QString::fromUtf8(caption), QString::fromUtf8(window));
}

std::function<void(const std::string&)> Fixture(const char* fixture, std::string name) {
  return [fixture, name = std::move(name)](const std::string& folder) {
    fxtest::WriteBytes(folder + "/" + name, fxtest::ReadBytes(fxtest::FixturePath(fixture)));
  };
}

// Option > Install > Device...: the boxes ticked, then OK.
// With `waitClose` false the walk goes on while the installation's OK still runs (it opens
// the ZEL-450's configuration).
void Install(User& u, const std::vector<const char*>& boxes, bool waitClose) {
  u.menu({"&Option", "&Install", "&Device..."});
  u.waitForControl(Named("InstallDevice"));
  for (const char* box : boxes) u.tick(Captioned(box, "InstallDevice"));
  u.click(Named("OK", "InstallDevice"));
  if (!waitClose) return;
  u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
}

// The row of a table whose header reads `header`.
int RowOf(User& u, const Find& table, const QString& header) {
  return Gui<int>([&] {
    auto* t = qobject_cast<QTableWidget*>(Locate(table));
    if (!t) return -1;
    for (int r = 0; r < t->rowCount(); ++r) {
      QTableWidgetItem* h = t->verticalHeaderItem(r);
      if (h && Plain(h->text()) == header) return r;
    }
    return -1;
  });
}

// The points of a two-column text trace file: x and y.
std::vector<std::pair<double, double>> ReadPoints(const std::string& path) {
  std::vector<std::pair<double, double>> points;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double x = 0, y = 0;
    if (fields >> x >> y) points.emplace_back(x, y);
  }
  return points;
}


// Saves the active graph window's traces by its File > Save As, under a name in the folder the
// program started in, and reads the file back.
data::TraceData SaveActiveTrace(const BenchWalk& w, User& u, const std::string& name,
                                const char* item) {
  u.menu({"&File", item});
  u.waitForControl(Named("SaveFile"));
  u.type(Named("Filesnames", "SaveFile"), QString::fromStdString(w.file(name)));
  u.click(Named("OK", "SaveFile"));
  u.waitFor([&] { return std::filesystem::exists(w.file(name)); }, "the file " + name);
  u.click(Named("Cancel", "SaveFile"));
  u.waitFor([] { return !Locate(Find::Named("SaveFile")); }, "the save dialog to close");
  data::TraceReadResult read = data::ReadTraceFile(w.file(name));
  if (!read.ok()) throw WalkStopped(read.message);
  return read.trace;
}

// The X of the highest point.
double PeakAt(const data::TraceData& t) {
  int top = 1;
  for (int i = 1; i <= t.Count; ++i)
    if (t.Y[i] > t.Y[top]) top = i;
  return t.X[top];
}

// The shot: External device and the stopped flow; the kinetics window waits for its trigger;
// the syringes come on line; a phase typed in the program editor, loaded by Shots > Multiple,
// fires from the shot control and the record shows the rise from 0.1 V to about 3.1 V.
// Syringes brings the controller on line and opens the jog window (closed again); Mixing
// Sequence opens the program editor, where a phase of 200 ms, 50 µl on syringes 1 and 2 and
// Synchro 1 turned On by a double click is typed; Shots > Multiple loads it for shots.
void LoadShotProgram(User& u, const char* load) {
  u.click(Named("bsyringes"));
  u.waitFor([] { return Locate(Find::Named("Manual")) != nullptr; }, "the jog window");
  EXPECT_EQ(u.text(Named("Devicestate")), "UCN On Line");
  u.click(Named("bClose", "Manual"));
  u.click(Named("bsequence"));
  const Find grid = Named("Grid1");
  u.waitForControl(grid);
  // 200 ms, 50 µl on syringes 1 and 2, and Synchro 1 turned On by a double click.
  u.typeCell(grid, RowOf(u, grid, "time (ms)"), 0, "200");
  u.typeCell(grid, RowOf(u, grid, "Syr. 1 (µl)"), 0, "50");
  u.typeCell(grid, RowOf(u, grid, "Syr. 2 (µl)"), 0, "50");
  u.doubleClickCell(grid, RowOf(u, grid, "Synchro 1"), 0);
  u.waitFor(
      [&] {
        auto* t = qobject_cast<QTableWidget*>(Locate(grid));
        QTableWidgetItem* item = t ? t->item(RowOf(u, grid, "Synchro 1"), 0) : nullptr;
        return item && item->text() == "On";
      },
      "Synchro 1 to read On", Wait::Moment);
  u.click(Named(load));
  u.waitFor([] { return Locate(Find::Named("FrameUCN")) != nullptr; }, "the shot control");
}

// Run in the shot control: "Running", then "Ready".
void FireShot(User& u) {
  u.waitForControl(Named("bUCNRun"));
  u.click(Named("bUCNRun"));
  u.waitFor(
      [] {
        return Plain(qobject_cast<QLabel*>(Locate(Find::Named("status")))->text()) == "Running";
      },
      "the shot control to read Running", Wait::Step);
  u.waitFor(
      [] { return Plain(qobject_cast<QLabel*>(Locate(Find::Named("status")))->text()) == "Ready"; },
      "the shot control to read Ready", Wait::Step);
}


// The ZEL-450 installed: the advanced configuration that opens measures the motor speed within
// seconds and shows the DEK-450 on set 1 and the DEK-250 on set 2; its OK closes it.
void InstallZel450(User& u, const std::vector<const char*>& others) {
  std::vector<const char*> boxes = {"ZEL-450"};
  boxes.insert(boxes.end(), others.begin(), others.end());
  Install(u, boxes, false);
  u.waitForControl(Named("ConfigZEL450"));
  u.waitFor([] { return !Locate(Find::Named("MotorSpeedProgress")); }, "the motor speed's measure",
            Wait::Step);
  EXPECT_EQ(Plain(u.text(Named("Labelms1", "ConfigZEL450"))), "DEK-450");
  EXPECT_EQ(Plain(u.text(Named("Labelms2", "ConfigZEL450"))), "DEK-250");
  u.click(Named("OK", "ConfigZEL450"));
  u.waitFor([] { return !Locate(Find::Named("ConfigZEL450")); }, "the configuration to close");
  u.waitFor([] { return !Locate(Find::Named("InstallDevice")); }, "the installation to close");
}

// Runs a spectrum in the spectra window and waits for its end.
void RunSpectrum(User& u) {
  u.click(Named("gRun", "GraphSP"));
  const auto running = [] {
    QWidget* run = Locate(Find::Named("gRun", "GraphSP"));
    return run && !run->isEnabled();
  };
  u.waitFor(running, "the scan to start", Wait::Step);
  u.waitFor([&] { return !running(); }, "the scan to end", Wait::Run);
}

void ConnectQtr200(User& u) {
  u.menu({"&Device", "&Transient Recorder (kinetics)"});
  u.waitForControl(Named("Setupcond"));
  u.waitFor(
      [] {
        auto* l = qobject_cast<QLabel*>(Locate(Find::Named("Labelconnect", "Setupcond")));
        return l && Plain(l->text()) == "Connection OK";
      },
      "\"Connection OK\"", Wait::Instrument);
  u.waitFor(
      [] {
        auto* l = qobject_cast<QLabel*>(Locate(Find::Named("Labelloaded", "Setupcond")));
        return l && Plain(l->text()) == "Channel Ready";
      },
      "\"Channel Ready\"", Wait::Instrument);
  u.click(Named("Command1", "Setupcond"));
  u.waitFor([] { return !Locate(Find::Named("Setupcond")); }, "the panel to close");
  u.waitForControl(Named("brun", "Graph3"), Wait::Instrument);
}

void ExpectWholeCaptions(User& u, const Find& area) {
  u.waitForControl(area);
  const std::vector<std::string> cut = Gui<std::vector<std::string>>([&] {
    std::vector<std::string> found;
    QWidget* root = Locate(area);
    if (!root) return found;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
      if (!b->isVisibleTo(root) || Plain(b->text()).isEmpty()) continue;
      if (b->width() < b->sizeHint().width())
        found.push_back(Plain(b->text()).toStdString() + " (" + std::to_string(b->width()) +
                        " px of " + std::to_string(b->sizeHint().width()) + ")");
    }
    return found;
  });
  for (const std::string& b : cut) ADD_FAILURE() << "a button's caption is cut: " << b;
}

void SetUpKinetics(User& u, const std::vector<const char*>& ticked,
                   const std::vector<const char*>& cleared) {
  u.menu({"&Device", "&Transient Recorder (kinetics)"});
  u.waitForControl(Named("brun", "Graph3"));
  u.click(Named("scanbutton"));
  u.waitForControl(Named("SetUp3"));
  for (const char* box : ticked) u.tick(Named(box, "SetUp3"));
  for (const char* box : cleared) u.tick(Named(box, "SetUp3"), false);
  u.click(Captioned("OK", "SetUp3"));
  u.waitFor([] { return !Locate(Find::Named("SetUp3")); }, "the set-up to close");
}

}  // namespace walk
