#include "data/temp_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>

namespace data {
namespace {

// The login name, kept to characters that cannot change the path; the user number without one.
std::string userName() {
  std::string name;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) name = pw->pw_name;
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
  std::string base = QDir::tempPath().toStdString();
  if (base.empty()) base = "/tmp";
  if (base.back() != '/') base += '/';
  return base + "fluxora-" + userName();
}

bool EnsureTempFolder(const std::string& folder) {
  if (folder.empty()) return false;
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace data
