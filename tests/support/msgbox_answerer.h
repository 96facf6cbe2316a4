#pragma once
// Answers message boxes in tests: every box shown while an answerer lives is recorded and
// answered from the queue of answers (or with its default button when the queue is empty). An
// answer may be a function, run while its box is up (what another program does meanwhile)
// before it gives the button.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/msgbox.h"

namespace fxtest {

class MsgBoxAnswerer {
 public:
  explicit MsgBoxAnswerer(std::deque<platform::MsgResult> answers = {});
  ~MsgBoxAnswerer();
  MsgBoxAnswerer(const MsgBoxAnswerer&) = delete;
  MsgBoxAnswerer& operator=(const MsgBoxAnswerer&) = delete;

  void answer(platform::MsgResult r) {
    answers_.push_back([r] { return r; });
  }
  void answerWith(std::function<platform::MsgResult()> f) { answers_.push_back(std::move(f)); }
  const std::vector<platform::MsgRequest>& shown() const { return shown_; }
  // Texts of the boxes shown so far.
  std::vector<std::string> texts() const;
  bool sawText(const std::string& text) const;
  void clear() { shown_.clear(); }

 private:
  std::deque<std::function<platform::MsgResult()>> answers_;
  std::vector<platform::MsgRequest> shown_;
  platform::MsgHandler previous_;
};

}  // namespace fxtest
