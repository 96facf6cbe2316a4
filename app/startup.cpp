#include "app/startup.h"
#include "app/instrument_bench.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QSysInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/process_number.h"
#include "app/profiles.h"
#include "app/settings_catalogue.h"
#include "chart/chart_record.h"
#include "chart/chart_settings_file.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "daq/acq_settings_file.h"
#include "data/file_paths.h"
#include "data/temp_folder.h"
#include "diodearray/diode_array_link.h"
#include "graph/graph_state.h"
#include "platform/ini_file.h"
#include "platform/process_reset.h"
#include "platform/safe_write.h"
#include "spectra/spectra_settings_file.h"
#include "spectro/spectro_settings_file.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_startup.h"

namespace app {

namespace {

testing::InstanceLockStep gInstanceLockStep = nullptr;

const bool gInstanceLockStepRegistered = platform::RegisterResettable(
    "app::AcquireInstanceLock step", platform::kResetApp, [] { gInstanceLockStep = nullptr; },
    [] { return std::vector<std::string>(gInstanceLockStep ? 1 : 0); });

// The reason of a failed call on `path`, without the full stop, for a text in brackets.
std::string reasonOf(int error, const std::string& path) {
  std::string r = platform::WriteErrorReason(error, path);
  if (!r.empty() && r.back() == '.') r.pop_back();
  return r;
}

std::string thisHost() {
  return QSysInfo::machineHostName().toStdString();
}

// The name of the program a process runs; empty when it cannot be seen.
std::string programOf(pid_t pid) {
  std::error_code ec;
  const std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return ec ? std::string() : exe.filename().string();
}

// What an instance writes into its lock file once it holds it: its process, its program and its
// computer, one a line.
std::string lockText() {
  return std::to_string(::getpid()) + "\n" + programOf(::getpid()) + "\n" + thisHost() + "\n";
}

struct LockJudgement {
  enum Verdict { Free, Unknown } verdict = Free;
  std::string why;  // for Unknown: what makes the lock impossible to judge
};

// A lock file that nobody holds. A running instance holds its lock for as long as it runs, so
// such a file is free whatever process it names (a number that another program, another
// user's perhaps, has taken since): only one made on another computer, whose instances may hold
// their locks where this one cannot see them, is left to the user. Empty or garbled: free.
LockJudgement judgeUnheldLock(int fd) {
  LockJudgement j;
  char buf[512];
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return j;
  std::istringstream in(std::string(buf, static_cast<std::size_t>(n)));
  std::string pidText, program, host;
  if (!std::getline(in, pidText) || !std::getline(in, program) || !std::getline(in, host)) return j;
  const std::optional<pid_t> pid = ProcessNumber(pidText);
  if (!pid) return j;
  if (!host.empty() && host != thisHost()) {
    j.verdict = LockJudgement::Unknown;
    j.why =
        "was made on the computer " + host + " (process " + std::to_string(*pid) +
        "), whose programs cannot be seen from here: remove it if FLUX-ORA is not running there";
  }
  return j;
}

// The process that holds the lock (taken with flock) on the open file fd, from the system's
// table of locks; 0 when it cannot be seen (another process namespace, no /proc).
pid_t lockHolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  std::ifstream table("/proc/locks");
  std::string line;
  while (std::getline(table, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the
    // number.
    std::istringstream in(line);
    std::string number, kind, mode, access, pid, file;
    if (!(in >> number >> kind) || kind != "FLOCK") continue;
    if (!(in >> mode >> access >> pid >> file)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (major != ::major(st.st_dev) || minor != ::minor(st.st_dev) || inode != st.st_ino) continue;
    const std::optional<pid_t> holder = ProcessNumber(pid);
    return holder && *holder > 0 ? *holder : 0;
  }
  return 0;
}

// Whether a process runs this program: an instance of FLUX-ORA.
bool runsThisProgram(pid_t pid) {
  const std::string program = programOf(pid);
  return program.empty() || program == programOf(::getpid()) || program == "fxqtr200";
}

}  // namespace

HeldInstanceLock::~HeldInstanceLock() {
  // The file goes while it is still locked, and only while it is this lock's file.
  struct stat own {};
  struct stat named {};
  if (::fstat(fd_, &own) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
      own.st_dev == named.st_dev && own.st_ino == named.st_ino)
    ::unlink(path_.c_str());
  ::close(fd_);
}

InstanceLock AcquireInstanceLock(const std::string& folder) {
  InstanceLock result;
  if (folder.empty()) {
    result.problem = "the private temporary folder cannot be made";
    return result;
  }
  const std::string path = folder + "/" + kInstanceLockName;
  const std::string named = "the lock file " + path;
  result.path = path;
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Never through a link, and without waiting on whatever else may be under the name.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
      result.problem =
          named + (errno == ELOOP
                       ? " is a symbolic link, not a lock: remove it if FLUX-ORA is not running"
                       : " cannot be made (" + reasonOf(errno, path) + ")");
      return result;
    }
    struct stat own {};
    if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)) {
      ::close(fd);
      result.problem = named + " is not a file: remove it if FLUX-ORA is not running";
      return result;
    }
    if (gInstanceLockStep) gInstanceLockStep();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      const pid_t holder = err == EWOULDBLOCK ? lockHolder(fd) : 0;
      ::close(fd);
      if (holder > 0 && !runsThisProgram(holder)) {
        // Another program holds the file: no instance of ours may run, and none may start.
        result.problem = named + " is held by the program " + programOf(holder) + " (process " +
                         std::to_string(holder) +
                         "), which is not FLUX-ORA: end that program, then start FLUX-ORA again";
        return result;
      }
      if (err == EWOULDBLOCK) {
        result.state = InstanceLock::State::HeldByAnother;
        result.holder = holder;
        if (holder > 0) result.holderProgram = programOf(holder);
        return result;
      }
      result.problem = named + " cannot be locked (" + std::string(std::strerror(err)) + ")";
      return result;
    }
    // The file locked must still be the one under the name: an instance that ended may have
    // removed it meanwhile, and another start made a new one.
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || now.st_dev != own.st_dev || now.st_ino != own.st_ino) {
      ::close(fd);
      continue;
    }
    const LockJudgement j = judgeUnheldLock(fd);
    if (j.verdict != LockJudgement::Free) {
      ::close(fd);
      result.problem = named + " " + j.why;
      return result;
    }
    // Who holds it, for the one who finds it: the lock itself is already taken, whether or not
    // this can be written (a full disk).
    const std::string text = lockText();
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) < 0) {
      // The lock holds all the same.
    }
    result.state = InstanceLock::State::Held;
    result.lock = std::make_unique<HeldInstanceLock>(fd, path);
    return result;
  }
  result.state = InstanceLock::State::HeldByAnother;
  return result;
}

