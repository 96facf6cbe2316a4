#include "core/settings_access.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/app_state.h"
#include "test_paths.h"

namespace {

using namespace core;

class SettingsAccessTest : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
  std::string path = dir.file("s.ini");
  void TearDown() override { ResetAppState(); }
};

TEST_F(SettingsAccessTest, EmptyAgainstMissingKeys) {
  fxtest::WriteBytes(path, "[S]\r\nempty=\r\n");
  EXPECT_EQ(ReadIniValue("S", "empty", 10, kIniInt16, path).toInt16(), 0);
  EXPECT_EQ(ReadIniValue("S", "missing", 10, kIniInt16, path).toInt16(), 10);
  EXPECT_EQ(ReadIniValue("S", "empty", "def", kIniText, path).toText(), "");
  EXPECT_EQ(ReadIniValue("S", "missing", "", kIniText, path).toText(), "");
  EXPECT_TRUE(ReadIniValue("S", "missing", "", kIniDouble, path).isEmpty());
}

struct NumberCase {
  const char* stored;
  std::int16_t type;
  double expected;
};

class StoredNumbers : public SettingsAccessTest,
                      public ::testing::WithParamInterface<NumberCase> {};

TEST_P(StoredNumbers, ReadAsTyped) {
  const NumberCase& c = GetParam();
  fxtest::WriteBytes(path, std::string("[S]\r\nk=") + c.stored + "\r\n");
  EXPECT_DOUBLE_EQ(ReadIniValue("S", "k", 0, c.type, path).toDouble(), c.expected) << c.stored;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredNumbers,
    ::testing::Values(NumberCase{"2,5", kIniDouble, 2.5}, NumberCase{"2.5", kIniDouble, 2.5},
                      NumberCase{"2,5,7", kIniDouble, 2.5}, NumberCase{"2.5", kIniInt16, 2},
                      NumberCase{"3.5", kIniInt16, 4}, NumberCase{"-2.5", kIniInt32, -2},
                      NumberCase{"1 000", kIniInt32, 1000}, NumberCase{"1,5E3", kIniDouble, 1500},
                      NumberCase{"abc", kIniDouble, 0}, NumberCase{"0,1", kIniSingle, 0.1f},
                      NumberCase{"1.23456", kIniCurrency, 1.2346},
                      // Too large for a 16-bit integer: the default (0 here) applies.
                      NumberCase{"40000", kIniInt16, 0}, NumberCase{"40000", kIniInt32, 40000}));

TEST_F(SettingsAccessTest, OversizedInt16GivesTheDefault) {
  fxtest::WriteBytes(path, "[S]\r\nk=32768\r\nj=32767\r\n");
  EXPECT_EQ(ReadIniInt16("S", "k", 7, path), 7);
  EXPECT_EQ(ReadIniInt16("S", "j", 7, path), 32767);
}

TEST_F(SettingsAccessTest, DefaultWithDecimalCommaReadsUnderEveryLocale) {
  for (const char* mark : {".", ","}) {
    gDecimalSeparator = mark;
    EXPECT_FLOAT_EQ(ReadIniValue("S", "k", "0,5", kIniSingle, path).toSingle(), 0.5f);
    EXPECT_FLOAT_EQ(ReadIniSingle("S", "k", 0.5f, path), 0.5f);
  }
}

TEST_F(SettingsAccessTest, TextIsCutAt254) {
  fxtest::WriteBytes(path, "[S]\r\nk=" + std::string(300, 'a') + "\r\n");
  EXPECT_EQ(ReadIniText("S", "k", "", path).size(), 254u);
}

TEST_F(SettingsAccessTest, WritesNumbersInTheLocaleForm) {
  gDecimalSeparator = ",";
  WriteIniValue("S", "d", 2.5, path);
  WriteIniValue("S", "f", 0.1f, path);
  WriteIniValue("S", "flag", kTrue, path);
  WriteIniValue("S", "b", true, path);
  WriteIniValue("S", "small", 0.00001, path);
  EXPECT_EQ(fxtest::ReadBytes(path),
            "[S]\r\nd=2,5\r\nf=0,1\r\nflag=-1\r\nb=True\r\nsmall=1E-05\r\n");
  gDecimalSeparator = ".";
  EXPECT_DOUBLE_EQ(ReadIniDouble("S", "d", 0, path), 2.5);
  EXPECT_DOUBLE_EQ(ReadIniDouble("S", "small", 0, path), 0.00001);
}

// A single, a double or a list of singles is written with the digits of its general form where
// they give it back, else with the fewest more that do: it reads back as the value written.
TEST_F(SettingsAccessTest, NumbersReadBackAsTheyWereWritten) {
  for (const char* mark : {".", ","}) {
    SCOPED_TRACE(mark);
    gDecimalSeparator = mark;
    const float single = 16777218.0f;  // seven digits: 1.677722E+07, 16777220
    const double whole = 0.1 + 0.2;    // fifteen digits: 0.3
    WriteIniValue("S", "f", single, path);
    WriteIniValue("S", "d", whole, path);
    const std::vector<float> list = {0, 0.1f, 16777218.0f, 37.1234568f};
    WriteSingleList("S", "list", list, path);
    EXPECT_EQ(ReadIniSingle("S", "f", 0, path), single);
    EXPECT_EQ(ReadIniDouble("S", "d", 0, path), whole);
    std::vector<float> back(list.size(), 0.0f);
    ReadRealList("S", "list", "", back, path);
    EXPECT_EQ(back, list);
  }
}

