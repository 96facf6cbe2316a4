#include "data/ascii_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/numeric.h"
#include "data/ascii_trace.h"
#include "data/line_scan.h"
#include "data/text_lines.h"
#include "test_paths.h"

namespace {

using data::NumberForm;
using data::ReadDataNumber;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kNone = -12345;  // the field holds no number

bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// One field by the one rule, in a data file and in the text import: the number it holds, or
// none; a field that holds no number reads NaN, never 0.
struct FieldCase {
  const char* text;
  double dataFile;
  double import;  // the import's own forms
};

class DataNumber : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DataNumber, AFieldIsOneNumberOrNone) {
  const FieldCase& c = GetParam();
  for (const auto& [form, want] :
       {std::pair{NumberForm::DataFile, c.dataFile}, std::pair{NumberForm::Import, c.import}}) {
    double got = 7;
    const bool number = ReadDataNumber(c.text, got, form);
    EXPECT_EQ(number, want != kNone) << '"' << c.text << '"';
    EXPECT_TRUE(same(got, number ? want : kNaN)) << '"' << c.text << "\": " << got;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, DataNumber,
    ::testing::Values(
        FieldCase{"1.5e3", 1500, 1500}, FieldCase{"1.5E3", 1500, 1500},
        FieldCase{"-2.5e-1", -0.25, -0.25}, FieldCase{"+3", 3, 3}, FieldCase{".5", 0.5, 0.5},
        FieldCase{"7.", 7, 7},
        // Blanks and a double quote on either side; a decimal comma reads as a point.
        FieldCase{"  3.25e1 ", 32.5, 32.5}, FieldCase{"\t-4\t", -4, -4},
        FieldCase{"\"1.5\"", 1.5, 1.5}, FieldCase{" \" 2 \" ", 2, 2}, FieldCase{"1,5", 1.5, 1.5},
        // What the writers put for values without a number, and the forms other programs
        // write: numbers where the field ends after them.
        FieldCase{"NaN", kNaN, kNaN}, FieldCase{"-nan", kNaN, kNaN}, FieldCase{" NAN", kNaN, kNaN},
        FieldCase{"inf", kInf, kInf}, FieldCase{"+Inf", kInf, kInf},
        FieldCase{"-inf", -kInf, -kInf}, FieldCase{"Infinity", kInf, kInf},
        FieldCase{"-INFINITY", -kInf, -kInf}, FieldCase{"\"Inf\"", kInf, kInf},
        // Words that begin as those do, and fields that hold no number or more than one.
        FieldCase{"Info", kNone, kNone}, FieldCase{"Information", kNone, kNone},
        FieldCase{"INFO 12", kNone, kNone}, FieldCase{"nancy", kNone, kNone},
        FieldCase{"Infinite", kNone, kNone}, FieldCase{"", kNone, kNone},
        FieldCase{"  ", kNone, kNone}, FieldCase{"abc", kNone, kNone},
        FieldCase{"N/A", kNone, kNone}, FieldCase{"--4", kNone, kNone},
        FieldCase{"0x10", kNone, kNone}, FieldCase{"1 5", kNone, kNone},
        FieldCase{"12abc", kNone, kNone}, FieldCase{"1.2.3", kNone, kNone},
        FieldCase{"1,2.3", kNone, kNone}, FieldCase{"1e", kNone, kNone},
        FieldCase{"4E-x", kNone, kNone}, FieldCase{"-", kNone, kNone}, FieldCase{".", kNone, kNone},
        FieldCase{"# 5", kNone, kNone}, FieldCase{"\"", kNone, kNone},
        FieldCase{"&H", kNone, kNone}, FieldCase{"&HG", kNone, kNone},
        // The import's own forms: an exponent of D, hexadecimal and octal whole numbers.
        FieldCase{"1.5D+03", kNone, 1500}, FieldCase{"2d-1", kNone, 0.2},
        FieldCase{"&H10", kNone, 16}, FieldCase{"&hff", kNone, 255}, FieldCase{"&HFFFF", kNone, -1},
        FieldCase{"&H10000", kNone, 65536}, FieldCase{"&O17", kNone, 15},
        FieldCase{" &H10 ", kNone, 16}, FieldCase{"&H10x", kNone, kNone},
        FieldCase{"&O8", kNone, kNone}, FieldCase{"1.5D", kNone, kNone},
        // 32 bits at most, with their sign; a wider number is none of the form.
        FieldCase{"&HFFFFFFFF", kNone, -1}, FieldCase{"&H7FFFFFFF", kNone, 2147483647},
        FieldCase{"&H000000010", kNone, 16}, FieldCase{"&O37777777777", kNone, -1},
        FieldCase{"&H100000000", kNone, kNone}, FieldCase{"&H123456789", kNone, kNone},
        FieldCase{"&O40000000000", kNone, kNone},
        // Beyond the range of a double: no number, neither the largest one nor infinity; too
        // small for it, the nearest double.
        FieldCase{"1e400", kNone, kNone}, FieldCase{"-1e400", kNone, kNone},
        FieldCase{"1e-400", 0, 0}, FieldCase{"0e999999999999", 0, 0}));

TEST(DataNumber, OutOfRangeIsSaid) {
  const struct {
    const char* text;
    NumberForm form;
    bool number, beyond;
  } cases[] = {{"-1e400", NumberForm::DataFile, false, true},
               {"1D999", NumberForm::Import, false, true},
               {"&H100000000", NumberForm::Import, false, true},
               {"&O40000000000", NumberForm::Import, false, true},
               {"1e-400", NumberForm::DataFile, true, false},
               {"&HFFFFFFFF", NumberForm::Import, true, false},
               {"abc", NumberForm::Import, false, false}};
  for (const auto& c : cases) {
    double v = 0;
    bool beyond = false;
    EXPECT_EQ(ReadDataNumber(c.text, v, c.form, &beyond), c.number) << c.text;
    EXPECT_EQ(beyond, c.beyond) << c.text;
  }
}

TEST(DataNumber, LongDigitStrings) {
  double v = 0;
  EXPECT_FALSE(ReadDataNumber(std::string(400, '9'), v));
  ASSERT_TRUE(ReadDataNumber(std::string(300, '9'), v));
  EXPECT_DOUBLE_EQ(v, 1e300);
  ASSERT_TRUE(ReadDataNumber("0." + std::string(200, '0') + "1e200", v));
  EXPECT_DOUBLE_EQ(v, 1e-1);
  ASSERT_TRUE(ReadDataNumber(std::string(100, '0') + "42", v));
  EXPECT_DOUBLE_EQ(v, 42);
}

// The leading number of a text (a rewrite that changes the number alone; a typed number): where
// it ends, and none where the text begins no number.
TEST(DataNumber, LeadingNumberAndWhereItEnds) {
  const struct {
    const char* text;
    double value;
    std::size_t used;
  } cases[] = {{"12abc", 12, 2}, {"  1.5\t2", 1.5, 5}, {"-Inf\t3", -kInf, 4}, {"Info", kNaN, 0},
               {"abc", kNaN, 0}, {"1e\t", 1, 1},       {"\"1.5\"", kNaN, 0},  {"", kNaN, 0}};
  for (const auto& c : cases) {
    std::size_t used = 99;
    const double got = data::ReadLeadingNumber(c.text, used);
    EXPECT_TRUE(same(got, c.value)) << c.text << ": " << got;
    EXPECT_EQ(used, c.used) << c.text;
  }
}

// Plain decimals, with or without an exponent, take a shorter way than other numbers; it must
// give what from_chars gives, to the last bit, on both sides of the limits of that way (2^53, 19
// digits, a power of ten beyond 10^22 either way, exponents of many digits), and a field that
// holds more than the number holds none.
TEST(DataNumber, PlainDecimalsReadAsFromCharsReadsThem) {
  auto fromChars = [](const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  std::vector<std::string> numbers = {"9007199254740992",
                                      "9007199254740993",
                                      "-9007199254740993",
                                      "900719925474099.3",
                                      "0.1",
                                      "0.3",
                                      "-0",
                                      "-0.000",
                                      "1234567890123456789",
                                      "12345678901234567890",
                                      "5.",
                                      ".5",
                                      "0.0000000000000000000001",
                                      "1.00000000000000000000001",
                                      "00000000000000000000000000012.5",
                                      "1e22",
                                      "1e23",
                                      "9007199254740993e-22",
                                      "1.5e-23",
                                      "8.00001e-5",
                                      "-0e5",
                                      "1e0000",
                                      "1e00001",
                                      "2.5E+007",
                                      "7e-0"};
  std::mt19937_64 rng(20240517);
  for (int i = 0; i < 100000; ++i) {
    std::string t = rng() % 4 == 0 ? "-" : "";
    const auto whole = rng() % 12, zeros = rng() % 3 == 0 ? rng() % 5 : 0, decimals = rng() % 25;
    t.append(zeros, '0');
    for (std::uint64_t d = 0; d < whole; ++d) t += static_cast<char>('0' + rng() % 10);
    if (whole + zeros == 0 && decimals == 0) t += '0';
    if (decimals > 0 || rng() % 8 == 0) t += '.';
    for (std::uint64_t d = 0; d < decimals; ++d) t += static_cast<char>('0' + rng() % 10);
    if (rng() % 2 == 0) {
      t += rng() % 2 == 0 ? "e" : "E";
      const auto sign = rng() % 3;
      if (sign != 0) t += sign == 1 ? "-" : "+";
      t += std::to_string(rng() % 40);
    }
    numbers.push_back(t);
  }
  for (const std::string& t : numbers) {
    const double want = fromChars(t);
    double got = 0;
    for (const char* around : {"", " ", "\t", "\""}) {
      ASSERT_TRUE(ReadDataNumber(around + t + around, got)) << around << t;
      ASSERT_TRUE(same(got, want)) << t << ": " << got;
    }
    // Whatever follows the number, which a field holding it alone does not hold.
    for (const char* after : {"x", "\tx", "e", "E+", "e-x", " 5", "\t5", "e 5", "D3", ",x"}) {
      ASSERT_FALSE(ReadDataNumber(t + after, got)) << t << after;
      std::size_t used = 0;
      ASSERT_TRUE(same(data::ReadLeadingNumber(t + after, used), want)) << t << after;
    }
  }
}

// An "X TAB Y" line is read at once where X and Y are plain; every other form must give what its
// first two fields give, each read alone.
TEST(DataPair, ReadsItsFirstTwoFields) {
  auto byFields = [](const std::string& line, double& x, double& y) {
    data::DataLineFields fields(line);
    std::string_view first, second;
    if (fields.next(first)) fields.next(second);
    const bool xRead = ReadDataNumber(first, x);
    return ReadDataNumber(second, y) && xRead;
  };
  std::vector<std::string> lines = {"1.5\t2.5",
                                    "-0\t-0.0",
                                    "1e5\t-2.5E-3",
                                    ".5\t7.",
                                    "1.5\t",
                                    "1.5",
                                    "\t2",
                                    "1.5\t\t2",
                                    "1.5\t2\t3",
                                    "1.5 \t2",
                                    "1.5\t 2",
                                    " 1.5\t2",
                                    "1.5\t2 ",
                                    "\"1.5\"\t\"2\"",
                                    "1.5\t\"2\"",
                                    "\"1.5\t2",
                                    "1,5\t2,5",
                                    "1.5e\t2",
                                    "1.5\t2e",
                                    "1.5\t2e+",
                                    "1.5\t2x",
                                    "x\t2",
                                    "1.5\tNaN",
                                    "NaN\tInf",
                                    "-Inf\t-Inf",
                                    "1.5\t-Inf",
                                    "1.5\tInformation",
                                    "1.5\tnancy",
                                    "1e400\t-1e400",
                                    "1e-400\t5",
                                    "1e12345\t1e12345",
                                    "9007199254740993\t9007199254740993",
                                    "12345678901234567890\t0.12345678901234567890",
                                    "1.5 2.5",
                                    "1.5   2.5  7",
                                    "1.5\t2\r",
                                    "1.5\r\t2",
                                    "1.5\t2\x13",
                                    "1.5\x13"};
  std::mt19937_64 rng(20260515);
  auto number = [&rng] {
    std::string t = rng() % 4 == 0 ? "-" : "";
    const auto whole = rng() % 10, decimals = rng() % 12;
    for (std::uint64_t d = 0; d < whole; ++d) t += static_cast<char>('0' + rng() % 10);
    if (whole == 0 && decimals == 0) t += '0';
    if (decimals > 0 || rng() % 8 == 0) t += '.';
    for (std::uint64_t d = 0; d < decimals; ++d) t += static_cast<char>('0' + rng() % 10);
    if (rng() % 3 == 0) t += (rng() % 2 ? "e-" : "E") + std::to_string(rng() % 30);
    return t;
  };
  for (int i = 0; i < 20000; ++i) {
    static const char* const tabs[] = {"\t", "\t", "\t", "\t\t", " \t", "\t ", "", " "};
    static const char* const ends[] = {"", "", "", "x", "e", "\t", "\"", ","};
    lines.push_back(number() + tabs[rng() % 8] + number() + ends[rng() % 8]);
  }
  for (const std::string& line : lines) {
    double x = 1, y = 1, wantX = 2, wantY = 2;
    const bool read = data::ReadDataPair(line, x, y);
    ASSERT_EQ(read, byFields(line, wantX, wantY)) << line;
    ASSERT_TRUE(same(x, wantX)) << line << ": " << x;
    ASSERT_TRUE(same(y, wantY)) << line << ": " << y;
  }
}

// Blanks or TABs before the X lead the line, as the rule telling data lines says: the X is the
// first number, never an empty field before a TAB; an X without its Y is no pair.
TEST(DataPair, BlanksLeadingTheLineAreNoField) {
  const struct {
    const char* line;
    bool pair;
    double x, y;
  } cases[] = {
      {"\t1\t-2", true, 1, -2},       {" \t1\t-2", true, 1, -2},       {"\t\t1\t-2", true, 1, -2},
      {"  3.25e1\t4", true, 32.5, 4}, {"\t1 -2", true, 1, -2},         {"\tNaN\t2", true, kNaN, 2},
      {"\t-1.5", false, -1.5, kNaN},  {"Infinity", false, kInf, kNaN}, {"1\t\t2", false, 1, kNaN}};
  for (const auto& c : cases) {
    double x = 7, y = 7;
    EXPECT_EQ(data::ReadDataPair(c.line, x, y), c.pair) << c.line;
    EXPECT_TRUE(same(x, c.x)) << c.line << ": " << x;
    EXPECT_TRUE(same(y, c.y)) << c.line << ": " << y;
  }
}

struct SplitCase {
  std::string line;
  std::string key;
  std::string value;
};

class KeyValueSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(KeyValueSplit, SplitsAtTheFirstTab) {
  const SplitCase& c = GetParam();
  std::string_view k, v;
  data::SplitKeyValue(c.line, k, v);
  EXPECT_EQ(k, c.key);
  EXPECT_EQ(v, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KeyValueSplit,
    ::testing::Values(SplitCase{"\"_UNITY\"\t\"mV\"", "_UNITY", "mV"},
                      // Commas are text here: only numeric fields read them as points.
                      SplitCase{"\"_COMMENT\"\t\"pH 7, 20 \xb0\x43\"", "_COMMENT",
                                "pH 7, 20 \xb0\x43"},
                      SplitCase{"\"_COMMENT\"\t\"say \"hi\"\"", "_COMMENT", "say \"hi\""},
                      SplitCase{"1.5\t2\t3", "1.5", "2\t3"}, SplitCase{"5", "5", ""},
                      SplitCase{"abc\t", "abc\t", ""}, SplitCase{"\"_DATA\"\x13", "_DATA", ""},
                      SplitCase{"\tx", "", "x"}, SplitCase{"\"", "", ""}, SplitCase{"", "", ""},
                      // Long keys: the TAB is looked for beyond the first characters too.
                      SplitCase{std::string(40, 'k') + "\tv", std::string(40, 'k'), "v"},
                      SplitCase{std::string(32, 'k') + "\t", std::string(32, 'k') + "\t", ""},
                      SplitCase{std::string(33, 'k') + "\t\t", std::string(33, 'k'), "\t"}));

TEST(StripQuotes, OnlyTheEnclosingOnes) {
  EXPECT_EQ(data::StripQuotes("\"a\"b\""), "a\"b");
  EXPECT_EQ(data::StripQuotes("\"a"), "a");
  EXPECT_EQ(data::StripQuotes("a\""), "a");
  EXPECT_EQ(data::StripQuotes("\"\""), "");
}

// Lines come out the same whatever the buffer size, across chunk boundaries and CR LF pairs
// split between two reads.
class LineReader : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LineReader, SplitsLinesAndReturnsToAnOffset) {
  fxtest::TempDir dir;
  const std::string path = dir.file("lines.txt");
  fxtest::WriteBytes(path, "first\r\nsecond\n\r\nx\r\r\nlast without end\r");
  data::TextLineReader in(GetParam());
  ASSERT_TRUE(in.open(path));
  std::vector<std::string> lines;
  std::int64_t thirdAt = -1;
  std::string_view line;
  while (in.next(line)) {
    if (lines.size() == 2) thirdAt = in.tell();
    lines.emplace_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "x\r", "last without end"}));
  EXPECT_TRUE(in.atEnd());
  EXPECT_FALSE(in.next(line));

