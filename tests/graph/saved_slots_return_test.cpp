// A window's traces saved through copies of them: what a save changed in a copy reaches the
// window's own traces, and a copy taken before another one saved never gives back the names it
// held then (Save As takes a copy, and the dialog's OK saves through a copy of its own).

#include <gtest/gtest.h>

#include "graph/save_dispatch.h"

namespace graph {
namespace {

TEST(SavedSlotsReturnTest, AnOlderCopyKeepsTheSaveOfANewerOne) {
  data::PlotSet stored;
  stored.Slot[1].FileName = "Channel1";
  stored.Slot[2].FileName = "Channel2";
  data::FileIdentity written;
  written.Size = 120;

  SavedSlotsReturn dialog(stored, stored);  // taken as the save dialog opens
  {
    SavedSlotsReturn ok(stored, stored);  // the dialog's OK
    data::DataSet& saved = ok.copy().Slot[1];
    saved.FileName = "/data/chart.fxw";
    saved.Header.FileKind = data::kBinaryTraceFile;
    saved.Header.Source = written;
    ok.giveBack();
  }
  // The dialog closes: its copy still names Channel1 unsaved.
  dialog.giveBack();
  EXPECT_EQ(stored.Slot[1].FileName, "/data/chart.fxw");
  EXPECT_EQ(stored.Slot[1].Header.FileKind, data::kBinaryTraceFile);
  EXPECT_TRUE(stored.Slot[1].Header.Source == written);

  // What the older copy saves itself still goes back, once.
  dialog.copy().Slot[2].FileName = "/data/second.fxa";
  dialog.copy().Slot[2].Header.FileKind = data::kAsciiTraceFile;
  dialog.giveBack();
  stored.Slot[2].FileName = "Channel2";  // a new run names it again
  stored.Slot[2].Header.FileKind = data::kInNoFile;
  dialog.giveBack();
  EXPECT_EQ(stored.Slot[2].FileName, "Channel2");
  EXPECT_EQ(stored.Slot[2].Header.FileKind, data::kInNoFile);
  EXPECT_EQ(stored.Slot[1].FileName, "/data/chart.fxw");
}

}  // namespace
}  // namespace graph
