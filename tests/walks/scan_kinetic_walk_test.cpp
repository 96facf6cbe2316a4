// Scan-kinetic mode walked as the README tells it: the stopped flow installed with the ZEL-450,
// Record in the set-up takes the reference spectrum, Start asks for a mixing program loaded for
// shots, then fires one shot per wavelength of the set-up's range, and Analysis sends the data
// set to an analysis window, whose saved file holds one rise per wavelength.

#include <gtest/gtest.h>

#include <QLabel>
#include <QRect>
#include <QWidget>

#include <filesystem>
#include <string>

#include "bench_walk.h"
#include "data/data3d.h"
#include "recipe_steps.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"

namespace walk {
namespace {

// The four axis boxes of the scan-kinetic window: X min, X max, Y min and Y max.
std::string AxisBoxes(User& u) {
  QStringList boxes;
  for (const char* box : {"TextXmin", "TextXmax", "TextYmin", "TextYmax"})
    boxes << u.text(Named(box, "Graphgk"));
  return boxes.join(" | ").toStdString();
}

// What the window and the shot control show of a run (its wavelength, its shot, its state and
// the controller's), and where the controller's poll stands: for a run that does not end.
std::string RunShown() {
  QStringList shown;
  for (const char* label : {"Labelcurwave", "Labelshots", "AcqState", "status"}) {
    auto* l = qobject_cast<QLabel*>(Locate(Find::Named(label)));
    shown << QString::fromLatin1(label) + " \"" + (l ? l->text() : QStringLiteral("-")) + '"';
  }
  ucn::ShotController& c = ucn::Shots();
  const ucn::ShotControlState& control = ucn::ShotControlOf(c);
  shown << QStringLiteral(
               "the controller's shot state %1, running %2, automatic %3, shots left %4, a shot "
               "asked %5, the run's shot pending %6, its hold-off %7")
               .arg(static_cast<int>(c.shotState()))
               .arg(c.running())
               .arg(c.autoMode())
               .arg(c.shotsLeft())
               .arg(c.firePending())
               .arg(control.GlobalShotPending)
               .arg(control.PollHoldOff);
  return shown.join(", ").toStdString();
}

bool Running() {
  QWidget* start = Locate(Find::Named("brun", "Graphgk"));
  return start && !start->isEnabled();
}

// The analysis window's data set, saved by its File > Save As and read back.
data::Data3D SaveDataSet(const BenchWalk& w, User& u, const std::string& name) {
  u.menu({"&File", "Sa&ve As..."});
  u.waitForControl(Named("SaveFile"));
  u.type(Named("Filesnames", "SaveFile"), QString::fromStdString(w.file(name)));
  u.click(Named("OK", "SaveFile"));
  u.waitFor([&] { return std::filesystem::exists(w.file(name)); }, "the file " + name);
  if (u.visible(Named("SaveFile"))) u.click(Named("Cancel", "SaveFile"));
  u.waitFor([] { return !Locate(Find::Named("SaveFile")); }, "the save dialog to close");
  data::Data3D set;
  std::string timeUnit, valueUnit;
  if (!data::Read3DFile(w.file(name), set, timeUnit, valueUnit))
    throw WalkStopped("the saved data set cannot be read: " + name);
  return set;
}

TEST_F(BenchWalk, ScanKinetic) {
  run({}, [&](User& u) {
    InstallZel450(u, {"Use stopped flow"});
    u.menu({"&Device", "&Global Mode"});
    u.waitForControl(Named("brun", "Graphgk"), Wait::Instrument);
    // The set-up's first range: 250 to 500 nm by 10 nm, one shot each.
    EXPECT_EQ(u.text(Named("Labelshots", "Graphgk")).toStdString(), "26");
    const std::string kineticsAxes = AxisBoxes(u);

    // A shorter range, 340 to 360 nm by 10 nm, and its reference spectrum.
    u.click(Named("scanbutton"));
    u.waitForControl(Named("Setupgk"));
    EXPECT_EQ(Plain(u.text(Named("Labelrefsp", "Setupgk"))).toStdString(), "Empty");
    u.type(Named("Textbegin", "Setupgk"), "340");
    u.type(Named("Textend", "Setupgk"), "360");
    u.type(Named("Textstep", "Setupgk"), "10");
    const auto setUpFrame = [] {
      QWidget* setUp = Locate(Find::Named("Setupgk"));
      return setUp ? setUp->window()->frameGeometry() : QRect();
    };
    const QRect beforeRecord = Gui<QRect>(setUpFrame);
    u.click(Named("Commandrecord", "Setupgk"));
    u.waitFor(
        [] {
          auto* range = qobject_cast<QLabel*>(Locate(Find::Named("Labelrefsp", "Setupgk")));
          return range && Plain(range->text()) == "340-360 nm";
        },
        "the reference spectrum from 340 to 360 nm", Wait::Instrument);
    u.settle();
    // Back from Record at the size and place it had: a second click there hits what it did.
    const QRect afterRecord = Gui<QRect>(setUpFrame);
    EXPECT_EQ(afterRecord, beforeRecord)
        << "the set-up came back at " << afterRecord.x() << ',' << afterRecord.y() << ' '
        << afterRecord.width() << 'x' << afterRecord.height() << ", from " << beforeRecord.x()
        << ',' << beforeRecord.y() << ' ' << beforeRecord.width() << 'x' << beforeRecord.height();
    u.click(Named("bOK", "Setupgk"));
    u.waitFor([] { return !Locate(Find::Named("Setupgk")); }, "the set-up to close");
    // The reference is shown while it is recorded; then the axes are the kinetics' again.
    EXPECT_EQ(AxisBoxes(u), kineticsAxes) << "the axes after Record";
    EXPECT_EQ(u.text(Named("Labelshots", "Graphgk")).toStdString(), "3");

    // No mixing program loaded for shots: Start refuses.
    u.click(Named("brun", "Graphgk"));
    EXPECT_EQ(u.answer("OK").toStdString(), "UCN must be ready for shots");
    EXPECT_FALSE(Gui<bool>(Running));

    LoadShotProgram(u);
    u.click(Named("brun", "Graphgk"));
    u.waitFor(Running, "the run to start", Wait::Step);
    try {
      u.waitFor([] { return !Running(); }, "the three shots", Wait::Run);
    } catch (const WalkStopped& stopped) {
      throw WalkStopped(std::string(stopped.what()) + "; the run shows " +
                        Gui<std::string>(RunShown));
    }
    EXPECT_EQ(u.text(Named("Labelshots", "Graphgk")).toStdString(), "3/3");

    u.menuItem("&Analysis");
    u.waitForControl(Named("Graph1"), Wait::Instrument);
    const data::Data3D set = SaveDataSet(*this, u, "scan.fx3");
    ASSERT_EQ(set.wavelengthCount(), 3u);
    ASSERT_GT(set.timeCount(), 10u);
    const std::size_t last = set.timeCount() - 1;
    double height[3];
    for (std::size_t w = 0; w < 3; ++w) {
      EXPECT_NEAR(set.Wavelengths[w], 340 + 10.0 * static_cast<double>(w), 0.01);
      EXPECT_NEAR(set.value(w, 0), 0.1, 0.1) << "the shot at " << set.Wavelengths[w] << " nm";
      height[w] = set.value(w, last) - set.value(w, 0);
    }
    // The rise is highest where the sample is excited best, at 350 nm (about 3.1 V there).
    EXPECT_NEAR(set.value(1, last), 3.1, 0.15) << "the shot at 350 nm";
    EXPECT_GT(height[1], height[0] + 0.1) << "the rise at 350 nm against 340 nm";
    EXPECT_GT(height[1], height[2] + 0.1) << "the rise at 350 nm against 360 nm";
  });
}

}  // namespace
}  // namespace walk
