// The question asked before traces that were never saved, or saved only in temporary files,
// would be lost. Names are shown as they are: in capitals they would name no file.

#include "graph/unsaved_data.h"

#include <gtest/gtest.h>

#include "msgbox_answerer.h"

namespace graph {
namespace {

using platform::MsgResult;

// Slots 3, 1 and 7 at legend positions 1 to 3.
class UnsavedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    put(3, "/data/run/first.fxw", data::kBinaryTraceFile);
    put(1, "/tmp/fluxora-me/ab0012.tmp", data::kBinaryTraceFile);
    put(7, "/data/run/channel1", data::kInNoFile);
    set.SlotOrder = {0, 3, 1, 7};
    set.PlotCount = 3;
  }
  void put(int k, const std::string& name, std::int16_t kind) {
    set.Slot[k].FileName = name;
    set.Slot[k].Header.FileKind = kind;
  }
  // The text asked (empty when nothing was asked) and the cancel flag after the answer.
  std::pair<std::string, std::int16_t> ask(std::int16_t action, MsgResult answer,
                                           std::int16_t count = 3, std::int16_t skip = 0,
                                           std::int16_t slot = 0) {
    fxtest::MsgBoxAnswerer boxes({answer});
    std::int16_t cancel = 0;
    ConfirmUnsavedData(cancel, action, set, set.SlotOrder, count, "Analyse 1", skip, slot);
    if (boxes.shown().empty()) return {"", cancel};
    const platform::MsgRequest& r = boxes.shown().front();
    EXPECT_EQ(r.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(r.icon, platform::MsgIcon::Question);
    EXPECT_EQ(r.title, "Analyse 1");
    return {r.text, cancel};
  }
  data::PlotSet set;
};

TEST_F(UnsavedDataTest, UnsavedTraceIsNamedBeforeATemporaryOne) {
  EXPECT_EQ(ask(kCloseBoxAction, MsgResult::No),
            std::make_pair(std::string("WARNING : /data/run/channel1 not saved.\r\n"
                                       "Do you still want to close window ?"),
                           std::int16_t{-1}));
  EXPECT_EQ(ask(kCloseBoxAction, MsgResult::Yes).second, 0);

  // Without the unsaved trace at the end of the list, the temporary one is named.
  EXPECT_EQ(ask(kMainWindowClosingAction, MsgResult::No, 2).first,
            "WARNING : file /tmp/fluxora-me/ab0012.tmp saved as temporary file.\r\n"
            "Do you still want to exit ?");
}

TEST_F(UnsavedDataTest, ActionWords) {
  set.Slot[1].Header.FileKind = data::kInNoFile;
  const std::pair<std::int16_t, const char*> cases[] = {
      {kUnloadFromCodeAction, "close window"},
      {kSystemEndAction, "exit"},
      {kTaskManagerAction, "exit"},
      {kNewSetupAction, "change the acquisition parameters"},
      {kNewRunAction, "run acquisition"},
      {9, ""},
  };
  for (auto [action, words] : cases) {
    EXPECT_EQ(ask(action, MsgResult::Yes).first,
              "WARNING : /tmp/fluxora-me/ab0012.tmp not saved.\r\n"
              "Do you still want to " +
                  std::string(words) + " ?")
        << action;
  }
}

TEST_F(UnsavedDataTest, EraseAsksAboutTheGivenSlotOnly) {
  EXPECT_EQ(ask(kErasePlotAction, MsgResult::No, 3, 0, 7).first,
            "WARNING : /data/run/channel1 not saved.\r\nDo you still want to erase "
            "/data/run/channel1 ?");
  EXPECT_EQ(ask(kErasePlotAction, MsgResult::No, 3, 0, 3),
            std::make_pair(std::string(), std::int16_t{0}));
  put(3, "/data/run/FIRST.TMP", data::kAsciiTraceFile);  // capitals count too, and are kept
  EXPECT_EQ(ask(kErasePlotAction, MsgResult::Yes, 3, 0, 3).first,
            "WARNING : file /data/run/FIRST.TMP saved as temporary file.\r\n"
            "Do you still want to erase /data/run/FIRST.TMP ?");
}

TEST_F(UnsavedDataTest, NothingIsAskedWhenSkippedEmptyOrSaved) {
  EXPECT_EQ(ask(kCloseBoxAction, MsgResult::No, 3, -1).first, "");
  EXPECT_EQ(ask(kCloseBoxAction, MsgResult::No, 0).first, "");
  EXPECT_EQ(ask(kCloseBoxAction, MsgResult::No, 1).first, "");  // slot 3 is saved
  // Entries that are no slot are passed over; a count beyond the list stops at its end.
  set.SlotOrder = {0, 3, 12, -1, 7};
  EXPECT_EQ(ask(kCloseBoxAction, MsgResult::No, 40).first,
            "WARNING : /data/run/channel1 not saved.\r\nDo you still want to close window ?");
}

// The question names the trace's file whole, however long: a shortened name could be another's.
TEST_F(UnsavedDataTest, LongNamesAreNamedWhole) {
  const std::string path =
      "/data/very/long/folder/name/that/goes/on/and/on/2026.12.17_kinetics_channel_1.fxw";
  put(7, path, data::kInNoFile);
  const std::string text = ask(kCloseBoxAction, MsgResult::Yes).first;
  EXPECT_EQ(text, "WARNING : " + path + " not saved.\r\nDo you still want to close window ?");
}

}  // namespace
}  // namespace graph
