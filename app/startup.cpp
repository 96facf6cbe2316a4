#include "app/startup.h"

#include <QCoreApplication>
#include <QLocale>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/profiles.h"
#include "app/settings_catalogue.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "data/file_paths.h"
#include "diodearray/diode_array_link.h"
#include "graph/graph_state.h"
#include "platform/ini_file.h"
#include "spectro/spectrometer_services.h"
#include "spectro/spectrometer_startup.h"

namespace app {

InstanceLock AcquireInstanceLock(const std::string& folder) {
  InstanceLock result;
  if (folder.empty()) {
    result.problem = "the private temporary folder cannot be made";
    return result;
  }
  const std::string path = folder + "/" + kInstanceLockName;
  auto lock = std::make_unique<QLockFile>(QString::fromStdString(path));
  // A lock left by a program that died is taken over (its process no longer exists); the lock
  // of a running instance never goes stale, however long it has run.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    result.state = InstanceLock::State::Held;
    result.lock = std::move(lock);
  } else if (lock->error() == QLockFile::LockFailedError) {
    result.state = InstanceLock::State::HeldByAnother;
  } else {
    result.problem = "the lock file " + path + " cannot be made";
  }
  return result;
}

std::string InstanceCheckFailedText(const InstanceLock& lock) {
  return "FLUX-ORA cannot check that no other instance is running: " + lock.problem + ".";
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
  if (profileMissing) {
    core::gProfilePath = defaultProfile;
    LoadAllSettings();
  }
  if (systemMissing) {
    WriteAnisotropyCalibration();
    WriteSpectrometerOffsets();
  }
  if (profileMissing) SaveAllSettings();
  batch.commit();
  out.unwritten = batch.failedPaths();
  return out;
}

std::string SettingsFolderReport(const SettingsFolderOutcome& outcome) {
  switch (outcome.folder) {
    case SettingsFolderOutcome::Folder::NotAFolder:
      return "The settings folder " + core::gSettingsFolder +
             " is a file, not a folder: move it away and start again.";
    case SettingsFolderOutcome::Folder::CannotCreate:
      return "Impossible to create the settings folder " + core::gSettingsFolder;
    case SettingsFolderOutcome::Folder::Ready:
      break;
  }
  if (outcome.unwritten.empty()) return {};
  std::string text = "Impossible to write the settings file";
  if (outcome.unwritten.size() > 1) text += "s";
  for (std::size_t i = 0; i < outcome.unwritten.size(); ++i) {
    text += (i == 0 ? " " : ", ") + outcome.unwritten[i];
  }
  return text;
}

void LoadAllSettings() {
  ReadFileSettings();
  ReadInstalledDevices();
  if (graph::gGraphColor == 0) graph::gGraphColor = graph::kDefaultGraphColor;
  ReadDeviceSettings();
  if (core::gZel250Installed) spectro::Spectrometers().ReadZel250Modes();
  if (core::gZel450Installed) spectro::Spectrometers().ReadZel450Settings();
  if (core::gJ810Installed) spectro::Spectrometers().ReadJ810Settings();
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
  WriteScanSettings();
  WriteScopeSettings();
  WriteChartSettings();
  if (core::gOrvexInstalled) diodearray::SaveDiodeArraySettings();
  WriteImportTramselSettings();
  WriteSimulationSettings();
}

std::string CommandLinePath(std::string_view commandLine) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!commandLine.empty() && blank(commandLine.front())) commandLine.remove_prefix(1);
  while (!commandLine.empty() && blank(commandLine.back())) commandLine.remove_suffix(1);
  if (commandLine.size() < 3) return {};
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
  for (int n : TemporaryFileNumbersSince(start, now)) {
    std::error_code ec;
    if (std::filesystem::remove(data::JoinPath(folder, TemporaryFileName(letters, n)), ec))
      ++deleted;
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
