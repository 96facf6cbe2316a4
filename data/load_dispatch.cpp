/*
 * Takes a load command from request to filled plot slots in two stages. DispatchLoadCommand lets
 * ChooseTargetWindow settle whether the files go to a new window or an open one, then opens that
 * window or calls its matching load method. OpenRecentFile prepares a one-file list and enters the
 * same path, after sending some kinds of file to their own readers. ReadListedFiles does the
 * reading: it puts the files named in gLoadList into free slots of a plot set. The stages share
 * gFilePath, gLoadList and gLoadTargetForm, so folder and names must be set before a dispatch.
 */
#include "data/load_dispatch.h"

#include <QVariant>
#include <algorithm>
#include <cctype>

#include "app/app_state.h"
#include "app/wait_cursor.h"
#include "app/window_registry.h"
#include "data/file_dialog_hooks.h"
#include "data/file_paths.h"
#include "data/file_probes.h"
#include "data/multi_y_file.h"
#include "data/recent_files.h"
#include "data/trace_file.h"
#include "graph/graph_window.h"
#include "graph/plot_slots.h"
#include "graph/window_services.h"
#include "io/jasco_import.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "programs/program_files.h"
#include "titrator/titrator_files.h"

namespace data {

namespace {

constexpr int kShortPathWidth = 55;

std::string mainCaption() {
  return std::string(" FXQTR V") + app::kVersionText;
}

// Null for a null object and for one that is no graph window, so callers test the result before
// using it.
graph::GraphWindow* asGraphWindow(QObject* object) {
  return dynamic_cast<graph::GraphWindow*>(object);
}

QObject* asObject(graph::GraphWindow* window) {
  return dynamic_cast<QObject*>(window);
}

bool formNamed(QObject* object, const char* name) {
  return object && object->objectName() == QLatin1String(name);
}

void warn(const std::string& text, const std::string& title) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
}

// The length test comes first: the unsigned subtraction would wrap for a text shorter than the
// tail.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lowerCase(std::string text) {
  // std::tolower is undefined for negative values, which a plain char above 127 can be, hence the
  // unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string WindowCaptionOf(QObject* window) {
  if (!window) return {};
  return platform::ToCp1252(window->property("windowTitle").toString());
}

// True means the load may go on: newWindow -1 asks for a new window, 0 for an open one. False
// means it was refused or cancelled and nothing is to be loaded. The caller is the target unless
// Load File picks another open window.
bool ChooseTargetWindow(const std::string& command, const std::string& path,
                        std::int16_t loadIntoCurrent, QObject* caller, std::int16_t& newWindow,
                        std::int16_t& windowKind) {
  gLoadTargetForm = caller;
  newWindow = -1;

  std::string xUnit, yUnit;
  if (!ReadFileUnits(path, xUnit, yUnit)) {
    warn("Can not read file " + ShortenPath(path, kShortPathWidth), command);
    return false;
  }
  windowKind = graph::kAnalysisWindow;

  if (app::gOpenWindowCount > 0 && loadIntoCurrent == -1) {
    bool accepted = false;
    // The caller itself takes the file only if its form fits the command; adding also needs equal
    // X units, and a blank needs a spectra window and X in nm.
    if (command == kLoadFileCommand) {
      accepted = formNamed(caller, kAnalysisFormName);
    } else if (command == kAddFileCommand) {
      graph::GraphWindow* window = asGraphWindow(caller);
      accepted = formNamed(caller, kAnalysisFormName) && window && window->GetUnitX() == xUnit;
    } else if (command == kLoadBlankCommand) {
      accepted = formNamed(caller, kSpectraFormName) && xUnit == "nm";
    }
    if (accepted) {
      newWindow = 0;
      return true;
    }

    if (command == kLoadFileCommand) {
      const auto open = app::OpenWindowsOfMode(graph::kAnalysisWindow);
      // No analysis window is open, so newWindow is still -1 and the file gets a new one.
      if (open.empty()) return true;
      if (open.size() == 1) {
        newWindow = 0;
        gLoadTargetForm = asObject(open.front().second);
        return true;
      }
      std::vector<std::string> captions;
      for (const auto& [slot, window] : open) captions.push_back(WindowCaptionOf(asObject(window)));
      // Preset to a value other than 0, so a dialog that sets no result counts as cancelled.
      app::gDialogResult = -1;
      if (gFileDialogs.chooseAnalysisWindow) {
        gFileDialogs.chooseAnalysisWindow(captions);
      } else {
        // Without a dialog to ask, the load proceeds as if a new window had been chosen.
        app::gDialogResult = 0;
        gChosenAnalysisWindow = -1;
      }
      if (app::gDialogResult != 0) return false;
      if (gChosenAnalysisWindow == -1) return true;
      // The choice counts from 1 while the list counts from 0: choice 2 takes open[1].
      if (gChosenAnalysisWindow < 1 || gChosenAnalysisWindow > static_cast<int>(open.size()))
        return false;
      newWindow = 0;
      gLoadTargetForm = asObject(open[static_cast<std::size_t>(gChosenAnalysisWindow - 1)].second);
      return true;
    }

    newWindow = 0;
    warn("Impossible to add " + ShortenPath(path, kShortPathWidth) + "\r" + " to " +
             WindowCaptionOf(caller) + " window.",
         command);
    return false;
  }

  // Reached when no window is open or loadIntoCurrent is not -1; only Load File can then go on, in
  // a new window.
  if (command == kLoadFileCommand) return true;
  newWindow = 0;
  warn("No child window", command);
  return false;
}

