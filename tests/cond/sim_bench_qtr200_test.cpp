// The simulated bench with the conductimeter: the potentiostat simulator on 127.0.0.1, the
// library pointed at it, the settings and technique files the bench leaves in the settings
// folder, and a firmware load and a protocol through the program's link.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/sim_bench.h"
#include "core/installed_devices.h"
#include "tests/cond/cond_fixture.h"

namespace cond {
namespace {

using fxtest::CondLinkTest;

TEST_F(CondLinkTest, BenchOptionInstallsTheConductimeterOnTheLoopbackSimulator) {
  core::ResetInstalledDevices();
  ASSERT_TRUE(app::SimBenchQtr200Requested({"fxqtr200", "--sim-bench", "--sim-qtr200"}));
  EXPECT_FALSE(app::SimBenchQtr200Requested({"fxqtr200", "--sim-bench"}));
  std::remove(dir.file("eisp.ecc").c_str());  // the bench writes its own where none is
  std::remove(dir.file("vorlex_eis.ecc").c_str());
  ASSERT_TRUE(app::StartSimBench(true));
  EXPECT_TRUE(core::gConductimeterInstalled);
  EXPECT_EQ(fxtest::ReadBytes(dir.file("vorlex_eis.ecc")), sim::benchTechniqueFile(123));
  SetPtx2LibraryPath(fxtest::kPtx2Module);
  LoadConductimetrySettings();
  const ConductimetrySettings& s = gConductimetrySettings;
  EXPECT_EQ(s.IP, "127.0.0.1");
  ConnectPotentiostat();
  EXPECT_EQ(gConductimeterConnected, 1);
  EXPECT_EQ(gConductimeterChannelState, 1);
  std::uint8_t selection[8] = {1};
  std::int32_t results[8] = {};
  EXPECT_EQ(cond::Ptx2_LoadFirmware(selection, results, 8, 0, 1), 0);
  FillZpotParams();
  const auto params = ToProtocolParams(gZpotParams.data(), kZpotParamCount);
  const std::string file = TechniqueFilePath(s.zpot_file);
  EXPECT_EQ(file, dir.file("eisp.ecc"));
  EXPECT_EQ(cond::Ptx2_LoadProtocol(0, file.c_str(), std::uint8_t(file.size()), params.data(),
                                    kZpotParamCount, 1, 1),
            0);
  Ptx2_Disconnect();
  app::StopSimBench();
  unsetenv("FLUXORA_COM2");  // the controller's port the bench named
  core::ResetInstalledDevices();
}

}  // namespace
}  // namespace cond