  ASSERT_TRUE(in.seek(thirdAt));
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "x\r");
  EXPECT_EQ(in.skip(5), 1);
  EXPECT_TRUE(in.atEnd());
}

INSTANTIATE_TEST_SUITE_P(ChunkSizes, LineReader,
                         ::testing::Values(1, 2, 3, 7, data::TextLineReader::kDefaultChunk));

TEST(LineReader, CutsAnOverlongLineAndGoesOn) {
  fxtest::TempDir dir;
  const std::string path = dir.file("long.txt");
  const std::size_t max = data::TextLineReader::kMaxLineLength;
  fxtest::WriteBytes(path, std::string(max + 10, 'a') + "\nb\n" + std::string(max + 1, 'c'));
  data::TextLineReader in(4096);
  ASSERT_TRUE(in.open(path));
  std::string_view line;
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line.size(), max);
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "b");
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line.size(), max);
  EXPECT_FALSE(in.next(line));
}

TEST(LineReader, RefusesWhatIsNotARegularFile) {
  fxtest::TempDir dir;
  data::TextLineReader in;
  EXPECT_FALSE(in.open(dir.file("missing.txt")));
  EXPECT_FALSE(in.open(dir.path().string()));
}

TEST(CountDataLines, StopsAtTheFirstLineThatIsNotDataAndRewinds) {
  fxtest::TempDir dir;
  const std::string path = dir.file("data.txt");
  fxtest::WriteBytes(path, "\"_DATA\"\r\n1\t1\r\n2\t4\r\n3\r\n\r\n4\r\n");
  data::TextLineReader in(3);
  ASSERT_TRUE(in.open(path));
  std::string key, value;
  ASSERT_TRUE(data::ReadKeyValueLine(in, key, value));
  const std::int64_t start = in.tell();
  EXPECT_EQ(data::CountDataLines(in, "_NOTDATA", data::linescan::DataFields::Y), 0);
  std::int64_t end = 0;
  // Y alone: the empty line ends the data; X and Y: the line "3" without its Y does.
  EXPECT_EQ(data::CountDataLines(in, key, data::linescan::DataFields::Y, &end), 3);
  EXPECT_EQ(end, start + 13);
  EXPECT_EQ(data::CountDataLines(in, key, data::linescan::DataFields::XY, &end), 2);
  EXPECT_EQ(end, start + 10);
  std::string_view line;
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "1\t1");
}

}  // namespace

