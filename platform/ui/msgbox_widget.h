#pragma once
namespace platform {
// Routes MsgBox to a real QMessageBox. Called once by the program at start-up.
void InstallWidgetMsgHandler();
}  // namespace platform
