#include "app/startup.h"

#include <QLocale>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/app_state.h"
#include "app/installed_devices.h"
#include "app/profiles.h"
#include "app/settings_catalogue.h"
#include "data/file_paths.h"
#include "diodearray/diode_array_link.h"
#include "graph/graph_state.h"
#include "spectro/spectrometer_startup.h"

namespace app {

InstanceLock AcquireInstanceLock(const std::string& folder) {
  InstanceLock result;
  if (folder.empty()) return result;
  auto lock = std::make_unique<QLockFile>(QString::fromStdString(folder + "/" + kInstanceLockName));
  // A lock left by a program that died is taken over (its process no longer exists); the lock
  // of a running instance never goes stale, however long it has run.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    result.state = InstanceLock::State::Held;
    result.lock = std::move(lock);
  } else if (lock->error() == QLockFile::LockFailedError) {
    result.state = InstanceLock::State::HeldByAnother;
  }
  return result;
}

void SetSettingsPaths(const std::string& currentDir) {
  gSettingsFolder = data::JoinPath(currentDir, kSettingsFolderName);
  gUcnSettingsPath = data::JoinPath(gSettingsFolder, kUcnSettingsName);
  gSystemSettingsPath = data::JoinPath(gSettingsFolder, kSystemSettingsName);
}

bool IsFirstStart() {
  std::error_code ec;
  return !std::filesystem::exists(gSettingsFolder, ec) && !ec;
}

bool RunFirstStart() {
  std::error_code ec;
  if (!std::filesystem::create_directory(gSettingsFolder, ec)) return false;
  gProfilePath = ProfilePathOf(kDefaultProfileName);
  LoadAllSettings();
  WriteAnisotropyCalibration();
  WriteSpectrometerOffsets();
  SaveAllSettings();
  return true;
}

void LoadAllSettings() {
  ReadFileSettings();
  ReadInstalledDevices();
  if (graph::gGraphColor == 0) graph::gGraphColor = graph::kDefaultGraphColor;
  ReadDeviceSettings();
  if (gZel250Installed) spectro::ReadZel250Modes();
  if (gZel450Installed) spectro::ReadZel450Settings();
  if (gJ810Installed) spectro::ReadJ810Settings();
  if (gExternalDeviceInstalled) ReadChannelModes();
  ReadSimulationSettings();
  ReadImportTramselSettings();
}

void SaveAllSettings() {
  WriteInstalledDevices();
  WriteFileSettings();
  WriteDeviceSettings();
  WriteScanSettings();
  WriteScopeSettings();
  WriteChartSettings();
  if (gOrvexInstalled) diodearray::SaveDiodeArraySettings();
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

bool WaitForControllerPoll(const std::int16_t& busy, bool pollTickBelow, int timeoutSeconds) {
  if (busy == 0) return false;
  if (pollTickBelow) return false;
  // A steady clock: the wait ends after its time-out even across midnight or a clock change.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (busy != 0) {
    if (std::chrono::steady_clock::now() > deadline) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace app
