// Parameters, triggers and outputs on the scripted link.

#include <cmath>
#include <functional>

#include "scripted_fixture.h"

namespace orvextest {
namespace {

// One setter call and the exact bytes it must send. The calls use the literal handle 7 because the
// cases are built outside the fixture and cannot reach its h.
struct SetterCase {
  const char* name;
  std::function<int16_t(OrvexStatus*)> call;
  std::string bytes;  // written after nothing: the whole command
};

class Setter : public ScriptedOrvex, public ::testing::WithParamInterface<SetterCase> {};

// One shared check for the setters: the bytes must match completely, and exactly one word, the
// status, may be read back.
TEST_P(Setter, WritesItsCommandAndReadsTheStatus) {
  link.i32(0x123);
  EXPECT_EQ(GetParam().call(&status), 1);
  EXPECT_EQ(link.written(), GetParam().bytes);
  EXPECT_EQ(status, 0x123);
  EXPECT_EQ(link.unread(), 0u);
}

// The start of a command for unit 0: the unit byte, then the command byte. The braces build the
// string from two characters, so the leading zero byte is kept.
std::string c(int command) {
  return {char(0), char(command)};
}
// Only the integration time varies. The other five words differ from one another, so two swapped
// fields would show in the expected bytes.
OrvexSpecPara spec(float ms) {
  return {ms, 5, 2, 10, 256, 3};
}
OrvexTriggerPara trig(float s) {
  return {1, 8, 1, s};
}
// These have static storage so that the case functions, which capture nothing, can pass their
// addresses.
const OrvexFlashPara kFlash{7, 3, 9};
const int32_t kRef[3] = {11, -12, 13};

// SPC_Shutter sends its last argument first, and its 16-bit state is sign-extended.
// SPC_SetReferSpec puts a word of its own ahead of the count, and sends that count even when it is
// 0. The converter code is (v + 10) / 20 * 4096, rounded, with the first output in the low half of
// the word: 0 V gives 2048 and -10 V gives 0. 10 V would be 4096, which does not fit 12 bits and
// wraps to 0, while 9.995 V gives 4095. SPC_SetAD16Mode sends 1 for exactly 1 and 0 for the 2
// tried here.
INSTANTIATE_TEST_SUITE_P(
    Commands, Setter,
    ::testing::Values(
        SetterCase{"spec_2_5ms",
                   [](OrvexStatus* s) {
                     // Milliseconds become whole microseconds on the wire: 2.5 ms is sent as 2500,
                     // after the count of 6.
                     const auto p = spec(2.5f);
                     return SPC_SetSpecPara(7, 0, &p, s);
                   },
                   c(16) + le32s({6, 2500, 5, 2, 10, 256, 3})},
        SetterCase{"spec_truncates_to_whole_us",
                   [](OrvexStatus* s) {
                     // 0.0015 ms is 1.5 us; the fraction is dropped, not rounded up to 2.
                     const auto p = spec(0.0015f);
                     return SPC_SetSpecPara(7, 0, &p, s);
                   },
                   c(16) + le32s({6, 1, 5, 2, 10, 256, 3})},
        SetterCase{"spec_out_of_range_saturates",
                   [](OrvexStatus* s) {
                     // A value too large for the 32-bit field is limited to INT32_MAX before the
                     // conversion, since converting an infinite float to an integer is undefined
                     // in C++.
                     const auto p = spec(INFINITY);
                     return SPC_SetSpecPara(7, 0, &p, s);
                   },
                   c(16) + le32s({6, INT32_MAX, 5, 2, 10, 256, 3})},
        SetterCase{"trigger_half_second",
                   [](OrvexStatus* s) {
                     // In ticks of 64 us, 0.5 s is 7812.5, and the half tick is dropped.
                     const auto p = trig(0.5f);
                     return SPC_SetTriggerPara(7, 0, &p, s);
                   },
                   c(18) + le32s({4, 1, 8, 1, 7812})},
        SetterCase{"shutter", [](OrvexStatus* s) { return SPC_Shutter(7, 0, 1, 8, s); },
                   c(64) + le32s({2, 8, 1})},
        SetterCase{"shutter_sign_extends",
                   [](OrvexStatus* s) { return SPC_Shutter(7, 0x302, -1, 0, s); },
                   std::string{2, 64} + le32s({2, 0, -1})},
        SetterCase{"trigger_now", [](OrvexStatus* s) { return SPC_Trigger(7, 0, s); }, c(161)},
        SetterCase{"reset_dark", [](OrvexStatus* s) { return SPC_ResetDark(7, 0, s); }, c(176)},
        SetterCase{"reference_buffer",
                   [](OrvexStatus* s) { return SPC_SetReferenceBuffer(7, 0, -2, s); },
                   c(19) + le32s({1, -2})},
        SetterCase{"reference_spectrum",
                   [](OrvexStatus* s) { return SPC_SetReferSpec(7, 0, 2, 3, kRef, s); },
                   c(177) + le32s({2, 3, 11, -12, 13})},
        SetterCase{"reference_spectrum_empty",
                   [](OrvexStatus* s) { return SPC_SetReferSpec(7, 0, 2, 0, kRef, s); },
                   c(177) + le32s({2, 0})},
        SetterCase{"dio", [](OrvexStatus* s) { return SPC_DIOWrite(7, 0, 0x55, s); },
                   c(17) + le32s({1, 0x55})},
        SetterCase{"dac_zero_and_minus_ten",
                   [](OrvexStatus* s) { return SPC_DACWrite(7, 0, 0.0f, -10.0f, s); },
                   c(20) + le32s({1, 2048})},
        SetterCase{"dac_wraps", [](OrvexStatus* s) { return SPC_DACWrite(7, 0, 10.0f, 9.995f, s); },
                   c(20) + le32s({1, 4095 << 16})},
        SetterCase{"mpc", [](OrvexStatus* s) { return SPC_SetMPC(7, 0, -9, s); },
                   c(21) + le32s({1, -9})},
        SetterCase{"flash", [](OrvexStatus* s) { return SPC_SetFlashPara(7, 0, &kFlash, s); },
                   c(27) + le32s({3, 7, 3, 9})},
        SetterCase{"ad16_on", [](OrvexStatus* s) { return SPC_SetAD16Mode(7, 0, 1, s); },
                   c(203) + le32s({1, 1})},
        SetterCase{"ad16_two_is_off", [](OrvexStatus* s) { return SPC_SetAD16Mode(7, 0, 2, s); },
                   c(203) + le32s({1, 0})},
        SetterCase{"reset_mode", [](OrvexStatus* s) { return SPC_SetResetMode(7, 0, 1, s); },
                   c(202) + le32s({1, 1})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedOrvex, SpecParaReadsBackAsFloatMilliseconds) {
  // The reply starts with the count of 6 and ends with the status. The division by 1000 is undone
  // here, so 2500 us reads back as 2.5 ms.
  link.words({6, 2500, 4, 1, 16, 512, 5, 0x77});
  OrvexSpecPara p{};
  EXPECT_EQ(SPC_GetSpecPara(h, 0, &p, &status), 1);
  EXPECT_EQ(link.written(), cmd(32));
  EXPECT_FLOAT_EQ(p.IntegrationMs, 2.5f);
  EXPECT_EQ(p.SpecWord2, 4);
  EXPECT_EQ(p.PixelCount, 512);
  EXPECT_EQ(p.SpecWord6, 5);
  EXPECT_EQ(status, 0x77);
}

// Four words are stored whatever the count says. With a count of 6 the two extra words are read
// and dropped; with a count of 2 four words are still taken, so the status is found only because
// the reply really holds four.
TEST_F(ScriptedOrvex, TriggerGetterReadsFourWordsWhateverTheCount) {
  link.words({6, 1, 8, 1, 7812, 100, 200, 0x55});
  OrvexTriggerPara p{};
  EXPECT_EQ(SPC_GetTriggerPara(h, 0, &p, &status), 1);
  EXPECT_EQ(p.TriggerLine, 8);
  EXPECT_FLOAT_EQ(p.DelaySeconds, 0.499968f);
  EXPECT_EQ(status, 0x55) << "the surplus words are dropped";
  link.clear();
  link.words({2, 0, 0, 1, 15625, 0x66});
  EXPECT_EQ(SPC_GetTriggerPara(h, 0, &p, &status), 1);
  // 15625 ticks of 64 us are exactly one second.
  EXPECT_FLOAT_EQ(p.DelaySeconds, 1.0f);
  EXPECT_EQ(status, 0x66);
}

// Each getter with an expected count: the wrong count returns 1 and changes nothing.
struct GetterCase {
  const char* name;
  int command, expected;
  std::function<int16_t(OrvexStatus*)> call;
};

class ExpectedCount : public ScriptedOrvex, public ::testing::WithParamInterface<GetterCase> {};

// A caller cannot recognise this case by the return value, which is 1 as for success; the
// untouched status is the only sign checked here.
TEST_P(ExpectedCount, OtherCountReturnsOneAndReadsNothingMore) {
  // Eight words follow the wrong count, so 32 unread bytes mean that the call stopped right after
  // the count.
  link.i32(GetParam().expected + 1).words({1, 2, 3, 4, 5, 6, 7, 8});
  // Any value without bit 0x4000 will do; with that bit set the call would not start.
  status = 0x99;
  EXPECT_EQ(GetParam().call(&status), 1);
  EXPECT_EQ(link.written(), cmd(GetParam().command));
  EXPECT_EQ(link.unread(), 32u);
  EXPECT_EQ(status, 0x99);
}

// Targets for the getters below, at namespace scope because the case functions capture nothing.
// Their contents are not checked.
int32_t gWords[3];
int16_t gShorts[2];
float gFloats[2];
OrvexFlashPara gFlash;
OrvexSpecPara gSpec;

INSTANTIATE_TEST_SUITE_P(
    Getters, ExpectedCount,
    ::testing::Values(
        GetterCase{"spec", 32, 6, [](OrvexStatus* s) { return SPC_GetSpecPara(7, 0, &gSpec, s); }},
        GetterCase{"reference", 35, 2,
                   [](OrvexStatus* s) { return SPC_GetReferenceBuffer(7, 0, gWords, s); }},
        GetterCase{"dio", 33, 1,
                   [](OrvexStatus* s) { return SPC_DIORead(7, 0, &gShorts[0], &gShorts[1], s); }},
        GetterCase{"dac", 36, 1,
                   [](OrvexStatus* s) { return SPC_DACRead(7, 0, &gFloats[0], &gFloats[1], s); }},
        GetterCase{"mpc", 37, 1, [](OrvexStatus* s) { return SPC_GetMPC(7, 0, gWords, s); }},
        GetterCase{"flash", 43, 3,
                   [](OrvexStatus* s) { return SPC_GetFlashPara(7, 0, &gFlash, s); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedOrvex, GettersDecodeTheirWords) {
  link.words({1, int32_t(0xABCD1234u), 1});
  int16_t hi = 0, lo = 0;
  EXPECT_EQ(SPC_DIORead(h, 0, &hi, &lo, &status), 1);
  // The first output is the upper half of the word and the second the lower half. The cast avoids
  // comparing a negative 16-bit value with 0xABCD.
  EXPECT_EQ(uint16_t(hi), 0xABCD);
  EXPECT_EQ(lo, 0x1234);

  link.words({1, 2048 | 4095 << 16, 2});
  // Starts at 1 so that the expected 0 V proves the variable was written.
  float v1 = 1, v2 = 0;
  EXPECT_EQ(SPC_DACRead(h, 0, &v1, &v2, &status), 1);
  EXPECT_EQ(v1, 0.0f);
  // 4095 * 20 / 4096 - 10, the highest voltage a 12-bit code can express.
  EXPECT_EQ(v2, 9.9951171875f);

  OrvexFlashPara f{};
  // The second and third flash words arrive as bit masks and are returned as bit numbers: 8 is 1
  // << 3 and gives 3, while 1 gives 0. A mask of 0 also gives 0, so the result does not tell it
  // from bit 0. The setter, by contrast, sends its numbers unchanged.
  link.words({3, 5, 8, 0, 3});
  EXPECT_EQ(SPC_GetFlashPara(h, 0, &f, &status), 1);
  EXPECT_EQ(f.FlashWord1, 5);
  EXPECT_EQ(f.FlashWord2, 3);
  EXPECT_EQ(f.FlashWord3, 0);
  link.words({3, 5, 1, 0x10000, 3});
  EXPECT_EQ(SPC_GetFlashPara(h, 0, &f, &status), 1);
  EXPECT_EQ(f.FlashWord2, 0);
  EXPECT_EQ(f.FlashWord3, 0) << "only bits 0-15 count";

  int32_t ref[2] = {};
  link.words({2, -1, 9, 4});
  EXPECT_EQ(SPC_GetReferenceBuffer(h, 0, ref, &status), 1);
  EXPECT_EQ(ref[1], 9);
  EXPECT_EQ(status, 4);
}

}  // namespace
}  // namespace orvextest
