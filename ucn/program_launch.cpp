/*
 * Takes the editor's phase grid to a program armed in the controller. The grid is compiled into a
 * private table, optionally dumped as text, then copied to the globals UcnDataTable,
 * gUcnTableRowCount and gShotDuration before a download is asked for. Nothing here talks to the
 * device directly during the download: a flag in the link state is raised and events run until the
 * poll has answered it. Since events run in these waits and in message boxes, the caller's wish is
 * asked again after them. Failures are told to the user, while a dropped load ends silently.
 */
#include "ucn/program_launch.h"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/app_state.h"
#include "core/vb_text.h"
#include "platform/msgbox.h"
#include "platform/path_bytes.h"
#include "platform/safe_write.h"
#include "ucn/catalogues.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/poll_wait.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace ucn {

namespace {

constexpr const char* kNoConnection = "Impossible to establish connection with UCN Device";

// The receive time-out counts in seconds and is taken as at least 1, with 5 s added: a setting of
// 0 gives 6000 ms, 10 gives 15000 ms.
int linkDeadlineMs() {
  return std::max<int>(1, gUcnReceiveTimeout) * 1000 + 5000;
}

void warn(const std::string& text, const std::optional<std::string>& title) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   title.value_or(std::string()));
}

void cursor(ShotController& shots, bool busy) {
  emit shots.busyChanged(busy);
}

// --- The sequence dump ---------------------------------------------------------------------------

std::string label(int j, int n) {
  // With n = 3: 1 is Time, 2 to 4 are syr1 to syr3, 5 and 6 the syncs, 7 alim. Other values of j
  // give an empty label.
  if (j == 1) return "Time";
  if (j >= 2 && j <= n + 1) return "syr" + std::to_string(j - 1);
  if (j == n + 2) return "sync1";
  if (j == n + 3) return "sync2";
  if (j == n + 4) return "alim";
  return "";
}

// Right-aligns the number in 10 characters and adds a space. A longer text is not cut, so it
// pushes the rest of its line to the right.
std::string field(double v) {
  std::string t = core::VbStrText(v, 7);
  if (t.size() < 10) t.insert(0, 10 - t.size(), ' ');
  return t + " ";
}

// Prints the table turned on its side: table rows run across as phases, table columns go down as
// labelled lines. `rows` is a callable taking (row, column), both from 1, so the caller adapts its
// own indexing. A count of 0 leaves the title and the labels.
template <class Rows>
void numberSection(std::string& out, const char* title, const Rows& rows, int count, int lines,
                   int n) {
  const std::string crlf = "\r\n";
  out += crlf + title + crlf;
  out += "Phase\t";
  for (int i = 1; i <= count; ++i) out += field(i);
  out += crlf;
  for (int j = 1; j <= lines; ++j) {
    out += label(j, n) + "\t";
    for (int i = 1; i <= count; ++i) out += field(rows(i, j));
    out += crlf;
  }
}

}  // namespace

// --- Download wait -------------------------------------------------------------------------------

DownloadOutcome RequestDownload(ShotController& shots, const std::function<bool()>& stop,
                                int deadlineMs) {
  UcnLinkState& link = LinkOf(shots);
  // Cleared before the request is raised, so that an error left by an earlier download is not
  // taken for this one's.
  link.UcnDownloadError = core::kFalse;
  link.UcnDownloadRequest = core::kTrue;
  const auto result = WaitForPoll(
      [&] { return !link.UcnDownloadRequest || !link.UcnConnected || (stop && stop()); },
      deadlineMs < 0 ? linkDeadlineMs() : deadlineMs);
  DownloadOutcome outcome = DownloadOutcome::Loaded;
  // The outcome is read from the link's state rather than from how the wait ended. The link comes
  // first: a request served just before the link fell still counts as LinkDown.
  if (!link.UcnConnected) {
    outcome = DownloadOutcome::LinkDown;
  } else if (!link.UcnDownloadRequest) {
    // A cleared request means served, not loaded: without an error the poll must also have marked
    // the sequence as being in the controller.
    if (link.UcnDownloadError || !link.UcnArmAfterDownload) outcome = DownloadOutcome::Failed;
  } else if (stop && stop()) {
    // stop() is asked again after the wait, so it has to keep answering true once it has done so.
    outcome = DownloadOutcome::Stopped;
  } else if (result == platform::WaitResult::TimedOut) {
    outcome = DownloadOutcome::TimedOut;
  }
  if (outcome != DownloadOutcome::Loaded) {
    // UcnLeaveAutoRequest is not touched here; CompileAndLoadProgram raises it itself after a
    // failed load.
    link.UcnDownloadRequest = core::kFalse;
    link.UcnFireRequest = core::kFalse;
    link.UcnStopRequest = core::kFalse;
  }
  return outcome;
}

