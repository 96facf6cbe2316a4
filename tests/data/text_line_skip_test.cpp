#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/ascii_text.h"
#include "data/ascii_trace.h"

#include "data/line_scan.h"
#include "data/text_lines.h"
#include "test_paths.h"

namespace {

// The fast ways through a text (skipping lines, passing a data block, taking wanted lines on
// the way) must agree with reading it line by line, with every vector width the processor has
// and every read size: lines and CR LF pairs split between two reads, line ends of both kinds,
// empty lines, a long line, a last line without its end.
class LineScan : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { data::linescan::UseVectorWidth(GetParam()); }
  void TearDown() override {
    data::linescan::UseVectorWidth(data::linescan::VectorWidths().front());
  }
  fxtest::TempDir dir;
};

std::string widthName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "Baseline" : "Bits" + std::to_string(info.param);
}

TEST_P(LineScan, SkipLandsWhereReadingWould) {
  std::string text;
  for (int i = 1; i <= 300; ++i) {
    text += std::string(static_cast<std::size_t>(i % 17), 'a' + i % 26) + std::to_string(i);
    text += i % 5 == 0 ? "\n" : "\r\n";
    if (i % 50 == 0) text += "\r\n";  // an empty line
  }
  text += std::string(5000, 'z') + "\n";  // longer than most chunks below
  for (const char* end : {"last line without its end", "last line\r\n"}) {
    const std::string path = dir.file("lines.txt");
    fxtest::WriteBytes(path, text + end);

    std::vector<std::string> lines;
    {
      data::TextLineReader in;
      ASSERT_TRUE(in.open(path));
      std::string_view l;
      while (in.next(l)) lines.emplace_back(l);
    }
    const auto total = static_cast<std::int64_t>(lines.size());
    for (std::size_t chunk : {1u, 7u, 64u, 65536u}) {
      for (std::int64_t first : {0, 1, 3, 49, 50, 51, 200}) {
        for (std::int64_t n : {0, 1, 2, 63, 64, 65, 120, 400}) {
          data::TextLineReader in(chunk);
          ASSERT_TRUE(in.open(path));
          ASSERT_EQ(in.skip(first), std::min(first, total));
          const std::int64_t expected = std::min(n, std::max<std::int64_t>(total - first, 0));
          ASSERT_EQ(in.skip(n), expected) << "chunk " << chunk << " from " << first << " n " << n;
          std::string_view l;
          const std::int64_t at = first + expected;
          if (at < total) {
            ASSERT_TRUE(in.next(l));
            EXPECT_EQ(l, lines[static_cast<std::size_t>(at)])
                << "chunk " << chunk << " from " << first << " n " << n;
          } else {
            EXPECT_FALSE(in.next(l));
          }
        }
      }
    }
  }
}

// The shapes of lines the pass meets. Lines that end the data because their first bytes begin no
// number (a comment, a sign or blanks alone, a word that begins as "NaN" or "Inf" does not);
// lines after the data that other programs write, and fields among the data that hold no number,
// or more than one ("Infinity" alone is a Y, but no X and Y); fields that hold no number, after a
// number and a TAB; and lines of numbers in other forms, data or not (split by blanks, led by
// blanks or a TAB, empty fields, numbers out of range).
const char* const kNoNumberFirst[] = {
    "# end of data", "-",     "- 5", "+",   "   ", "\t", "*", ".", ".x",
    "None",          "Index", "na",  "-in", "N/A"};
const char* const kOtherPrograms[] = {"Info: exported by another program",
                                      "INFO 12 points",
                                      "Infinity",
                                      "NaN-free data above",
                                      "Information",
                                      "nancy",
                                      "1.2.3",
                                      "1e5e5",
                                      "1e5.5",
                                      "1-2",
                                      "--4",
                                      "0x10",
                                      "1.5D+03",
                                      "&H10",
                                      "1 5\t3",
                                      "5\t",
                                      "5\t\t6",
                                      "e5",
                                      ".e5",
                                      "5e",
                                      "5.\t.",
                                      "+",
                                      "1\r2",
                                      "1e400",
                                      "-2e308\t1",
                                      "1\t1e0400",
                                      "5E+999"};
const char* const kFields[] = {"Information", "nancy", "abc", "N/A",  "--4",   "0x10", "",
                               "1 5",         "1.2.3", "Inf", "-nan", "12abc", "5e+",  "7.5e3.2",
                               "+.5",         "-."};
const char* const kRowForms[] = {
    "  3.25e1",      "-7.5",      "\t-1e3",  " +2",     "-.5",    ".25",   ",5",     "nan",
    "inf",           "-inf",      "+Inf",    " NaN",    "1 2",    "1  2 ", " 1\t2 ", "1,5\t2,5",
    "1e-99\t+5E+99", "1\t2\t3",   "1 2 3",   "1\t \t2", "1\t\t2", " \t ",  "1e5 5e", "5 -",
    "1 2e400",       "1\t2e-400", "1e123 1", "1 e5",    "1 2 \t"};

// A data block ends before its first line that is not data (an empty one, "\n", "\r\n", or a CR
// alone at the end of the file; a word; a field that holds no number; an X without its Y) or at
// the end of the file.
struct Block {
  const char* name;
  std::string text;
};

