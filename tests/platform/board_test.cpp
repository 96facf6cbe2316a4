/*
 * Runs a table of texts through ParseChannelText and compares the input numbers found, or nullopt
 * for a refused text.
 */
#include "platform/board.h"

#include <gtest/gtest.h>

namespace {

TEST(ChannelText, NamesInputsByNumbersListsAndRanges) {
  struct Case {
    const char* text;
    std::optional<std::vector<int>> expected;
  };
  // Ranges include both ends: "0:2,6" gives 0, 1, 2, 6. One bad part refuses the whole text.
  const Case cases[] = {
      {"3", std::vector<int>{3}},
      {"0,1", std::vector<int>{0, 1}},
      {"0:7", std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}},
      {"0:2,6", std::vector<int>{0, 1, 2, 6}},
      {" 4 ", std::vector<int>{4}},
      {"", std::nullopt},
      {"3:1", std::nullopt},
      {"1,", std::nullopt},
      {"a", std::nullopt},
      {"-1", std::nullopt},
      {"0:100000000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ParseChannelText(c.text), c.expected) << c.text;
}

}  // namespace
