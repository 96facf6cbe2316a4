// The program editor beside the other windows a user works with while writing and firing a
// program: it stays above the main window, but never over a window the user still needs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QWindow>

#include <string>

#include "bench_walk.h"
#include "recipe_steps.h"

namespace walk {
namespace {

// The Peltier window open first, then Mixing Sequence: the editor leaves the temperature control
// in reach while the program is typed, once Shots > Multiple locks the editor, and after End.
TEST_F(BenchWalk, ProgramEditorBesidePeltier) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow", "Peltier temperature controller"});
    u.menu({"&Device", "&Peltier temperature controller"});
    const Find reference = Named("tref", "TempReg");
    u.waitForControl(reference);
    u.click(Named("bsyringes"));
    u.waitFor([] { return Locate(Find::Named("Manual")) != nullptr; }, "the jog window");
    u.click(Named("bClose", "Manual"));
    u.click(Named("bsequence"));
    const Find grid = Named("Grid1", "Prgstd");
    u.waitForControl(grid);
    u.type(reference, "30", true);
    u.see(Named("brun", "TempReg"));

    u.typeCell(grid, RowOf(u, grid, "time (ms)"), 0, "200");
    u.typeCell(grid, RowOf(u, grid, "Syr. 1 (µl)"), 0, "50");
    u.typeCell(grid, RowOf(u, grid, "Syr. 2 (µl)"), 0, "50");
    u.doubleClickCell(grid, RowOf(u, grid, "Synchro 1"), 0);
    u.click(Named("bMultipleShots", "Prgstd"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) != nullptr; }, "the shot control");
    u.settle();
    u.type(reference, "35", true);
    u.see(Named("brun", "TempReg"));

    u.click(Named("Exitbutton"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) == nullptr; }, "shot mode to end");
    u.settle();
    u.type(reference, "25", true);
    u.see(Named("brun", "TempReg"));
    EXPECT_EQ(u.text(reference).toStdString(), "25");
  });
}


// Where the program editor stands: "in sight" when its window is shown on the screen and its
// middle under nothing else, else what keeps it from sight.
std::string EditorSight() {
  QWidget* editor = Locate(Find::Named("Prgstd"));
  if (!editor) return "no editor shown";
  const QWindow* handle = editor->windowHandle();
  if (!handle || !handle->isExposed()) return "the editor not exposed";
  if (editor->isMinimized()) return "the editor minimised";
  QWidget* hit = QApplication::widgetAt(editor->mapToGlobal(editor->rect().center()));
  if (!hit) return "nothing of the program over the editor's middle";
  if (hit->window() == editor) return "in sight";
  return "under " + hit->objectName().toStdString() + " of " +
         hit->window()->objectName().toStdString();
}
bool EditorInSight() {
  return EditorSight() == "in sight";
}

// A program loaded by Shots > Multiple locks the editor: its close box does nothing and asks
// nothing; Mixing Sequence sends it out of the way and brings it back with the program.
// After End the close box asks "Do you want to save program file ?" about the program never
// saved; No closes it.
TEST_F(BenchWalk, LockedProgramEditor) {
  run({}, [&](User& u) {
    Install(u, {"External device", "Use stopped flow"});
    LoadShotProgram(u);
    const Find grid = Named("Grid1", "Prgstd");
    u.settle();
    if (User::windowManaged()) {
      u.closeBox("Prgstd");
      u.settle();
      EXPECT_TRUE(u.visible(grid)) << "the close box closed the locked editor";
      EXPECT_TRUE(u.boxesShown().empty()) << "the close box asked "
                                          << u.boxesShown().front().toStdString();
    }

    // Where there is no room for it clear of the main window's controls, the locked editor
    // starts behind the main window; Mixing Sequence brings it forward, and sends it away again.
    // What the user sees once the window manager has shown the locked editor: in front of the
    // main window or behind it. Read before that, a window still being mapped reads as out of
    // sight, and the click then sends away an editor the walk expected back.
    u.waitFor(
        [] {
          const std::string sight = EditorSight();
          return sight == "in sight" || sight.rfind("under ", 0) == 0;
        },
        "the locked editor shown, in front of the main window or behind it", Wait::Step);
    const bool shown = Gui<bool>(EditorInSight);
    for (const bool expected : {!shown, shown}) {
      u.click(Named("bsequence"));
      try {
        u.waitFor([expected] { return EditorInSight() == expected; },
                  expected ? "Mixing Sequence to bring the editor back"
                           : "Mixing Sequence to send the editor away",
                  Wait::Step);
      } catch (const WalkStopped& e) {
        throw WalkStopped(std::string(e.what()) + ": " + Gui<std::string>(EditorSight));
      }
      // Out of the way, it leaves the shot control in reach.
      if (!expected) u.see(Named("bUCNRun"));
    }
    // Back in sight in its normal state, it is covered by the main window raised over it, as a
    // window manager that keeps no window above the others lets any raise of it do: Mixing
    // Sequence brings it forward, and does not send away unseen what the user asks to see.
    if (shown) {
      // Raised again until it covers the editor: a window manager still bringing the editor
      // back from the last click may put it on top after the first raise.
      u.waitFor(
          [] {
            if (EditorSight().starts_with("under ")) return true;
            if (QWidget* main = Locate(Find::Named("startMDI"))) main->raise();
            return false;
          },
          "the main window to cover the editor", Wait::Step);
      u.click(Named("bsequence"));
      try {
        u.waitFor(EditorInSight, "Mixing Sequence to bring the covered editor forward",
                  Wait::Step);
      } catch (const WalkStopped& e) {
        throw WalkStopped(std::string(e.what()) + ": " + Gui<std::string>(EditorSight));
      }
    }
    const int time = RowOf(u, grid, "time (ms)");
    EXPECT_EQ(Gui<QString>([time] {
                auto* t = qobject_cast<QTableWidget*>(Locate(Find::Named("Grid1", "Prgstd")));
                QTableWidgetItem* item = t ? t->item(time, 0) : nullptr;
                return item ? item->text() : QString();
              }).toStdString(),
              "200");

    u.click(Named("Exitbutton"));
    u.waitFor([] { return Locate(Find::Named("FrameUCN")) == nullptr; }, "shot mode to end");
    // Unlocked: its Close button no longer greyed.
    u.waitForControl(Named("bClose", "Prgstd"));
    if (User::windowManaged()) {
      u.closeBox("Prgstd");
      EXPECT_EQ(u.answer("No").toStdString(), "Do you want to save program file ?");
      u.waitFor([] { return !Locate(Find::Named("Prgstd")); }, "the editor to close");
    }
  });
}

}  // namespace
}  // namespace walk