std::vector<Block> blocks() {
  auto numbers = [](int n, const char* eol, int from = 1) {
    std::string s;
    for (int i = from; i < from + n; ++i)
      s += std::to_string(i * 37 % 1000) + "." + std::to_string(i) + eol;
    return s;
  };
  // X TAB Y lines, some of them with a field of `field` at `at` and after.
  auto pairs = [](int n, const char* eol, const char* field = nullptr, int at = 0) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
      s += std::to_string(i) + "." + std::to_string(i % 7) + "\t";
      s += field && i >= at ? std::string(field) : "-" + std::to_string(i * 13 % 997) + "e-3";
      s += eol;
    }
    return s;
  };
  std::vector<Block> b;
  b.push_back({"CrLf", numbers(3000, "\r\n")});
  // Rows of three columns, one of them short of its last (as a multi-column file may hold),
  // or with a TAB in place of it.
  const std::string triples = [] {
    std::string s;
    for (int i = 1; i <= 2500; ++i)
      s += std::to_string(i) + "\t" + std::to_string(i % 97) + ".5\t-" + std::to_string(i) + "\n";
    return s;
  }();
  b.push_back({"TriplesThenAShortRow", triples + "7\t8\n" + triples});
  b.push_back({"TriplesThenATabForALastColumn", triples + "7\t8\t\r\n" + triples});
  b.push_back({"TriplesThenBlankSeparated", triples + "7 8 9\n7 8\n" + triples});
  b.push_back({"PairsCrLf", pairs(3000, "\r\n")});
  b.push_back({"PairsLf", pairs(3000, "\n")});
  b.push_back({"Lf", numbers(3000, "\n")});
  b.push_back({"EmptyLineThenMore", numbers(1234, "\r\n") + "\r\n" + numbers(50, "\r\n")});
  b.push_back({"EmptyLineThenMoreLf", numbers(1234, "\n") + "\n" + numbers(50, "\n")});
  b.push_back({"CrAloneAtTheEnd", numbers(999, "\r\n") + "\r"});
  b.push_back({"LastLineWithoutEnd", numbers(999, "\r\n") + "123.5"});
  b.push_back({"LastLineACrAndText", numbers(999, "\n") + "\r5"});
  std::string oneChar, tabs, crcr;
  for (int i = 0; i < 2000; ++i) {
    oneChar += std::to_string(i % 10) + "\n";
    tabs += "\t" + std::to_string(i) + "\n";
    crcr += std::to_string(i) + "\r\r\n";  // the line is "i\r": not empty
  }
  b.push_back({"OneCharLines", oneChar});
  b.push_back({"LinesStartingWithATab", tabs});
  b.push_back({"CrCrLf", crcr});
  b.push_back({"LongLine",
               numbers(700, "\r\n") + std::string(300000, '7') + "\r\n" + numbers(700, "\r\n")});
  b.push_back({"EmptyAtOnce", "\r\n" + numbers(10, "\r\n")});
  // Lines that begin no number end the data as an empty line does.
  b.push_back(
      {"NulThenMore", numbers(1500, "\r\n") + std::string(1, '\0') + "\r\n" + numbers(20, "\r\n")});
  b.push_back({"NulTail", numbers(1500, "\n") + std::string(70000, '\0')});
  b.push_back({"WordThenMore", numbers(777, "\r\n") + "garbage\r\n" + numbers(20, "\r\n")});
  b.push_back({"NotANumberAtOnce", "x1\r\n" + numbers(10, "\r\n")});
  // A line ends the data when its first bytes begin no number: a comment, a sign or blanks
  // alone, a word that begins as "NaN" or "Inf" do not; but blanks before a number, a sign, a
  // decimal mark and NaN or Inf in any case do, across the ends of the reads.
  for (const char* notData : kNoNumberFirst) {
    b.push_back({notData,
                 numbers(1300, "\r\n") + notData + "\r\n" + numbers(20, "\r\n")});
  }
  std::string led;
  for (int i = 0; i < 1500; ++i) {
    static const char* const forms[] = {"  3.25e1", "-7.5", "\t-1e3", " +2", "-.5", ".25",
                                        ",5",       "nan",  "inf",     "-inf", "+Inf", " NaN"};
    led += std::string(forms[i % 12]) + (i % 2 ? "\t1" : "") + "\r\n";
  }
  b.push_back({"NumbersInEveryFormStayData", led});
  b.push_back({"LongBlanksBeforeANumber", numbers(900, "\n") + std::string(20000, ' ') + "5\n" +
                                              numbers(30, "\n")});
  b.push_back({"BlanksToTheEnd", numbers(900, "\n") + std::string(20000, ' ')});
  b.push_back({"SignAtTheEnd", numbers(900, "\n") + "-"});
  b.push_back({"NaNAndInfStayData",
               numbers(300, "\r\n") + "NaN\r\nInf\r\n-Inf\r\n" + numbers(300, "\r\n")});
  // Lines after the data that other programs write, and fields among the data that hold no
  // number, or more than one: each ends the data there. "Infinity" alone is a Y, but no X and
  // Y.
  for (const char* notData : kOtherPrograms) {
    b.push_back({notData, pairs(1300, "\r\n") + notData + "\r\n" + pairs(20, "\r\n")});
    b.push_back({notData, numbers(1300, "\n") + notData + "\n" + numbers(20, "\n")});
  }
  // Numbers beyond the range of a double, however long their digits run, are none; numbers near
  // its ends, and long runs of digits within it, are data.
  static const std::string digits400 = "1" + std::string(400, '0');
  b.push_back({"DigitsBeyondTheRange", pairs(1300, "\n") + digits400 + "\t1\n" + pairs(20, "\n")});
  b.push_back({"DigitsBeyondTheRangeAsY",
               numbers(1300, "\n") + "1\t" + digits400 + "\n" + numbers(20, "\n")});
  std::string near;
  for (int i = 0; i < 1500; ++i) {
    static const char* const forms[] = {
        "1e-400", "1.5e+308", "-1.7976931348623157e308", "1e0005", "2e-0400", "0e999", "4.9e-324"};
    near += std::string(forms[i % 7]) + "\t" + forms[(i + 3) % 7] + "\n";
    if (i % 100 == 0) near += std::string(300, '9') + "\t" + "0." + std::string(150, '0') + "1\n";
  }
  b.push_back({"NumbersNearTheRangeStayData", near});
  for (const char* field : kFields) {
    b.push_back({field, pairs(1400, "\r\n", field, 1201)});
    b.push_back({field, pairs(1400, "\n", field, 77)});
  }
  b.push_back({"Nothing", ""});
  return b;
}

struct Line {
  std::int64_t offset;
  std::string text;
};

