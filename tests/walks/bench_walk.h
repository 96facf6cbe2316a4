#pragma once
// A walk of the program on the simulated bench: started from its arguments as its main starts
// it, in a fresh folder, with the user's script on a thread of its own while the program lives
// in its event loop. Every window shown during the walk must lie inside the screen.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "walker.h"

namespace walk {

class BenchWalk : public ::testing::Test {
 public:
  // A file of the folder the program started in, by name.
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

  // Starts the program with `fxqtr200 --sim-bench` and the options, runs the script, then ends
  // the session (unless the script ended the program).
  void run(const std::vector<std::string>& options, const std::function<void(User&)>& script);
  // The same, with `prepare` given the fresh folder before the program starts in it (a file its
  // command line names).
  void run(const std::vector<std::string>& options,
           const std::function<void(const std::string& folder)>& prepare,
           const std::function<void(User&)>& script);
  // The fresh folder the program started in.
  std::string folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace walk