std::string OneInstanceText(const InstanceLock& lock) {
  std::string text = kOneInstanceText;
  if (lock.path.empty()) return text;
  // The holder named, so that nobody takes the lock for a leftover and removes it.
  text += "\rThe lock file " + lock.path + " is held by the instance that is running";
  if (lock.holder > 0)
    text += " (" + (lock.holderProgram.empty() ? "" : "the program " + lock.holderProgram + ", ") +
            "process " + std::to_string(lock.holder) + ")";
  text += ".";
  return text;
}

std::string InstanceCheckFailedText(const InstanceLock& lock) {
  return "FLUX-ORA cannot check that no other instance is running: " + lock.problem + ".";
}

namespace testing {
InstanceLockStep SetInstanceLockStep(InstanceLockStep step) {
  InstanceLockStep old = gInstanceLockStep;
  gInstanceLockStep = step;
  return old;
}
}  // namespace testing

std::string CurrentFolder() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  return ec ? std::string(".") : folder;
}

void SetSettingsPaths(const std::string& currentDir) {
  core::gSettingsFolder = data::JoinPath(currentDir, kSettingsFolderName);
  core::gUcnSettingsPath = data::JoinPath(core::gSettingsFolder, kUcnSettingsName);
  core::gSystemSettingsPath = data::JoinPath(core::gSettingsFolder, kSystemSettingsName);
}

bool IsFirstStart() {
  std::error_code ec;
  return !std::filesystem::exists(core::gSettingsFolder, ec) && !ec;
}

