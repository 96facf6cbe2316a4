/*
 * Names a folder for each user under the system's temporary folder, makes sure it is a private
 * directory of that user, and picks unused file names in it. One record, shared by the whole
 * process and without a lock, holds the paths found to exist and the paths handed out; later
 * questions about files are answered from it. Files already in the folder must be noted before
 * this run writes there, or its own would count as foreign.
 */
#include "data/temp_folder.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "data/file_paths.h"
#include "platform/safe_write.h"
#include "platform/user_folders.h"

namespace data {
namespace {

// The login name, kept to characters that cannot change the path; the user number without one.
std::string userName() {
  std::string name;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) name = pw->pw_name;
  // Works byte by byte, so a letter of two bytes in UTF-8 becomes two underscores. Two users may
  // end up with the same name; the owner check in EnsureTempFolder() then refuses the second.
  for (char& c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = std::to_string(geteuid());
  return name;
}

}  // namespace

std::string PrivateTempFolder() {
  // The bytes of the folder's name as the system gives them, a name that is not UTF-8 included.
  std::string base = platform::SystemTempFolder();
  if (base.back() != '/') base += '/';
  return base + "fluxora-" + userName();
}

bool EnsureTempFolder(const std::string& folder, std::string* why) {
  auto refuse = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  auto systemReason = [](int err) { return std::string(std::strerror(err)); };
  if (folder.empty()) return refuse("no folder name");
  // Creating first and asking errno afterwards leaves no gap between a check and the creation.
  // Missing parents are not created.
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  if (errno == ENOENT) {
    // A folder on the way is missing: named as the writers name it, where a link leads included.
    std::string reason = platform::MissingFolderReason(folder);
    // TempFolderRefusal() sets the reason in mid-sentence and adds the full stop itself.
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    if (!reason.empty())
      reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return refuse(reason);
  }
  if (errno != EEXIST) return refuse(systemReason(errno));
  struct stat st {};
  // lstat() looks at the link itself; stat() would follow it, and the test for a link could not
  // succeed.
  if (::lstat(folder.c_str(), &st) != 0) return refuse(systemReason(errno));
  if (S_ISLNK(st.st_mode)) return refuse("it is a symbolic link, not a folder");
  if (!S_ISDIR(st.st_mode)) return refuse("it is a file, not a folder");
  if (st.st_uid != geteuid()) {
    const passwd* pw = getpwuid(st.st_uid);
    return refuse("it belongs to another user (" +
                  (pw && pw->pw_name ? std::string(pw->pw_name) : std::to_string(st.st_uid)) + ")");
  }
  // Mode 0755 leaves 055 under the mask and is reset to 0700; 0700 leaves 0 and needs no change.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    return refuse("it cannot be made private: " + systemReason(errno));
  return true;
}

std::string TempFolderRefusal(const std::string& folder) {
  std::string why;
  if (EnsureTempFolder(folder, &why)) return {};
  return "The temporary folder " + folder + " cannot be used: " + why + ".";
}

namespace {

// The paths of files that are not this run's, and those this run was handed.
struct RunFiles {
  std::set<std::string> notOurs;
  std::vector<std::string> ours;
};

RunFiles& runFiles() {
  static RunFiles files;
  return files;
}

}  // namespace

void RememberFilesPresentAtStart(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") runFiles().notOurs.insert(JoinPath(folder, name));
  }
  ::closedir(dir);
}

bool TemporaryFileIsNotThisRuns(const std::string& path) {
  return runFiles().notOurs.count(path) != 0;
}

const std::vector<std::string>& TemporaryPathsOfThisRun() {
  return runFiles().ours;
}

void ForgetTemporaryFilesOfThisRun() {
  runFiles() = RunFiles{};
}

std::string NextFreeTemporaryPath(const std::string& folder, const std::string& letters,
                                  std::int16_t& counter) {
  constexpr int kNumbers = 10000;
  int n = counter >= 0 && counter < kNumbers ? counter : 0;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  // From 9998 the numbers run 9998, 9999, 0 and on to 9997, so each is tried once.
  for (int tries = 0; tries < kNumbers; ++tries, n = (n + 1) % kNumbers) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", n);
    std::string name = letters + digits + ".tmp";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string path = base + name;
    struct stat st {};
    // Only ENOENT shows a name to be free; a dangling link or a failed look-up counts as taken.
    if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) {
      runFiles().notOurs.insert(path);
      continue;
    }
    // The file is not created here, so moving the counter on is what keeps the next call from
    // returning this path.
    counter = static_cast<std::int16_t>((n + 1) % kNumbers);
    runFiles().ours.push_back(path);
    return path;
  }
  return {};
}

}  // namespace data
