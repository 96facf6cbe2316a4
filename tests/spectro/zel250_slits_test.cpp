/*
 * Pins the bandwidth text of slit choices 0 to 3, and the empty text for values tried outside
 * them.
 */
#include "spectro/zel250_slits.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(SlitBandwidthTextTest, ChoicesAndOutOfRange) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {0, "0 nm"}, {1, "5 nm"}, {2, "10 nm"}, {3, "20 nm"}, {4, ""}, {-1, ""}, {32767, ""}};
  for (const auto& [choice, text] : cases) {
    EXPECT_EQ(spectro::SlitBandwidthText(choice), text) << choice;
  }
}

}  // namespace
