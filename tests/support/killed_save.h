#pragma once
// What a save killed half-way leaves in a folder: its temporary file beside the file it was
// replacing, which the next save or load there is to clear.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/safe_write.h"

namespace fxtest {

// Saves `bytes` over `path` in a child process killed just before its rename.
inline void KillSaveBeforeRename(const std::string& path, const std::string& bytes) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::testing::SetStepFunction([](platform::SafeWriteStep s) {
      if (s == platform::SafeWriteStep::BeforeRename) ::raise(SIGKILL);
    });
    platform::WriteFileReplacing(path, bytes);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
}

// The names of the files in the folder that have a leftover's name.
inline std::vector<std::string> SaveLeftoversIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (platform::IsSafeWriteLeftover(e.path().filename().string()))
      names.push_back(e.path().filename().string());
  return names;
}

}  // namespace fxtest
