// The program's link to libptx2lib.so, bound by name, against the simulated potentiostat:
// connecting and checking the channel, a protocol loaded with the parameter tables, and a
// library that cannot be bound.

#include <gtest/gtest.h>

#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "cond/protocol_run.h"
#include "cond/ptx2lib_link.h"
#include "tests/cond/cond_fixture.h"

namespace cond {
namespace {

using fxtest::CondLinkTest;

TEST_F(CondLinkTest, ConnectsToTheTrimmedAddressAndFindsTheChannelReady) {
  startSim();
  loadSettings("IP=  127.0.0.1 \r\nChannel=3\r\n");
  ConnectPotentiostat();
  EXPECT_EQ(gConductimeterConnected, 1);
  EXPECT_EQ(gConductimeterChannelState, 1);
  EXPECT_EQ(connectionsOpened(), 1);
  // Connected already: only the channel is checked again.
  sim_->withChannel(4, [](sim::SimChannel& ch) { ch.state = 0; });
  ConnectPotentiostat();
  EXPECT_EQ(connectionsOpened(), 1);
  EXPECT_EQ(gConductimeterChannelState, 0);  // no measurement firmware running
}

TEST_F(CondLinkTest, ChannelNotPluggedAndFailedConnection) {
  startSim(sim::PotentiostatSimConfig{.channels = 2});
  loadSettings("IP=127.0.0.1\r\nChannel=5\r\n");
  ConnectPotentiostat();
  EXPECT_EQ(gConductimeterConnected, 1);
  EXPECT_EQ(gConductimeterChannelState, 2);

  // Nothing listens on the ports any more: the connection fails, the channel state stays.
  Ptx2_Disconnect();
  gConductimeterConnected = 0;
  sim_.reset();
  ConnectPotentiostat();
  EXPECT_EQ(gConductimeterConnected, 2);
  EXPECT_EQ(gConductimeterChannelState, 2);
}

TEST_F(CondLinkTest, ProtocolTablesReachTheChannelThroughTheTechniqueFile) {
  startSim();
  loadSettings();
  ConnectPotentiostat();
  ASSERT_EQ(gConductimeterConnected, 1);
  ConductimetrySettings& s = gConductimetrySettings;
  s.Zpotnbpoints = 37;
  s.ZpotInitFreq = 5000;
  s.ZpotFinalFreq = 20;
  FillZpotParams();
  const std::vector<ProtocolParam> params = ToProtocolParams(gZpotParams.data(), kZpotParamCount);
  const std::string file = TechniqueFilePath(s.zpot_file);  // the stored Windows path
  ASSERT_EQ(cond::Ptx2_LoadProtocol(s.Channel, file.c_str(), std::uint8_t(file.size()),
                                    params.data(), kZpotParamCount, 1, 1),
            0);
  sim_->withChannel(1, [](sim::SimChannel& ch) {
    EXPECT_EQ(ch.technique[0], 104u);
    EXPECT_EQ(ch.technique[1], 37u);
    EXPECT_FLOAT_EQ(sim::fromInstrumentFloat(ch.technique[2]), 5000.0f);
    EXPECT_FLOAT_EQ(sim::fromInstrumentFloat(ch.technique[3]), 20.0f);
  });
  ASSERT_EQ(Ptx2_StartChannel(s.Channel), 0);
  // The cell answers blocks of the technique, then technique 0.
  ProtocolRun run;
  run.start(kProtocolZpot, 37);
  std::vector<float> block(kDataBlockSize);
  PtxDataHeader h{};
  for (int polls = 0; polls < 20; ++polls) {
    ASSERT_EQ(cond::Ptx2_GetData(s.Channel, block.data(), kDataBlockSize, &h), 0);
    run.takeBlock(h, block.data(), block.size());
    if (h.Technique == 0) break;
  }
  EXPECT_EQ(h.Technique, 0u);
  EXPECT_EQ(run.ReceivedRows, 37);
  const ZpotData d = ReadZpotRows(run.ProtocolBuffer, 37, run.RowColumns);
  EXPECT_NEAR(d.Freq[1], 5000, 1);
  EXPECT_NEAR(d.Freq[37], 20, 0.01);
}

TEST_F(CondLinkTest, AMissingLibraryOrExportAnswersAFailureAndNothingCrashes) {
  SetPtx2LibraryPath(dir.file("no-such-library.so"));
  char version[16] = {};
  std::uint8_t length = 15;
  EXPECT_EQ(GetLibVersion(version, &length), 0);
  EXPECT_NE(Ptx2LinkError(), "");
  loadSettings();
  ConnectPotentiostat();
  EXPECT_EQ(gConductimeterConnected, 2);
  std::uint32_t capacity = 255;
  EXPECT_EQ(Ptx2_GetMessage(0, version, &capacity), kLinkUnavailable);
  EXPECT_EQ(capacity, 0u);
  EXPECT_EQ(Ptx2_StopChannel(0), kLinkUnavailable);

  // A library without the exports (any shared object that loads).
  SetPtx2LibraryPath("libm.so.6");
  EXPECT_EQ(Ptx2_Disconnect(), kLinkUnavailable);
  EXPECT_NE(Ptx2LinkError().find("Ptx2_Disconnect"), std::string::npos);

  // The real one binds again after a change of path.
  SetPtx2LibraryPath(fxtest::kPtx2Module);
  length = 15;
  EXPECT_EQ(GetLibVersion(version, &length), 1);
  EXPECT_EQ(Ptx2LinkError(), "");
}

}  // namespace
}  // namespace cond
