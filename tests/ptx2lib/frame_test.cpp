// Guards, argument checks and codes of the exports, with the library's logic linked in.
#include <gtest/gtest.h>

#include <cstring>

#include "ptx2_fixture.h"

namespace {

using fxtest::Ptx2Test;

TEST(Ptx2Guards, FailedGuardsLeaveOnlyVersionAndPluggedAnswering) {
  fxtest::TempDir dir;
  const std::string missing = dir.file("no-such-folder");
  ::setenv("PTX2LIB_LOCK_DIR", missing.c_str(), 1);
  ptx2::libraryLoad(dir.path().string());
  EXPECT_FALSE(ptx2::gLocalInfo.initialised);
  uint8_t kind = 0;
  uint8_t flags[16];
  int32_t words[4] = {5};
  int32_t count = 1;
  PtxChannelInfo info;
  EXPECT_EQ(Ptx2_Connect("127.0.0.1", 9, &kind), -40);
  EXPECT_EQ(Ptx2_Disconnect(), -40);
  EXPECT_EQ(Ptx2_GetChPlugged(flags, 16), -40);
  EXPECT_EQ(Ptx2_SendMsg(0, words, &count, 4), -40);
  EXPECT_EQ(Ptx2_GetChannelInfos(0, &info), -40);
  EXPECT_EQ(Ptx2_StartChannel(0), -40);
  EXPECT_EQ(Ptx2_LoadFlash("a.flash", 7, 0), -40);
  int16_t echo[2045] = {};
  EXPECT_EQ(Serial_Echo(echo), 0);
  EXPECT_EQ(Ptx_LoadProgram("k.bin", 5, flags, 1, 1), -6);
  EXPECT_EQ(Ptx2_ChannelPlugged(0), 0);
  char text[16];
  uint8_t cap = sizeof text;
  EXPECT_EQ(GetLibVersion(text, &cap), 1);
  EXPECT_STREQ(text, "1.33.0.13");
  ptx2::libraryUnload();
  ::unsetenv("PTX2LIB_LOCK_DIR");
}

TEST_F(Ptx2Test, BusyFlagRefusesOverlappingCalls) {
  // An export in progress holds its flag; the message call has a flag of its own.
  ptx2::gExportBusy.test_and_set();
  uint8_t flags[16];
  EXPECT_EQ(Ptx2_GetChPlugged(flags, 16), -41);
  int32_t words[4] = {5};
  int32_t count = 1;
  EXPECT_EQ(Ptx2_SendMsg(0, words, &count, 4), -1);  // passes its own guard; no link
  ptx2::gExportBusy.clear();
  ptx2::gMessageBusy.test_and_set();
  EXPECT_EQ(Ptx2_SendMsg(0, words, &count, 4), -41);
  ptx2::gMessageBusy.clear();
  EXPECT_EQ(Ptx2_GetChPlugged(flags, 16), -1);  // flags released again
}

TEST_F(Ptx2Test, ArgumentsCheckedBeforeAnything) {
  uint8_t kind = 7;
  EXPECT_EQ(Ptx2_Connect(nullptr, 9, &kind), -4);
  EXPECT_EQ(Ptx2_Connect("127.0.0.1", 0, &kind), -4);
  EXPECT_EQ(Ptx2_Connect("127.0.0.1", 9, nullptr), -4);
  EXPECT_EQ(kind, 7);
  uint8_t flags[16];
  EXPECT_EQ(Ptx2_GetChPlugged(nullptr, 4), -4);
  EXPECT_EQ(Ptx2_GetChPlugged(flags, 0), -4);
  EXPECT_EQ(Ptx2_GetChPlugged(flags, 17), -4);
  EXPECT_EQ(Ptx2_GetChannelInfos(0, nullptr), -4);
  float values[4];
  PtxDataHeader header;
  EXPECT_EQ(Ptx2_GetData(16, values, 4, &header), -4);
  EXPECT_EQ(Ptx2_GetData(0, values, 0, &header), -4);
  uint32_t cap = 0;
  char text[4];
  EXPECT_EQ(Ptx2_GetMessage(0, text, &cap), 0);
  // Not connected: the TCP link answers -1.
  EXPECT_EQ(Ptx2_GetChPlugged(flags, 16), -1);
  EXPECT_EQ(Ptx2_StartChannel(0), -1);
}

TEST_F(Ptx2Test, AddressTextTakenWithItsLength) {
  // "COM1" with length 10 is padded with NULs and so is no port name: it goes to TCP.
  uint8_t kind = 0;
  EXPECT_EQ(Ptx2_Connect("COM1", 10, &kind), -13);
  EXPECT_EQ(kind, 255);
  EXPECT_EQ(ptx2::gLocalInfo.LinkKind, ptx2::kLinkTcp);
  EXPECT_EQ(ptx2::takeText("ab\0cd", 5), std::string("ab\0\0\0", 5));
}

}  // namespace