void DispatchLoadCommand(const std::string& command, const std::string& path,
                         std::int16_t loadIntoCurrent, QObject* caller, std::int16_t& newWindow) {
  std::int16_t windowKind = graph::kAnalysisWindow;
  // The caller may close while the road runs (a window loaded into can be replaced).
  QPointer<QObject> from = caller;
  if (!ChooseTargetWindow(command, path, loadIntoCurrent, caller, newWindow, windowKind)) return;
  if (gLoadDialogOpen != 0 && gFileDialogs.closeLoadDialog) gFileDialogs.closeLoadDialog();

  app::WaitCursorGuard hourglass;
  if (newWindow == -1) {
    app::OpenModeWindow(windowKind);
    return;
  }
  // Load File goes to the window chosen above, which may not be the caller. The other two commands
  // go back to the caller, and do nothing if it has closed meanwhile, since the QPointer is then
  // null.
  if (command == kLoadFileCommand) {
    if (graph::GraphWindow* target = asGraphWindow(gLoadTargetForm)) target->LoadExternal();
  } else if (command == kAddFileCommand) {
    if (graph::GraphWindow* target = asGraphWindow(from)) target->AddExternal();
  } else if (command == kLoadBlankCommand) {
    if (graph::GraphWindow* target = asGraphWindow(from)) target->LoadBlankExt();
  }
}

void OpenRecentFile(std::int16_t index, QObject* caller) {
  if (index < 1 || index > kRecentFileCount) return;
  const std::string path = gLastFiles[static_cast<std::size_t>(index)];
  std::int16_t error = kFileOk;
  if (!CanOpenForInput(path, error)) {
    warn(FileErrorText(error), WindowCaptionOf(caller));
    return;
  }
  std::string folder, name;
  if (!SplitPath(path, folder, name)) return;
  gFilePath = folder;
  // Names is used from index 1, so it needs at least two entries before the name is stored.
  if (gLoadList.Names.size() < 2) gLoadList.Names.resize(kLoadListSize + 1);
  gLoadList.Names[1] = name;
  app::gCallerForm = caller;

  if (endsWith(path, ".jws")) {
    gLoadList.Count = 0;
    io::ImportJascoFile(path);
    return;
  }
  if (endsWith(path, ".tit")) {
    if (titrator::TitratorModeOn()) {
      titrator::ReadTitratorFile(path, name);
    } else {
      platform::MsgBox("Titrator file not available in this mode.");
    }
    return;
  }
  // Only the last five characters count, in lower case: "scan.HV1" gives "n.hv1", which holds
  // "hv". A shorter path is taken whole.
  const std::string tail = lowerCase(path.substr(path.size() > 5 ? path.size() - 5 : 0));
  if (tail.find("hv") != std::string::npos || tail.find("kr") != std::string::npos) {
    if (titrator::TitratorModeOn()) {
      platform::MsgBox("Files not available in titrator mode");
    } else {
      programs::ReadProgramFile(path, name);
    }
    return;
  }

  gLoadList.Count = 1;
  DispatchLoadCommand(kLoadFileCommand, path, -1, app::gCallerForm, gLoadInNewWindow);
  // A cancelled choice leaves -1 here, so no window is brought forward for it.
  if (gLoadInNewWindow == 0 && gLoadTargetForm && gFileDialogs.focusWindow)
    gFileDialogs.focusWindow(gLoadTargetForm);
}

