#pragma once
// The load road: every way data files reach a graph window (the Load dialog's OK, a recent-file
// entry, the command line) ends here, with the files chosen; the road chooses the window that
// receives them, opens a new analysis window on them when needed, and hands them to the window
// to read (LoadExternal, AddExternal, LoadBlankExt). Also the reading of the files into a
// window's free trace slots.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/data_set_header.h"
#include "data/data_state.h"
#include "data/file_selection.h"
#include "data/plot_set.h"
#include "data/trace_data.h"

namespace graph {
class RecentFilesMenuHost;
}

namespace graph {

// The window that receives a "Load File": the caller, or the analysis window chosen instead.
// Kept until the next choice; the Load dialog's opener clears it, and so does the reset before
// each test (load_dispatch.cpp).
inline QPointer<QObject> gLoadTargetForm;

// The three load commands, as the Load dialog's caption names them.
inline constexpr const char* kLoadFileCommand = "Load File";
inline constexpr const char* kAddFileCommand = "Add File";
inline constexpr const char* kLoadBlankCommand = "Load Blank File";
// "Can not read file" with the path shortened as the load warnings show it and the reason on a
// second line: a missing file is not a damaged one.
std::string UnreadableFileText(const std::string& path, data::TraceFileError why,
                               const std::string& reason = {});

inline constexpr const char* kTooManyPlotsText =
    "Can not draw more than 10 plots\r on the same graph.";

// Decides which window receives the files of a command. The first file's units are probed (as a
// 3-D data set's when the files are one); loadIntoCurrent -1 lets the files go to the caller or another open window.
// The caller is told by its kind (WindowKindOf): "Load File" and "Add File" go into an analysis
// window that called, "Load Blank File" into a spectra window.
// True when the command is to be carried out: newWindow is then -1 for a new analysis window
// (of windowKind, always 1) or 0, and for "Load File" gLoadTargetForm names the receiving
// window. False after a refusal (with its message) or a cancelled window choice.
bool ChooseTargetWindow(const std::string& command, const data::FileSelection& files,
                        std::int16_t loadIntoCurrent, QObject* caller, std::int16_t& newWindow,
                        std::int16_t& windowKind);

// Carries out "Load File", "Add File" or "Load Blank File" on the files; newWindow is
// gLoadInNewWindow. Nothing happens (the Load dialog stays open) when ChooseTargetWindow refuses,
// nor for no file. What killed saves left in the files' folder is removed first
// (platform::RemoveSafeWriteLeftovers).
void DispatchLoadCommand(const std::string& command, const data::FileSelection& files,
                         std::int16_t loadIntoCurrent, QObject* caller, std::int16_t& newWindow);

// Readers of the files that other subsystems own (Jasco spectra, titrator files, mixing
// programs), installed by the program at start-up. A call through one that nothing installed is
// a wiring fault: it is reported by name (platform::ReportMissingSeam) and reads nothing; without
// titratorModeOn neither titrator nor program files are opened.
struct ForeignFileReaders {
  std::function<void(const std::string& path)> importJasco;
  // The Load dialog's preview text of a Jasco file; none when it is not a readable one.
  std::function<std::optional<std::string>(const std::string& path)> previewJasco;
  std::function<bool()> titratorModeOn;
  std::function<void(const std::string& path, const std::string& name)> readTitratorFile;
  std::function<void(const std::string& path, const std::string& name)> readProgramFile;
};
inline ForeignFileReaders gForeignFileReaders;

// Entry index (1..4) of the recent files, opened as its kind wants: a trace or 3-D file through
// "Load File", a Jasco file by the import, a titrator or mixing-program file by their windows.
void OpenRecentFile(std::int16_t index, QObject* caller);

// The window's side of reading the listed files.
struct ListedFilesTarget {
  data::PlotSet& Plots;                     // the window's slots, legend and active slot
  data::MarkerList& SharedMarkers;          // markers of a multi-column file
  graph::RecentFilesMenuHost* Menu;         // File menu whose recent files follow (may be null)
  std::function<void(int slot)> drawTrace;  // slot just put at legend position PlotCount
  std::function<void()> refreshLegend;
};

// LoadSelectedFiles without its drawing: a multi-column file first in the list is read alone;
// otherwise each file goes into the first free slot, becomes the active trace and goes to the
// top of the recent files. Unreadable files are reported one by one; at ten traces the rest of
// the list is dropped with kTooManyPlotsText. Returns the slots filled, in legend order.
std::vector<int> ReadListedFiles(ListedFilesTarget& target, const data::FileSelection& files);

// The caption of a window (its title), Windows-1252; empty for null.
std::string WindowCaptionOf(QObject* window);

}  // namespace graph
