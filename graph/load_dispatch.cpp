/*
 * Takes the files of a load command or a recent-file entry to the window or reader that handles
 * them. A recent entry is sorted by the end of its path: some kinds go to installed readers, the
 * rest go on as a "Load File" command. A load command probes the first file, settles on a target,
 * then opens a new window or hands the files to an existing one. The choice is passed on through
 * newWindow and the shared gLoadTargetForm, so both are read only after ChooseTargetWindow has
 * run. ReadListedFiles does the reading itself: it fills the free slots of a plot set and extends
 * its legend order.
 */
#include "graph/load_dispatch.h"

#include <QVariant>
#include <algorithm>
#include <cctype>
#include <optional>

#include "core/app_state.h"
#include "core/program_name.h"
#include "core/wait_cursor.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "data/file_probes.h"
#include "data/multi_y_file.h"
#include "data/trace_file.h"
#include "graph/acquisition_window.h"
#include "graph/analysis_window.h"
#include "graph/graph_window.h"
#include "graph/plot_slots.h"
#include "graph/recent_files.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"

namespace graph {

namespace {

// A window a test's load chose is not the next test's target.
const bool kLoadTargetReset = platform::RegisterResettable(
    "graph load target", platform::kResetGraph, [] { gLoadTargetForm = nullptr; });

void closeLoadDialog() {
  platform::CallSeam("data::gFileDialogs.closeLoadDialog", data::gFileDialogs.closeLoadDialog);
}

// Whether the titrator mode is on; nothing, and reported, while no check is installed: that is
// a wiring fault, not a mode the user is in, and no message about the mode follows it.
std::optional<bool> titratorModeOn() {
  // Tested before the call because an empty std::function throws when it is called.
  if (!gForeignFileReaders.titratorModeOn) {
    platform::ReportMissingSeam("graph::gForeignFileReaders.titratorModeOn");
    return std::nullopt;
  }
  return gForeignFileReaders.titratorModeOn();
}

void importJasco(const std::string& path) {
  platform::CallSeam("graph::gForeignFileReaders.importJasco", gForeignFileReaders.importJasco,
                     path);
}

constexpr int kShortPathWidth = 55;

std::string mainCaption() {
  return core::ProgramCaption();
}

// Null when the window is null or is no QObject; gLoadTargetForm then names no target.
QObject* asObject(graph::GraphWindow* window) {
  return dynamic_cast<QObject*>(window);
}

void warn(const std::string& text, const std::string& title) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
}

// The size is compared first, since the unsigned subtraction would wrap round for a text shorter
// than the tail. Upper and lower case count as different.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lowerCase(std::string text) {
  // The cast to unsigned char is needed: std::tolower is undefined for the negative values that
  // accented characters give where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string WindowCaptionOf(QObject* window) {
  if (!window) return {};
  // An object without a windowTitle property gives an invalid QVariant, and so an empty caption.
  return platform::ToCp1252(window->property("windowTitle").toString());
}

std::string UnreadableFileText(const std::string& path, data::TraceFileError why,
                               const std::string& reason) {
  return data::WithErrorReason("Can not read file " + data::ShortenPath(path, kShortPathWidth), why,
                               reason);
}

