// The README's command line, walked as a user walks it: `fxqtr200 <name>` typed in the folder that
// holds the trace, whatever the length of its name.

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <string>

#include "bench_walk.h"
#include "recipe_steps.h"

namespace walk {
namespace {

// The trace `name` put into the folder the program starts in.
std::function<void(const std::string&)> TraceNamed(const std::string& name) {
  return Fixture("kinetic_step.fxw", name);
}

// Named alone on the command line, the trace opens in an analysis window whose legend names the
// file, and nothing is said.
std::function<void(User&)> OpensOver(const std::string& name) {
  return [name](User& u) {
    const Find legend = Named("FilesName_1", "Graph1");
    u.waitForControl(legend);
    EXPECT_TRUE(u.text(legend).contains(QString::fromStdString(name)))
        << u.text(legend).toStdString();
    EXPECT_TRUE(u.boxesShown().empty()) << u.boxesShown().front().toStdString();
  };
}

TEST_F(BenchWalk, CommandLineName) {
  run({"t.fxw"}, TraceNamed("t.fxw"), OpensOver("t.fxw"));
}

TEST_F(BenchWalk, CommandLineTwoLetterName) {
  run({"ab"}, TraceNamed("ab"), OpensOver("ab"));
}

}  // namespace
}  // namespace walk