// Data lines as reading one line at a time finds them.
std::vector<Line> dataLines(const std::string& path, data::linescan::DataFields fields) {
  std::vector<Line> lines;
  data::TextLineReader in;
  EXPECT_TRUE(in.open(path));
  for (;;) {
    const std::int64_t at = in.tell();
    std::string_view l;
    if (!in.next(l) || !data::linescan::IsDataLine(l.data(), l.data() + l.size(), fields)) break;
    lines.push_back({at, std::string(l)});
  }
  return lines;
}

class Collect final : public data::TextLineReader::LineVisitor {
 public:
  void visit(std::int64_t line, std::int64_t offset, std::string_view text) override {
    seen.push_back({line, offset, std::string(text)});
  }
  struct Seen {
    std::int64_t line, offset;
    std::string text;
  };
  std::vector<Seen> seen;
};

TEST_P(LineScan, DataBlocksEndWhereLineByLineReadingEnds) {
  for (const Block& b : blocks()) {
    for (const auto fields : {data::linescan::DataFields::Y, data::linescan::DataFields::XY,
                              data::linescan::DataFields::Columns(2, true)}) {
      const std::string path = dir.file("block.txt");
      fxtest::WriteBytes(path, b.text);
      const std::vector<Line> lines = dataLines(path, fields);
      const auto n = static_cast<std::int64_t>(lines.size());
      for (std::size_t chunk : {std::size_t{5}, std::size_t{4099}, std::size_t{256 * 1024}}) {
        SCOPED_TRACE(std::string(b.name) +
                     " fields " + std::to_string(fields.least()) + " chunk " +
                     std::to_string(chunk));
        // Passing the whole block, and passing it in steps that end on the lines before its end.
        for (std::int64_t step : {std::int64_t{1} << 40, std::int64_t{7}, n > 1 ? n - 1 : 1}) {
          data::TextLineReader in(chunk);
          ASSERT_TRUE(in.open(path));
          std::int64_t line = 1;
          bool ended = false;
          while (!ended) {
            const std::int64_t got = in.skipDataLines(step, ended, fields);
            line += got;
            ASSERT_TRUE(ended || got == step);
            if (!ended && line <= n) {
              ASSERT_EQ(in.tell(), lines[static_cast<std::size_t>(line - 1)].offset);
            }
          }
          ASSERT_EQ(line - 1, n) << "step " << step;
        }
        // Taking every 7th line and the last ones, and lines beyond the block.
        std::vector<std::int64_t> wanted;
        for (std::int64_t l = 1; l <= n + 3; l += 7) wanted.push_back(l);
        for (std::int64_t l = std::max<std::int64_t>(n - 2, wanted.back() + 1); l <= n + 2; ++l)
          wanted.push_back(l);
        data::TextLineReader in(chunk);
        ASSERT_TRUE(in.open(path));
        Collect got;
        bool ended = false;
        const std::int64_t at =
            in.readDataLines(1, wanted.data(), wanted.size(), got, ended, fields);
        std::size_t k = 0;
        for (std::int64_t l : wanted) {
          if (l > n) break;
          ASSERT_LT(k, got.seen.size()) << "line " << l;
          EXPECT_EQ(got.seen[k].line, l);
          EXPECT_EQ(got.seen[k].offset, lines[static_cast<std::size_t>(l - 1)].offset)
              << "line " << l;
          EXPECT_EQ(got.seen[k].text, lines[static_cast<std::size_t>(l - 1)].text) << "line " << l;
          ++k;
        }
        EXPECT_EQ(got.seen.size(), k);
        EXPECT_TRUE(ended);
        EXPECT_EQ(at, n + 1);
      }
    }
  }
}

// Lines of random bytes drawn mostly from those of numbers, and of every length around the
// kernels' blocks: the pass ends the data where the line rule, one line at a time, finds its
// first line that is not data, with either count of fields. Each text holds many such ends: the
// pass starts again after each.
TEST_P(LineScan, RandomLinesEndWhereLineByLineReadingEnds) {
  std::mt19937 rng(20261216);
  static const char kBytes[] =
      "0123456789012345678901234567890123456789..--+eE\t\t\t\r ,\"nNiIfaxD&";
  const std::string path = dir.file("random.txt");
  for (int trial = 0; trial < 60; ++trial) {
    std::string text;
    for (int line = 0; line < 400; ++line) {
      // Mostly plain pairs; now and then a byte changed, dropped or put in.
      std::string l = std::to_string(rng() % 100000) + "." + std::to_string(rng() % 1000);
      if (rng() % 3 == 0) l += "e" + std::string(rng() % 2 ? "-" : "") + std::to_string(rng() % 40);
      if (rng() % 4 != 0)
        l += "\t" + std::string(rng() % 3 == 0 ? "-" : "") + std::to_string(rng() % 999);
      for (unsigned m = rng() % 40 == 0 ? 1 + rng() % 3 : 0; m > 0; --m) {
        const std::size_t at = rng() % (l.size() + 1);
        const char c = kBytes[rng() % (sizeof kBytes - 1)];
        switch (rng() % 3) {
          case 0:
            l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), c);
            break;
          case 1:
            if (at < l.size()) l[at] = c;
            break;
          default:
            if (at < l.size()) l.erase(at, 1);
        }
      }
      if (rng() % 50 == 0) l = std::string(rng() % 200, '7');  // long lines, empty ones
      text += l + (rng() % 2 ? "\r\n" : "\n");
    }
    fxtest::WriteBytes(path, text);
    for (const auto fields : {data::linescan::DataFields::Y, data::linescan::DataFields::XY,
                              data::linescan::DataFields::Columns(2, true)}) {
      // Every end of the data, line by line: the lines that are not data.
      std::vector<std::int64_t> ends;
      {
        data::TextLineReader in;
        ASSERT_TRUE(in.open(path));
        std::string_view l;
        for (std::int64_t k = 1; in.next(l); ++k)
          if (!data::linescan::IsDataLine(l.data(), l.data() + l.size(), fields)) ends.push_back(k);
      }
      for (std::size_t chunk : {std::size_t{3}, std::size_t{97}, std::size_t{64 * 1024}}) {
        data::TextLineReader in(chunk);
        ASSERT_TRUE(in.open(path));
        std::int64_t line = 1;
        std::string_view l;
        for (std::size_t e = 0;; ++e) {
          bool ended = false;
          line += in.skipDataLines(std::int64_t{1} << 40, ended, fields);
          ASSERT_TRUE(ended);
          const std::int64_t want = e < ends.size() ? ends[e] : -1;
          if (want < 0) break;
          ASSERT_EQ(line, want) << "trial " << trial << " chunk " << chunk;
          ASSERT_TRUE(in.next(l));  // the line that ended the data
          ++line;
        }
        ASSERT_TRUE(in.atEnd()) << "trial " << trial << " chunk " << chunk;
      }
    }
  }
}

