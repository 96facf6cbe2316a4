// The hold of what a window put off while it asks: kept through nested questions, sent once and
// queued when the outermost ends, in the order it came, and dropped once the owner has closed or
// with the owner.

#include "core/question_hold.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <memory>
#include <string>

namespace {

// What is sent goes through the event loop of an application.
class QuestionHold : public ::testing::Test {
 protected:
  int argc = 1;
  char name[5] = "test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
};

TEST_F(QuestionHold, WhatComesDuringNestedQuestionsGoesOnceQueuedAfterTheOutermost) {
  QObject owner;
  core::QuestionHold hold(owner);
  std::string went;
  EXPECT_FALSE(hold.held([&] { went += "x"; })) << "held with no question open";
  {
    const core::QuestionHold::Asking outer(hold);
    EXPECT_TRUE(hold.held([&] { went += "a"; }));
    {
      const core::QuestionHold::Asking inner(hold);
      EXPECT_TRUE(hold.held([&] { went += "b"; }));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(went, "") << "sent when an inner question ended";
  }
  EXPECT_EQ(went, "") << "sent inside the handler that asked";
  QCoreApplication::processEvents();
  EXPECT_EQ(went, "ab");
  QCoreApplication::processEvents();
  EXPECT_EQ(went, "ab") << "sent twice";
}

TEST_F(QuestionHold, WhatIsKeptIsDroppedOnceItNeedNotGo) {
  enum class End { OwnerClosed, OwnerClosedForNow, OwnerDeleted, AnsweredByTheQuestion };
  for (const End end : {End::OwnerClosed, End::OwnerClosedForNow, End::OwnerDeleted,
                        End::AnsweredByTheQuestion}) {
    SCOPED_TRACE(static_cast<int>(end));
    auto owner = std::make_unique<QObject>();
    core::QuestionHold hold(*owner);
    int went = 0;
    {
      const core::QuestionHold::Asking asking(hold);
      ASSERT_TRUE(hold.held([&] { ++went; }));
      if (end == End::OwnerClosed) hold.close();
      if (end == End::OwnerClosedForNow) hold.dropWaiting();
      if (end == End::AnsweredByTheQuestion) hold.dropKept();
    }
    if (end == End::OwnerDeleted) owner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(went, 0);
    if (end == End::OwnerClosed) {
      EXPECT_TRUE(hold.held([&] { ++went; })) << "went after the owner closed";
    }
    if (end == End::OwnerClosedForNow) {
      EXPECT_TRUE(hold.droppedSince(0)) << "what waited from before the close went";
      EXPECT_FALSE(hold.held([&] { ++went; })) << "held after the owner was shown again";
    }
  }
}

// Sent together, the first of what was kept may drop the rest as a direct click would have: its
// own question answers them (a Run asking about unsaved curves, clicked twice), it closes the
// dialog, or it closes or deletes the window the hold lives in. The rest do not go then, nothing
// touches the hold once gone, and a later click on a window that stays goes at once.
TEST_F(QuestionHold, WhatTheFirstSentOneDropsDoesNotGoAfterIt) {
  struct Window : QObject {
    core::QuestionHold hold{*this};
  };
  enum class End { AnsweredByItsQuestion, ClosedForNow, Closed, Deleted };
  for (const End end : {End::AnsweredByItsQuestion, End::ClosedForNow, End::Closed, End::Deleted}) {
    SCOPED_TRACE(static_cast<int>(end));
    auto* window = new Window;
    const QPointer<Window> alive = window;
    std::string went;
    {
      const core::QuestionHold::Asking asking(window->hold);
      ASSERT_TRUE(window->hold.held([&] {
        went += "a";
        if (end == End::Deleted) {
          delete window;
          return;
        }
        const core::QuestionHold::Asking itsQuestion(window->hold);
        if (end == End::AnsweredByItsQuestion) window->hold.dropKept();
        if (end == End::ClosedForNow) window->hold.dropWaiting();
        if (end == End::Closed) window->hold.close();
      }));
      ASSERT_TRUE(window->hold.held([&] { went += "b"; }));
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(went, "a");
    if (!alive) continue;
    if (end != End::Closed) {
      EXPECT_FALSE(window->hold.held([&] { went += "c"; })) << "the window is dead to clicks";
    }
    delete window;
  }
}

}  // namespace
