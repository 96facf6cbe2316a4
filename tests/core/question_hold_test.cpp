// The hold of what a window put off while it asks: kept through nested questions, sent once and
// queued when the outermost ends, in the order it came, and dropped once the owner has closed or
// with the owner.

#include "core/question_hold.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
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

}  // namespace
