/*
 * Drives SetFitMenusEnabled against three fake windows that record each command's state in a map,
 * and compares whole maps, so a change to an unrelated command fails too.
 */
#include "analysis/ui/fit_menus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "graph/graph_window.h"
#include "stub_analysis_window.h"

namespace {

class FakeAnalysisWindow : public fxtest::StubAnalysisWindow {
 public:
  void SetFitCommandEnabled(const std::string& item, bool enabled) override {
    items[item] = enabled;
  }
  std::map<std::string, bool> items{{"mSimplex", true}, {"mOrder2", true}, {"mSplx", true}};
};

TEST(SetFitMenusEnabled, GreysAndRestoresOnlyTheNamedCommandInOpenWindows) {
  FakeAnalysisWindow w1, w2, w3;
  // Slots count from 1, so index 0 is a null filler; w2 sits in the free slot and must keep its
  // state.
  const std::vector<graph::GraphWindow*> windows{nullptr, &w1, &w2, &w3};
  const std::vector<std::int16_t> inUse{0, -1, 0, -1};  // slot 2 is free
  const std::map<std::string, bool> allOn{{"mSimplex", true}, {"mOrder2", true}, {"mSplx", true}};

  struct Case {
    const char* fit;
    const char* item;
  };
  for (const Case c :
       {Case{"Simplex", "mSimplex"}, Case{"Second Order", "mOrder2"}, Case{"Custom", "mSplx"}}) {
    SCOPED_TRACE(c.fit);
    analysis::SetFitMenusEnabled(0, 3, inUse, windows, c.fit);
    auto greyed = allOn;
    greyed[c.item] = false;
    EXPECT_EQ(w1.items, greyed);
    EXPECT_EQ(w3.items, greyed);
    EXPECT_EQ(w2.items, allOn);
    // -1 enables again, which also resets w1 and w3 for the next case.
    analysis::SetFitMenusEnabled(-1, 3, inUse, windows, c.fit);
    EXPECT_EQ(w1.items, allOn);
    EXPECT_EQ(w3.items, allOn);
  }

  // Names match case-sensitively: this one greys nothing.
  analysis::SetFitMenusEnabled(0, 3, inUse, windows, "second order");
  EXPECT_EQ(w1.items, allOn);
  // A count beyond the tables stops at their end.
  analysis::SetFitMenusEnabled(0, 40, inUse, windows, "Custom");
  // Slot 3, the last entry, is still reached when 40 are asked for.
  EXPECT_FALSE(w3.items["mSplx"]);
}

}  // namespace