bool ChooseTargetWindow(const std::string& command, const data::FileSelection& files,
                        std::int16_t loadIntoCurrent, QObject* caller, std::int16_t& newWindow,
                        std::int16_t& windowKind) {
  // Both results are preset here. The caller stays the target unless a "Load File" branch below
  // picks another window, and a return of true that does not touch newWindow means a new window.
  gLoadTargetForm = caller;
  newWindow = -1;
  if (files.empty()) return false;

  const std::string path = files.path(0);
  std::string xUnit, yUnit;
  // Probed before any window is considered, because the choice below compares the X unit. On
  // failure windowKind is still unset, so the caller has to give it a value beforehand.
  if (!data::ReadFileUnits(path, xUnit, yUnit, files.Is3D)) {
    std::string reason;
    const data::TraceFileError why = data::FileUnitsError(path, files.Is3D, &reason);
    warn(UnreadableFileText(path, why, reason), command);
    return false;
  }
  windowKind = graph::kAnalysisWindow;

  // With no window open, or with loadIntoCurrent other than -1, the open windows are passed over:
  // "Load File" then gets a new window and the other commands are refused.
  if (core::gOpenWindowCount > 0 && loadIntoCurrent == -1) {
    bool accepted = false;
    const std::int16_t callerKind = WindowKindOf(caller);
    auto* analysis = dynamic_cast<graph::AnalysisWindow*>(caller);
    if (command == kLoadFileCommand) {
      accepted = callerKind == graph::kAnalysisWindow && analysis;
    } else if (command == kAddFileCommand) {
      // The X units must be the same text: a file in "nm" is not added to a window whose unit is
      // "s". The Y unit plays no part in the choice.
      accepted = callerKind == graph::kAnalysisWindow && analysis && analysis->GetUnitX() == xUnit;
    } else if (command == kLoadBlankCommand) {
      accepted = callerKind == graph::kSpectraWindow && xUnit == "nm";
    }
    if (accepted) {
      newWindow = 0;
      return true;
    }

    // Only "Load File" may turn to a window other than the caller; each branch in here returns, so
    // the refusal below is for the other commands.
    if (command == kLoadFileCommand) {
      const auto open = graph::OpenWindowsOfMode(graph::kAnalysisWindow);
      if (open.empty()) return true;
      // A single open analysis window is taken without asking.
      if (open.size() == 1) {
        newWindow = 0;
        gLoadTargetForm = asObject(open.front().second);
        return true;
      }
      std::vector<std::string> captions;
      // The captions keep the order of open, because the number chosen is used as a position in
      // it.
      for (const auto& [slot, window] : open) captions.push_back(WindowCaptionOf(asObject(window)));
      // Preset to a value other than 0, so that a dialog closed without setting a result counts as
      // cancelled.
      core::gDialogResult = -1;
      if (data::gFileDialogs.chooseAnalysisWindow) {
        data::gFileDialogs.chooseAnalysisWindow(captions, caller);
      } else {
        // A wiring fault; the load still goes to a new window, which replaces nothing.
        platform::ReportMissingSeam("data::gFileDialogs.chooseAnalysisWindow");
        core::gDialogResult = 0;
        data::gChosenAnalysisWindow = -1;
      }
      if (core::gDialogResult != 0) return false;
      if (data::gChosenAnalysisWindow == -1) return true;
      // The choice counts from 1: with three windows open, 3 takes open[2], while 0 or 4 ends the
      // command without a message.
      if (data::gChosenAnalysisWindow < 1 ||
          data::gChosenAnalysisWindow > static_cast<int>(open.size()))
        return false;
      newWindow = 0;
      gLoadTargetForm =
          asObject(open[static_cast<std::size_t>(data::gChosenAnalysisWindow - 1)].second);
      return true;
    }

    newWindow = 0;
    warn("Impossible to add " + data::ShortenPath(path, kShortPathWidth) + "\r" + " to " +
             WindowCaptionOf(caller) + " window.",
         command);
    return false;
  }

  if (command == kLoadFileCommand) return true;
  newWindow = 0;
  warn("No child window", command);
  return false;
}

