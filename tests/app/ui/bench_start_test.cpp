// The program started with the simulated bench as its main starts it, in a folder of its own: the
// instruments on the board are there before start-up looks for them, the diode array's boot files
// are in the starting folder, and what the bench installs for the session shows in the menus.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <cstdlib>
#include <filesystem>

#include "app/sim_bench.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "core/installed_devices.h"
#include "msgbox_answerer.h"
#include "program_session.h"
#include "sim/diode_array_boot_files.h"
#include "spectro/spectro_state.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

class BenchStartTest : public fxtest::ProgramSessionTest {
 protected:
  void TearDown() override {
    app::StopSimBench();
    ProgramSessionTest::TearDown();
    unsetenv("FLUXORA_COM2");
  }

  // The settings an earlier session left: the profile's installed devices.
  void installed(std::int32_t devices, bool useBoard) {
    fs::create_directory(dir.file("FXSYS"));
    fxtest::WriteBytes(dir.file("FXSYS/fluxora.ini"),
                       std::string("[Install]\r\nUseBoard=") + (useBoard ? "-1" : "0") +
                           "\r\nDevices=" + std::to_string(devices) + "\r\n");
  }

  bool startWith(const std::vector<std::string>& arguments) {
    return app::StartProgram(arguments, {dir.path().string(), "", lockDir.path().string()});
  }

  fxtest::MsgBoxAnswerer boxes;
};

// A restart with the ZEL-450 installed: its start-up finds the bench's DEK-450 on set 1 and
// DEK-250 on set 2, as the session that installed it did.
TEST_F(BenchStartTest, ARestartWithTheZel450FindsTheBenchDetectors) {
  installed(core::kZel450Device | core::kStoppedFlowDevice, true);
  ASSERT_TRUE(startWith({"fxqtr200", "--sim-bench"}));
  ASSERT_EQ(core::gZel450Installed, -1);
  EXPECT_EQ(spectro::gDekSetPresent.Dek450OnSet1, -1);
  EXPECT_EQ(spectro::gDekSetPresent.Dek250OnSet1, 0);
  EXPECT_EQ(spectro::gDekSetPresent.Dek250OnSet2, -1);
  EXPECT_TRUE(boxes.shown().empty());
}

// Wherever the bench starts, the diode array's boot files are there; a file of the user's is
// kept.
TEST_F(BenchStartTest, TheBootFilesAreInTheStartingFolder) {
  fxtest::WriteBytes(dir.file("pxb4.btl"), "the user's own");
  ASSERT_TRUE(startWith({"fxqtr200", "--sim-bench"}));
  const auto names = sim::DiodeArrayBootFileNames();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    EXPECT_TRUE(fs::is_regular_file(dir.file(name))) << name;
    if (name == "pxb4.btl") continue;
    // The simulator's own files of the source tree, byte for byte.
    EXPECT_TRUE(fxtest::ReadBytes(dir.file(name)) ==
                fxtest::ReadBytes(fxtest::FixturePath("../../sim/diode_array/boot/" + name)))
        << name;
  }
  EXPECT_EQ(fxtest::ReadBytes(dir.file("pxb4.btl")), "the user's own");
}

// --sim-qtr200 installs the conductimeter for the session: the Device menu offers its window at
// once, and the Device button names it.
TEST_F(BenchStartTest, TheSessionsConductimeterHasItsDeviceMenu) {
  ASSERT_TRUE(startWith({"fxqtr200", "--sim-bench", "--sim-qtr200"}));
  app::startMDI* main = app::startMDI::instance();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(core::gConductimeterInstalled, -1);
  auto* device = main->findChild<QMenu*>("mDevice");
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->menuAction()->isVisible());
  auto* kinetics = main->findChild<QAction*>("mKinetics");
  ASSERT_NE(kinetics, nullptr);
  EXPECT_TRUE(kinetics->isVisible());
  auto* button = main->findChild<QWidget*>("control");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
}

}  // namespace