// Where each block of data in a text ends, line by line (the lines that are no data), and where
// the fast pass ends them, passing each block whole, then the line that ends it; and the lines a
// pass takes on the way, every 7th of the first block: the same lines, for each read size.
void ExpectPassesEndWhereLinesEnd(const std::string& path, data::linescan::DataFields fields) {
  std::vector<std::int64_t> ends;
  {
    data::TextLineReader in;
    ASSERT_TRUE(in.open(path));
    std::string_view l;
    for (std::int64_t k = 1; in.next(l); ++k)
      if (!data::linescan::IsDataLine(l.data(), l.data() + l.size(), fields)) ends.push_back(k);
  }
  const std::vector<Line> lines = dataLines(path, fields);
  const auto n = static_cast<std::int64_t>(lines.size());
  for (std::size_t chunk : {std::size_t{7}, std::size_t{256 * 1024}}) {
    SCOPED_TRACE("fields " + std::to_string(fields.least()) + " chunk " + std::to_string(chunk));
    data::TextLineReader in(chunk);
    ASSERT_TRUE(in.open(path));
    std::int64_t line = 1;
    std::string_view l;
    for (std::size_t e = 0;; ++e) {
      bool ended = false;
      line += in.skipDataLines(std::int64_t{1} << 40, ended, fields);
      ASSERT_TRUE(ended);
      if (e == ends.size()) break;
      ASSERT_EQ(line, ends[e]);
      ASSERT_TRUE(in.next(l));
      ++line;
    }
    ASSERT_TRUE(in.atEnd());
    std::vector<std::int64_t> wanted;
    for (std::int64_t k = 1; k <= n; k += 7) wanted.push_back(k);
    wanted.push_back(n + 1);
    data::TextLineReader from(chunk);
    ASSERT_TRUE(from.open(path));
    Collect got;
    bool ended = false;
    EXPECT_EQ(from.readDataLines(1, wanted.data(), wanted.size(), got, ended, fields), n + 1);
    EXPECT_TRUE(ended);
    ASSERT_EQ(got.seen.size(), wanted.size() - 1);
    for (const Collect::Seen& s : got.seen) {
      EXPECT_EQ(s.offset, lines[static_cast<std::size_t>(s.line - 1)].offset) << "line " << s.line;
      EXPECT_EQ(s.text, lines[static_cast<std::size_t>(s.line - 1)].text) << "line " << s.line;
    }
  }
}

// Rows of numbers split by TABs, by one blank or by many (aligned in columns, blanks first and
// last), TAB-split numbers padded with blanks on either side, decimal points or commas, of one
// to eleven columns; then a line that is no data of these forms, or one that is; then more rows.
// The pass ends the data where reading line by line does, with every count of fields asked for.
TEST_P(LineScan, RowsOfEveryFormEndWhereLineByLineReadingEnds) {
  unsigned seed = 20240611;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  // Numbers of every shape a row may hold, a few bytes to some twenty.
  auto number = [&](bool comma) {
    static const char* const shapes[] = {"%d.%d%d%d",  "-%d.%de-0%d", "%d%d%d%d%d", ".%d",
                                         "%d.",        "+%de+1%d",    "%dE%d",      "-0.00%d%d",
                                         "%d%d.%d%d%d%d%d%d%d%d%d%d%d"};
    char text[64];
    std::snprintf(text, sizeof text, shapes[next() % 9], next() % 10, next() % 10, next() % 10,
                  next() % 10, next() % 10, next() % 10, next() % 10, next() % 10, next() % 10,
                  next() % 10, next() % 10, next() % 10, next() % 10);
    std::string s = text;
    if (comma) std::replace(s.begin(), s.end(), '.', ',');
    return s;
  };
  struct Form {
    const char* name;
    std::string before, split, after;  // around the numbers of a row; between two of them
    bool comma, padded;
  };
  const Form forms[] = {
      {"Tab", "", "\t", "", false, false},
      {"Blank", "", " ", "", false, false},
      {"Aligned", "   ", "   ", "  ", false, true},
      {"PaddedTab", "", "\t", "", false, true},
      {"RightAlignedTab", "  ", " \t ", " ", false, false},
      {"CommaTab", "", "\t", "", true, false},
      {"CommaBlanks", " ", "  ", "", true, false},
  };
  const char* const others[] = {
      "1 2\t3",  "1\t2 3",    "1\t \t2",   "1\t\t2", "   ",     " \t ",    "",     "\t1\t2",
      "1,5,3",   "1, 5",      "1 ,5",      "1e5 5e", "- 5",     "5 -",     "1.5.3 2", "1 2e400",
      "1\t2e-400", "12 34 56 78", "1e123 1", "1 e5",  "1\r2",    "x 1",     "1 2 \t", "1,5 2,5",
      "1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5 11.5 12.5"};
  const std::string path = dir.file("rows.txt");
  for (const Form& form : forms) {
    for (const int columns : {1, 2, 4, 11}) {
      SCOPED_TRACE(std::string(form.name) + " columns " + std::to_string(columns));
      std::string text;
      auto rows = [&](int count) {
        for (int r = 0; r < count; ++r) {
          std::string row = form.before;
          for (int k = 0; k < columns; ++k) {
            if (k > 0) row += form.split;
            std::string v = number(form.comma);
            if (form.padded && v.size() < 8) v.resize(8, ' ');
            row += v;
          }
          text += row + form.after + (next() % 2 ? "\r\n" : "\n");
        }
      };
      rows(40 + static_cast<int>(next() % 30));
      for (const char* other : others) {
        text += std::string(other) + "\r\n";
        rows(3 + static_cast<int>(next() % 20));
      }
      fxtest::WriteBytes(path, text);
      for (const auto fields :
           {data::linescan::DataFields::Y, data::linescan::DataFields::XY,
            data::linescan::DataFields::Columns(columns - 1, true),
            data::linescan::DataFields::Columns(columns, true)})
        ExpectPassesEndWhereLinesEnd(path, fields);
    }
  }
}

