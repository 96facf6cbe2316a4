#include "graph/save_dispatch.h"

#include <QObject>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/wait_cursor.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/loaded_file.h"
#include "data/multi_y_file.h"
#include "data/trace_arrays.h"
#include "data/zoom_save_range.h"
#include "graph/display_units.h"
#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "graph/recent_files.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"

namespace graph {

namespace {

constexpr int kSavePlusNumbers = 1000;  // 000 .. 999

// Writers that show their own message before they fail.
bool alreadyReported(const data::TraceWriteResult& r) {
  return r.message == kSaveToItselfText || r.message == data::kHugeMultiYMessage ||
         r.message == kChangedFileKeptText;
}

void report(const data::TraceWriteResult& r, const std::string& title) {
  if (r.ok() || alreadyReported(r)) return;
  platform::MsgBox(r.message.empty() ? std::string(data::kSaveFailureText) : r.message,
                   platform::MsgButtons::Ok, platform::MsgIcon::None, title);
}

SaveOutcome outcome(const data::TraceWriteResult& r) {
  return r.ok() ? SaveOutcome{true, {}} : SaveOutcome{false, r.message};
}

// Every slot shown at a legend position the save options select.
std::vector<int> selectedSlots(const data::PlotSet& set) {
  std::vector<int> chosen;
  const int count = std::clamp<int>(set.PlotCount, 0, data::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (data::gSaveOptions.Selected[static_cast<std::size_t>(i)] != 0 && graph::IsSlotNumber(k))
      chosen.push_back(k);
  }
  return chosen;
}

// One trace: the window's copy in file units, the displayed part or all of it, from memory or
// (a huge trace) copied from its file.
data::TraceWriteResult saveOneTrace(const std::string& target, bool text, TraceSaveWindow& window,
                                    int slot, const data::MarkerList& markers,
                                    const platform::MayReplace& replaces) {
  data::PlotSet& set = window.saveTraces();
  data::DataSet& s = set.Slot[static_cast<std::size_t>(slot)];
  const bool huge = s.Header.Decimation != 0;
  const bool forceXY = data::gSaveOptions.ForceXYAscii != 0;

  std::vector<double> X, Y;
  std::int32_t n = 0;
  graph::SlotToStandardUnits(set, slot, X, Y, n);

  data::ZoomSaveRange range;
  if (window.AreaOnly != 0) {
    data::AxisRange limits = window.SaveRange;
    data::RangeToStandardUnits(limits, set.XUnit, set.XMilli, 0);
    range = data::FindZoomSaveRange(X, Y, n, s.FileName, s.Header, limits);
  } else {
    range.First = 1;
    range.Last = huge ? s.Header.PointCount : n;
    range.FirstX = s.Header.FirstX;
  }

  if (huge) {
    return CopyHugeTrace(s.FileName, target, text ? data::kAsciiTraceFile : data::kBinaryTraceFile,
                         range.First, range.Last, range.FirstX, s.Header, markers, forceXY,
                         replaces);
  }
  if (text) {
    return WriteAsciiData(target, X, Y, range.First, range.Last, s.Header, markers, forceXY,
                          replaces);
  }
  return WriteBinaryData(target, X, Y, range.First, range.Last, s.Header, markers, replaces);
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int nextSavePlusNumber(int n) {
  return n >= kSavePlusNumbers - 1 || n < 0 ? 0 : n + 1;
}

}  // namespace

void ReportSaveFailure(const data::TraceWriteResult& result, const std::string& title) {
  report(result, title);
}

bool WritesAsText(const data::DataSet& slot) {
  if (slot.Header.FileKind == data::kAsciiTraceFile) return true;
  if (slot.Header.FileKind == data::kBinaryTraceFile) return false;
  return data::HasExtension(slot.FileName, "fxa");
}

std::string SavePlusOverwriteQuestion(const std::string& path) {
  return path + "\r\n" + kSavePlusOverwriteText;
}

std::string RewriteQuestion(const std::string& path) {
  // A shortened name, or one in capitals, could be another's.
  return path + " file already exist .\r\nDo you want to rewrite file ?";
}

std::string SavePlusFileName(const std::string& prefix, int slot, int number, bool averageSeries,
                             bool text) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  const std::string name = averageSeries ? prefix + "_avg" + std::to_string(slot - 4) + "_" + digits
                                         : prefix + "_ch" + std::to_string(slot) + "_" + digits;
  return lowerCase(name) + (text ? ".fxa" : ".fxw");
}

data::TraceWriteResult SaveTraceFile(const std::string& target, bool text, bool graphArea,
                                     TraceSaveWindow& window, int slot,
                                     const data::MarkerList& markers,
                                     const platform::MayReplace& agreed) {
  data::PlotSet& set = window.saveTraces();
  if (!graph::IsSlotNumber(slot)) return data::WriteFailure(data::TraceFileError::BadRange);
  data::DataSet& s = set.Slot[static_cast<std::size_t>(slot)];

  // A huge trace is copied from its file: onto itself it would be destroyed by its own copy.
  if (s.Header.Decimation != 0 && data::SameFile(s.FileName, target)) {
    platform::MsgBox(kSaveToItselfText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     window.saveCaption());
    return data::TraceWriteResult{data::TraceFileError::BadRange, kSaveToItselfText, {}, {}};
  }

  core::WaitCursorGuard hourglass;
  if (graphArea) {
    window.AreaOnly = -1;
    window.SaveRange = window.displayedRange();
  } else {
    window.AreaOnly = 0;
  }

  const bool multi = data::gSaveOptions.SelectedCount >= 2;
  const std::vector<int> written = multi ? selectedSlots(set) : std::vector<int>{slot};
  // Another program's (or window's) work in the file a written trace knows is not lost unseen.
  const auto known = std::find_if(written.begin(), written.end(), [&](int k) {
    const data::DataSet& w = set.Slot[static_cast<std::size_t>(k)];
    return w.Header.Source.known() && data::SameFile(w.FileName, target);
  });
  platform::MayReplace rule = agreed;
  if (known != written.end()) {
    const data::DataSet& w = set.Slot[static_cast<std::size_t>(*known)];
    if (!data::MayReplaceForSave(target, w.FileName, w.Header.Source, window.saveCaption(), agreed,
                                 rule))
      return data::TraceWriteResult{data::TraceFileError::WriteFailed, kChangedFileKeptText, {},
                                    {}};
  }
  data::TraceWriteResult r = multi ? SaveMultiYFile(target, set, slot, markers, rule)
                                   : saveOneTrace(target, text, window, slot, markers, rule);
  // A file with other names was told so by its writer.
  if (!r.ok()) return r;
  // Read back, the file would give other values than the trace's without a word: whatever the
  // writer, a file that could not hold every value says so.
  if (!r.notice.empty())
    platform::MsgBox(r.notice, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     window.saveCaption());

  if (window.AreaOnly == 0) {
    AddRecentFile(target, data::gLastFiles, window.saveRecentMenu());
    if (multi) {
      for (int k : selectedSlots(set)) {
        // Save of one of these traces must not write a single trace over the whole file.
        data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(k)].Header;
        h.FileKind = data::kAsciiTraceFile;
        h.FromMultiY = -1;
        // The trace is no longer read from the file it was loaded from.
        h.MultiYColumn = 0;
      }
    } else {
      s.Header.FileKind = text ? data::kAsciiTraceFile : data::kBinaryTraceFile;
      s.Header.MultiYColumn = 0;
    }
  }
  // The file is the trace's from now on, as this save left it: the next save over it asks
  // nothing, and a huge trace is read from it. A huge trace written in part elsewhere keeps its
  // own file.
  const data::FileIdentity saved = r.written;
  for (int k : written) {
    data::DataSet& w = set.Slot[static_cast<std::size_t>(k)];
    const bool whole = window.AreaOnly == 0 && (!multi || w.Header.Decimation == 0);
    if (whole || (w.Header.Decimation == 0 && data::SameFile(w.FileName, target)))
      w.Header.Source = saved;
  }
  return r;
}

