#include "data/data_line_sampler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/text_lines.h"
#include "test_paths.h"

namespace {

// The load counts the data lines and takes every f-th of them in one pass, guessing the count
// to come from the line lengths it samples. Whatever the guess, what it takes must be what
// counting first and taking afterwards takes: files whose line lengths change along the way
// make the guess wrong, and the lines it missed are read again.
struct SampleCase {
  const char* name;
  int lines;
  std::function<std::string(int)> line;  // text of data line i (1-based)
  std::string eol = "\r\n";
  std::string after;  // bytes after the data lines and their ends
};

std::string number(int i) {
  return std::to_string(i % 997) + "." + std::to_string(i);
}

std::vector<SampleCase> cases() {
  return {
      {"Whole", 8000, number, "\r\n", ""},
      {"JustHuge", 8001, number, "\r\n", ""},
      {"Even", 25000, number, "\r\n", ""},
      {"LongLinesFirst", 40000,
       [](int i) { return i < 12000 ? number(i) + std::string(40, '0') : number(i); }, "\r\n", ""},
      {"LongLinesLast", 40000,
       [](int i) { return i > 30000 ? number(i) + "\t" + std::string(60, '1') : number(i); },
       "\r\n", ""},
      // Some lines are too long to be kept from the pass and are read again.
      {"NowAndThenAVeryLongLine", 30000,
       [](int i) { return i % 301 == 1 ? number(i) + std::string(1000, ' ') : number(i); }, "\r\n",
       ""},
      {"EndsAtAnEmptyLine", 20000, number, "\r\n", "\r\n1\r\n2\r\n3\r\n"},
      {"LineFeedsOnly", 20000, number, "\n", ""},
      {"LastLineWithoutItsEnd", 20000, number, "\r\n", "7.25"},
  };
}

struct Line {
  std::int64_t offset;
  std::string text;
};

class DataLineSampler : public ::testing::TestWithParam<std::size_t> {
 protected:
  fxtest::TempDir dir;
};

TEST_P(DataLineSampler, TakesWhatCountingThenTakingTakes) {
  constexpr std::int64_t kWholeUpTo = 8000, kKept = 1000;
  for (const SampleCase& c : cases()) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int i = 1; i <= c.lines; ++i) text += c.line(i) + c.eol;
    text += c.after;
    const std::string path = dir.file("data.txt");
    fxtest::WriteBytes(path, text);

    std::vector<Line> lines;
    {
      data::TextLineReader in;
      ASSERT_TRUE(in.open(path));
      std::string_view l;
      for (std::int64_t at = in.tell(); in.next(l) && !l.empty(); at = in.tell())
        lines.push_back({at, std::string(l)});
    }
    const auto n = static_cast<std::int64_t>(lines.size());

    data::TextLineReader in(GetParam());
    ASSERT_TRUE(in.open(path));
    std::vector<std::string> kept;
    data::DataLineSample s;
    ASSERT_TRUE(data::SampleDataLines(
        in, data::linescan::DataFields::Y, kWholeUpTo, kKept, true,
        [&](std::int64_t k, std::string_view t) {
          EXPECT_EQ(k, static_cast<std::int64_t>(kept.size()));
          kept.emplace_back(t);
        },
        s));
    ASSERT_EQ(s.lines, n);
    if (n <= kWholeUpTo) {
      EXPECT_EQ(s.factor, 0);
      EXPECT_TRUE(kept.empty());
      continue;
    }
    const std::int64_t f = n / kKept;
    ASSERT_EQ(s.factor, f);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kKept));
    for (std::int64_t k = 0; k < kKept; ++k)
      ASSERT_EQ(kept[static_cast<std::size_t>(k)], lines[static_cast<std::size_t>(k * f)].text)
          << k;
    ASSERT_GE(s.offsets.size(), static_cast<std::size_t>(kKept));
    for (std::size_t k = 0; k < s.offsets.size(); ++k)
      ASSERT_EQ(s.offsets[k], lines[k * static_cast<std::size_t>(f)].offset) << k;
    EXPECT_EQ(s.lastLine, lines.back().text);
  }
}

// Small reads split lines between two of them; the load's read size is the other.
INSTANTIATE_TEST_SUITE_P(ReadSizes, DataLineSampler,
                         ::testing::Values(std::size_t{4099}, std::size_t{256 * 1024}));

}  // namespace