// Files of rows of one form each (numbers split by TABs, blanks or both, points or commas), with
// now and then a byte changed, dropped or put in, or a line of another shape: the pass ends the
// data where reading line by line does, with each count of fields.
TEST_P(LineScan, RandomRowsEndWhereLineByLineReadingEnds) {
  std::mt19937 rng(20240612);
  static const char kBytes[] = "0123456789.,-+eE\t \r\"x";
  const std::string path = dir.file("rows.txt");
  for (int trial = 0; trial < 48; ++trial) {
    const int style = trial % 8;
    const char mark = style % 2 ? ',' : '.';
    std::string text;
    for (int line = 0; line < 300; ++line) {
      std::string l = (style / 2 == 1 && rng() % 2) ? "  " : "";
      const int n = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < n; ++k) {
        if (k > 0) {
          switch (style / 2) {
            case 0: l += "\t"; break;
            case 1: l += std::string(1 + rng() % 3, ' '); break;
            case 2: l += std::string(rng() % 3, ' ') + "\t" + std::string(rng() % 3, ' '); break;
            default: l += " "; break;
          }
        }
        if (rng() % 4 == 0) l += '-';
        l += std::to_string(rng() % 10000);
        if (rng() % 2) l += mark + std::to_string(rng() % 1000);
        if (rng() % 3 == 0) l += "e" + std::string(rng() % 2 ? "-" : "+") + std::to_string(rng() % 100);
      }
      for (unsigned m = rng() % 60 == 0 ? 1 + rng() % 2 : 0; m > 0; --m) {
        const std::size_t at = rng() % (l.size() + 1);
        const char c = kBytes[rng() % (sizeof kBytes - 1)];
        switch (rng() % 3) {
          case 0: l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), c); break;
          case 1: if (at < l.size()) l[at] = c; break;
          default: if (at < l.size()) l.erase(at, 1);
        }
      }
      text += l + (rng() % 2 ? "\r\n" : "\n");
    }
    fxtest::WriteBytes(path, text);
    for (const auto fields : {data::linescan::DataFields::Y, data::linescan::DataFields::XY,
                              data::linescan::DataFields::Columns(2, true),
                              data::linescan::DataFields::Columns(3, true)}) {
      std::vector<std::int64_t> ends;
      {
        data::TextLineReader in;
        ASSERT_TRUE(in.open(path));
        std::string_view l;
        for (std::int64_t k = 1; in.next(l); ++k)
          if (!data::linescan::IsDataLine(l.data(), l.data() + l.size(), fields)) ends.push_back(k);
      }
      data::TextLineReader in;
      ASSERT_TRUE(in.open(path));
      std::int64_t line = 1;
      std::string_view l;
      for (std::size_t e = 0;; ++e) {
        bool ended = false;
        line += in.skipDataLines(std::int64_t{1} << 40, ended, fields);
        ASSERT_TRUE(ended);
        if (e == ends.size()) break;
        ASSERT_EQ(line, ends[e]) << "trial " << trial << " fields " << fields.least();
        ASSERT_TRUE(in.next(l));
        ++line;
      }
      ASSERT_TRUE(in.atEnd()) << "trial " << trial;
    }
  }
}

// A line that holds a byte above 127 whose low seven bits are those of a line feed, a CR, a TAB,
// a blank, a digit, a mark or a sign ("Ê" in UTF-8 is C3 8A; 0x8A is "Š" in Windows-1252, 0xA0 a
// no-break space, 0xB0 a degree sign): no data, and one line, wherever the byte falls in a block.
// The data ends before it, and the lines after it are counted as they are.
TEST_P(LineScan, ALineWithABytePastAsciiEndsTheDataWhereItStands) {
  const std::string path = dir.file("high.txt");
  for (const char high : {'\x8A', '\x8D', '\x89', '\xA0', '\xB0', '\xAC', '\xAE', '\xAD'}) {
    for (int shift = 0; shift < 64; shift += 3) {
      SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(high)) + " shift " +
                   std::to_string(shift));
      std::string text;
      for (int i = 1; i <= 200; ++i) text += std::to_string(i) + ".5\t" + std::to_string(i % 7) + "\n";
      text += std::string(static_cast<std::size_t>(shift), '1') + "\t2" + high + "\n";
      for (int i = 1; i <= 100; ++i) text += std::to_string(i) + "\t2\n";
      text += "3\t4\xC3" + std::string(1, high) + "5\r\n";
      for (int i = 1; i <= 100; ++i) text += std::to_string(i) + "\t2\n";
      fxtest::WriteBytes(path, text);
      for (const auto fields : {data::linescan::DataFields::Y, data::linescan::DataFields::XY,
                                data::linescan::DataFields::Columns(2, true)})
        ExpectPassesEndWhereLinesEnd(path, fields);
    }
  }
}

