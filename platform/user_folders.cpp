/*
 * Finds the home folder from the environment, else from the password database, and the temporary
 * folder with its links resolved; fixed fallback paths mean that neither function returns an empty
 * string.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// The root keeps its slash: "/srv/u//" becomes "/srv/u", while "//" stops at "/".
std::string withoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return withoutTrailingSlash(home);
  }
  std::vector<char> buffer(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return withoutTrailingSlash(found->pw_dir);
  }
  return "/";
}

std::string SystemTempFolder() {
  const char* named = std::getenv("TMPDIR");
  const std::string folder = named != nullptr && named[0] != '\0' ? named : "/tmp";
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return "/tmp";
  std::string path = real;
  // realpath allocated this buffer, so it is freed after the copy.
  std::free(real);
  return path;
}

}  // namespace platform
