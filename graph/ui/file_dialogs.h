#pragma once
// Puts the file dialogs (Load, window choice, Save, Save + and temporary-file set-ups) into the
// hooks of the load and save roads (data/file_dialog_hooks.h), and the Comments window into the
// graph windows' Comments button. Called once at start-up, before the graph windows register.

namespace data {

void InstallFileDialogs();

}  // namespace data