std::string DownloadFailureText(DownloadOutcome outcome) {
  switch (outcome) {
    case DownloadOutcome::Loaded:
      return {};
    case DownloadOutcome::Failed:
      return "The mixing program could not be loaded into the UCN.";
    case DownloadOutcome::LinkDown:
      return "The UCN is off line: the mixing program was not loaded.";
    case DownloadOutcome::Stopped:
      return "Loading of the mixing program stopped.";
    case DownloadOutcome::TimedOut:
      return "The syringe controller did not take the mixing program (no answer)";
  }
  // Reached only by a value outside the enumeration; the switch has no default.
  return {};
}

void WaitTenths(std::int16_t n) {
  // Two tenths make one tick, halves rounding to even: 6 gives 3 ticks, 5 gives 2, and 1 gives 0,
  // which does not wait. The countdown is a global, so a second wait started inside this one
  // overwrites it.
  core::gTickCountdown1 = static_cast<std::int16_t>(core::RoundHalfEven(n / 2.0));
  // The countdown must be set first: waking looks at it to decide whether the 200 ms timer has to
  // run.
  if (ShotControllerInstalled()) Shots().wakePolling();
  // Ends the wait even if the timer does not count down: 3 ticks allow 1600 ms.
  const int limit = core::gTickCountdown1 > 0 ? core::gTickCountdown1 * 200 + 1000 : 0;
  WaitForPoll([] { return core::gTickCountdown1 <= 0; }, limit);
}

// --- Dump
// ------------------------------------------------------------------------------------------

std::string SequenceDumpText(const PhaseCells& cells, std::int16_t rows, std::int16_t cols,
                             const std::string& drive, const CompilerSettings& s,
                             const CompilerResult& r, const DataTable& table) {
  // The clamps keep the loops inside the fixed arrays. The grid's counts include the header row
  // and label column, hence the - 1 below.
  const int n = std::clamp<int>(s.syringeCount, 1, kMaxPositions);
  const int programRows = std::clamp<int>(rows - 1, 0, kProgramRows);
  const int phases = std::clamp<int>(cols - 1, 0, kPhaseCount);
  const std::string crlf = "\r\n";
  std::string out;
  for (int k = 1; k <= n; ++k) {
    // A position whose type lies outside the catalogue gets an empty description instead of an
    // index out of range.
    const int t = gSyringeAtPosition[k];
    const std::string description =
        (t >= 0 && t < kSyringeSlots) ? gSyringeTypes[t].description : "";
    // \xB5 is the micro sign as a single byte, so the text is not UTF-8. A hex escape swallows
    // following hex digits: the l, s and S after it are fine, a letter from a to f would not be.
    out += "syr" + std::to_string(k) + ": " + description + ", " +
           core::VbStrText(s.stepVolume[k], 7) + " \xB5l/\xB5Steps" + crlf;
  }
  if (s.kind == "Q") out += "Drive Sequence " + drive + crlf;
  out += crlf + "ArrayGrid1 (times in ms, volumes in \xB5l)" + crlf;
  for (int j = 1; j <= programRows; ++j) {
    out += label(j, n);
    for (int p = 1; p <= phases; ++p) out += "\t" + cells[j][p];
    out += crlf;
  }
  out += crlf + crlf + "TabGrid1Bis (times in ms, volumes in \xB5l) - add drive sequence" + crlf;
  for (int j = 1; j <= std::min(n + 3, kProgramRows); ++j) {
    out += label(j, n);
    for (const auto& block : r.stages.tabGrid1Bis) out += "\t" + block[j];
    out += crlf;
  }
  const auto& bis = r.stages.ucnTabBis;
  // The stage vectors count rows from 0 but columns from 1, hence i - 1 beside a plain j.
  numberSection(
      out, "UCNTabBis (times in \xB5s, volumes in \xB5steps)",
      [&](int i, int j) { return static_cast<double>(bis[i - 1][j]); },
      static_cast<int>(bis.size()), n + 3, n);
  // This stage holds doubles, so it is written tab-separated with VbDoubleText instead of in
  // numberSection's padded fields.
  out += crlf + "UCNtabbis2 (times in ms, volumes in \xB5steps - add pulse mode)" + crlf;
  for (int j = 1; j <= n + 3; ++j) {
    out += label(j, n);
    for (const auto& row : r.stages.ucnTabBis2) out += "\t" + core::VbDoubleText(row[j]);
    out += crlf;
  }
  const auto& ter = r.stages.ucnTabTer;
  numberSection(
      out, "UCNTabTer (times in \xB5s, volumes in \xB5steps)  - add acceleration",
      [&](int i, int j) { return static_cast<double>(ter[i - 1][j]); },
      static_cast<int>(ter.size()), n + 3, n);
  const auto& tab4 = r.stages.ucnTab4;
  // From this stage on there is one more line, n + 4, for alim.
  numberSection(
      out, "UCNTab4 (times in \xB5s, volumes in \xB5steps) - add alim off state",
      [&](int i, int j) { return static_cast<double>(tab4[i - 1][j]); },
      static_cast<int>(tab4.size()), n + 4, n);
  // The final table counts its rows from 1, unlike the stages, and its used length comes from
  // rowCount.
  numberSection(
      out, "UCNDataTable (times in \xB5s, volumes in \xB5steps) - add hard stop and waste/collect",
      [&](int i, int j) { return static_cast<double>(table[i][j]); }, r.rowCount, n + 4, n);
  return out;
}

