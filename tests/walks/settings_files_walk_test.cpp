// The settings files at Exit, walked as a user walks it: a session that changed no setting
// leaves every settings file as it was, so that a profile the user keeps under a second name (a
// hard link) stays one file, and Exit has nothing to say of it.

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/main_window.h"
#include "bench_walk.h"

namespace walk {
namespace {

namespace fs = std::filesystem;

bool ProgramEnded() {
  const app::startMDI* w = app::startMDI::instance();
  return !w || w->isUnloaded();
}

bool BoxShown() {
  return !ShownBoxes().empty();
}

// A fresh folder: the program makes its settings at start. The user keeps the profile under a
// name of their own as well (ln FXSYS/fluxora.ini mine.ini), then File > Exit at once: the
// program ends without a word, and the two names still lead to one file.
TEST_F(BenchWalk, ExitThatChangedNothingLeavesALinkedProfileLinked) {
  run({}, [&](User& u) {
    const std::string profile = file("FXSYS/fluxora.ini");
    const std::string mine = file("mine.ini");
    u.waitFor([&] { return fs::exists(profile); }, "the profile to be made");
    fs::create_hard_link(profile, mine);

    u.menu({"&File", "E&xit"});
    u.waitFor([] { return ProgramEnded() || BoxShown(); }, "the program to end", Wait::Step);
    const std::vector<QString> said = u.boxesShown();
    // A word said at Exit is answered, so that the program ends.
    while (Gui<bool>(BoxShown)) u.answer("OK");
    u.waitFor(ProgramEnded, "the program to end", Wait::Step);
    EXPECT_TRUE(said.empty()) << "Exit said: " << said.front().toStdString();
    EXPECT_TRUE(fs::equivalent(profile, mine)) << "Exit replaced the profile under its name";
    EXPECT_EQ(fs::hard_link_count(profile), 2u);
  });
}

}  // namespace
}  // namespace walk
