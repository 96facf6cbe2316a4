/*
 * Sends each message to the one installed handler, or, when there is none, writes it to standard
 * error and lets DefaultAnswer choose the result.
 */
#include "platform/msgbox.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {
// Built on first use, so a handler can be installed even during static initialisation.
MsgHandler& handler() {
  static MsgHandler h;
  return h;
}
}  // namespace

MsgResult DefaultAnswer(const MsgRequest& r) {
  // Positions count from 1: for Yes, No, Cancel a defaultButton of 2 gives No, while 0 or 4
  // matches nothing and falls back to Yes.
  auto pick = [&](std::initializer_list<MsgResult> buttons) {
    int i = 1;
    for (MsgResult b : buttons) {
      if (i++ == r.defaultButton) return b;
    }
    return *buttons.begin();
  };
  switch (r.buttons) {
    case MsgButtons::Ok:
      return MsgResult::Ok;
    case MsgButtons::OkCancel:
      return pick({MsgResult::Ok, MsgResult::Cancel});
    case MsgButtons::AbortRetryIgnore:
      return pick({MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore});
    case MsgButtons::YesNoCancel:
      return pick({MsgResult::Yes, MsgResult::No, MsgResult::Cancel});
    case MsgButtons::YesNo:
      return pick({MsgResult::Yes, MsgResult::No});
    case MsgButtons::RetryCancel:
      return pick({MsgResult::Retry, MsgResult::Cancel});
  }
  return MsgResult::Ok;
}

MsgResult MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                 const std::string& title, int defaultButton) {
  MsgRequest r{text, buttons, icon, title.empty() ? std::string(kAppTitle) : title, defaultButton};
  if (handler()) return handler()(r);
  std::fprintf(stderr, "[%s] %s\n", r.title.c_str(), r.text.c_str());
  return DefaultAnswer(r);
}

MsgHandler SetMsgHandler(MsgHandler h) {
  // An empty h uninstalls the current handler, and MsgBox answers by itself again.
  return std::exchange(handler(), std::move(h));
}

}  // namespace platform
