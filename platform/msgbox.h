#pragma once
// Message boxes, reachable from logic without a widget. The program installs a handler that
// shows a real dialog; tests install an answerer, so no test ever waits on a dialog. Texts are
// Windows-1252 bytes, as everywhere in the logic.

#include <functional>
#include <string>

namespace platform {

enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// A message box shown without a title of its own carries the application title.
inline constexpr const char* kAppTitle = "fluxora";

struct MsgRequest {
  std::string text;
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::None;
  std::string title;      // never empty once it reaches a handler
  int defaultButton = 1;  // 1-based, as the buttons are listed
};

using MsgHandler = std::function<MsgResult(const MsgRequest&)>;

MsgResult MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                 MsgIcon icon = MsgIcon::None, const std::string& title = std::string(),
                 int defaultButton = 1);

// Installs a handler and returns the previous one. Without a handler a message is written to
// standard error and answered with its default button.
MsgHandler SetMsgHandler(MsgHandler handler);

// The answer a box gives when nobody is there to click: its default button.
MsgResult DefaultAnswer(const MsgRequest& request);

}  // namespace platform