data::TraceWriteResult SaveWindowTraces(const std::string& target, bool text, bool graphArea,
                                        TraceSaveWindow& window, int slot,
                                        const data::MarkerList& markers,
                                        const platform::MayReplace& agreed) {
  data::TraceWriteResult r = SaveTraceFile(target, text, graphArea, window, slot, markers, agreed);
  if (!r.ok() || window.AreaOnly == -1) return r;
  data::PlotSet& set = window.saveTraces();
  if (data::gSaveOptions.SelectedCount < 2) {
    set.Slot[static_cast<std::size_t>(slot)].FileName = target;
  } else {
    for (int k : selectedSlots(set)) set.Slot[static_cast<std::size_t>(k)].FileName = target;
  }
  window.refreshSavedLegend();
  return r;
}

SaveOutcome SaveActiveTrace(TraceSaveWindow& window) {
  data::PlotSet& set = window.saveTraces();
  if (set.PlotCount <= 0 || !graph::IsSlotNumber(set.ActiveSlot)) return {};
  data::DataSet& s = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
  if (!data::FileExists(s.FileName) || data::HasExtension(s.FileName, "jws") ||
      s.Header.FromMultiY != 0) {
    ShowSaveAsDialog(window);
    return {};
  }
  data::gSaveOptions.SelectedCount = 1;
  window.AreaOnly = 0;
  const std::string path = s.FileName;  // the slot's name may change under the writer
  const data::MarkerList markers = s.Markers;
  const data::TraceWriteResult r =
      SaveTraceFile(path, WritesAsText(s), false, window, set.ActiveSlot, markers);
  report(r, window.saveCaption());
  return outcome(r);
}

