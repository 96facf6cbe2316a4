#include "core/dialog_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/app_state.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"

namespace {

using namespace core;

class DialogHelpersTest : public ::testing::Test {
 protected:
  int beeps = 0;
  std::vector<bool> layers;  // each call of the tool-window layer handler
  std::function<void()> previousBeep;
  std::function<void(bool)> previousLayer;

  // Both setters hand back the handler they replace. The new ones capture this fixture, so
  // TearDown must put the old ones back before it is destroyed.
  void SetUp() override {
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    previousLayer = SetToolWindowLayerHandler([this](bool top) { layers.push_back(top); });
  }
  void TearDown() override {
    platform::SetBeepHandler(previousBeep);
    SetToolWindowLayerHandler(previousLayer);
  }
};

struct KeyCase {
  const char* flags;  // which classes are allowed: d e p m + x l u
  std::string keys;   // typed
  std::string kept;   // of those, the ones that pass
};

TEST_F(DialogHelpersTest, FilterKeyAsciiByClass) {
  const KeyCase cases[] = {
      {"dp", std::string("1.\b-ea+,", 8), std::string("1.\b,", 4)},
      {"u", "_,!~ ", "_!~"},
      {"x", "Eef", "Ee"},
      {"l", "aZ0_", "aZ"},
      {"e+m", "\r+-.,", "\r+-"},
      {"", std::string("a\b", 2), std::string("\b", 1)},
  };
  for (const KeyCase& c : cases) {
    const std::string f = c.flags;
    auto has = [&](char k) { return f.find(k) != std::string::npos; };
    std::string kept;
    int dropped = 0;
    for (char k : c.keys) {
      // The filter reports through this variable: 0 means the key was dropped, any other value is
      // the key unchanged.
      std::int16_t code = static_cast<unsigned char>(k);
      FilterKeyAscii(code, has('d'), has('e'), has('p'), has('m'), has('+'), has('x'), has('l'),
                     has('u'));
      if (code != 0) {
        EXPECT_EQ(code, static_cast<unsigned char>(k));
        kept += k;
      } else {
        ++dropped;
      }
    }
    EXPECT_EQ(kept, c.kept) << c.flags;
    EXPECT_EQ(beeps, dropped) << c.flags;
    // The counter lasts for the whole test, so without this the next row would include these
    // beeps. Row "dp" drops "-", "e", "a" and "+", which makes 4.
    beeps = 0;
  }
}

TEST_F(DialogHelpersTest, FitCaption) {
  auto measure = [](std::string_view s) { return double(s.size()); };  // one unit a character
  EXPECT_EQ(FitCaption("", 10, measure), "");
  EXPECT_EQ(FitCaption("abcdef", 6, measure), "abcdef");
  // Seven units exceed 6, so three characters and the three dots fill the width exactly.
  EXPECT_EQ(FitCaption("abcdefg", 6, measure), "abc...");
  // Narrower than one character and "...": the first character stays.
  EXPECT_EQ(FitCaption("abcdefg", 1, measure), "a...");
}

TEST_F(DialogHelpersTest, MessagesTakeToolWindowsOutOfTheTopLayerOnceTheMainWindowIsLoaded) {
  fxtest::MsgBoxAnswerer answers({platform::MsgResult::No});
  // Before the main window has loaded, nothing moves.
  EXPECT_EQ(AskUser("Sure ?", kMsgYesNo + kMsgQuestion + kMsgDefaultButton2, "T"), kAnswerNo);
  EXPECT_TRUE(layers.empty());
  const platform::MsgRequest& r = answers.shown().at(0);
  EXPECT_EQ(r.buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(r.icon, platform::MsgIcon::Question);
  EXPECT_EQ(r.defaultButton, 2);
  EXPECT_EQ(r.title, "T");

  gMainWindowLoaded = kTrue;
  ShowMessage("Note", kMsgInformation, "");
  // Out of the top layer before the message, back into it afterwards.
  EXPECT_EQ(layers, (std::vector<bool>{false, true}));
  EXPECT_EQ(answers.shown().at(1).title, "fluxora");
  BeepMessage("Careful", kMsgExclamation, "T");
  // The count runs from the start of the test, so this also shows that the two earlier messages
  // did not beep.
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(answers.shown().at(2).icon, platform::MsgIcon::Exclamation);
}

}  // namespace
