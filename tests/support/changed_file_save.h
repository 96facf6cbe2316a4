#pragma once
// An editor's save over the file it read or last saved, after another program wrote that file:
// whether the other program changed its length, or wrote the same length and put the file's
// time back (only the change time tells), even while changing its permissions or giving it a
// second name as well, the save asks first, No by default; No keeps the other program's file and
// says nothing more, Yes writes the editor's, and a save after its own asks nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "data/loaded_file.h"
#include "msgbox_answerer.h"
#include "platform/msgbox.h"
#include "test_paths.h"

namespace fxtest {

// `save` saves the editor to `path`, which holds what the editor last wrote there; the question
// is titled `title`. A Save As whose dialog names the file first asks whether to replace the file
// there (`replaceQuestion`, answered Yes; empty for a Save, which asks nothing more).
inline void ExpectASaveOverAChangedFileAsks(const std::string& path, const std::string& title,
                                            const std::function<void()>& save,
                                            const std::string& replaceQuestion = {}) {
  const std::string ours = ReadBytes(path);
  ASSERT_GT(ours.size(), 2u);
  std::string sameLength = ours;
  sameLength[sameLength.size() / 2] ^= 1;
  enum class Also { Nothing, Permissions, SecondName };
  const struct {
    const char* what;
    std::string bytes;
    bool timesPutBack;
    Also also;
  } changes[] = {
      {"another length", ours + "\r\n", false, Also::Nothing},
      {"the same length, its times put back", sameLength, true, Also::Nothing},
      {"the same length, its times put back, its permissions changed", sameLength, true,
       Also::Permissions},
      {"the same length, its times put back, a second name given", sameLength, true,
       Also::SecondName},
  };
  const std::string question = data::ChangedOnDiskQuestion(path);
  // The questions a save asks, each answer given in turn after the Yes to replaceQuestion.
  const auto asked = [&](std::vector<std::string> then) {
    if (!replaceQuestion.empty()) then.insert(then.begin(), replaceQuestion);
    return then;
  };
  const auto answers = [&](std::deque<platform::MsgResult> then) {
    if (!replaceQuestion.empty()) then.push_front(platform::MsgResult::Yes);
    return then;
  };
  const std::string secondName = path + ".second";
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    if (c.timesPutBack) {
      ASSERT_TRUE(WriteOverKeepingTimes(path, c.bytes));
    } else {
      WriteBytes(path, c.bytes);
    }
    if (c.also == Also::Permissions) {
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    }
    if (c.also == Also::SecondName) {
      ASSERT_EQ(::link(path.c_str(), secondName.c_str()), 0);
    }
    {
      MsgBoxAnswerer no(answers({platform::MsgResult::No}));
      save();
      ASSERT_EQ(no.texts(), asked({question}));
      const platform::MsgRequest& box = no.shown().back();
      EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
      EXPECT_EQ(box.defaultButton, 2) << "No by default";
      EXPECT_EQ(box.title, title);
      EXPECT_EQ(ReadBytes(path), c.bytes) << "the other program's file is kept";
    }
    // The save over a file of several names tells of them: the second goes before it.
    ::unlink(secondName.c_str());
    {
      MsgBoxAnswerer yes(answers({platform::MsgResult::Yes}));
      save();
      EXPECT_EQ(yes.texts(), asked({question}));
      EXPECT_EQ(ReadBytes(path), ours);
    }
    {
      MsgBoxAnswerer none(answers({}));
      save();
      EXPECT_EQ(none.texts(), asked({})) << "the file is the one the editor wrote";
      EXPECT_EQ(ReadBytes(path), ours);
    }
  }
}

}  // namespace fxtest
