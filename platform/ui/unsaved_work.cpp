#include "platform/ui/unsaved_work.h"

#include <algorithm>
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

}  // namespace

UnsavedWork::UnsavedWork(std::function<bool()> ask) : ask_(std::move(ask)) {
  registered().push_back(this);
}

UnsavedWork::~UnsavedWork() {
  std::vector<UnsavedWork*>& all = registered();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool UnsavedWork::mayGo() {
  return letGo_ || !ask_ || ask_();
}

bool MayAllUnsavedWorkGo() {
  // A question runs events, in which another window may close and go.
  const std::vector<UnsavedWork*> asked = registered();
  for (UnsavedWork* work : asked) {
    const std::vector<UnsavedWork*>& now = registered();
    if (std::find(now.begin(), now.end(), work) == now.end()) continue;
    if (!work->mayGo()) return false;
  }
  return true;
}

void LetAllUnsavedWorkGo() {
  for (UnsavedWork* work : registered()) work->letGo_ = true;
}

}  // namespace platform
