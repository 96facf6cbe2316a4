#include "core/question_hold.h"

#include <QPointer>
#include <cstddef>
#include <iterator>
#include <utility>

namespace core {

QuestionHold::Asking::Asking(QuestionHold& hold) : hold_(hold) {
  ++hold_.asked_;
}

QuestionHold::Asking::~Asking() {
  if (--hold_.asked_ > 0) return;
  if (hold_.closed_ || hold_.kept_.empty() || hold_.sending_) return;
  // Queued: the handler that asked finishes first; an owner deleted meanwhile drops them. Until
  // they go, what comes (a click that waited for a move the handler ended) is kept behind them.
  hold_.sending_ = true;
  QMetaObject::invokeMethod(
      &hold_.owner_, [&hold = hold_] { hold.sendKept(); }, Qt::QueuedConnection);
}

void QuestionHold::sendKept() {
  sending_ = false;
  std::vector<std::function<void()>> kept = std::exchange(kept_, {});
  const QPointer<QObject> owner = &owner_;  // one of them may delete it
  const std::uint64_t drops = drops_;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // One of them closed the owner or answered the rest with a question: they are dropped.
    if (!owner || drops != drops_) return;
    // One of them asked a question that kept more, to be sent after it: the rest of these were
    // taken earlier and go first.
    if (sending_) {
      const auto rest = kept.begin() + static_cast<std::ptrdiff_t>(i);
      kept_.insert(kept_.begin(), std::make_move_iterator(rest),
                   std::make_move_iterator(kept.end()));
      return;
    }
    kept[i]();
  }
}

bool QuestionHold::held(std::function<void()> again) {
  if (closed_) return true;
  if (!asking() && !sending_) return false;
  kept_.push_back(std::move(again));
  return true;
}

void QuestionHold::dropKept() {
  ++drops_;
  kept_.clear();
}

void QuestionHold::close() {
  closed_ = true;
  dropKept();
}

void QuestionHold::dropWaiting() {
  ++round_;
  dropKept();
}

}  // namespace core