void DispatchLoadCommand(const std::string& command, const data::FileSelection& files,
                         std::int16_t loadIntoCurrent, QObject* caller, std::int16_t& newWindow) {
  if (files.empty()) return;
  const std::string path = files.path(0);
  std::int16_t windowKind = graph::kAnalysisWindow;
  // What writes killed in the files' folder left there (a Change Time Origin cut short beside
  // its trace) goes now; a write still running keeps its file.
  platform::RemoveSafeWriteLeftoversBeside(path);
  // A Jasco file is no trace file: the import converts it into a window of its own, whichever
  // window the load was meant for (a file named on the command line, Load into the current one).
  if (command == kLoadFileCommand && endsWith(path, ".jws")) {
    if (data::gLoadDialogOpen != 0) closeLoadDialog();
    // ChooseTargetWindow is not run for this file, so gLoadTargetForm keeps what it held; -1 says
    // that no existing window received the file.
    newWindow = -1;
    importJasco(path);
    return;
  }
  // The caller may close while the road runs (a window loaded into can be replaced).
  QPointer<QObject> from = caller;
  if (!ChooseTargetWindow(command, files, loadIntoCurrent, caller, newWindow, windowKind)) return;
  if (data::gLoadDialogOpen != 0) closeLoadDialog();

  // Created after the choice and its messages, and held to the end of the function, so that it
  // covers the reading.
  core::WaitCursorGuard hourglass;
  if (newWindow == -1) {
    graph::OpenModeWindow(windowKind, graph::WindowSource{files});
    return;
  }
  // "Load File" goes to gLoadTargetForm, as the window chosen may not be the caller; the other two
  // commands are accepted for the caller only and use from. Both pointers turn null when their
  // window is destroyed, and the cast then gives null and nothing is loaded.
  if (command == kLoadFileCommand) {
    if (auto* target = dynamic_cast<graph::AnalysisWindow*>(gLoadTargetForm.data()))
      target->LoadExternal(files);
  } else if (command == kAddFileCommand) {
    if (auto* target = dynamic_cast<graph::AnalysisWindow*>(from.data()))
      target->AddExternal(files);
  } else if (command == kLoadBlankCommand) {
    if (auto* target = dynamic_cast<graph::AcquisitionWindow*>(from.data()))
      target->LoadBlankExt(files);
  }
}

void OpenRecentFile(std::int16_t index, QObject* caller) {
  if (index < 1 || index > data::kRecentFileCount) return;
  const std::string path = data::gLastFiles[static_cast<std::size_t>(index)];
  std::int16_t error = data::kFileOk;
  // Tried before gFilePath is changed, so a file that cannot be opened leaves the current folder
  // as it was.
  if (!data::CanOpenForInput(path, error)) {
    // Named: the entry chosen from the menu may be shortened there.
    warn(data::FileErrorText(error) + " : " + path, WindowCaptionOf(caller));
    return;
  }
  std::string folder, name;
  if (!data::SplitPath(path, folder, name)) return;
  data::gFilePath = folder;

  if (endsWith(path, ".jws")) {
    importJasco(path);
    return;
  }
  if (endsWith(path, ".tit")) {
    const std::optional<bool> titrator = titratorModeOn();
    // No answer is not the same as "off": the missing check has been reported already, so no
    // message about the mode is shown.
    if (!titrator) return;
    if (*titrator) {
      platform::CallSeam("graph::gForeignFileReaders.readTitratorFile",
                         gForeignFileReaders.readTitratorFile, path, name);
    } else {
      platform::MsgBox("Titrator file not available in this mode.");
    }
    return;
  }
  // The last five characters in lower case: "run.HV1" has 7, is cut at 2 and gives "n.hv1", which
  // contains "hv". A path of five characters or fewer is taken whole, which keeps the subtraction
  // from wrapping round.
  const std::string tail = lowerCase(path.substr(path.size() > 5 ? path.size() - 5 : 0));
  if (tail.find("hv") != std::string::npos || tail.find("kr") != std::string::npos) {
    const std::optional<bool> titrator = titratorModeOn();
    if (!titrator) return;
    if (*titrator) {
      platform::MsgBox("Files not available in titrator mode");
    } else {
      platform::CallSeam("graph::gForeignFileReaders.readProgramFile",
                         gForeignFileReaders.readProgramFile, path, name);
    }
    return;
  }

  DispatchLoadCommand(kLoadFileCommand, data::FileSelection{folder, {name}}, -1, caller,
                      data::gLoadInNewWindow);
  // For "Load File" a refusal or a cancelled choice leaves -1, so 0 means that an existing window
  // was chosen. The pointer is tested too, since that window may have closed during the load.
  if (data::gLoadInNewWindow == 0 && gLoadTargetForm) {
    platform::CallSeam("data::gFileDialogs.focusWindow", data::gFileDialogs.focusWindow,
                       gLoadTargetForm.data());
  }
}

