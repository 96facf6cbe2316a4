#pragma once
// What a save killed half-way leaves in a folder: its temporary file beside the file it was
// replacing, which the next save or load there is to clear.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

// How many leftovers of killed saves the folder holds.
inline int SaveLeftoversIn(const std::string& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += platform::IsSafeWriteLeftover(e.path().filename().string()) ? 1 : 0;
  return n;
}

}  // namespace fxtest
