// The program started with the simulated bench as its main starts it, in a folder of its own: the
// instruments on the board are there before start-up looks for them, the diode array's boot files
// are in the starting folder, and what the bench installs for the session shows in the menus.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/sim_bench.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "core/installed_devices.h"
#include "msgbox_answerer.h"
#include "platform/ini_file.h"
#include "platform/safe_write.h"
#include "program_session.h"
#include "sim/diode_array_boot_files.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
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
    return app::StartProgram(*bench, arguments, {dir.path().string(), "", lockDir.path().string()});
  }

  fxtest::MsgBoxAnswerer boxes;
};

// A restart with the ZEL-450 installed: its start-up finds the bench's DEK-450 on set 1 and
// DEK-250 on set 2, as the session that installed it did.
TEST_F(BenchStartTest, ARestartWithTheZel450FindsTheBenchDetectors) {
  installed(core::kZel450Device | core::kStoppedFlowDevice, true);
  ASSERT_TRUE(startWith({"fxqtr200", "--sim-bench"}));
  ASSERT_EQ(core::gZel450Installed, -1);
  const spectro::DekSetPresence found = bench->spectrometers().detectorSets();
  EXPECT_EQ(found.Dek450OnSet1, -1);
  EXPECT_EQ(found.Dek250OnSet1, 0);
  EXPECT_EQ(found.Dek250OnSet2, -1);
  // Only the word that the profile's other sections were completed.
  for (const platform::MsgRequest& box : boxes.shown())
    EXPECT_THAT(box.text, ::testing::HasSubstr("restored to their default values"));
}

// The bench's options, as the README's recipes give them, name no file to load: start-up says
// nothing of them.
TEST_F(BenchStartTest, TheBenchOptionsAreNoFileToLoad) {
  ASSERT_TRUE(app::StartProgram(
      *bench, {"fxqtr200", "--sim-bench", "--sim-bench-j810", "--sim-titrator", "--sim-qtr200"},
      {dir.path().string(), std::nullopt, lockDir.path().string()}));
  for (const platform::MsgRequest& box : boxes.shown()) ADD_FAILURE() << box.text;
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

// Started in a folder whose name is not UTF-8, the bench puts the boot files in that folder.
TEST_F(BenchStartTest, TheBootFilesAreInAStartingFolderWhoseNameIsNotUtf8) {
  const std::string folder = dir.file("caf\xE9");
  fs::create_directory(folder);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  const bool started = app::StartProgram(*bench, {"fxqtr200", "--sim-bench"},
                                         {std::nullopt, "", lockDir.path().string()});
  fs::current_path(previous);
  ASSERT_TRUE(started);
  for (const std::string& name : sim::DiodeArrayBootFileNames())
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + name)) << name;
  EXPECT_TRUE(fs::is_directory(folder + "/FXSYS"));
}

// Saves of the conductimeter's settings file, told by the file each flush is for: the
// temporary file of fxcond.ini in the settings folder.
int gCondSaves = 0;
std::string gCondFolder;
int countCondSaves(int fd) {
  struct stat own {};
  std::error_code ec;
  if (::fstat(fd, &own) == 0 && S_ISREG(own.st_mode)) {
    for (const auto& e : fs::directory_iterator(gCondFolder, ec)) {
      struct stat named {};
      if (e.path().filename().string().rfind("fxcond.ini.~fx", 0) == 0 &&
          ::lstat(e.path().c_str(), &named) == 0 && named.st_ino == own.st_ino)
        ++gCondSaves;
    }
  }
  return ::fsync(fd);
}

// The session's conductimeter settings are written in one save of fxcond.ini.
TEST_F(BenchStartTest, TheConductimeterSettingsAreWrittenInOneSave) {
  gCondSaves = 0;
  gCondFolder = dir.file("FXSYS");
  platform::testing::SetFlushFunction(countCondSaves);
  const bool started = startWith({"fxqtr200", "--sim-bench", "--sim-qtr200"});
  platform::testing::SetFlushFunction(nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(gCondSaves, 1);
  std::string value;
  const std::string ini = dir.file("FXSYS/fxcond.ini");
  const struct {
    const char* key;
    const char* value;
  } keys[] = {{"IP", "127.0.0.1"}, {"zpot_file", "eisp.ecc"}, {"vorlex_file", "vorlex_eis.ecc"}};
  for (const auto& k : keys) {
    platform::GetPrivateProfileString("CMI", k.key, "", value, ini);
    EXPECT_EQ(value, k.value) << k.key;
  }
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
