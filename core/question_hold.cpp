#include "core/question_hold.h"

#include <utility>

namespace core {

QuestionHold::Asking::Asking(QuestionHold& hold) : hold_(hold) {
  ++hold_.asked_;
}

QuestionHold::Asking::~Asking() {
  if (--hold_.asked_ > 0) return;
  std::vector<std::function<void()>> kept = std::exchange(hold_.kept_, {});
  if (hold_.closed_) return;
  // Queued: the handler that asked finishes first; an owner deleted meanwhile drops them.
  for (std::function<void()>& again : kept)
    QMetaObject::invokeMethod(&hold_.owner_, std::move(again), Qt::QueuedConnection);
}

bool QuestionHold::held(std::function<void()> again) {
  if (closed_) return true;
  if (!asking()) return false;
  kept_.push_back(std::move(again));
  return true;
}

void QuestionHold::close() {
  closed_ = true;
  kept_.clear();
}

void QuestionHold::dropWaiting() {
  ++round_;
  kept_.clear();
}

}  // namespace core