// --- Numbers as the trace files write them --------------------------------------------------

// The writers' own formatter gives the general formatter's six-digit text byte for byte wherever
// that reads back as the value the trace keeps (a file of such values is written as it always
// was): at the edges of the three forms, on rounding ties of the 7th digit and its carries, and
// over values spread across the whole range of doubles. Where six digits do not give the value
// back, it writes more, and they do.
TEST(AsciiNumber, SixDigitsAsTheGeneralFormatterWhereTheyGiveTheValueBack) {
  std::vector<double> values = {0.1,
                                0.2,
                                -0.25,
                                1e-4,
                                1234.5,
                                0.001,
                                0.000999999,
                                0.0009999995,
                                0.00099999949,
                                99999.95,
                                99999.949,
                                1e5,
                                99999.4,
                                100000.5,
                                123456.5,
                                -123456.5,
                                999999999.4,
                                999999999.5,
                                1e9,
                                1e9 - 0.5,
                                1.234565,
                                1.2345649999,
                                9.999995,
                                -9.9999949,
                                0.5,
                                12.5,
                                3e-300,
                                -4.9e-324,
                                1.7976931348623157e308,
                                2.5e-5,
                                123456789,
                                0.30000000000000004,
                                7e22,
                                -0.0012345678,
                                65536.000001};
  std::mt19937_64 random(20261212);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int i = 0; i < 200000; ++i)
    values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 50000; ++i) {
    const std::uint64_t b = bits(random);
    double v;
    std::memcpy(&v, &b, sizeof v);
    values.push_back(v);
  }
  for (const char* mark : {".", ","}) {
    core::gDecimalSeparator = mark;
    int differing = 0;
    for (double v : values) {
      const std::string six = std::isnan(v)   ? "NaN"
                              : std::isinf(v) ? (v > 0 ? "Inf" : "-Inf")
                                              : core::FormatSignificant(v, 6, false);
      double back = 0;
      const bool sixGiveItBack = data::ReadDataNumber(six, back) && core::ReadsBackAs(back, v);
      const std::string got = data::AsciiNumberText(v);
      const bool gotGivesItBack = data::ReadDataNumber(got, back) && core::ReadsBackAs(back, v);
      const bool right = sixGiveItBack ? got == six : gotGivesItBack && got != six;
      if (!right && ++differing <= 10) {
        ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << " (" << v << "): " << got
                      << " where six digits are " << six << " with mark " << mark;
      }
    }
    EXPECT_EQ(differing, 0);
  }
  core::gDecimalSeparator = ".";
}

// Values six digits do not give back, with the digits each needs to: its single, as the trace
// keeps it, or the double itself where single precision does not hold it.
TEST(AsciiNumber, MoreDigitsOnlyWhereSixDoNotGiveTheValueBack) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {0.1f, "0.1"},  // a single of a binary file: six digits give it back
      {10.00001, "10.00001"},
      {10 + 1e-5f * 3.0, "10.00003"},  // 10 s and three steps of 10 us of a binary file
      {-100.00003, "-100.00003"},
      {3 * static_cast<double>(1e-5f), "3e-5"},
      {123456.7f, "123456.7"},
      {1.2345678e-7f, "1.2345679e-7"},
      {2e-45, "2e-45"},                                  // below the normal singles: whole
      {1.401298464324817e-45, "1.401298464324817e-45"},  // the smallest single, exactly
      {1e39, "1e39"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = data::AsciiNumberText(c.value);
    EXPECT_EQ(text, c.text);
    double back = 0;
    EXPECT_TRUE(data::ReadDataNumber(text, back) && core::ReadsBackAs(back, c.value)) << back;
  }
}
