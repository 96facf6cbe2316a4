// The watch of the screen: a window counts as beyond the screen when it stays there, not for the
// frame it passes through while the program moves and sizes it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <string>
#include <vector>

#include "walker.h"

namespace walk {
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(ScreenWatchTest, AWindowCountsBeyondTheScreenWhenItStaysThere) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect inside(screen.topLeft() + QPoint(40, 40), QSize(200, 120));
  const QRect pastTheRightEdge(QPoint(screen.right() - 100, 40), QSize(200, 120));
  struct Case {
    const char* name;
    // Where the window stands at each look, and when (ms after the first).
    std::vector<std::pair<QRect, int>> looks;
    bool counts;
  };
  const Case cases[] = {
      {"passing beyond between two looks", {{inside, 0}, {pastTheRightEdge, 50}, {inside, 100}},
       false},
      {"beyond for less than it takes to count", {{pastTheRightEdge, 0}, {pastTheRightEdge, 900},
       {inside, 950}}, false},
      {"staying beyond", {{pastTheRightEdge, 0}, {pastTheRightEdge, 1000}, {inside, 1100}}, true},
      {"beyond, in, beyond again: each stay counted from its start",
       {{pastTheRightEdge, 0}, {inside, 600}, {pastTheRightEdge, 700}, {pastTheRightEdge, 1500},
        {inside, 1600}},
       false},
      {"beyond at the last look", {{inside, 0}, {pastTheRightEdge, 50}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Steady::time_point now = Steady::now();
    const Steady::time_point start = now;
    std::vector<std::string> seen;
    {
      ScreenWatch watch([&] { return now; });
      QWidget window;
      window.setWindowTitle("Watched");
      window.setGeometry(c.looks.front().first);
      window.show();
      for (const auto& [where, at] : c.looks) {
        window.setGeometry(where);
        QApplication::processEvents();
        now = start + milliseconds(at);
        watch.look();
      }
      seen = watch.outside();
    }
    EXPECT_EQ(seen.size(), c.counts ? 1u : 0u);
    if (c.counts && !seen.empty()) {
      EXPECT_NE(seen.front().find("\"Watched\""), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace walk
