/*
 * Finds out whether an action would lose traces and, if so, puts a single Yes/No question to the
 * user. ConfirmUnsavedData scans the slots concerned, keeps the name of one trace, and builds the
 * text with UnsavedDataActionWords. A trace in no file outranks one in a temporary file, and
 * cancel is written only on a No.
 */
#include "graph/unsaved_data.h"

#include <algorithm>

#include "core/dialog_helpers.h"
#include "graph/plot_slots.h"

namespace graph {

namespace {

bool IsSaved(const data::DataSet& d) {
  return d.Header.FileKind != data::kInNoFile;
}

}  // namespace

bool IsTemporaryFileName(std::string_view fileName) {
  if (fileName.size() < 4) return false;
  const std::string_view tail = fileName.substr(fileName.size() - 4);
  // Setting bit 0x20 turns a capital into its small letter ('T' 0x54 becomes 't' 0x74), so
  // "run.TMP" matches. The dot is compared as it stands.
  return tail[0] == '.' && (tail[1] | 0x20) == 't' && (tail[2] | 0x20) == 'm' &&
         (tail[3] | 0x20) == 'p';
}

std::string UnsavedDataActionWords(std::int16_t action, const std::string& plotName) {
  switch (action) {
    case kCloseBoxAction:
    case kUnloadFromCodeAction:
      return "close window";
    case kSystemEndAction:
    case kTaskManagerAction:
    case kMainWindowClosingAction:
      return "exit";
    case kNewSetupAction:
      return "change the acquisition parameters";
    case kErasePlotAction:
      return "erase " + plotName;
    case kNewRunAction:
      return "run acquisition";
    case kLoadFileAction:
      return kLoadFileActionWords;
    default:
      return std::string();
  }
}

void ConfirmUnsavedData(std::int16_t& cancel, std::int16_t action, const data::PlotSet& set,
                        std::span<const std::int16_t> slotList, std::int16_t count,
                        const std::string& title, std::int16_t skip, std::int16_t slot) {
  if (skip || count <= 0) return;

  bool unsaved = false, temporary = false;
  // The trace's file name, shown whole and as it is: a shortened name could be another's, and
  // Linux names are case-sensitive, so a name in capitals names no file.
  std::string name;
  auto check = [&](int k) {
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    if (!IsSaved(d)) {
      name = d.FileName;
      unsaved = true;
    } else if (!temporary && IsTemporaryFileName(d.FileName)) {
      name = d.FileName;
      temporary = true;
    }
  };

  if (action == kErasePlotAction) {
    if (IsSlotNumber(slot)) check(slot);
  } else {
    // Index 0 is unused, so a list of 4 elements holds 3 slots and a count of 10 is cut to 3. The
    // empty case is handled apart because size() - 1 would wrap round.
    const std::size_t last =
        slotList.empty()
            ? 0
            : std::min<std::size_t>(static_cast<std::size_t>(count), slotList.size() - 1);
    // Only an unsaved trace ends the scan. After a temporary one it goes on, and an unsaved trace
    // found later replaces the name.
    for (std::size_t i = 1; i <= last && !unsaved; ++i) {
      if (IsSlotNumber(slotList[i])) check(slotList[i]);
    }
  }
  if (!unsaved && !temporary) return;

  std::string text = unsaved ? "WARNING : " + name + " not saved."
                             : "WARNING : file " + name + " saved as temporary file.";
  text += "\r\nDo you still want to " + UnsavedDataActionWords(action, name) + " ?";
  // Asked so that no tool window covers it.
  if (core::AskUser(text, core::kMsgYesNo + core::kMsgQuestion, title) == core::kAnswerNo)
    cancel = -1;
}

}  // namespace graph
