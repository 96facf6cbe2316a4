/*
 * Swaps its own message handler in and puts the previous one back at the end, so nested answerers
 * must end in reverse order.
 */
#include "msgbox_answerer.h"

#include <algorithm>

namespace fxtest {

MsgBoxAnswerer::MsgBoxAnswerer(std::deque<platform::MsgResult> answers) {
  for (const platform::MsgResult a : answers) answer(a);
  previous_ = platform::SetMsgHandler([this](const platform::MsgRequest& r) {
    shown_.push_back(r);
    if (answers_.empty()) return platform::DefaultAnswer(r);
    // Taken off the queue before it runs, so a box opened meanwhile gets the next answer.
    const std::function<platform::MsgResult()> a = std::move(answers_.front());
    answers_.pop_front();
    return a();
  });
}

MsgBoxAnswerer::~MsgBoxAnswerer() {
  platform::SetMsgHandler(std::move(previous_));
}

std::vector<std::string> MsgBoxAnswerer::texts() const {
  std::vector<std::string> t;
  for (const auto& r : shown_) t.push_back(r.text);
  return t;
}

// Compares the whole text of a box, never a part.
bool MsgBoxAnswerer::sawText(const std::string& text) const {
  return std::any_of(shown_.begin(), shown_.end(),
                     [&](const platform::MsgRequest& r) { return r.text == text; });
}

}  // namespace fxtest
