/*
 * Shows message boxes, filters typed keys and shortens captions without touching a window itself.
 * Every message goes through AskUser, which splits one summed code into buttons, icon and default
 * button, and moves the tool windows out of the top-most layer around the box. That move is done
 * by a handler the window side installs, and it has no effect until one is set and the main window
 * has loaded.
 */
#include "core/dialog_helpers.h"

#include <cstring>
#include <utility>

#include "core/app_state.h"
#include "core/numeric.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"

namespace core {
namespace {

// A function-local static exists from its first use, so the hook registration below can use it
// during static initialisation.
std::function<void(bool)>& layerHandler() {
  static std::function<void(bool)> h;
  return h;
}

const bool kLayerHandlerRegistered =
    platform::RegisterHookSlot<layerHandler>("core window layer handler", platform::kResetCore);

// The low three bits hold the button set. For example 292 = 4 + 32 + 256 gives YesNo here,
// Question in iconOf and button 2 in defaultButtonOf.
platform::MsgButtons buttonsOf(std::int16_t codes) {
  switch (codes & 7) {
    case kMsgOkCancel:
      return platform::MsgButtons::OkCancel;
    case kMsgAbortRetryIgnore:
      return platform::MsgButtons::AbortRetryIgnore;
    case kMsgYesNoCancel:
      return platform::MsgButtons::YesNoCancel;
    case kMsgYesNo:
      return platform::MsgButtons::YesNo;
    case kMsgRetryCancel:
      return platform::MsgButtons::RetryCancel;
    default:
      return platform::MsgButtons::Ok;
  }
}

platform::MsgIcon iconOf(std::int16_t codes) {
  switch (codes & 0x70) {
    case kMsgCritical:
      return platform::MsgIcon::Critical;
    case kMsgQuestion:
      return platform::MsgIcon::Question;
    case kMsgExclamation:
      return platform::MsgIcon::Exclamation;
    case kMsgInformation:
      return platform::MsgIcon::Information;
    default:
      return platform::MsgIcon::None;
  }
}

int defaultButtonOf(std::int16_t codes) {
  switch (codes & 0x300) {
    case kMsgDefaultButton2:
      return 2;
    case kMsgDefaultButton3:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

std::int16_t AskUser(const std::string& prompt, std::int16_t codes, const std::string& title) {
  SetToolWindowsTopmost(kHwndNotTopmost);
  platform::MsgResult r =
      platform::MsgBox(prompt, buttonsOf(codes), iconOf(codes), title, defaultButtonOf(codes));
  // The layer is restored whichever button was pressed, and before the answer is returned.
  SetToolWindowsTopmost(kHwndTopmost);
  // The cast relies on MsgResult having the same numbers as MessageAnswer.
  return static_cast<std::int16_t>(r);
}

void ShowMessage(const std::string& prompt, std::int16_t codes, const std::string& title) {
  AskUser(prompt, codes, title);
}

void BeepMessage(const std::string& prompt, std::int16_t codes, const std::string& title) {
  platform::Beep();
  ShowMessage(prompt, codes, title);
}

void SetToolWindowsTopmost(std::int16_t insertAfter) {
  if (gMainWindowLoaded != kTrue) return;
  // Any value other than kHwndTopmost takes the windows out of the layer.
  if (layerHandler()) layerHandler()(insertAfter == kHwndTopmost);
}

// Returns the handler that was installed before, so a caller can put it back later; an empty
// handler switches the layer moves off.
std::function<void(bool)> SetToolWindowLayerHandler(std::function<void(bool)> handler) {
  return std::exchange(layerHandler(), std::move(handler));
}

void FilterKeyAscii(std::int16_t& keyAscii, bool digits, bool enter, bool point, bool minus,
                    bool plus, bool exponent, bool letters, bool punctuation) {
  const int k = keyAscii;
  bool ok = k == 8;
  ok = ok || (digits && k >= '0' && k <= '9');
  ok = ok || (enter && k == 13);
  ok = ok || (point && IsDecimalMark(k));
  ok = ok || (minus && k == '-');
  ok = ok || (plus && k == '+');
  ok = ok || (exponent && (k == 'E' || k == 'e'));
  ok = ok || (letters && ((k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z')));
  // strchr also finds the terminating zero, so without k > 0 a key code of 0 would pass as
  // punctuation.
  ok = ok || (punctuation && k > 0 && k < 128 && std::strchr("!#$%&'()^_{}~", k) != nullptr);
  if (!ok) {
    keyAscii = 0;
    platform::Beep();
  }
}

std::string FitCaption(std::string_view text, double width,
                       const std::function<double(std::string_view)>& measure) {
  if (measure(text) <= width) return std::string(text);
  // The search starts from the whole text plus dots and drops one character at a time. At one unit
  // per character, "Absorbance" in width 8 ends at n = 5, "Absor...". It stops at n = 1 even if
  // that is still too wide.
  std::size_t n = text.size();
  auto candidate = [&](std::size_t len) { return std::string(text.substr(0, len)) + "..."; };
  while (n >= 2 && measure(candidate(n)) > width) --n;
  return n > 0 ? candidate(n) : std::string();
}

}  // namespace core