// Every line shape of the tables above, and lines that hold a byte past ASCII, at every offset of
// a 64-byte block of the pass, with either line end, among plain data lines: the pass ends the
// data where reading line by line does, with every kernel of the pass (each vector width, and at
// 512 bits the kernels with and without the byte permutes) and each count of fields. A block's
// edge passes its state on to the next block: a line that begins in one block and ends in the
// next is judged by both, and one that runs on over a whole block (each shape again, followed by
// more fields) by the block where it ends.
TEST(LineScanSweep, EveryLineShapeAtEveryOffsetOfABlockEndsTheDataWhereLineByLineReadingDoes) {
  struct Kernel {
    int bits;
    bool bytePermutes;
  };
  std::vector<Kernel> kernels;
  for (const int bits : data::linescan::VectorWidths()) {
    kernels.push_back({bits, true});
    if (bits == 512 && data::linescan::HasBytePermutes()) kernels.push_back({bits, false});
  }
  // The widest kernel again at the end, however the test ends.
  struct Widest {
    ~Widest() { data::linescan::UseVectorWidth(data::linescan::VectorWidths().front()); }
  } widest;
  std::vector<std::string> shapes;
  for (const char* s : kNoNumberFirst) shapes.emplace_back(s);
  for (const char* s : kOtherPrograms) shapes.emplace_back(s);
  for (const char* s : kFields) shapes.push_back(std::string("7.5\t") + s);
  for (const char* s : kRowForms) shapes.emplace_back(s);
  for (const char* s : {"1\t2\x8A", "3\t4\xC3\x8A\x35", "\xB0", "2\xA0"}) shapes.emplace_back(s);
  std::string more;
  for (int i = 0; i < 24; ++i) more += "\t1.5";
  for (std::size_t i = 0, n = shapes.size(); i < n; ++i) shapes.push_back(shapes[i] + more);
  const struct {
    data::linescan::DataFields fields;
    const char* plain;  // a line of data the pass vouches for by its bytes
    const char* tail;   // the fields after the first number of a line of data
  } passes[] = {{data::linescan::DataFields::Y, "12.5", ""},
                {data::linescan::DataFields::XY, "12.5\t-3e-2", "\t2"},
                {data::linescan::DataFields::Columns(2, true), "1.5\t2\t-3e-2", "\t2\t3"}};
  for (const auto& pass : passes) {
    // Line by line, the shape's line alone may end the data: the others are data by the rule
    // (none of the shapes ends with a CR, which a line's end would take as its own).
    std::vector<char> isData;
    for (const std::string& shape : shapes)
      isData.push_back(
          data::linescan::IsDataLine(shape.data(), shape.data() + shape.size(), pass.fields));
    for (const char* eol : {"\n", "\r\n"}) {
      const std::string eolText = eol;
      for (int offset = 0; offset < 64; ++offset) {
        // The pass begins in the first line and takes blocks from the line after it: the
        // shape's line starts `offset` bytes into the third block, after a line of digits that
        // fills the rest of the second, and two blocks of data follow it.
        std::string before = "0\n";
        std::int64_t lines = 1;
        for (; before.size() < 66; ++lines) before += pass.plain + eolText;
        const std::size_t at = 130 + static_cast<std::size_t>(offset);
        const std::string fill =
            std::string(at - before.size() - eolText.size() - std::strlen(pass.tail), '1') +
            pass.tail;
        ASSERT_TRUE(
            data::linescan::IsDataLine(fill.data(), fill.data() + fill.size(), pass.fields));
        before += fill + eolText;
        ++lines;
        ASSERT_EQ(before.size(), at);
        const std::int64_t shapeLine = lines;
        std::string after;
        std::int64_t afterLines = 0;
        for (; after.size() < 128; ++afterLines) after += pass.plain + eolText;
        for (std::size_t k = 0; k < shapes.size(); ++k) {
          const std::string& shape = shapes[k];
          const std::size_t size = at + shape.size() + eolText.size() + after.size();
          // The bytes alone, so that a read beyond them is caught.
          const std::unique_ptr<char[]> text(new char[size]);
          char* p = std::copy(before.begin(), before.end(), text.get());
          p = std::copy(shape.begin(), shape.end(), p);
          p = std::copy(eolText.begin(), eolText.end(), p);
          std::copy(after.begin(), after.end(), p);
          for (const Kernel& kernel : kernels) {
            if (kernel.bytePermutes) {
              data::linescan::UseVectorWidth(kernel.bits);
            } else {
              data::linescan::UseVectorWidthWithoutBytePermutes(kernel.bits);
            }
            const data::linescan::DataPass r = data::linescan::PassDataLines(
                text.get(), text.get() + size, std::int64_t{1} << 40, pass.fields);
            const auto where = [&] {
              return "kernel " + std::to_string(kernel.bits) +
                     (kernel.bytePermutes ? "" : " without permutes") + ", fields " +
                     std::to_string(pass.fields.least()) + ", \"" + shape + "\" at offset " +
                     std::to_string(offset) + (eol[0] == '\r' ? ", CR LF" : ", LF");
            };
            if (!isData[k]) {
              ASSERT_EQ(r.stop, data::linescan::DataPass::EmptyLine) << where();
              ASSERT_EQ(r.passed, shapeLine) << where();
              ASSERT_EQ(r.at, text.get() + at) << where();
            } else {
              ASSERT_NE(r.stop, data::linescan::DataPass::EmptyLine) << where();
              ASSERT_EQ(r.passed, shapeLine + 1 + afterLines) << where();
            }
          }
        }
      }
    }
  }
}