SettingsFolderOutcome PrepareSettingsFolder() {
  namespace fs = std::filesystem;
  SettingsFolderOutcome out;
  std::error_code ec;
  const fs::file_status status = fs::status(core::gSettingsFolder, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      out.folder = SettingsFolderOutcome::Folder::NotAFolder;
      return out;
    }
  } else if (!fs::create_directory(core::gSettingsFolder, ec)) {
    out.folder = SettingsFolderOutcome::Folder::CannotCreate;
    out.error = ec.value();
    // A link that leads nowhere holds the name; the system says only that the name is taken.
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(core::gSettingsFolder, linkError)))
      out.linkTarget = fs::read_symlink(core::gSettingsFolder, linkError).string();
    return out;
  }

  const bool systemMissing = !fs::exists(core::gSystemSettingsPath, ec);
  const std::string defaultProfile = ProfilePathOf(kDefaultProfileName);
  // The default profile is the first start's only while no profile has been chosen or listed;
  // afterwards a missing profile file is written at exit, as any other.
  const bool profileChosen =
      !systemMissing &&
      (!core::ReadIniText("Fluxora", "IniFile", "", core::gSystemSettingsPath).empty() ||
       !core::ReadIniText("Fluxora", "LastIniFiles0", "", core::gSystemSettingsPath).empty());
  const bool profileMissing = !profileChosen && !fs::exists(defaultProfile, ec);
  if (!systemMissing && !profileMissing) return out;
  platform::IniWriteBatch batch;
  // Whichever file is missing, no profile has been chosen: the current one is the default
  // profile. Every value not in a file takes its default before any of them is written.
  core::gProfilePath = defaultProfile;
  LoadAllSettings();
  if (systemMissing) {
    daq::WriteAnisotropyCalibration();
    spectro::WriteSpectrometerOffsets();
  }
  if (profileMissing) SaveAllSettings();
  batch.commit();
  out.profileWritten = profileMissing && data::FileExists(defaultProfile);
  out.unwritten = batch.failedPaths();
  out.details = batch.failedDetails();
  return out;
}

std::string SettingsFolderReport(const SettingsFolderOutcome& outcome) {
  switch (outcome.folder) {
    case SettingsFolderOutcome::Folder::NotAFolder:
      return "The settings folder " + core::gSettingsFolder +
             " is a file, not a folder: move it away and start again.";
    case SettingsFolderOutcome::Folder::CannotCreate: {
      std::string text = "Impossible to create the settings folder " + core::gSettingsFolder;
      if (!outcome.linkTarget.empty()) {
        text += "\rIt is a symbolic link to " + outcome.linkTarget + ", which leads to no folder.";
      } else if (outcome.error != 0) {
        text += "\r" + platform::WriteErrorReason(outcome.error, core::gSettingsFolder);
      }
      return text;
    }
    case SettingsFolderOutcome::Folder::Ready:
      break;
  }
  if (outcome.details.empty()) return {};
  std::string text = "Impossible to write the settings file";
  if (outcome.details.size() > 1) text += "s";
  text += ":";
  for (const std::string& d : outcome.details) text += "\r" + d;
  return text;
}

std::vector<DamagedSettingsFile> CheckSettingsFiles(const std::vector<std::string>& paths) {
  using State = platform::IniFileCheck::State;
  std::vector<DamagedSettingsFile> damaged;
  for (const std::string& path : paths) {
    if (std::any_of(damaged.begin(), damaged.end(),
                    [&](const DamagedSettingsFile& d) { return d.path == path; }))
      continue;
    DamagedSettingsFile d{path, platform::CheckIniFile(path), {}};
    if (d.check.state == State::Fine || d.check.state == State::Missing) continue;
    if (d.check.state == State::Truncated || d.check.state == State::Garbled ||
        d.check.state == State::NoSettings || d.check.state == State::Utf16Text)
      d.copy = platform::KeepDamagedIniCopy(path);
    damaged.push_back(std::move(d));
  }
  return damaged;
}

namespace {

// A damaged file that gives way to the defaults: nothing of it can be read, and what it held is
// kept elsewhere when there was anything.
bool replacedByDefaults(const DamagedSettingsFile& d) {
  using State = platform::IniFileCheck::State;
  return d.check.state == State::Empty ||
         ((d.check.state == State::NoSettings || d.check.state == State::Utf16Text) &&
          !d.copy.empty());
}

}  // namespace

