#pragma once
// Start-up and shut-down steps that need no window: the instance lock, the settings paths, the
// first start, the command-line path, the locale test, the temporary files of the run and the
// wait for the controller poll at exit. The sequences themselves are app/ui/startup_main.h
// (start-up) and the main window's load and unload.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"

class QLocale;

namespace app {

inline constexpr const char* kSettingsFolderName = "FXSYS";
inline constexpr const char* kSystemSettingsName = "fxsys.ini";
inline constexpr const char* kUcnSettingsName = "fxucn.ini";
inline constexpr const char* kInstanceLockName = "fxqtr200.lock";
inline constexpr const char* kOneInstanceText = "Only one instance of FLUX-ORA can be loaded";

// The lock that a running instance holds on its lock file; given back (the file removed) when
// destroyed, and by the system when the process ends however it ends.
class HeldInstanceLock {
 public:
  HeldInstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~HeldInstanceLock();
  HeldInstanceLock(const HeldInstanceLock&) = delete;
  HeldInstanceLock& operator=(const HeldInstanceLock&) = delete;

 private:
  int fd_;
  std::string path_;
};

// The lock that keeps a second instance from starting, in `folder`.
struct InstanceLock {
  enum class State { Held, HeldByAnother, Unavailable };
  State state = State::Unavailable;
  std::unique_ptr<HeldInstanceLock> lock;  // held while the program runs
  std::string path;                        // the lock file
  std::string problem;                     // why the lock is Unavailable
  pid_t holder = 0;                         // HeldByAnother: its process, when it can be seen
  std::string holderProgram;                // and its program
};
// The lock is the system's lock on the file, taken in one step: whoever takes it first holds
// it, and a start that finds the file made but not yet locked takes that same file, so two
// starts can never both hold it. A file that nobody holds is taken whatever process it names,
// unless it was made on another computer. An empty folder
// stands for a private temporary folder that could not be made. Unavailable means that no one
// can tell whether another instance runs, a program that is not FLUX-ORA holding the file among
// the reasons (named with its process): start-up ends then too.
InstanceLock AcquireInstanceLock(const std::string& folder);
// The message of a lock HeldByAnother: the one-instance text, then the lock file.
std::string OneInstanceText(const InstanceLock& lock);
// The message of an Unavailable lock.
std::string InstanceCheckFailedText(const InstanceLock& lock);
namespace testing {
// Called by AcquireInstanceLock between opening the lock file and locking it (nullptr: none);
// returns the previous function.
using InstanceLockStep = void (*)();
InstanceLockStep SetInstanceLockStep(InstanceLockStep step);
}  // namespace testing

// The process's current directory, the bytes of its name as they are (a name that is not UTF-8
// included); "." when it cannot be found.
std::string CurrentFolder();
// gSettingsFolder = currentDir/FXSYS, gSystemSettingsPath and gUcnSettingsPath in it.
void SetSettingsPaths(const std::string& currentDir);
// True when the settings folder does not exist yet: the first start.
bool IsFirstStart();

// What start-up made of the settings folder.
struct SettingsFolderOutcome {
  enum class Folder { Ready, NotAFolder, CannotCreate };
  Folder folder = Folder::Ready;
  int error = 0;                       // CannotCreate: why (errno)
  std::string linkTarget;              // CannotCreate: where the link under the name leads
  std::vector<std::string> unwritten;  // settings files that could not be written
  std::vector<std::string> details;    // for each of them, which file and why
  bool profileWritten = false;         // the default profile was written whole
};
// The settings folder at start-up: refused when FXSYS is there but is not a folder, made when it
// is missing (nothing is written when it cannot be). Then each file of the first start that is
// missing is written, each file once: fxsys.ini's calibration keys, and, while fxsys.ini names
// no profile (no IniFile, no list), the profile fluxora.ini with every default (read by
// LoadAllSettings from it first). A first start that was cut short after the folder was made is
// so completed by the next start.
SettingsFolderOutcome PrepareSettingsFolder();
// The message of an outcome; empty when all went well.
std::string SettingsFolderReport(const SettingsFolderOutcome& outcome);
// The exit's message for the settings files it could not write: one line, then each file and
// why (IniWriteBatch::failedDetails).
std::string UnwrittenSettingsText(const std::vector<std::string>& details);
// A settings file of this start found damaged, unreadable or a folder.
struct DamagedSettingsFile {
  std::string path;
  platform::IniFileCheck check;
  std::string copy;  // where the file as it was is kept (damaged files that can be read)
};
// Looks at each settings file; a damaged one that can be read is copied beside itself first.
// Nothing is rewritten here: the user is told first (DamagedSettingsText), then
// RepairSettingsFiles() mends what can be mended.
std::vector<DamagedSettingsFile> CheckSettingsFiles(const std::vector<std::string>& paths);
// One message for all of them: each file, what is wrong and what was done.
std::string DamagedSettingsText(const std::vector<DamagedSettingsFile>& files);
// Rewrites each damaged file that was copied with the lines that can be read. A file with
// nothing to read (empty, or not one setting in it, once copied) is replaced by the defaults: the
// first start's files are written again at once, the others are written at exit as any missing
// settings file. The outcome tells the files that could not be written.
SettingsFolderOutcome RepairSettingsFiles(const std::vector<DamagedSettingsFile>& files);

// What sessions that ended without their exit (a crash, a kill) left behind, cleared at
// start-up: the leftovers of interrupted saves in the settings folder and the private temporary
// folder, only those whose writer is gone (another session of the same settings folder may be
// saving at this moment), and the chart records cut short, which are completed. The files then
// in the private folder are remembered as not this run's. Returns the records completed.
std::vector<std::string> CleanUpAfterEndedSessions(const std::string& settingsFolder,
                                                   const std::string& privateFolder);
// The start-up's word on those records: that they were kept, and where.
std::string RecoveredChartRecordsText(const std::vector<std::string>& records,
                                      const std::string& folder);

// Every setting with its default where it is missing (the first start's reading).
void LoadAllSettings();
// Every profile setting (the first start's writing).
void SaveAllSettings();

// A profile that lacks sections the program writes (its first write was cut short by a full
// disk or a size limit) is written whole, once its settings are read: those it holds keep their
// values, the missing ones take their defaults. Returns the start-up's word on it, empty when
// nothing was missing.
std::string CompleteProfile();

// The command line as a data-file path: trimmed, then a leading and a trailing double quote each
// removed. A name of one or two letters is a name like any other.
std::string CommandLinePath(std::string_view commandLine);

// True for the Chinese (Taiwan), Japanese, Korean and Chinese (PRC) locales.
bool IsEastAsianLocale(const QLocale& locale);
bool IsEastAsianLocale();

// The numbers of the temporary files made since start-up, the counter running from `start` up to
// `now` (not included) and wrapping after 9999.
std::vector<int> TemporaryFileNumbersSince(int start, int now);
// The name of temporary file n: the two letters, n in 4 digits, ".tmp", in lower case.
std::string TemporaryFileName(std::string_view letters, int n);
// Deletes the temporary files made since start-up from `folder`: the numbers since start-up
// under the letters of now, and the files this run made under letters it had before. Missing
// files, files that were there before this run (data::TemporaryFileIsNotThisRuns) and failures
// are skipped file by file. Returns the number deleted.
int DeleteTemporaryFiles(const std::string& folder, std::string_view letters, int start, int now);

// The exit's wait for the syringe-controller poll: while `busy` is set, at most `timeoutSeconds`.
// Pending events other than user input run meanwhile, so that the poll can finish on the
// program's one thread; the wait ends as soon as it has. When the poll tick is itself below this
// call on the stack (the exit was asked for from inside it) the flag cannot clear before the
// wait returns, so there is no wait. Returns true when the wait ended on its time-out. The
// deadline runs on `now`, the steady clock unless a test gives its own.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;
bool WaitForControllerPoll(const std::int16_t& busy, bool pollTickBelow, int timeoutSeconds,
                           const SteadyNow& now = std::chrono::steady_clock::now);

}  // namespace app