// The largest X of a run of "X TAB Y" lines, however the lines are formed, is the largest of
// what reading each line's X gives; an empty line ends the run. The run is copied into memory of
// its own size, so that a read beyond it is caught.
TEST_P(LineScan, LargestXOfARunIsTheLargestOfEachLinesX) {
  // Forms read the plain way and forms that go the long way, nearly all of them below 10 so that
  // a form taken the wrong way changes the largest.
  const char* const forms[] = {
      "%d.%d%d",      "%d",     "0%d.%d",   "00.%d%d",
      ".%d%d",        "%d.",    "%d.%d.%d", "-%d.%d",
      "%de-%d",       "%d,%d",  " %d.%d",   "\"%d.%d\"",
      ".%d %d",       "+%d.%d", "%d.%de-1", "%d.%d%d%d%d%d%d%d%d%d%d%d%d%d",
      "1%d%d%d%d.%d", "9%d.%d"};
  const unsigned kinds = sizeof forms / sizeof *forms;
  std::string text;
  unsigned seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 6000; ++i) {
    char x[64];
    // The last two, above 10, seldom.
    const unsigned form = next() % 1000 == 0 ? kinds - 1 - next() % 2 : next() % (kinds - 2);
    std::snprintf(x, sizeof x, forms[form], next() % 10, next() % 10, next() % 10, next() % 10,
                  next() % 10, next() % 10, next() % 10, next() % 10, next() % 10, next() % 10,
                  next() % 10, next() % 10, next() % 10, next() % 10);
    text += x;
    switch (next() % 12) {
      case 0:
        text += "\t\r\n";  // the TAB ends the line
        break;
      case 1:
        text += "\t\rx\n";
        break;
      case 2:
        text += "\n";  // no TAB
        break;
      case 3:
        text += "\t" + std::string(next() % 90, '5') + "\n";
        break;
      default:
        text += next() % 2 ? "\t0.25\r\n" : "\t-3\n";
    }
  }
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  const std::size_t lines = starts.size() - 1;
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t first = next() % lines;
    const std::size_t count =
        std::min<std::size_t>(lines - first, trial < 40 ? trial : next() % 600);
    std::string run = text.substr(starts[first], starts[first + count] - starts[first]);
    const bool withEmpty = trial % 5 == 4 && count > 2;
    std::size_t emptyAt = count;
    if (withEmpty) {
      emptyAt = count / 2;
      run.insert(starts[first + emptyAt] - starts[first], trial % 2 ? "\r\n" : "\n");
    }
    double want = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < emptyAt; ++k) {
      std::string_view line(text.data() + starts[first + k],
                            starts[first + k + 1] - starts[first + k] - 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      want = std::max(want, data::ReadKeyNumber(line));
    }
    const std::unique_ptr<char[]> own(new char[run.size()]);
    std::memcpy(own.get(), run.data(), run.size());
    double largest = 0;
    std::int64_t seen = -1;
    const char* end = nullptr;
    const bool whole = data::linescan::LargestKey(own.get(), own.get() + run.size(),
                                                  std::int64_t{1} << 40, largest, seen, end);
    ASSERT_EQ(whole, !withEmpty) << "run " << trial;
    ASSERT_EQ(seen, static_cast<std::int64_t>(emptyAt)) << "run " << trial;
    ASSERT_EQ(end - own.get(), starts[first + emptyAt] - starts[first]) << "run " << trial;
    ASSERT_EQ(largest, want) << "run " << trial << " of " << count << " lines from " << first;
    // At most some of them: those first.
    if (!withEmpty && count > 1) {
      const std::size_t some = 1 + trial % (count - 1);
      want = -std::numeric_limits<double>::infinity();
      for (std::size_t k = 0; k < some; ++k) {
        std::string_view line(text.data() + starts[first + k],
                              starts[first + k + 1] - starts[first + k] - 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        want = std::max(want, data::ReadKeyNumber(line));
      }
      ASSERT_TRUE(data::linescan::LargestKey(own.get(), own.get() + run.size(),
                                             static_cast<std::int64_t>(some), largest, seen, end));
      ASSERT_EQ(seen, static_cast<std::int64_t>(some)) << "run " << trial;
      ASSERT_EQ(end - own.get(), starts[first + some] - starts[first]) << "run " << trial;
      ASSERT_EQ(largest, want) << "run " << trial << ", " << some << " of its lines";
    }
  }

  // Forms that come near the largest key the wrong way, each among enough small lines for the
  // vector kernels to see it.
  const struct {
    const char* lines;
    double largest;
  } near[] = {{".75\t1\n0.5\t1\n", 0.75},    {"05.5\t1\n9.25\t1\n", 9.25},
              {"1.2.3\t1\n1.25\t1\n", 1.25}, {"7\t\r\n6.5\t1\n", 7},
              {"1.5\t1\n1.50\t1\n", 1.5},    {"12345678901234\t1\n9\t1\n", 12345678901234}};
  for (const auto& c : near) {
    std::string run;
    for (int k = 0; k < 50; ++k) run += k == 30 ? c.lines : "0.1\t1\n";
    double largest = 0;
    std::int64_t seen = 0;
    const char* end = nullptr;
    ASSERT_TRUE(
        data::linescan::LargestKey(run.data(), run.data() + run.size(), 1000, largest, seen, end));
    EXPECT_EQ(largest, c.largest) << c.lines;
  }

  // Whole lines handed a run at a time, read some of them at a time, are the lines reading one
  // by one gives.
  const std::string path = dir.file("keys.txt");
  fxtest::WriteBytes(path, text);
  for (std::size_t chunk : {std::size_t{5}, std::size_t{4099}, std::size_t{256 * 1024}}) {
    data::TextLineReader in(chunk);
    ASSERT_TRUE(in.open(path));
    std::size_t k = 0;
    for (std::size_t n = 1; k < lines; n = n % 97 + 1) {
      const char* from = nullptr;
      const char* to = nullptr;
      ASSERT_TRUE(in.peekLines(from, to)) << "chunk " << chunk << " line " << k;
      const std::string_view held(from, static_cast<std::size_t>(to - from));
      ASSERT_EQ(held, std::string_view(text).substr(starts[k], held.size()))
          << "chunk " << chunk << " line " << k;
      ASSERT_TRUE(std::binary_search(starts.begin(), starts.end(), starts[k] + held.size()));
      const char* upTo = from;
      for (std::size_t taken = 0; taken < n && upTo < to; ++taken, ++k)
        upTo =
            static_cast<const char*>(std::memchr(upTo, '\n', static_cast<std::size_t>(to - upTo))) +
            1;
      in.consume(upTo);
    }
    const char* from = nullptr;
    const char* to = nullptr;
    EXPECT_FALSE(in.peekLines(from, to));
  }
}

