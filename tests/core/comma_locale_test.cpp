// The number helpers and the settings writers under a C library locale with a decimal comma, as Qt
// sets it from a German user's environment: every text and every file byte is the one written
// under the "C" locale.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "test_paths.h"

namespace {

using namespace core;

// Every formatted and parsed number of the helpers, as one list of texts.
std::vector<std::string> HelperTexts() {
  std::vector<std::string> out;
  for (double v : {350.1, 2.0, 0.5, -0.125, 1234.5, 1e-7, 12345678.0, 0.01, 99.96, 1.0 / 3}) {
    for (const char* pattern : {"", "0", "0.0", "0.00", "0.###", "0.000e+0", "##0.####"})
      out.push_back(FormatWithDot(v, pattern));
    out.push_back(FormatWithDot(static_cast<float>(v), ""));
    for (int digits : {1, 3, 6}) out.push_back(FormatSignificant(v, digits, true));
    out.push_back(VbStrText(v));
    out.push_back(VbStrText(v, 7));
    out.push_back(VbDoubleTextDot(v));
    out.push_back(VbSingleTextDot(static_cast<float>(v)));
  }
  for (const char* typed : {"0,5", "0.5", "2,5", "12,5", "1.2.3", "-1e3", "7,3", "abc", "1e99"}) {
    // (std::to_string of a float would itself follow the C library's locale.)
    out.push_back(VbDoubleTextDot(TextToNumber(typed)));
    out.push_back(IsNumericAnySeparator(typed) ? "numeric" : "not numeric");
    out.push_back(VbDoubleTextDot(ParseIniNumber(typed)));
  }
  return out;
}

// A settings file with every kind of number the writers write.
std::string SettingsBytes(const std::string& path) {
  WriteIniValue("S", "Diameter0", 7.3f, path);
  WriteIniValue("S", "UpperEnd0", 8.5, path);
  WriteIniValue("S", "Period1", 0.01f, path);
  WriteIniValue("S", "m", 0.25, path);
  WriteIniValue("S", "small", 1e-5, path);
  WriteIniValue("S", "big", 12345678.9, path);
  WriteSingleList("S", "list", {0, 1.5f, -0.25f, 100}, path);
  return fxtest::ReadBytes(path);
}

class CommaLocaleTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { gDecimalSeparator = GetParam(); }
  void TearDown() override {
    comma.reset();  // the previous C library locale comes back
    ResetAppState();
  }
  // Switches the C library to the comma locale; false (and the test skipped) without it.
  bool useCommaLocale() {
    comma.emplace();
    return comma->ok();
  }
  std::optional<fxtest::CommaLocale> comma;
  fxtest::TempDir dir;
};

TEST_P(CommaLocaleTest, HelpersGiveTheTextsOfTheCLocale) {
  const std::vector<std::string> plain = HelperTexts();
  if (!useCommaLocale()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
  const std::vector<std::string> comma = HelperTexts();
  ASSERT_EQ(comma.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(comma[i], plain[i]) << "item " << i;

  EXPECT_EQ(FormatWithDot(350.1, ""), "350.1");
  EXPECT_EQ(FormatWithDot(2.0, ""), "2");
  EXPECT_EQ(FormatWithDot(28.0, "0.0"), "28.0");
  EXPECT_EQ(FormatSignificant(10, 4, false), "10");
  EXPECT_EQ(VbStrText(0.01), " .01");
  EXPECT_EQ(VbStrText(1), " 1");
  EXPECT_DOUBLE_EQ(TextToNumber("0,5"), 0.5);
  EXPECT_DOUBLE_EQ(TextToNumber("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(TextToNumber("2,5"), 2.5);
  EXPECT_TRUE(IsNumericAnySeparator("12,5"));
}

TEST_P(CommaLocaleTest, ParseDoubleCReadsAsTheCLocaleDoes) {
  if (!useCommaLocale()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
  // Too small by its leading zeros, or beyond the range by its digits, whatever its exponent says:
  // 0 and an infinity, never the other way round.
  const std::string tiny = "0." + std::string(400, '0') + "1";
  const std::string huge = "1" + std::string(400, '0') + "e-2";
  struct Case {
    const char* text;
    double value;
    int read;  // characters taken
    bool range;
  } const cases[] = {
      {" 2.5xyz", 2.5, 4, false},   {"+1e3", 1000, 4, false},
      {"-0.25", -0.25, 5, false},   {"2,5", 2, 1, false},
      {"abc", 0, 0, false},         {"", 0, 0, false},
      {"1e999", HUGE_VAL, 5, true}, {"-1e999", -HUGE_VAL, 6, true},
      {"1e-999", 0, 6, true},       {"--1", 0, 0, false},
      {tiny.c_str(), 0, 403, true}, {huge.c_str(), HUGE_VAL, 404, true},
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    bool range = false;
    EXPECT_EQ(ParseDoubleC(c.text, &end, &range), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.read) << c.text;
    EXPECT_EQ(range, c.range) << c.text;
  }
}

TEST_P(CommaLocaleTest, SettingsFilesAreTheBytesOfTheCLocale) {
  const std::string plain = SettingsBytes(dir.file("c.ini"));
  if (!useCommaLocale()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
  EXPECT_EQ(SettingsBytes(dir.file("comma.ini")), plain);
  const std::string mark = GetParam();
  EXPECT_NE(plain.find("Diameter0=7" + mark + "3\r\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("m=0" + mark + "25\r\n"), std::string::npos) << plain;
  // Read back, under either mark, as the numbers written.
  for (const char* readMark : {".", ","}) {
    gDecimalSeparator = readMark;
    EXPECT_FLOAT_EQ(ReadIniSingle("S", "Diameter0", 0, dir.file("comma.ini")), 7.3f);
    EXPECT_DOUBLE_EQ(ReadIniDouble("S", "m", 0, dir.file("comma.ini")), 0.25);
  }
}

INSTANTIATE_TEST_SUITE_P(Marks, CommaLocaleTest, ::testing::Values(".", ","));

}  // namespace
