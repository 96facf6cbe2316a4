#pragma once
// Traces of more than 8000 points stay in their file: a slot holds about 1000 evenly spaced
// points of them, and every change of the displayed X range reads the visible range again from
// the file (whole when it holds fewer than 2000 points). Also point access that does not care
// whether a trace is held whole or on disk, the copies that save a huge trace (whole, a range,
// and between the binary and ASCII forms), and the test the save dialogs make before writing.
//
// The file must stay where it is, unchanged, while its trace is shown. Every read of it that a
// command sets off (the zooms in every form of file, the check of its digest, a copy into a save)
// runs beside the window's events (data/beside_events.h), and the first after another program
// changed only the file's status reads it once: the read of the whole file that tells whether it
// is still the one loaded keeps what the command asks for on its way, or is the command's own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_set_header.h"
#include "data/plot_set.h"
#include "data/trace_data.h"
#include "platform/safe_write.h"

namespace data {

class BinaryTraceFile;
class TracePointReader;

// Ranges of fewer points are read whole.
inline constexpr std::int32_t kWholeRangeBelow = 2000;

// The points held of the range first..last of a file of n points: count of them, every
// factor-th from first. The last one held is the first of that sequence at or beyond last, or
// the last one inside the file.
struct RangeTake {
  std::int32_t count = 0;
  std::int32_t factor = 1;
};
RangeTake PointsOfRange(std::int32_t first, std::int32_t last, std::int32_t n);

enum class RereadResult {
  NotThisKind,  // the file is not of the reader's kind (or cannot be opened: SourceFaultOf says)
  NothingRead,  // the range lies outside the trace, or the file ended early: nothing changed
  Read,         // X, Y, count and the header's Decimation hold the range just read
  Changed,      // the file is no longer the one loaded (header.Source): nothing changed
};

// What a read of a huge trace's file says when the file is no longer the one loaded, or no
// longer as it was: another program replaced it, rewrote it, cut it short or made it grow.
std::string ChangedSinceLoadedText(const std::string& path);
// Whether the open file `fd` is still the one a trace was read from (always, when the header
// does not know its file). Where its times alone do not tell, its digest does, read beside the
// window's events.
bool StillAsLoaded(int fd, DataSetHeader& header);

// What a reader of a huge trace's file says when it cannot open the file at all (gone, or no
// longer readable by this user).
std::string OpenErrorText(const std::string& path);
// Why a reader could not open a trace's file as its kind: the file cannot be opened at all
// (OpenErrorText), or it opens but is no longer the file loaded (ChangedSinceLoadedText), or
// neither (None: the reader's own reason stands). A file that cannot be opened is never called
// changed from its times alone: a change of its permissions moves them too.
enum class SourceFault { None, CannotOpen, Changed };
SourceFault SourceFaultOf(const std::string& path, DataSetHeader& header);

// Re-read of one trace over `range` (file units; the whole file when `whole`), on the calling
// thread. X and Y are 1-based; they grow when too short. FirstX, LastX and PointCount of the
// header describe the file; Decimation becomes the spacing of the points read. A file that is not
// the one the header was read from (its Source, when known), before or after the read, gives
// Changed. Where only the file's status may have changed since, the points come from one read of
// the whole file that tells it.
RereadResult RereadBinaryRange(const std::string& path, std::vector<double>& X,
                               std::vector<double>& Y, std::int32_t& count, bool whole,
                               const data::AxisRange& range, DataSetHeader& header);
RereadResult RereadAsciiRange(const std::string& path, std::vector<double>& X,
                              std::vector<double>& Y, std::int32_t& count, bool whole,
                              const data::AxisRange& range, DataSetHeader& header);
// The same of one column (header.MultiYColumn) of a multi-column ASCII file.
RereadResult RereadMultiYRange(const std::string& path, std::vector<double>& X,
                               std::vector<double>& Y, std::int32_t& count, bool whole,
                               const data::AxisRange& range, DataSetHeader& header);

// Bisection over the X values of pairs 1..n of an open X-per-point binary file: the bracket
// lower..upper (upper - lower <= 1, or both equal on an exact hit) around x. False on a read
// error.
bool FindXIndexInFile(BinaryTraceFile& file, std::int32_t& lower, std::int32_t& upper, double x,
                      std::int32_t n);

// Re-reads one huge slot after the displayed range changed (ranges in display units), beside the
// window's events. Does nothing for a trace held whole, when the held points already cover the
// new range, or when neither range is narrower than the trace. With a logarithmic X axis the
// points before the first positive X are dropped. True when points were read (they are then in
// display units).
bool ReloadHugeTraceRange(data::DataSet& slot, bool whole, const data::AxisRange& newRange,
                          const data::AxisRange& previousRange, std::string_view unitX,
                          std::int16_t milliX, std::int16_t milliY, bool logX);

// A file that is no longer the one loaded is not read: the points held stay, and the user is
// told with ChangedSinceLoadedText(); one that cannot be opened, with OpenErrorText().
//
// ReloadHugeTraceRange on slot 1..10 of the set, with the set's units; any other slot does
// nothing.
bool RereadSlotRange(int slot, data::PlotSet& set, bool whole, const data::AxisRange& newRange,
                     const data::AxisRange& previousRange, bool logX);

// After a change of the displayed range: every huge slot of the set, in legend order, is read
// again and redrawn through `redraw` (legend position, slot). `all` re-reads every such slot
// whole, `activeOnly` only the active one. The reads are made together, beside the window's
// events, the columns of one multi-column file by one read; then the slots take their points
// (or say why not) in legend order.
using RedrawSlot = std::function<void(int position, const data::DataSet& slot)>;
void RereadHugeSlots(data::PlotSet& set, bool logX, bool all, bool activeOnly,
                     const data::AxisRange& newRange, const data::AxisRange& previousRange,
                     const RedrawSlot& redraw);

// Point n of a trace: from its file (opened by the caller at the right place) when the trace is
// huge, else X[n] and Y[n]. False when the point cannot be read.
bool ReadTracePoint(std::int32_t n, double& x, double& y, const std::vector<double>& X,
                    const std::vector<double>& Y, const DataSetHeader& header,
                    TracePointReader& file);

// --- Saving a huge trace ----------------------------------------------------------------------
// Why a copy onto the file the trace is read from is refused (below the file's name).
inline constexpr const char* kCopyOntoSourceText =
    "The trace is read from this file while it is shown: save it under another name.";

// Points first..last of the source file (whose kind is the header's FileKind) go to the target
// in the kind asked for; the whole file of the same kind is copied byte for byte. firstX is the
// X of the first saved point; forceXY writes an ASCII target with X on every line. The target
// is replaced only once it is complete, and only as `replaces` lets it (TracePointWriter::open).
// The copy runs beside the window's events; where only the source's status may have changed
// since the load, it reads the whole source, in order, and its digest says whether the source is
// still the one loaded.
// A failure (source missing or not of its kind, an unknown kind, the target equal to the source,
// a write error) is returned, never reported as done; the target equal to the source with the
// file and kCopyOntoSourceText.
TraceWriteResult CopyHugeTrace(const std::string& source, const std::string& target,
                               std::int16_t targetKind, std::int32_t first, std::int32_t last,
                               double firstX, const DataSetHeader& header,
                               const MarkerList& markers, bool forceXY,
                               const platform::MayReplace& replaces = {});
TraceWriteResult CopyHugeAsciiToAscii(const std::string& source, const std::string& target,
                                      std::int32_t first, std::int32_t last, double firstX,
                                      const DataSetHeader& header, const MarkerList& markers,
                                      bool forceXY);
TraceWriteResult CopyHugeAsciiToBinary(const std::string& source, const std::string& target,
                                       std::int32_t first, std::int32_t last, double firstX,
                                       const DataSetHeader& header, const MarkerList& markers);
TraceWriteResult CopyHugeBinaryToAscii(const std::string& source, const std::string& target,
                                       std::int32_t first, std::int32_t last, double firstX,
                                       const DataSetHeader& header, const MarkerList& markers,
                                       bool forceXY);
TraceWriteResult CopyHugeBinaryToBinary(const std::string& source, const std::string& target,
                                        std::int32_t first, std::int32_t last, double firstX,
                                        const DataSetHeader& header, const MarkerList& markers);

// Whether a file can be written at path: a missing file is created exclusively and removed
// again; an existing file passes where the writers would replace it (platform::SaveRefusal).
bool CanCreateFile(const std::string& path);
// The same test, with the reason: 0 when the file can be written, else the errno of the attempt
// (EINVAL for an empty path) or the writers' refusal (platform::SaveRefusal). A symbolic link is
// followed, as the writers follow it: a link to a name that can be created passes.
int CreateFileError(const std::string& path);
// What the save dialogs say when CreateFileError() refuses: the file, then the reason.
std::string CannotCreateFileText(const std::string& path, int error);

// Where a reader of a huge trace's file has read points of it and has yet to ask again whether
// the file is still the one loaded. Nothing happens there but a test's hook.
void HugeTraceReadPassed();

namespace testing {
// Runs `hook` wherever a reader of a huge trace's file passes HugeTraceReadPassed(), so that a
// test can change the file in the middle of a read. Tests start without one.
void SetHugeTraceReadHook(std::function<void()> hook);
// Zooms into ASCII files read their ranges in parts of about this many bytes (0: as usual), so
// that a test shares even a short range out between threads.
void SplitZoomReadsEvery(std::int64_t bytes);
}  // namespace testing

}  // namespace data