// The X of most traces ascend, and the kernels read the lines that come above the largest X
// known so far one by one, the others by comparing their text. One line of another shape among
// ascending (or descending) plain lines, at every place in a group of lines and in runs of
// several kilobytes, and the runs cut short by a line count or an empty line: the largest X is
// always that of reading each line's X.
TEST_P(LineScan, LargestXAmongAscendingLinesWithOneOfAnotherShape) {
  const char* const odd[] = {
      "9.5\t1",   // above, as many integer digits
      "2.0\t1",   // below
      "12.5\t1",  // more integer digits
      "123456789.5\t1",
      "2.99999999999\t1",  // more decimals
      "2e1\t1",            // exponents
      "1.5e-3\t1",
      "1.1e3\t1",  // above, though its text comes below the largest's
      "-30\t1",    // signs
      "+25\t1",
      "-0.5\t1",
      " 25\t1",  // leading blanks
      "  .5\t1",
      "NaN\t1",  // values without a number
      "Inf\t1",
      "-Inf\t1",
      "x\t1",     // no number at all
      "05.5\t1",  // a leading zero
      "0.5\t1",
      "9\t1",  // no decimal point, a point at the end
      "9.\t1",
      "\"25\"\t1",  // quoted
      "25\t",       // a TAB that ends the line
      "25",         // no TAB
      "25\t1\t2",
      "9.5\t1\n",           // a line feed alone ends it (CR LF otherwise)
      "12345678901234\t1",  // the longest X read plainly, and one longer
      "123456789012345\t1",
  };
  constexpr int kLines = 700;  // about 12 kB: several spans of the kernels
  for (const bool descending : {false, true}) {
    std::vector<std::string> plain;
    for (int i = 0; i < kLines; ++i) {
      const int k = descending ? kLines - i : i;
      // Plain decimals from 1 to about 3: "1", "1.00291", "1.0058" ...
      plain.push_back(data::AsciiNumberText(1 + k * 0.00291) + "\t0.5");
    }
    for (const char* shape : odd) {
      for (int at = 0; at < kLines; at += at < 12 ? 1 : 37) {
        std::vector<std::string> lines = plain;
        lines.insert(lines.begin() + at, shape);
        std::string text;
        std::vector<std::size_t> starts;
        for (const std::string& l : lines) {
          starts.push_back(text.size());
          text += l;
          if (l.back() != '\n') text += "\r\n";
        }
        starts.push_back(text.size());
        // A copy of its own size, so that a read beyond it is caught.
        const std::unique_ptr<char[]> own(new char[text.size()]);
        std::memcpy(own.get(), text.data(), text.size());
        // All lines; up to the odd one, without and with it.
        for (const std::size_t count :
             {lines.size(), static_cast<std::size_t>(at), static_cast<std::size_t>(at) + 1}) {
          if (count == 0) continue;
          double want = -std::numeric_limits<double>::infinity();
          for (std::size_t k = 0; k < count; ++k) {
            std::string_view line(text.data() + starts[k], starts[k + 1] - starts[k] - 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            want = std::max(want, data::ReadKeyNumber(line));
          }
          double largest = 0;
          std::int64_t seen = 0;
          const char* end = nullptr;
          ASSERT_TRUE(data::linescan::LargestKey(own.get(), own.get() + text.size(),
                                                 static_cast<std::int64_t>(count), largest, seen,
                                                 end));
          ASSERT_EQ(seen, static_cast<std::int64_t>(count));
          ASSERT_EQ(end - own.get(), static_cast<std::ptrdiff_t>(starts[count]));
          ASSERT_EQ(largest, want) << "\"" << shape << "\" at line " << at << " of " << count
                                   << (descending ? ", descending" : "");
        }
      }
    }
  }

  // An empty line ends the run: what comes after it, larger, is not taken, wherever the empty
  // line falls.
  for (const char* empty : {"\r\n", "\n"}) {
    for (int at = 1; at < 300; at += at < 12 ? 1 : 29) {
      std::string text;
      std::size_t emptyAt = 0;
      for (int i = 0; i < 400; ++i) {
        if (i == at) {
          emptyAt = text.size();
          text += empty;
        }
        text += data::AsciiNumberText(1 + i * 0.01) + "\t0.5\r\n";
      }
      const std::unique_ptr<char[]> own(new char[text.size()]);
      std::memcpy(own.get(), text.data(), text.size());
      double largest = 0;
      std::int64_t seen = 0;
      const char* end = nullptr;
      ASSERT_FALSE(
          data::linescan::LargestKey(own.get(), own.get() + text.size(), 1000, largest, seen, end));
      EXPECT_EQ(seen, at);
      EXPECT_EQ(end - own.get(), static_cast<std::ptrdiff_t>(emptyAt));
      EXPECT_EQ(largest, data::ReadKeyNumber(data::AsciiNumberText(1 + (at - 1) * 0.01)))
          << "empty line at " << at;
    }
  }
}

// Runs of data lines whose X and Y are split by blanks, or whose numbers have decimal commas: the
// largest X is the largest of what reading each line's X gives, as with TABs and points.
TEST_P(LineScan, LargestXOfLinesSplitByBlanksOrWrittenWithCommas) {
  std::mt19937 rng(20240613);
  for (int trial = 0; trial < 400; ++trial) {
    const bool blanks = trial % 2 != 0, commas = trial % 4 >= 2;
    std::string text;
    double want = -std::numeric_limits<double>::infinity();
    const int n = 1 + static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) {
      char x[64];
      const double v = static_cast<double>(rng() % 100000) / 100.0 + (rng() % 40 == 0 ? 1e4 : 0);
      std::snprintf(x, sizeof x, "%.*f", static_cast<int>(rng() % 4), v);
      std::string line = x;
      if (commas) std::replace(line.begin(), line.end(), '.', ',');
      line += (blanks ? std::string(1 + rng() % 3, ' ') : "\t") + std::to_string(rng() % 100);
      text += line + (rng() % 2 ? "\r\n" : "\n");
      want = std::max(want, data::ReadKeyNumber(line));
    }
    // Copied into memory of its own size and more, for the 16 bytes read of a line's start.
    const std::string own = text + std::string(64, '9');
    double largest = 0;
    std::int64_t lines = 0;
    const char* end = nullptr;
    ASSERT_TRUE(data::linescan::LargestKey(own.data(), own.data() + text.size(), n, largest, lines,
                                           end));
    EXPECT_EQ(lines, n);
    EXPECT_EQ(largest, want) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, LineScan, ::testing::ValuesIn(data::linescan::VectorWidths()),
                         widthName);

}  // namespace