bool WriteSequenceDump(const std::string& text, const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> folders;
  if (!folder.empty()) folders.push_back(folder);
  if (!core::gUcnSettingsPath.empty()) {
    folders.push_back(fs::path(core::gUcnSettingsPath).parent_path().string());
  }
  // The first folder that takes the file ends the search, so at most one copy is written. False
  // means that no folder was known or none could be written.
  for (const std::string& f : folders) {
    if (platform::WriteFileReplacing((fs::path(f) / "sequence.txt").string(), text)) return true;
  }
  return false;
}

std::string ProgramFolder() {
  return QCoreApplication::instance() ? platform::PathBytes(QCoreApplication::applicationDirPath())
                                      : std::string();
}

// --- CompileAndLoadProgram
// -------------------------------------------------------------------------

bool CompileAndLoadProgram(ShotController& shots, const PhaseCells& cells, std::int16_t rows, std::int16_t cols,
                           const ProgramGridView& grid, const std::string& driveSequence,
                           std::int16_t singleShot, std::int16_t run,
                           const std::function<bool()>& wanted) {
  // The caller no longer wants the load (asked after each step that let events run): it ends
  // there, without a word, and nothing more goes to the controller.
  const auto dropped = [&wanted] { return wanted && !wanted(); };
  const auto giveUp = [&shots] {
    cursor(shots, false);
    return false;
  };
  // Read before connecting, so that a mixer the controller type rules out is refused without
  // opening the link.
  const CompilerSettings entry = CurrentCompilerSettings(shots);
  if (auto refusal = CheckMixerOnController(entry)) {
    warn(refusal->text, refusal->title);
    return false;
  }
  shots.setSingleShotMode(singleShot != 0);
  cursor(shots, true);
  // Lets the busy cursor appear, but also lets a Stop be handled, hence the question right after.
  QCoreApplication::processEvents();
  if (dropped()) return giveUp();
  if (!shots.online()) {
    ConnectUcn(shots);
    if (dropped()) return giveUp();
    if (!shots.online()) {
      cursor(shots, false);
      warn(kNoConnection, MixerName());
      return false;
    }
  }

  // Compiled into a table of its own: the loaded program changes only when this one is whole.
  const CompilerSettings settings = CurrentCompilerSettings(shots);
  auto table = std::make_unique<DataTable>();
  const CompilerResult result = CompileProgram(cells, rows, cols, driveSequence, settings, *table);
  for (const CompilerNotice& notice : result.notices) warn(notice.text, notice.title);
  // Asked again only if a notice was shown, as its message box let events run.
  if (!result.notices.empty() && dropped()) return giveUp();
  if (!result.ok) {
    cursor(shots, false);
    const CompilerRefusal& r = *result.refusal;
    const bool select = r.selectRow > 0 && grid.select;
    // Selection needs both a row and a grid callback; selectAfterMessage decides on which side of
    // the message box it happens.
    if (select && !r.selectAfterMessage)
      grid.select(r.selectRow, r.selectColFirst, r.selectColLast);
    warn(r.text, r.title);
    if (select && r.selectAfterMessage) grid.select(r.selectRow, r.selectColFirst, r.selectColLast);
    if (r.focusJogWindow) emit shots.jogWindowFocusRequested();
    return false;
  }

  // Comes before the globals are written: a dump that fails ends the load with the previous
  // program still in place.
  if (gPrintSequence != 0) {
    const std::string text =
        SequenceDumpText(cells, rows, cols, driveSequence, settings, result, *table);
    if (!WriteSequenceDump(text, ProgramFolder())) {
      cursor(shots, false);
      warn("Sequence error", MixerName());
      return false;
    }
  }
  // Table, row count and duration change together, with no events run between them, and before the
  // request lets the poll run.
  UcnDataTable = *table;
  gUcnTableRowCount = result.rowCount;
  gShotDuration = result.shotDuration;

  // Either flag is enough to ask for the hard stop.
  shots.setHardStopWanted((gHardStop | gManualHardStop) != 0);
  const DownloadOutcome outcome = RequestDownload(shots, dropped);
  if (outcome != DownloadOutcome::Loaded) {
    shots.raiseLeaveAutoRequest();
    if (outcome == DownloadOutcome::Stopped) return giveUp();
    cursor(shots, false);
    warn(DownloadFailureText(outcome), MixerName());
    return false;
  }
  // Dropped once the poll had served the download: the program stays unarmed.
  if (dropped()) {
    shots.raiseLeaveAutoRequest();
    return giveUp();
  }
  if (run) {
    EnterShotMode(shots);
    WaitTenths(6);
    // Automatic mode is left again because the hard-stop state goes out in a manual pass. The wait
    // also ends if the link goes down. gManualHardStop alone does not lead here.
    if (gHardStop == core::kTrue) {
      shots.raiseLeaveAutoRequest();
      WaitForPoll([&shots] { return !shots.autoMode() || !shots.connected(); }, linkDeadlineMs());
    }
  }
  cursor(shots, false);
  return true;
}

}  // namespace ucn
