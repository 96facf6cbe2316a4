/*
 * Saves the traces of a window, picking the writer by the number of traces, text or binary, and
 * huge or not, then records the result in the slots. SaveActiveTrace, SaveWindowTraces and
 * SavePlusTraces all end in SaveTraceFile, which takes the number of traces from
 * gSaveOptions.SelectedCount, so that must be set before the call. A successful SaveTraceFile
 * leaves window.AreaOnly at 0 for a whole save and -1 for the displayed part, and SaveWindowTraces
 * reads it back to decide whether the slots take the new file name. Failures travel up as a
 * TraceWriteResult, whose message also tells whether a box was already shown.
 */
#include "data/save_dispatch.h"

#include <QObject>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/app_state.h"
#include "app/numeric.h"
#include "app/trace_arrays.h"
#include "app/wait_cursor.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/multi_y_file.h"
#include "data/recent_files.h"
#include "data/zoom_save_range.h"
#include "graph/display_units.h"
#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "platform/msgbox.h"

namespace data {

namespace {

constexpr int kSavePlusNumbers = 1000;  // 000 .. 999

// Writers that show their own message before they fail.
bool alreadyReported(const TraceWriteResult& r) {
  // The test compares the text itself, so a writer that shows its own box must return exactly one
  // of these two constants, or report shows a second box.
  return r.message == kSaveToItselfText || r.message == kHugeMultiYMessage;
}

void report(const TraceWriteResult& r, const std::string& title) {
  if (r.ok() || alreadyReported(r)) return;
  platform::MsgBox(r.message.empty() ? std::string(kSaveFailureText) : r.message,
                   platform::MsgButtons::Ok, platform::MsgIcon::None, title);
}

SaveOutcome outcome(const TraceWriteResult& r) {
  return r.ok() ? SaveOutcome{true, {}} : SaveOutcome{false, r.message};
}

// Every slot shown at a legend position the save options select.
std::vector<int> selectedSlots(const graph::PlotSet& set) {
  std::vector<int> chosen;
  const int count = std::clamp<int>(set.PlotCount, 0, graph::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    // Selected is indexed by legend position, not by slot: with SlotOrder[1] = 3 and Selected[1]
    // set, slot 3 is chosen.
    if (gSaveOptions.Selected[static_cast<std::size_t>(i)] != 0 && graph::IsSlotNumber(k))
      chosen.push_back(k);
  }
  return chosen;
}

// One trace: the window's copy in file units, the displayed part or all of it, from memory or
// (a huge trace) copied from its file.
TraceWriteResult saveOneTrace(const std::string& target, bool text, TraceSaveWindow& window,
                              int slot, const MarkerList& markers) {
  graph::PlotSet& set = window.saveTraces();
  graph::DataSet& s = set.Slot[static_cast<std::size_t>(slot)];
  const bool huge = s.Header.Decimation != 0;
  const bool forceXY = gSaveOptions.ForceXYAscii != 0;

  std::vector<double> X, Y;
  std::int32_t n = 0;
  graph::SlotToStandardUnits(set, slot, X, Y, n);

  ZoomSaveRange range;
  if (window.AreaOnly != 0) {
    // A copy, so that SaveRange stays in display units; the copy is converted because X and Y are
    // already in file units here.
    graph::AxisRange limits = window.SaveRange;
    app::RangeToStandardUnits(limits, set.XUnit, set.XMilli, 0);
    range = FindZoomSaveRange(X, Y, n, s.FileName, s.Header, limits);
  } else {
    range.First = 1;
    // The rows of a huge trace are counted by its header, because n covers only the points held in
    // memory.
    range.Last = huge ? s.Header.PointCount : n;
    range.FirstX = s.Header.FirstX;
  }

  if (huge) {
    return CopyHugeTrace(s.FileName, target, text ? kAsciiTraceFile : kBinaryTraceFile, range.First,
                         range.Last, range.FirstX, s.Header, markers, forceXY);
  }
  if (text) {
    return WriteAsciiData(target, X, Y, range.First, range.Last, s.Header, markers, forceXY);
  }
  return WriteBinaryData(target, X, Y, range.First, range.Last, s.Header, markers);
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int nextSavePlusNumber(int n) {
  // Stays within 000..999: 41 gives 42, while 999 and any negative number give 0.
  return n >= kSavePlusNumbers - 1 || n < 0 ? 0 : n + 1;
}

}  // namespace

void ReportSaveFailure(const TraceWriteResult& result, const std::string& title) {
  report(result, title);
}

bool WritesAsText(const graph::DataSet& slot) {
  if (slot.Header.FileKind == kAsciiTraceFile) return true;
  if (slot.Header.FileKind == kBinaryTraceFile) return false;
  return HasExtension(slot.FileName, "fxa");
}

std::string SavePlusFileName(const std::string& prefix, int slot, int number, bool averageSeries,
                             bool text) {
  // Prefix "Run", slot 6, number 7 as binary gives "run_ch6_007.fxw", or "run_avg2_007.fxw" in an
  // average series, where 4 is taken off the slot. The prefix is put in lower case too.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  const std::string name = averageSeries ? prefix + "_avg" + std::to_string(slot - 4) + "_" + digits
                                         : prefix + "_ch" + std::to_string(slot) + "_" + digits;
  return lowerCase(name) + (text ? ".fxa" : ".fxw");
}

TraceWriteResult SaveTraceFile(const std::string& target, bool text, bool graphArea,
                               TraceSaveWindow& window, int slot, const MarkerList& markers) {
  graph::PlotSet& set = window.saveTraces();
  if (!graph::IsSlotNumber(slot)) return WriteFailure(TraceFileError::BadRange);
  graph::DataSet& s = set.Slot[static_cast<std::size_t>(slot)];

  // A huge trace is copied from its file: onto itself it would be destroyed by its own copy.
  if (s.Header.Decimation != 0 && SameFile(s.FileName, target)) {
    platform::MsgBox(kSaveToItselfText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     window.saveCaption());
    // Returning this very text makes alreadyReported true, so that report stays silent about a
    // refusal the user has just seen.
    return TraceWriteResult{TraceFileError::BadRange, kSaveToItselfText};
  }

  app::WaitCursorGuard hourglass;
  if (graphArea) {
    window.AreaOnly = -1;
    window.SaveRange = window.displayedRange();
  } else {
    window.AreaOnly = 0;
  }

  // With two or more traces selected, slot serves as the reference slot and text has no effect, as
  // the result is a multi-column ASCII file.
  const bool multi = gSaveOptions.SelectedCount >= 2;
  TraceWriteResult r = multi ? SaveMultiYFile(target, set, slot, markers)
                             : saveOneTrace(target, text, window, slot, markers);
  if (!r.ok()) return r;

  // A file that holds only the displayed part does not stand for the whole trace, so it changes
  // neither the file kind nor the recent files.
  if (window.AreaOnly == 0) {
    AddRecentFile(target, gLastFiles, window.saveRecentMenu());
    if (multi) {
      for (int k : selectedSlots(set)) {
        // Save of one of these traces must not write a single trace over the whole file.
        set.Slot[static_cast<std::size_t>(k)].Header.FileKind = kAsciiTraceFile;
        set.Slot[static_cast<std::size_t>(k)].Header.FromMultiY = -1;
      }
    } else {
      s.Header.FileKind = text ? kAsciiTraceFile : kBinaryTraceFile;
    }
  }
  return r;
}

TraceWriteResult SaveWindowTraces(const std::string& target, bool text, bool graphArea,
                                  TraceSaveWindow& window, int slot, const MarkerList& markers) {
  TraceWriteResult r = SaveTraceFile(target, text, graphArea, window, slot, markers);
  // After a partial save the slots keep their names; taking the new one would tie them to a file
  // that lacks the rest of their points.
  if (!r.ok() || window.AreaOnly == -1) return r;
  graph::PlotSet& set = window.saveTraces();
  if (gSaveOptions.SelectedCount < 2) {
    set.Slot[static_cast<std::size_t>(slot)].FileName = target;
  } else {
    for (int k : selectedSlots(set)) set.Slot[static_cast<std::size_t>(k)].FileName = target;
  }
  window.refreshSavedLegend();
  return r;
}

SaveOutcome SaveActiveTrace(TraceSaveWindow& window) {
  graph::PlotSet& set = window.saveTraces();
  if (set.PlotCount <= 0 || !graph::IsSlotNumber(set.ActiveSlot)) return {};
  graph::DataSet& s = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
  // The file cannot be rewritten in place when it is gone, has the jws extension or is a
  // multi-column file, so the dialog asks for a target. The outcome returned here is a default one
  // and does not tell what the dialog did.
  if (!FileExists(s.FileName) || HasExtension(s.FileName, "jws") || s.Header.FromMultiY != 0) {
    ShowSaveAsDialog(window);
    return {};
  }
  // A count of 2 left by an earlier multi-trace save would send SaveTraceFile to the multi-column
  // writer and put several traces into this trace's file.
  gSaveOptions.SelectedCount = 1;
  window.AreaOnly = 0;
  const std::string path = s.FileName;  // the slot's name may change under the writer
  const data::MarkerList markers = s.Markers;
  const TraceWriteResult r =
      SaveTraceFile(path, WritesAsText(s), false, window, set.ActiveSlot, markers);
  report(r, window.saveCaption());
  return outcome(r);
}

void ShowSaveAsDialog(TraceSaveWindow& window) {
  graph::PlotSet& set = window.saveTraces();
  if (set.PlotCount <= 0) return;
  window.AreaOnly = 0;
  const int active = set.ActiveSlot;
  gSaveOptions.NameToSave =
      graph::IsSlotNumber(active) ? set.Slot[static_cast<std::size_t>(active)].FileName : "";

  graph::ClearPlotExchange();
  graph::PlotExchange& ex = graph::gPlotExchange;
  ex.ActivePosition =
      graph::IsSlotNumber(active) ? app::FindSlotPosition(active, set.SlotOrder) : 0;
  ex.ActiveSlot = set.ActiveSlot;
  ex.SecondSlot = set.SecondSlot;
  ex.PlotCount = set.PlotCount;
  ex.XUnit = set.XUnit;
  ex.YUnit = set.YUnit;
  const int count = std::clamp<int>(set.PlotCount, 0, graph::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    ex.SlotOrder[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(k);
    if (!graph::IsSlotNumber(k)) continue;
    // Only headers and names are handed over; the point arrays stay in the window.
    ex.Slot[static_cast<std::size_t>(k)].Header = set.Slot[static_cast<std::size_t>(k)].Header;
    ex.Slot[static_cast<std::size_t>(k)].FileName = set.Slot[static_cast<std::size_t>(k)].FileName;
  }
  app::gCallerForm = window.saveCallerObject();
  if (gFileDialogs.showSaveDialog) gFileDialogs.showSaveDialog();
  // The description served this dialog only: a window opened later must not take it for traces.
  graph::ClearPlotExchange();
}

SaveOutcome SavePlusTraces(const std::vector<int>& slotList, TraceSaveWindow& window,
                           bool averageSeries) {
  auto fail = [] {
    app::SetWaitCursor(false);
    platform::MsgBox(std::string(kSaveFailureText));
    return SaveOutcome{false, std::string(kSaveFailureText)};
  };
  SavePlusSettings& plus = gSavePlus;
  std::error_code ec;
  if (!std::filesystem::is_directory(plus.Folder, ec)) return fail();

  const bool text = gSaveOptions.SaveAsAscii != 0;
  auto pathOf = [&](int k, int number) {
    return JoinPath(plus.Folder, SavePlusFileName(plus.Prefix, k, number, averageSeries, text));
  };
  // Without the overwrite question an existing file would be replaced unseen (after the counter
  // wrapped, or with files left by another run): take the next number whose files are all free.
  auto firstFreeNumber = [&](int from, int& number) {
    number = from;
    if (plus.ConfirmOverwrite != 0) return true;
    // One full turn of the counter: from 998 it tries 998, 999, 0 and so on. A number counts as
    // taken as soon as one listed slot's file exists.
    for (int tries = 0; tries < kSavePlusNumbers; ++tries) {
      const bool taken = std::any_of(slotList.begin(), slotList.end(), [&](int k) {
        return graph::IsSlotNumber(k) && FileExists(pathOf(k, number));
      });
      if (!taken) return true;
      number = nextSavePlusNumber(number);
    }
    return false;
  };

  // An average series keeps one number, with AverageNumber -1 meaning none yet. Example without
  // the overwrite question, Counter 12 and a file 012 present: the first call writes 013, stores
  // 13 and moves Counter to 14; later calls write 013 again and leave Counter at 14.
  const bool advance = !(averageSeries && plus.AverageNumber != -1);
  int number = 0;
  if (averageSeries && plus.AverageNumber != -1) {
    number = plus.AverageNumber;
  } else {
    if (!firstFreeNumber(plus.Counter, number)) return fail();
    if (averageSeries) plus.AverageNumber = number;
  }

  for (int k : slotList) {
    const std::string path = pathOf(k, number);
    if (FileExists(path) && plus.ConfirmOverwrite != 0) {
      const auto answer = platform::MsgBox(kSavePlusOverwriteText, platform::MsgButtons::YesNo,
                                           platform::MsgIcon::Question, window.saveCaption());
      if (answer != platform::MsgResult::Yes) continue;
    }
    gSaveOptions.SelectedCount = 1;
    graph::gPlotExchange.ActiveSlot = static_cast<std::int16_t>(k);
    if (!graph::IsSlotNumber(k)) continue;
    window.AreaOnly = 0;
    const MarkerList markers = window.saveTraces().Slot[static_cast<std::size_t>(k)].Markers;
    const TraceWriteResult r = SaveWindowTraces(path, text, false, window, k, markers);
    // A failure already shown lets the next slots go on; any other ends the run before the counter
    // advances, and the files written so far stay.
    if (!r.ok() && !alreadyReported(r)) return fail();
  }

  // Counts on from the number used, which may lie beyond Counter when taken numbers were passed
  // over.
  if (advance) plus.Counter = static_cast<std::int16_t>(nextSavePlusNumber(number));
  return {true, {}};
}

}  // namespace data
