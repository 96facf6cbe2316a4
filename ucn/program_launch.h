#pragma once
// Loading a mixing program into the controller: the wait for the poll's download, and
// CompileAndLoadProgram (connection, compile, sequence dump, download, arming, shot mode).

#include <cstdint>
#include <functional>
#include <string>

#include "ucn/mixing_program.h"
#include "ucn/program_compiler.h"

namespace ucn {

class ShotController;

enum class DownloadOutcome { Loaded, Failed, LinkDown, Stopped, TimedOut };

// Raises the download request and lets events run until the poll has served it. The wait ends
// when served, when the link goes down, when stop() is true, or at its deadline; unless the
// program was loaded and armed, the request and any pending start and stop are cleared, so no
// shot fires later by itself.
DownloadOutcome RequestDownload(ShotController& shots, const std::function<bool()>& stop = {},
                                int deadlineMs = -1);
// The message for an outcome other than Loaded.
std::string DownloadFailureText(DownloadOutcome outcome);

// Waits about n tenths of a second in ticks of the 200 ms Timerucn (at most a second more).
void WaitTenths(std::int16_t n);

// The editor grid a refusal selects a cell or a row in.
struct ProgramGridView {
  std::function<void(std::int16_t row, std::int16_t colFirst, std::int16_t colLast)> select;
};

// The compiler's entry: rows and cols are the editor grid's counts (header row and label
// column included). Compiled for, downloaded into and armed on the controller given (shot mode
// entered on it when run is True): True then; False after a message. `wanted`, when given, is
// the caller's wish for the load (a titration's line, which Stop ends), asked after each step
// that lets events run and throughout the download's wait: once it answers false, nothing more
// of the load goes to the controller (a download the poll has not served yet is withdrawn, a
// served one is not armed for a shot), and False comes back without a message.
bool CompileAndLoadProgram(ShotController& shots, const PhaseCells& cells, std::int16_t rows, std::int16_t cols,
                           const ProgramGridView& grid, const std::string& driveSequence,
                           std::int16_t singleShot, std::int16_t run,
                           const std::function<bool()>& wanted = {});

// The text of sequence.txt for a compile.
std::string SequenceDumpText(const PhaseCells& cells, std::int16_t rows, std::int16_t cols,
                             const std::string& driveSequence, const CompilerSettings& settings,
                             const CompilerResult& result, const DataTable& table);
// Writes sequence.txt whole into `folder`, or beside fxucn.ini when that cannot be written.
bool WriteSequenceDump(const std::string& text, const std::string& folder);
// The program's own folder, where sequence.txt goes first, as the disk's bytes; empty without an
// application object.
std::string ProgramFolder();

}  // namespace ucn
