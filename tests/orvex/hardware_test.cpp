// Hardware information, its description texts, day numbers, wavelengths and version text.

#include <cmath>
#include <cstring>

#include "scripted_fixture.h"

namespace orvextest {
namespace {

// The instrument's 256-byte block: record offsets 0-35, coefficients at 36, text at 60.
std::string wireBlock() {
  std::string b(256, '\0');
  // Each byte holds its own offset plus one, so a field copied to the wrong place shows up at
  // once.
  for (int i = 0; i < 36; ++i) b[size_t(i)] = char(i + 1);
  const double c[3] = {190.5, 0.75, -1e-5};
  // Offset 36 is not a multiple of 8, so the doubles are copied in as bytes. The 24 bytes end at
  // 60, where the text begins.
  std::memcpy(&b[36], c, 24);
  b.replace(60, 5, "IDENT");
  // The last byte of the block is character 195 of the text, since 60 + 195 = 255.
  b[255] = 'Z';
  return b;
}

TEST_F(ScriptedOrvex, HardwareBlockMapsOntoTheRecordAndLeavesThePadding) {
  OrvexHardwareInfo info;
  // The fill value shows which bytes the call writes. The record needs four bytes of padding after
  // byte 35 to align its doubles, whereas the wire block has none, so a single copy of 256 bytes
  // would shift the coefficients.
  std::memset(&info, 0xEE, sizeof info);
  link.i16(256).bytes(wireBlock()).i32(0x20000);
  status = 0x4000;  // the one call that runs after a link failure
  EXPECT_EQ(SPC_GetHardwareInfo(h, 3, &info, &status), 1);
  EXPECT_EQ(link.written(), cmd(48, 3));
  EXPECT_EQ(status, 0x20000);
  const auto* raw = reinterpret_cast<const uint8_t*>(&info);
  for (int i = 0; i < 36; ++i) EXPECT_EQ(raw[i], i + 1) << i;
  for (int i = 36; i < 40; ++i) EXPECT_EQ(raw[i], 0xEE) << "padding " << i;
  EXPECT_EQ(info.Coefficients[0], 190.5);
  EXPECT_EQ(info.Coefficients[2], -1e-5);
  EXPECT_EQ(std::string(info.IdentText, 5), "IDENT");
  EXPECT_EQ(info.IdentText[195], 'Z');
  // Offsets 2 and 3 hold 3 and 4, low byte first, which makes 1027.
  EXPECT_EQ(info.PixelCount, 3 | 4 << 8);
}

TEST_F(ScriptedOrvex, HardwareBlockOfAnotherLengthLeavesTheRecordAndFails) {
  OrvexHardwareInfo info;
  std::memset(&info, 0xEE, sizeof info);
  // The reply is complete and consistent in itself. The length other than 256 is what makes the
  // call fail, and it is reported as a link failure.
  link.i16(255).bytes(std::string(255, 'x')).i32(0);
  EXPECT_EQ(SPC_GetHardwareInfo(h, 0, &info, &status), 0);
  EXPECT_EQ(status, 0x4000);
  const auto* raw = reinterpret_cast<const uint8_t*>(&info);
  for (size_t i = 0; i < sizeof info; ++i) ASSERT_EQ(raw[i], 0xEE) << i;
}

// Two replies that end too early: first nothing arrives at all, then the whole block arrives
// without the status word that must follow it.
TEST_F(ScriptedOrvex, HardwareInfoWritesMinusOneBeforeItStarts) {
  OrvexHardwareInfo info{};
  EXPECT_EQ(SPC_GetHardwareInfo(h, 0, &info, &status), 0);
  EXPECT_EQ(status, 0x4000);
  link.clear();
  link.i16(256).bytes(wireBlock());  // status word missing
  // This call would run even with 0x4000 set, so the word is cleared to prove that the second
  // failure sets it anew.
  status = 0;
  EXPECT_EQ(SPC_GetHardwareInfo(h, 0, &info, &status), 0);
  EXPECT_EQ(status, 0x4000);
}

TEST_F(ScriptedOrvex, VersionTextNeedsALengthOf32) {
  char text[33];
  std::memset(text, '#', sizeof text);
  // A length other than 32 ends the call early, yet it still returns 1. A caller can tell only
  // from the text and the status, which both stay unchanged.
  link.i16(31).i32(5);
  EXPECT_EQ(SPC_GetVersionStr(h, 0, text, &status), 1);
  EXPECT_EQ(link.unread(), 4u) << "nothing read after the length";
  EXPECT_EQ(text[0], '#');
  EXPECT_EQ(status, 0);
  link.clear();
  link.i16(32).bytes(std::string(32, 'v')).i32(9);
  EXPECT_EQ(SPC_GetVersionStr(h, 0, text, &status), 1);
  // The buffer was filled with '#', so equality with exactly 32 characters also proves that the
  // terminator was written at index 32.
  EXPECT_EQ(std::string(text), std::string(32, 'v'));
  EXPECT_EQ(status, 9);
}

struct DateCase {
  int32_t day;
  int year, month, dayOfMonth;
};

// 400 years have 146097 days, which leads to 1 January 2000. The first century has 36525 days
// because 1600 is a leap year; 1700 is not, so its day 58 is 28 February and day 59 is already 1
// March. A negative day is not carried into the year before: -5 simply gives day 1 - 5 = -4 of
// January 1600.
TEST(DayNumbers, CountFromTheFirstOfJanuary1600) {
  const DateCase cases[] = {
      {0, 1600, 1, 1},          {30, 1600, 1, 31},         {31, 1600, 2, 1},
      {59, 1600, 2, 29},        {60, 1600, 3, 1},          {365, 1600, 12, 31},
      {366, 1601, 1, 1},        {146097, 2000, 1, 1},      {146097 + 59, 2000, 2, 29},
      {36525 + 59, 1700, 3, 1}, {36525 + 58, 1700, 2, 28}, {-5, 1600, 1, -4}};
  for (const DateCase& c : cases) {
    int16_t d = 0, m = 0, y = 0;
    JulianToDate(c.day, &d, &m, &y);
    EXPECT_EQ(y, c.year) << c.day;
    EXPECT_EQ(m, c.month) << c.day;
    EXPECT_EQ(d, c.dayOfMonth) << c.day;
  }
}

TEST(Wavelengths, PolynomialAndInverseForms) {
  float l[4] = {};
  EXPECT_EQ(SPC_CalcLambdas(4, 0, 200, 0.5, 0.01, l), 1);
  EXPECT_FLOAT_EQ(l[0], 200);
  // c0 + c1 i + c2 i^2 at i = 3: 200 + 0.5 * 3 + 0.01 * 9.
  EXPECT_FLOAT_EQ(l[3], 200 + 1.5 + 0.09);
  // Inverse form: D = c1^2 - 4 c0 (c2 - i) is negative below pixel 2 here.
  EXPECT_EQ(SPC_CalcLambdas(4, 1, 1.0, 1.0, 2.5, l), 0);
  EXPECT_EQ(l[0], 0.0f);
  EXPECT_EQ(l[1], 0.0f);
  EXPECT_EQ(l[2], 0.0f);
  // At pixel 3, D is 1 + 4 * 0.5 = 3, so the result is (1.732 - 1) * 0.05, about 0.037. At pixel
  // 2, D is -1 and the result is set to 0.
  EXPECT_FLOAT_EQ(l[3], float((std::sqrt(1.0 + 4 * 0.5) - 1) * 0.05));
  l[0] = 3;
  // The return value reflects the first element of the output, not the success of the calculation.
  // The inverse form above returned 0 because pixel 0 came out as 0; here no element is written
  // and the 3 already present gives 1.
  EXPECT_EQ(SPC_CalcLambdas(0, 0, 1, 1, 1, l), 1) << "the value already there decides";
}

class DetectorText : public ::testing::Test {
 protected:
  void SetUp() override {
    info.DetectorType = 2;
    info.PixelCount = 1024;
    info.ConverterKind = 3;
    info.DacKind = 1;
    info.DioBoards = 2;
    info.CalibrationForm = 0;
    info.Number1 = 4711;
    info.Number2 = -3;
    info.Date1 = 146097;
    info.Date2 = 60;
    info.MinIntegrationUs = 2000;
    info.MaxIntegrationUs = 10000000;
    info.Coefficients[0] = 200;
    info.Coefficients[1] = 0.5;
    info.Coefficients[2] = 0;
    std::strcpy(info.IdentText, "ident");
  }
  // Rebuilds the whole text block from the current record and returns the field that starts at the
  // offset. Filling with '#' first makes a field that is not written or not terminated visible.
  std::string at(int offset) {
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(MakeDetectorStr(&info, text), 1);
    return text + offset;
  }
  OrvexHardwareInfo info{};
  char text[ORVEX_DETECTOR_TEXT_SIZE];
};

TEST_F(DetectorText, EveryFieldOfAnOrdinaryRecord) {
  EXPECT_EQ(at(0), "QTR - LUVEN-2, 500 kHz");
  EXPECT_EQ(at(32), "1024 Pixel");
  EXPECT_EQ(at(64), "ADC2-500kHz");
  EXPECT_EQ(at(96), "External I/O board A (8 lines)");
  EXPECT_EQ(at(128), "2x12-Bit DAC (-10V...+10V)");
  EXPECT_EQ(at(160), "f(Pixel#)");
  EXPECT_EQ(at(176), "4711");
  EXPECT_EQ(at(192), "-3");
  EXPECT_EQ(at(208), "2000-01-01");
  EXPECT_EQ(at(224), "1600-03-01");
  EXPECT_EQ(at(240), "2.0-10000.0 [ms]");
  EXPECT_EQ(at(272), "2.000000e+02");
  EXPECT_EQ(at(272 + 24), "5.000000e-01");
  // The block has eight coefficient slots of 24 characters, from 272 up to 464. Those beyond the
  // record's three read "0.0".
  EXPECT_EQ(at(272 + 24 * 3), "0.0");
  EXPECT_EQ(at(272 + 24 * 7), "0.0");
  // Pixel 1023 lies at 200 + 0.5 * 1023 = 711.5.
  EXPECT_EQ(at(464), "200.00-711.50 [nm]");
  EXPECT_EQ(at(496), "ident");
}

TEST_F(DetectorText, CodesOutsideTheTables) {
  info.DioBoards = 0;
  EXPECT_EQ(at(96), "");
  // 17 is bit 4 plus bit 0, and the text of the higher bit wins.
  info.DioBoards = 17;
  EXPECT_EQ(at(96), "Internal port (16 lines)");
  info.DioBoards = 32;
  EXPECT_EQ(at(96), "??? Type: 32");
  info.DetectorType = 7;
  EXPECT_EQ(at(0), "??? Type: 7");
  EXPECT_EQ(at(32), "1024 Pixel") << "the other texts are still filled";
  info.DetectorType = 0;
  info.ConverterKind = 8;
  EXPECT_EQ(at(0), "QTR - KORMI");
  EXPECT_EQ(at(64), "??? Type: 8");
  info.DacKind = 5;
  EXPECT_EQ(at(128), "??? Type: 5");
  info.CalibrationForm = 2;
  info.Coefficients[0] = 1;
  info.Coefficients[1] = 1;
  info.Coefficients[2] = 2.5;
  EXPECT_EQ(at(160), "??? Type: 2");
  // Pixel 0 has a negative root term and gives 0; pixel 1023 gives (sqrt(4083) - 1) * 0.05, about
  // 3.14.
  EXPECT_EQ(at(464), "0.00-3.14 [nm]") << "the inverse form still gives the range";
  // All 196 characters are filled, leaving no terminator. 195 are copied so that one can be added.
  std::memset(info.IdentText, 'q', sizeof info.IdentText);
  EXPECT_EQ(at(496), std::string(195, 'q')) << "an unterminated text stays inside its field";
}

// The bits are handled from the lowest up, each text written over the one before. An unknown bit
// prints the whole board value as an unsigned number, not the bit: 33, not 32.
TEST_F(DetectorText, EachSetBoardBitReplacesTheWholeTextBeforeIt) {
  const struct {
    uint16_t boards;
    const char* text;
  } cases[] = {
      {12, "Power output board (8 lines)"},  // bit 2's longer text comes first
      {6, "External I/O board B (8 lines)"},
      {3, "External I/O board A (8 lines)"},
      {33, "??? Type: 33"},  // bit 0's text, then the unknown bit
      {0x8001, "??? Type: 32769"},
  };
  for (const auto& c : cases) {
    info.DioBoards = c.boards;
    EXPECT_EQ(at(96), c.text) << c.boards;
  }
}

}  // namespace
}  // namespace orvextest