// Returns the slots filled, in load order. The first file decides the way: if it is a multi-column
// file, its columns are the whole load and the other listed names are not read; otherwise each
// name is read as a single trace.
std::vector<int> ReadListedFiles(ListedFilesTarget& target) {
  graph::PlotSet& set = target.Plots;
  std::vector<int> filled;
  if (gLoadList.Count < 1) return filled;
  // Kept because loading moves ActiveSlot, and the comment switch at the end needs both the old
  // and the new one.
  const int previousActive = set.ActiveSlot;
  auto listed = [](int i) {
    return static_cast<std::size_t>(i) < gLoadList.Names.size()
               ? gLoadList.Names[static_cast<std::size_t>(i)]
               : std::string();
  };

  const std::int16_t columns =
      ReadMultiYFile(JoinPath(gFilePath, listed(1)), set, target.Menu, target.SharedMarkers);
  // -1 ends the load with nothing filled and gLoadList left as it was.
  if (columns == -1) return filled;
  if (columns > 0) {
    // PlotCount already includes the new columns, which hold the last legend positions: with 5
    // plots and 3 columns, positions 3 to 5.
    for (int i = set.PlotCount - columns + 1; i <= set.PlotCount; ++i) {
      const int k = set.SlotOrder[static_cast<std::size_t>(i)];
      filled.push_back(k);
      if (target.drawTrace) target.drawTrace(k);
    }
    set.ActiveSlot = set.SlotOrder[static_cast<std::size_t>(set.PlotCount)];
  } else {
    for (int i = 1; i <= gLoadList.Count; ++i) {
      const std::string path = JoinPath(gFilePath, listed(i));
      int slot = 0;
      // The lowest free slot is taken, so a slot number can differ from its legend position.
      for (int k = 1; k <= graph::kMaxSlots; ++k) {
        if (set.Slot[static_cast<std::size_t>(k)].isFree()) {
          slot = k;
          break;
        }
      }
      // When the slots run out the load stops, but the traces read so far stay and are returned.
      if (slot == 0) {
        warn(kTooManyPlotsText, mainCaption());
        if (target.refreshLegend) target.refreshLegend();
        gLoadList.Count = 0;
        return filled;
      }
      TraceReadResult r = ReadTraceFile(path);
      // The slot is still untouched here, so a file that fails is skipped and the next one gets
      // the same slot.
      if (!r.ok()) {
        warn(std::string(kLoadFailureText) + ShortenPath(path, kShortPathWidth), mainCaption());
        continue;
      }
      AddRecentFile(path, gLastFiles, target.Menu);
      graph::DataSet& s = set.Slot[static_cast<std::size_t>(slot)];
      s.FileName = path;
      s.X = std::move(r.trace.X);
      s.Y = std::move(r.trace.Y);
      s.PointCount = r.trace.Count;
      s.Header = r.trace.Header;
      s.Markers = r.trace.Markers;
      set.ActiveSlot = static_cast<std::int16_t>(slot);
      // SlotOrder counts from 1, so the count is raised before it serves as index: a third plot
      // goes to SlotOrder[3].
      set.PlotCount = static_cast<std::int16_t>(set.PlotCount + 1);
      set.SlotOrder[static_cast<std::size_t>(set.PlotCount)] = static_cast<std::int16_t>(slot);
      filled.push_back(slot);
      if (target.drawTrace) target.drawTrace(slot);
    }
  }

  // This tests the plots in the set, not those just read, so it also runs when every file failed
  // but older plots remain.
  if (set.PlotCount != 0) {
    if (target.refreshLegend) target.refreshLegend();
    if (graph::gGraphWindowServices.switchCommentsToPlot)
      graph::gGraphWindowServices.switchCommentsToPlot(previousActive, set.ActiveSlot, set);
    set.SecondSlot = 0;
    gLoadList.Count = 0;
  }
  return filled;
}

}  // namespace data
