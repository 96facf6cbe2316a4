#include "process_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>

#include <unistd.h>

#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"

extern char** environ;

namespace fxtest {
namespace {

// The variables through which tests steer the program, its libraries and its simulators.
bool IsOurs(const std::string& name) {
  for (const char* prefix : {"FLUXORA_", "PTX2LIB_", "PTX2_"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return name == "TMPDIR" || name == "HOME";
}

std::map<std::string, std::string> OurEnvironment() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = entry.substr(0, eq);
    if (IsOurs(name)) vars[name] = entry.substr(eq + 1);
  }
  return vars;
}

class ProcessGuard : public ::testing::EmptyTestEventListener {
 public:
  explicit ProcessGuard(std::function<void()> settle)
      : settle_(std::move(settle)),
        msgHandler_(platform::SetMsgHandler(nullptr)),
        directory_(std::filesystem::current_path()),
        environment_(OurEnvironment()) {
    platform::SetMsgHandler(msgHandler_);
  }

  void OnTestStart(const ::testing::TestInfo&) override { restore(); }

  void OnTestEnd(const ::testing::TestInfo&) override {
    if (settle_) settle_();
    for (const std::string& item : platform::ProcessLeftovers()) {
      ADD_FAILURE() << "The test left this installed: " << item;
    }
    platform::MsgHandler handler = platform::SetMsgHandler(msgHandler_);
    if (handler.target_type() != msgHandler_.target_type()) {
      ADD_FAILURE() << "The test left a message-box answerer installed";
    }
    if (std::filesystem::current_path() != directory_) {
      ADD_FAILURE() << "The test left the working directory at " << std::filesystem::current_path();
    }
    const auto environment = OurEnvironment();
    for (const auto& [name, value] : environment) {
      auto it = environment_.find(name);
      if (it == environment_.end() || it->second != value) {
        ADD_FAILURE() << "The test left the environment variable " << name << "=" << value;
      }
    }
    for (const auto& [name, value] : environment_) {
      if (!environment.count(name)) ADD_FAILURE() << "The test removed " << name;
    }
    restore();
  }

 private:
  void restore() {
    std::filesystem::current_path(directory_);
    for (const auto& entry : OurEnvironment()) {
      if (!environment_.count(entry.first)) unsetenv(entry.first.c_str());
    }
    for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
    platform::SetMsgHandler(msgHandler_);
    platform::ResetProcessParts();
  }

  std::function<void()> settle_;
  // What the program started with.
  platform::MsgHandler msgHandler_;
  std::filesystem::path directory_;
  std::map<std::string, std::string> environment_;
};

}  // namespace

void InstallProcessGuard(std::function<void()> settle) {
  // A call through a seam the test did not install fails it, where the program only logs.
  platform::SetMissingSeamHandler(
      [](const std::string& seam) { ADD_FAILURE() << "Called with nothing installed: " << seam; });
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessGuard(std::move(settle)));
}

}  // namespace fxtest
