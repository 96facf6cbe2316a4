#pragma once
// The save roads of the graph windows: Save (the active trace back into its own file), Save As
// (the save dialog chooses name, format and traces), Save + (automatic numbered names in a fixed
// folder), and the dispatcher under them that picks the writer: one trace or a multi-column
// file, text or binary, the whole trace or the displayed part, points from memory or a copy of
// a huge trace from its file.
//
// A failed write leaves the window as it was (file names, file kinds, recent files) and is
// reported once; the old file is never damaged (the writers replace it only when complete).

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_set_header.h"
#include "data/plot_set.h"
#include "data/trace_data.h"
#include "platform/safe_write.h"

class QObject;

namespace graph {
class RecentFilesMenuHost;
}

namespace graph {

inline constexpr const char* kSaveToItselfText =
    "Abort save operation : data on disk and can not copy data file to itself";
inline constexpr const char* kSavePlusOverwriteText =
    "File Already exist, do you want to rewrite it ?";
// The question of a Save + over an existing file: the file named whole, then the question.
std::string SavePlusOverwriteQuestion(const std::string& path);
// The question of a save under a name a file already has (Save As, an export): the file named
// whole, then the question.
std::string RewriteQuestion(const std::string& path);
// A save over the trace's own file that another program changed, when the user keeps that file.
inline constexpr const char* kChangedFileKeptText =
    "The file changed since it was loaded: it was kept, and nothing was saved.";

// What the save roads need of a graph window besides its traces.
class TraceSaveWindow {
 public:
  virtual ~TraceSaveWindow() = default;

  // The window's traces (display units, with their headers, names and markers).
  virtual data::PlotSet& saveTraces() = 0;
  // Title of the window's messages.
  virtual std::string saveCaption() const = 0;
  // The X and Y limits the graph displays now.
  virtual data::AxisRange displayedRange() = 0;
  // Rebuilds the legend after names changed.
  virtual void refreshSavedLegend() = 0;
  // The File menu whose recent-file entries follow a save (may be null).
  virtual graph::RecentFilesMenuHost* saveRecentMenu() = 0;
  // The window as the dialogs know it: the caller of the save dialog.
  virtual QObject* saveCallerObject() = 0;

  // -1 when the last save wrote only the displayed X range, and the range it used.
  std::int16_t AreaOnly = 0;
  data::AxisRange SaveRange;
};

// A copy of a window's traces handed to the save roads, for a window that shows them as
// another set than the one it keeps (a view of its averages, markers of its own). What a save
// changes in the copy, the file name, kind and identity and the multi-column marks of the
// traces written, goes back to the window's own traces, and only that: a copy taken before
// another copy saved (Save As, whose dialog's OK saves through a copy of its own) gives back
// nothing of what it held then, so the window never forgets a save.
class SavedSlotsReturn {
 public:
  SavedSlotsReturn(data::PlotSet& stored, data::PlotSet copy);
  data::PlotSet& copy() { return copy_; }
  // The changes made to the copy since the last call, into the window's traces.
  void giveBack();

 private:
  // What a save sets of a trace.
  struct Saved {
    std::string FileName;
    std::int16_t FileKind = 0;
    std::int16_t FromMultiY = 0;
    std::int16_t MultiYColumn = 0;
    data::FileIdentity Source;
  };
  static Saved savedOf(const data::DataSet& d);
  void remember();
  data::PlotSet& stored_;
  data::PlotSet copy_;
  std::array<Saved, data::kMaxSlots + 1> before_;
};

// The result of a save road: ok, or the failure (already reported to the user).
struct SaveOutcome {
  bool written = false;
  std::string message;  // empty when written
};

// Whether the trace of a slot is written as text when it goes back into its own file: a trace
// read from an ASCII file, or one without a file kind whose name ends in ".fxa".
bool WritesAsText(const data::DataSet& slot);

// --- Roads --------------------------------------------------------------------------------------
// Save: the active trace over its own file in that file's format, with its own markers. A file
// that is gone, a ".jws" file or a trace from a multi-column file goes to Save As instead.
SaveOutcome SaveActiveTrace(TraceSaveWindow& window);

// Save As of a window of traces: the proposed name, the description of the traces in
// gPlotExchange, then the save dialog (modal) with the window as its caller, whose OK calls the
// window's SaveExternal.
void ShowSaveAsDialog(TraceSaveWindow& window);

// The save dialog's OK on a window that saves one trace (or one multi-column file): the slot at
// the first legend position, among the first `positions`, that gSaveOptions selects; 0 when none
// is, which the window reports with kNoTraceSelectedText.
int FirstSelectedSlot(const data::PlotSet& set, int positions);
inline constexpr const char* kNoTraceSelectedText = "No trace selected: nothing was saved.";

// Save +: slotList[0..] written one file each to the Save + folder, as prefix_ch<k>_<nnn> (or, in
// an average series, prefix_avg<k-4>_<nnn>), then the counter advances once. With the overwrite
// question off nothing is replaced (an average series going on under its number aside, over its
// own files): each file takes its name only where none has it, and a number whose files exist,
// or whose names another program takes meanwhile, is passed over for the next free one, the
// whole set under one number.
SaveOutcome SavePlusTraces(const std::vector<int>& slotList, TraceSaveWindow& window,
                           bool averageSeries);

// The body of every window's SaveExternal and of each Save + file: writes, then (unless only
// the displayed part was written) gives the saved slot, or every selected slot of a
// multi-column file, the target's name and rebuilds the legend. Does not report a failure.
// `agreed` as SaveTraceFile takes it.
data::TraceWriteResult SaveWindowTraces(const std::string& target, bool text, bool graphArea,
                                        TraceSaveWindow& window, int slot,
                                        const data::MarkerList& markers,
                                        const platform::MayReplace& agreed = {});

// The dispatcher. Refuses (with its message) to write a huge trace onto its own file. A target
// that is the file a written trace was read from, or last saved to, is replaced only as the
// trace knows it: changed since, the user is asked (data::MayReplaceKnownFile), and a No keeps
// it (kChangedFileKeptText). On success, unless only the displayed part was written, the target
// goes to the top of the recent files and the saved slots take the file kind of the format
// written; a slot whose file the target now is knows it as written. Elsewhere the writer
// replaces only what `agreed` lets it (data::MayReplaceNamedFile: the file the user agreed to
// replace in the save dialog; anything by default). With MayReplace::Nothing() the file is
// written only where nothing has the target's name, to the end: a name taken fails as
// data::TraceFileError::NameTaken, with nothing changed. Does not report a write failure.
data::TraceWriteResult SaveTraceFile(const std::string& target, bool text, bool graphArea,
                                     TraceSaveWindow& window, int slot,
                                     const data::MarkerList& markers,
                                     const platform::MayReplace& agreed = {});

// Shows a write failure that its writer did not show itself (the title: the window's caption).
void ReportSaveFailure(const data::TraceWriteResult& result, const std::string& title);

// The Save + file name of slot k for a number: lower case, three digits at least.
std::string SavePlusFileName(const std::string& prefix, int slot, int number, bool averageSeries,
                             bool text);

}  // namespace graph
