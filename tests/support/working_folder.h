#pragma once
// The working folder moved for a scope and put back after it, whatever ends the scope.

#include <filesystem>

namespace fxtest {

class InWorkingFolder {
 public:
  explicit InWorkingFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InWorkingFolder() { std::filesystem::current_path(previous_); }
  InWorkingFolder(const InWorkingFolder&) = delete;
  InWorkingFolder& operator=(const InWorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace fxtest
