// Decoding of the J-810's record fields and its CD value.

#include "spectro/j810_fields.h"

#include <gtest/gtest.h>

#include "daq/daq_state.h"
#include "spectro/spectro_state.h"

namespace spectro {
namespace {

TEST(J810Fields, HexadecimalFieldsReadUnsigned) {
  const char* reply = "8000,FFFF,0010,0002";
  // A signed 16-bit reading of 8000 would give -32768 here.
  EXPECT_EQ(GetJ810HexField(reply, 1), 32768.0f);
  EXPECT_EQ(GetJ810HexField(reply, 2), 65535.0f);
  EXPECT_EQ(GetJ810HexField(reply, 3), 16.0f);
  EXPECT_EQ(GetJ810HexField(reply, 4), 2.0f);
  // Get returns 0 for an absent or malformed field, so only Read can tell that from a real zero.
  EXPECT_EQ(GetJ810HexField(reply, 5), 0.0f);  // absent
  EXPECT_FALSE(ReadJ810HexField(reply, 5).has_value());
  EXPECT_FALSE(ReadJ810HexField(reply, 0).has_value());
  EXPECT_EQ(ReadJ810HexField("ab,,c", 1), 0xABu);
  EXPECT_FALSE(ReadJ810HexField("ab,,c", 2).has_value());  // empty
  // One bad digit voids the whole field; the valid leading 12 is not kept.
  EXPECT_FALSE(ReadJ810HexField("12x4", 1).has_value());
  EXPECT_EQ(GetJ810HexField("12x4", 1), 0.0f);
  // The offset is 0x8000, so raw 32768 maps to zero.
  EXPECT_EQ(RemoveJ810Offset(GetJ810HexField(reply, 1)), 0.0f);
}

TEST(J810Fields, CdValue) {
  ResetSpectroState();
  daq::ResetDaqState();
  gScanSettings.CDGain = 200;
  spectro::gChannelReferences.CD0[1] = 1.0f;
  // 100/50 is 2, times 1000/200 gives 10, less the reference of 1 leaves 9.
  EXPECT_DOUBLE_EQ(ComputeJ810CD(100, 50), 2.0 * 1000 / 200 - 1.0);
  // A zero divisor gives plain 0, without subtracting the reference, which would leave -1.
  EXPECT_EQ(ComputeJ810CD(100, 0), 0.0);
  gScanSettings.CDGain = 0;  // no sensitivity read yet
  EXPECT_EQ(ComputeJ810CD(100, 50), 0.0);
  daq::ResetDaqState();
}

}  // namespace
}  // namespace spectro
