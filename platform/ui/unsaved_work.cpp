#include "platform/ui/unsaved_work.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/process_reset.h"

namespace platform {

namespace {

// In the order the windows opened.
std::vector<UnsavedWork*>& registered() {
  static std::vector<UnsavedWork*> all;
  return all;
}

// A window a test leaves behind is the process guard's to report; its entry goes with it.
const bool gRegistryReset = RegisterResettable("platform::UnsavedWork registry", kResetWindows,
                                               [] { registered().clear(); });

// Calls `fn` on every work registered, in the order the windows opened, until it answers true;
// true then. A question or a message runs events, in which another window may close and go: one
// gone meanwhile is passed over.
bool anyOfTheWork(const std::function<bool(UnsavedWork&)>& fn) {
  const std::vector<UnsavedWork*> asked = registered();
  for (UnsavedWork* work : asked) {
    const std::vector<UnsavedWork*>& now = registered();
    if (std::find(now.begin(), now.end(), work) == now.end()) continue;
    if (fn(*work)) return true;
  }
  return false;
}

// The first window that would not close says why: true when one would not.
bool oneRefuses() {
  return anyOfTheWork([](UnsavedWork& work) {
    const std::optional<MsgRequest> why = work.refusal();
    if (!why) return false;
    MsgBox(why->text, why->buttons, why->icon, why->title, why->defaultButton);
    return true;
  });
}

}  // namespace

UnsavedWork::UnsavedWork(Ask ask, Refusal refusal)
    : ask_(std::move(ask)), refusal_(std::move(refusal)) {
  registered().push_back(this);
}

UnsavedWork::~UnsavedWork() {
  std::vector<UnsavedWork*>& all = registered();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool UnsavedWork::mayGo() {
  return letGo_ || !ask_ || ask_({});
}

bool UnsavedWork::mayReplace(std::string_view command) {
  return !ask_ || ask_(command);
}

std::optional<MsgRequest> UnsavedWork::refusal() const {
  if (!refusal_) return std::nullopt;
  return refusal_();
}

bool MayAllUnsavedWorkGo() {
  if (oneRefuses()) return false;
  if (anyOfTheWork([](UnsavedWork& work) { return !work.mayGo(); })) return false;
  // The questions ran events: a window may have come to refuse meanwhile (a run started).
  return !oneRefuses();
}

void LetAllUnsavedWorkGo() {
  for (UnsavedWork* work : registered()) work->letGo_ = true;
}

void KeepAllUnsavedWork() {
  for (UnsavedWork* work : registered()) work->letGo_ = false;
}

}  // namespace platform
