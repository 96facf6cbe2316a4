// The watch of the screen: a window counts as beyond the screen when it stays there, not for the
// frame it passes through while the program moves and sizes it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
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
  // Where the window stands at a look, and when (ms after the first); an empty place: closed.
  struct Look {
    QRect where;
    int at;
    QString title = QStringLiteral("Watched");
  };
  const QRect closed;
  struct Case {
    const char* name;
    std::vector<Look> looks;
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
      // A box or a dialog the walk answers within the second: a user meets it where it stood.
      {"beyond until it is closed", {{pastTheRightEdge, 0}, {pastTheRightEdge, 400}, {closed, 450}},
       true},
      {"staying beyond while its title changes",
       {{pastTheRightEdge, 0, "Watched 1"},
        {pastTheRightEdge, 600, "Watched 2"},
        {pastTheRightEdge, 1200, "Watched 3"},
        {inside, 1300, "Watched 3"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Steady::time_point now = Steady::now();
    const Steady::time_point start = now;
    std::vector<std::string> seen;
    {
      ScreenWatch watch([&] { return now; });
      QWidget window;
      window.setWindowTitle(c.looks.front().title);
      window.setGeometry(c.looks.front().where);
      window.show();
      // The watch passes over a window the display has not shown yet: each look must see it.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      for (const Look& look : c.looks) {
        if (look.where.isEmpty()) {
          window.close();
        } else {
          window.setWindowTitle(look.title);
          window.setGeometry(look.where);
        }
        QApplication::processEvents();
        now = start + milliseconds(look.at);
        watch.look();
      }
      seen = watch.outside();
    }
    EXPECT_EQ(seen.size(), c.counts ? 1u : 0u);
    if (c.counts && !seen.empty()) {
      EXPECT_NE(seen.front().find("\"Watched"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace walk
