// The drive-sequence grammar.

#include <gmock/gmock.h>

#include "ucn/drive_sequence.h"

namespace {

// Checks ParseDriveSequence from a table: each text is parsed against the same cells with 3 as the
// last phase, and ok, message and blocks must all match, so a refused text gives back no blocks. A
// range end up to 20 is clipped to that last phase, as in 2;1(3:5) giving 2 and 3, but 21 is
// refused.
TEST(DriveSequence, ItemsExpandOrAreRefused) {
  ucn::PhaseCells cells;
  cells[1][1] = "10";
  cells[1][2] = "20";
  cells[1][3] = " 2.5";
  // A phase lasting 0 is valid but adds no block, so the text 5 succeeds with an empty list.
  cells[1][5] = "0";
  cells[1][6] = "7";  // beyond the last phase the caller found
  const std::string bad = "Bad Drive sequence";
  const struct {
    const char* text;
    std::vector<std::int16_t> blocks;
    std::string message;
  } cases[] = {
      {"1(1:20);", {1, 2, 3}, ""},
      {"3(2:2)", {2, 2, 2}, ""},
      {"2;1(3:5);", {2, 3}, ""},
      {"1 (1 : 2)", {1, 2}, ""},
      {";;1;;", {1}, ""},
      {"", {}, ""},
      {" ; ;  ", {}, ""},
      {"5", {}, ""},
      {"6", {6}, ""},
      {"0(1:2)", {}, bad},
      {"1(2:1)", {}, bad},
      {"1(0:3)", {}, bad},
      {"1(1:21)", {}, bad},
      {"(1:2)", {}, bad},
      {"1(1:2", {}, bad},
      {"1(1)", {}, bad},
      {"1:2", {}, bad},
      {"a", {}, bad},
      {"1;x", {}, bad},
      {"21", {}, bad},
      {"0", {}, bad},
      {"1((1:2)", {}, bad},
      {"1(1::2)", {}, bad},
      {"1(1:2))", {}, bad},
      {"99999999999999999999(1:2)", {}, bad},
      {"3999(1:1)", {}, bad},
      {"2000(1:2)", {}, "Drive sequence error : Too many blocks "},
  };
  for (const auto& c : cases) {
    const ucn::DriveSequenceResult r = ucn::ParseDriveSequence(c.text, 3, cells);
    EXPECT_EQ(r.ok, c.message.empty()) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.blocks, c.blocks) << c.text;
  }
  // 3998 blocks still pass; one more is refused, even from a separate item.
  const auto full = ucn::ParseDriveSequence("3998(1:1)", 3, cells);
  EXPECT_TRUE(full.ok);
  EXPECT_EQ(full.blocks.size(), 3998u);
  EXPECT_FALSE(ucn::ParseDriveSequence("3998(1:1);1", 3, cells).ok);
}

}  // namespace
