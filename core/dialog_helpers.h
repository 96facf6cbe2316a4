#pragma once
// Small routines that the dialogs of every subsystem share: message boxes that no tool window
// hides, the tool windows' top-most layer, the key filter of text boxes and fitting a caption
// into a width. The window side (window handles, centring, focus, label widths) is
// app/ui/dialog_helpers.h.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {

// Button and icon codes of a message, added together.
enum MessageCode : std::int16_t {
  kMsgOkOnly = 0,
  kMsgOkCancel = 1,
  kMsgAbortRetryIgnore = 2,
  kMsgYesNoCancel = 3,
  kMsgYesNo = 4,
  kMsgRetryCancel = 5,
  kMsgCritical = 16,
  kMsgQuestion = 32,
  kMsgExclamation = 48,
  kMsgInformation = 64,
  kMsgDefaultButton2 = 256,
  kMsgDefaultButton3 = 512,
};
// Answers of AskUser.
enum MessageAnswer : std::int16_t {
  kAnswerOk = 1,
  kAnswerCancel = 2,
  kAnswerAbort = 3,
  kAnswerRetry = 4,
  kAnswerIgnore = 5,
  kAnswerYes = 6,
  kAnswerNo = 7,
};

// A message box with the tool windows taken out of the top-most layer while it shows; they are
// all top-most afterwards. An empty title gives the application title.
void ShowMessage(const std::string& prompt, std::int16_t codes, const std::string& title);
// A beep, then ShowMessage.
void BeepMessage(const std::string& prompt, std::int16_t codes, const std::string& title);
// As ShowMessage; returns the button pressed (MessageAnswer).
std::int16_t AskUser(const std::string& prompt, std::int16_t codes, const std::string& title);

// Insert-after values of SetToolWindowsTopmost.
inline constexpr std::int16_t kHwndTopmost = -1;
inline constexpr std::int16_t kHwndNotTopmost = -2;
// Puts every open tool window into (-1) or out of (-2) the top-most layer; nothing before the
// main window has finished loading.
void SetToolWindowsTopmost(std::int16_t insertAfter);
// Installed by the windows: moves the open tool windows into or out of the top-most layer.
std::function<void(bool)> SetToolWindowLayerHandler(std::function<void(bool topmost)> handler);

// Key-press filter of text boxes: Backspace always passes, the other keys only when their class
// is allowed; a refused key becomes 0 and the platform beeps. The point class is the decimal
// mark, "." and "," alike. Punctuation is ! # $ % & ' ( ) ^ _ { } ~.
void FilterKeyAscii(std::int16_t& keyAscii, bool digits, bool enter, bool point, bool minus,
                    bool plus, bool exponent, bool letters, bool punctuation);

// The text when it fits `width` (as `measure` gives widths), else its longest start followed by
// "..." that fits, keeping at least the first character.
std::string FitCaption(std::string_view text, double width,
                       const std::function<double(std::string_view)>& measure);

}  // namespace core