std::string DamagedSettingsText(const std::vector<DamagedSettingsFile>& files) {
  using State = platform::IniFileCheck::State;
  std::string text = "Some settings files are damaged:";
  const std::string readSome =
      "the settings it holds were read, the others take their default values";
  const std::string readNone = "every setting it holds takes its default value";
  for (const DamagedSettingsFile& d : files) {
    text += "\r" + d.path + " ";
    switch (d.check.state) {
      case State::Empty:
        text += "is empty (a save was cut short): " + readNone + ".";
        break;
      case State::Truncated:
        text += "ends in the middle of a line (the file was cut): " + readSome + ".";
        break;
      case State::Garbled:
        text += "holds " + std::to_string(d.check.badLines) + " line" +
                (d.check.badLines == 1 ? "" : "s") + " that are not settings: " + readSome + ".";
        break;
      case State::NoSettings:
        text += "cannot be read (not one line of it is a setting): " + readNone + ".";
        break;
      case State::Utf16Text:
        text += "is UTF-16 (Unicode) text, from which no setting is read: " + readNone + ".";
        break;
      case State::Folder:
        text += "is a folder, not a settings file: " + readNone + ", and it is not written.";
        break;
      case State::Unreadable:
        text += "cannot be read (" + std::string(std::strerror(d.check.error)) + "): " + readNone +
                ", and it is not written.";
        break;
      case State::Fine:
      case State::Missing:
        break;
    }
    if (replacedByDefaults(d)) {
      text += " It is replaced by the default settings";
      text += d.copy.empty() ? "." : "; the file as it was is kept as " + d.copy + ".";
    } else if (!d.copy.empty()) {
      text += " It is written again with what could be read; the file as it was is kept as " +
              d.copy + ".";
    }
  }
  return text;
}

SettingsFolderOutcome RepairSettingsFiles(const std::vector<DamagedSettingsFile>& files) {
  bool replaced = false;
  for (const DamagedSettingsFile& d : files) {
    if (replacedByDefaults(d)) {
      std::error_code ec;
      replaced = std::filesystem::remove(d.path, ec) || replaced;
    } else if (!d.copy.empty()) {
      platform::RewriteReadableIniLines(d.path);
    }
  }
  // The first start's files that are now missing are written with the defaults.
  return replaced ? PrepareSettingsFolder() : SettingsFolderOutcome{};
}

std::string UnwrittenSettingsText(const std::vector<std::string>& details) {
  std::string text = "The settings of this session could not all be saved.";
  for (const std::string& d : details) text += "\r" + d;
  return text;
}

std::vector<std::string> CleanUpAfterEndedSessions(const std::string& settingsFolder,
                                                   const std::string& privateFolder) {
  platform::RemoveSafeWriteLeftovers(settingsFolder);
  platform::RemoveSafeWriteLeftovers(privateFolder);
  std::vector<std::string> records = chart::RecoverChartRecords(privateFolder);
  data::RememberFilesPresentAtStart(privateFolder);
  return records;
}

std::string RecoveredChartRecordsText(const std::vector<std::string>& records,
                                      const std::string& folder) {
  if (records.empty()) return {};
  const bool one = records.size() == 1;
  std::string text = one ? "A chart record that was being written when FLUX-ORA last ended has "
                           "been completed and kept:"
                         : "Chart records that were being written when FLUX-ORA last ended have "
                           "been completed and kept:";
  for (const std::string& r : records) text += "\r" + r;
  text += std::string("\r") + (one ? "Load it" : "Load them") + " from the temporary folder " +
          folder + "; the exit's clearing of temporary files leaves " + (one ? "it." : "them.");
  return text;
}

void LoadAllSettings() {
  ReadFileSettings();
  ReadInstalledDevices();
  if (graph::gGraphColor == 0) graph::gGraphColor = graph::kDefaultGraphColor;
  ReadDeviceSettings();
  if (core::gZel250Installed) app::Spectrometers().ReadZel250Modes();
  if (core::gZel450Installed) app::Spectrometers().ReadZel450Settings();
  if (core::gJ810Installed) app::Spectrometers().ReadJ810Settings(core::gBoardPresent != 0);
  if (core::gExternalDeviceInstalled) ReadChannelModes();
  ReadSimulationSettings();
  ReadImportTramselSettings();
}