std::vector<int> ReadListedFiles(ListedFilesTarget& target, const data::FileSelection& files) {
  data::PlotSet& set = target.Plots;
  std::vector<int> filled;
  if (files.empty()) return filled;

  const std::string first = files.path(0);
  std::string notice;
  // The result selects the road: -1 ends the reading, a positive count is the number of traces
  // added, and 0 sends the whole list through the file-by-file loop below.
  const std::int16_t columns = ReadMultiYFile(first, set, target.SharedMarkers, &notice);
  if (columns == -1) {
    // Refused for a line or a value it holds: which one.
    if (!notice.empty())
      warn(std::string(data::kLoadFailureText) + data::ShortenPath(first, kShortPathWidth) + "\r" +
               notice,
           mainCaption());
    return filled;
  }
  if (columns > 0) {
    // Loaded, with what the file held beyond its rows told.
    if (!notice.empty()) warn(notice, mainCaption());
    AddRecentFile(first, data::gLastFiles, target.Menu);
    // The new columns are the last ones in the legend: with PlotCount 5 and 2 columns, positions 4
    // and 5 are drawn.
    for (int i = set.PlotCount - columns + 1; i <= set.PlotCount; ++i) {
      const int k = set.SlotOrder[static_cast<std::size_t>(i)];
      filled.push_back(k);
      if (target.drawTrace) target.drawTrace(k);
    }
    set.ActiveSlot = set.SlotOrder[static_cast<std::size_t>(set.PlotCount)];
  } else {
    for (std::size_t i = 0; i < files.Names.size(); ++i) {
      const std::string path = files.path(i);
      int slot = 0;
      // Searched again for each file, as the one before may have taken a slot. Slots count from 1,
      // which leaves 0 to mean that none is free.
      for (int k = 1; k <= data::kMaxSlots; ++k) {
        if (set.Slot[static_cast<std::size_t>(k)].isFree()) {
          slot = k;
          break;
        }
      }
      if (slot == 0) {
        warn(kTooManyPlotsText, mainCaption());
        // This return skips the refresh at the end, so the traces already read get their legend
        // here.
        if (target.refreshLegend) target.refreshLegend();
        return filled;
      }
      // The slot is not touched until the read has succeeded; after a failure the next file can
      // use it.
      data::TraceReadResult r = data::ReadTraceFile(path);
      if (!r.ok()) {
        warn(data::WithErrorReason(
                 std::string(data::kLoadFailureText) + data::ShortenPath(path, kShortPathWidth),
                 r.error, r.reason),
             mainCaption());
        continue;
      }
      // Loaded, with what the file held beyond its data told.
      if (!r.notice.empty()) warn(r.notice, mainCaption());
      AddRecentFile(path, data::gLastFiles, target.Menu);
      data::DataSet& s = set.Slot[static_cast<std::size_t>(slot)];
      s.FileName = path;
      s.X = std::move(r.trace.X);
      s.Y = std::move(r.trace.Y);
      s.PointCount = r.trace.Count;
      s.Header = r.trace.Header;
      s.Markers = r.trace.Markers;
      set.ActiveSlot = static_cast<std::int16_t>(slot);
      // Raised before it serves as index, because SlotOrder counts from 1 and drawTrace expects
      // the slot at position PlotCount.
      set.PlotCount = static_cast<std::int16_t>(set.PlotCount + 1);
      set.SlotOrder[static_cast<std::size_t>(set.PlotCount)] = static_cast<std::int16_t>(slot);
      filled.push_back(slot);
      if (target.drawTrace) target.drawTrace(slot);
    }
  }

  // Tests the plots in the set, not those just read: the legend is refreshed and the second plot
  // dropped even when each file failed.
  if (set.PlotCount != 0) {
    if (target.refreshLegend) target.refreshLegend();
    set.SecondSlot = 0;
  }
  return filled;
}

}  // namespace graph