TEST_F(SettingsAccessTest, IntegerLists) {
  fxtest::WriteBytes(path, "[S]\r\nthree=1, 2, 3\r\nnoblank=1,2,3\r\n");
  std::vector<std::int16_t> a(3, 0);  // upper bound 2
  std::int16_t count = -1;
  ReadIntegerList("S", "three", "", a, count, path);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[2], 2);

  std::vector<std::int16_t> b(6, 0);
  ReadIntegerList("S", "noblank", "", b, count, path);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(b[1], 1);

  WriteIntegerList("S", "none", b, 0, path);
  EXPECT_TRUE(ReadIniValue("S", "none", "x", kIniText, path).toText().empty());
  ReadIntegerList("S", "missing", "4, 5", b, count, path);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(b[2], 5);
}

TEST_F(SettingsAccessTest, SingleListRoundTripsUnderADecimalCommaLocale) {
  gDecimalSeparator = ",";
  std::vector<float> v = {0, 1.5f, -0.25f, 3};
  WriteSingleList("S", "list", v, path);
  EXPECT_NE(fxtest::ReadBytes(path).find("list=1,5, -0,25, 3"), std::string::npos);
  gDecimalSeparator = ".";
  std::vector<float> back(5, 9.f);
  ReadRealList("S", "list", "", back, path);
  EXPECT_FLOAT_EQ(back[1], 1.5f);
  EXPECT_FLOAT_EQ(back[2], -0.25f);
  EXPECT_FLOAT_EQ(back[3], 3.f);
  EXPECT_FLOAT_EQ(back[4], 9.f);  // beyond the items: unchanged
}

// A stored number beyond the range of a double is none that a setting holds: the setting keeps
// its default, as one that does not fit its type does; one too small for a double is 0.
TEST_F(SettingsAccessTest, ANumberBeyondTheRangeOfADoubleKeepsTheDefault) {
  fxtest::WriteBytes(path, "[S]\r\nbig=1e400\r\nlong=1" + std::string(240, '0') +
                               "e70\r\nnegative=-1,5e999\r\nsmall=1e-400\r\nnear=1,5e308\r\n");
  for (const char* key : {"big", "long", "negative"}) {
    EXPECT_EQ(ReadIniDouble("S", key, 2.5, path), 2.5) << key;
    EXPECT_EQ(ReadIniSingle("S", key, 2.5f, path), 2.5f) << key;
    EXPECT_EQ(ReadIniInt32("S", key, 7, path), 7) << key;
    bool beyond = false;
    ParseIniNumber(ReadIniText("S", key, "", path), &beyond);
    EXPECT_TRUE(beyond) << key;
  }
  EXPECT_EQ(ReadIniDouble("S", "small", 2.5, path), 0);
  EXPECT_EQ(ReadIniDouble("S", "near", 2.5, path), 1.5e308);
}

// An item of a list that its type cannot hold keeps the default list's item, as a single setting
// does: an offset of 1e39 or 1e400 was kept as an infinity, a channel of 1e400 as 0.
TEST_F(SettingsAccessTest, AListItemItsTypeCannotHoldKeepsTheDefaultsItem) {
  fxtest::WriteBytes(path, "[S]\r\nreals=1,5, 1e39, -1e400, 2, 1e39\r\nwhole=1, 1e400, 40000\r\n");
  std::vector<float> reals(6, 9.f);
  ReadRealList("S", "reals", "5, 6, 7, 8", reals, path);
  EXPECT_EQ(reals, (std::vector<float>{9, 1.5f, 6, 7, 2, 0}));
  std::vector<std::int16_t> whole(4, 9);
  std::int16_t count = 0;
  ReadIntegerList("S", "whole", "4, 5", whole, count, path);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(whole, (std::vector<std::int16_t>{9, 1, 5, 0}));
}

TEST(ParseIniNumber, Table) {
  EXPECT_DOUBLE_EQ(ParseIniNumber(" - 1 2,5e1x"), -125);
  EXPECT_DOUBLE_EQ(ParseIniNumber(""), 0);
  EXPECT_DOUBLE_EQ(ParseIniNumber("."), 0);
  EXPECT_DOUBLE_EQ(ParseIniNumber(".5"), 0.5);
  EXPECT_DOUBLE_EQ(ParseIniNumber("7e"), 7);
  EXPECT_DOUBLE_EQ(ParseNumberPrefix("1,5"), 1);
  // Beyond the range of a double by its digits alone, or below it: said, and never read as 0.
  bool beyond = false;
  EXPECT_EQ(ParseNumberPrefix("-" + std::string(400, '9'), &beyond),
            -std::numeric_limits<double>::max());
  EXPECT_TRUE(beyond);
  beyond = false;
  EXPECT_EQ(ParseNumberPrefix("0." + std::string(400, '0') + "1", &beyond), 0);
  EXPECT_FALSE(beyond);
  EXPECT_EQ(TrimAtNul(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(TrimAtNul(""), "");
}

}  // namespace