void SaveAllSettings() {
  // Each settings file is written once, when every key is in place.
  platform::IniWriteBatch batch;
  WriteInstalledDevices();
  WriteFileSettings();
  WriteDeviceSettings();
  spectra::WriteScanSettings();
  daq::WriteScopeSettings();
  chart::WriteChartSettings();
  if (core::gOrvexInstalled) diodearray::SaveDiodeArraySettings();
  WriteImportTramselSettings();
  WriteSimulationSettings();
}

std::string CompleteProfile() {
  // A missing profile is written whole at the exit.
  if (!data::FileExists(core::gProfilePath)) return {};
  platform::IniWriteBatch batch;
  SaveAllSettings();
  const std::vector<std::string> missing = batch.addedSections(core::gProfilePath);
  if (missing.empty()) {
    batch.discard();
    return {};
  }
  batch.commit();
  std::string text = "The settings file " + core::gProfilePath + " lacked some of its settings:";
  for (const std::string& section : missing) text += " [" + section + "]";
  text += ".\rThe missing settings were restored to their default values";
  if (batch.failedDetails().empty()) return text + " and the file was written whole.";
  text += ", but the file could not be written:";
  for (const std::string& d : batch.failedDetails()) text += "\r" + d;
  return text;
}

std::string CommandLinePath(std::string_view commandLine) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!commandLine.empty() && blank(commandLine.front())) commandLine.remove_prefix(1);
  while (!commandLine.empty() && blank(commandLine.back())) commandLine.remove_suffix(1);
  if (commandLine.empty()) return {};
  if (commandLine.front() == '"') commandLine.remove_prefix(1);
  if (!commandLine.empty() && commandLine.back() == '"') commandLine.remove_suffix(1);
  return std::string(commandLine);
}

bool IsEastAsianLocale(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::Japanese:
    case QLocale::Korean:
      return true;
    case QLocale::Chinese:
      return locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::China;
    default:
      return false;
  }
}

bool IsEastAsianLocale() {
  return IsEastAsianLocale(QLocale::system());
}

std::vector<int> TemporaryFileNumbersSince(int start, int now) {
  std::vector<int> numbers;
  if (start < 0 || start > 9999 || now < 0 || now > 9999) return numbers;
  if (start < now) {
    for (int n = start; n < now; ++n) numbers.push_back(n);
  } else if (start > now) {
    for (int n = start; n <= 9999; ++n) numbers.push_back(n);
    for (int n = 0; n < now; ++n) numbers.push_back(n);
  }
  return numbers;
}

std::string TemporaryFileName(std::string_view letters, int n) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", n);
  std::string name = std::string(letters) + digits + ".tmp";
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

int DeleteTemporaryFiles(const std::string& folder, std::string_view letters, int start, int now) {
  if (folder.empty() || letters.find('/') != std::string_view::npos) return 0;
  int deleted = 0;
  auto remove = [&deleted](const std::string& path) {
    // A file that was there before this run (a chart record kept from a crash) is not its own.
    if (data::TemporaryFileIsNotThisRuns(path)) return;
    std::error_code ec;
    if (std::filesystem::remove(path, ec)) ++deleted;
  };
  for (int n : TemporaryFileNumbersSince(start, now))
    remove(data::JoinPath(folder, TemporaryFileName(letters, n)));
  // Those the run made before its letters were changed.
  for (const std::string& path : data::TemporaryPathsOfThisRun()) {
    std::string made, name;
    if (data::SplitPath(path, made, name) && path == data::JoinPath(folder, name)) remove(path);
  }
  return deleted;
}

bool WaitForControllerPoll(const std::int16_t& busy, bool pollTickBelow, int timeoutSeconds,
                           const SteadyNow& now) {
  if (busy == 0) return false;
  if (pollTickBelow) return false;
  // A steady clock: the wait ends after its time-out even across midnight or a clock change.
  const auto deadline = now() + std::chrono::seconds(timeoutSeconds);
  while (busy != 0) {
    if (now() > deadline) return true;
    // The poll finishes through events (its timer, the controller's reply); the user's input
    // waits until the exit is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (busy != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace app