void ShowSaveAsDialog(TraceSaveWindow& window) {
  data::PlotSet& set = window.saveTraces();
  if (set.PlotCount <= 0) return;
  window.AreaOnly = 0;
  const int active = set.ActiveSlot;
  data::gSaveOptions.NameToSave =
      graph::IsSlotNumber(active) ? set.Slot[static_cast<std::size_t>(active)].FileName : "";

  graph::ClearPlotExchange();
  graph::PlotExchange& ex = graph::gPlotExchange;
  ex.ActivePosition =
      graph::IsSlotNumber(active) ? data::FindSlotPosition(active, set.SlotOrder) : 0;
  ex.ActiveSlot = set.ActiveSlot;
  ex.SecondSlot = set.SecondSlot;
  ex.PlotCount = set.PlotCount;
  ex.XUnit = set.XUnit;
  ex.YUnit = set.YUnit;
  const int count = std::clamp<int>(set.PlotCount, 0, data::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    ex.SlotOrder[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(k);
    if (!graph::IsSlotNumber(k)) continue;
    ex.Slot[static_cast<std::size_t>(k)].Header = set.Slot[static_cast<std::size_t>(k)].Header;
    ex.Slot[static_cast<std::size_t>(k)].FileName = set.Slot[static_cast<std::size_t>(k)].FileName;
  }
  platform::CallSeam("data::gFileDialogs.showSaveDialog", data::gFileDialogs.showSaveDialog,
                     window.saveCallerObject());
  // The description served this dialog only: a window opened later must not take it for traces.
  graph::ClearPlotExchange();
}

SaveOutcome SavePlusTraces(const std::vector<int>& slotList, TraceSaveWindow& window,
                           bool averageSeries) {
  // The message's first line, then which file or folder and why.
  auto fail = [](const std::string& detail) {
    core::SetWaitCursor(false);
    std::string text(data::kSaveFailureText);
    if (!detail.empty()) text += "\r" + detail;
    platform::MsgBox(text);
    return SaveOutcome{false, text};
  };
  data::SavePlusSettings& plus = data::gSavePlus;
  std::error_code ec;
  if (!std::filesystem::is_directory(plus.Folder, ec)) {
    const bool missing = !std::filesystem::exists(plus.Folder, ec);
    return fail("Folder: " + plus.Folder + "\r" +
                (missing ? platform::MissingFolderReason(plus.Folder) : "This is not a folder."));
  }

  const bool text = data::gSaveOptions.SaveAsAscii != 0;
  auto pathOf = [&](int k, int number) {
    return data::JoinPath(plus.Folder,
                          SavePlusFileName(plus.Prefix, k, number, averageSeries, text));
  };
  // An average series goes on under the number it took, over its own files.
  const bool keptNumber = averageSeries && plus.AverageNumber != -1;
  // Without the overwrite question nothing is replaced: not a file of an earlier run (the
  // counter wrapped), nor one another program saves into the folder at the same moment. Each
  // file takes its name only where none has it, and a number whose names are taken, before or
  // meanwhile, is passed over for the next one whose files are all free.
  const bool replaceNothing = plus.ConfirmOverwrite == 0 && !keptNumber;
  auto firstFreeNumber = [&](int from, int& number) {
    number = from;
    for (int tries = 0; tries < kSavePlusNumbers; ++tries) {
      const bool taken = std::any_of(slotList.begin(), slotList.end(), [&](int k) {
        return graph::IsSlotNumber(k) && data::FileExists(pathOf(k, number));
      });
      if (!taken) return true;
      number = nextSavePlusNumber(number);
    }
    return false;
  };
  const auto allTaken = [&] {
    return fail("Folder: " + plus.Folder + "\rEvery Save + number is taken.");
  };

  // One file a slot under `number`. A name taken meanwhile takes back what this number's files
  // changed (the files themselves, while still as written, the slots' names and the recent
  // files), so that the set moves whole to another number.
  enum class Outcome { Written, NameTaken, Failed };
  SaveOutcome failure;
  auto writeUnder = [&](int number) {
    struct Published {
      std::string path;
      data::FileIdentity written;
      int slot;
      std::string fileName;
      std::int16_t fileKind, multiYColumn;
      data::FileIdentity source;
    };
    std::vector<Published> published;
    const data::RecentFileList lastFiles = data::gLastFiles;
    for (int k : slotList) {
      const std::string path = pathOf(k, number);
      // With the question on, a file there is replaced only as the user agreed to, and a free
      // name only while it stays free.
      platform::MayReplace rule =
          replaceNothing ? platform::MayReplace::Nothing() : platform::MayReplace();
      if (plus.ConfirmOverwrite != 0 &&
          !data::MayReplaceNamedFile(
              path, window.saveCaption(),
              [&] {
                return platform::MsgBox(SavePlusOverwriteQuestion(path),
                                        platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                                        window.saveCaption()) == platform::MsgResult::Yes;
              },
              rule))
        continue;
      data::gSaveOptions.SelectedCount = 1;
      graph::gPlotExchange.ActiveSlot = static_cast<std::int16_t>(k);
      if (!graph::IsSlotNumber(k)) continue;
      window.AreaOnly = 0;
      data::DataSet& d = window.saveTraces().Slot[static_cast<std::size_t>(k)];
      Published before{path,           {}, k, d.FileName, d.Header.FileKind, d.Header.MultiYColumn,
                       d.Header.Source};
      const data::MarkerList markers = d.Markers;
      const data::TraceWriteResult r =
          SaveWindowTraces(path, text, false, window, k, markers, rule);
      if (r.error == data::TraceFileError::NameTaken) {
        for (auto it = published.rbegin(); it != published.rend(); ++it) {
          if (platform::StillAsKnown(it->written, it->path)) std::filesystem::remove(it->path, ec);
          data::DataSet& back = window.saveTraces().Slot[static_cast<std::size_t>(it->slot)];
          back.FileName = it->fileName;
          back.Header.FileKind = it->fileKind;
          back.Header.MultiYColumn = it->multiYColumn;
          back.Header.Source = it->source;
        }
        data::gLastFiles = lastFiles;
        window.refreshSavedLegend();
        return Outcome::NameTaken;
      }
      if (!r.ok() && !alreadyReported(r)) {
        const std::size_t cr = r.message.find('\r');
        failure = fail(cr == std::string::npos ? std::string() : r.message.substr(cr + 1));
        return Outcome::Failed;
      }
      if (r.ok()) {
        before.written = r.written;
        published.push_back(std::move(before));
      }
    }
    return Outcome::Written;
  };

  int number = keptNumber ? plus.AverageNumber : plus.Counter;
  if (replaceNothing && !firstFreeNumber(number, number)) return allTaken();
  for (int tries = 0; tries < kSavePlusNumbers; ++tries) {
    if (averageSeries && !keptNumber) plus.AverageNumber = number;
    switch (writeUnder(number)) {
      case Outcome::Failed:
        return failure;
      case Outcome::Written:
        if (!keptNumber) plus.Counter = static_cast<std::int16_t>(nextSavePlusNumber(number));
        return {true, {}};
      case Outcome::NameTaken:
        if (!firstFreeNumber(nextSavePlusNumber(number), number)) return allTaken();
        break;
    }
  }
  return allTaken();
}

int FirstSelectedSlot(const data::PlotSet& set, int positions) {
  const int count = std::min({positions, static_cast<int>(set.PlotCount), data::kMaxSlots});
  for (int i = 1; i <= count; ++i) {
    if (data::gSaveOptions.Selected[static_cast<std::size_t>(i)] != 0) {
      const int k = set.SlotOrder[static_cast<std::size_t>(i)];
      return IsSlotNumber(k) ? k : 0;
    }
  }
  return 0;
}

SavedSlotsReturn::SavedSlotsReturn(data::PlotSet& stored, data::PlotSet copy)
    : stored_(stored), copy_(std::move(copy)) {
  remember();
}

SavedSlotsReturn::Saved SavedSlotsReturn::savedOf(const data::DataSet& d) {
  return {d.FileName, d.Header.FileKind, d.Header.FromMultiY, d.Header.MultiYColumn,
          d.Header.Source};
}

void SavedSlotsReturn::remember() {
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    const auto i = static_cast<std::size_t>(k);
    before_[i] = savedOf(copy_.Slot[i]);
  }
}

void SavedSlotsReturn::giveBack() {
  for (int k = 1; k <= data::kMaxSlots; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Saved now = savedOf(copy_.Slot[i]);
    const Saved& before = before_[i];
    data::DataSet& to = stored_.Slot[i];
    if (now.FileName != before.FileName) to.FileName = now.FileName;
    if (now.FileKind != before.FileKind) to.Header.FileKind = now.FileKind;
    if (now.FromMultiY != before.FromMultiY) to.Header.FromMultiY = now.FromMultiY;
    if (now.MultiYColumn != before.MultiYColumn) to.Header.MultiYColumn = now.MultiYColumn;
    if (!(now.Source == before.Source)) to.Header.Source = now.Source;
  }
  remember();
}

}  // namespace graph
