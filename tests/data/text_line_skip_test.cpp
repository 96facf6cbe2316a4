#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/text_lines.h"
#include "test_paths.h"

namespace {

// Skipping n lines must leave the reader where reading n lines leaves it, whatever the chunk
// size, the line ends, empty lines, a long line or a last line without its end.
TEST(TextLineSkip, LandsWhereReadingWould) {
  fxtest::TempDir dir;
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

}  // namespace
