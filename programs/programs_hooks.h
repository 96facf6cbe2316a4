#pragma once
// What the mixing-program code asks of windows above or beside it: the titrator (a peer) and
// the main window. The program fills these in at start-up; without them (tests) nothing happens.

#include <functional>
#include <string>

namespace programs {

struct ProgramHooks {
  // Titrator mode is on; the Titrator window is loaded.
  std::function<bool()> titratorMode;
  std::function<bool()> titratorLoaded;
  // The Mixing Sequence command in titrator mode (isNew: the Titrator's New).
  std::function<void(bool isNew)> showTitratorEditor;
  std::function<bool(const std::string& path)> saveTitratorFile;
  std::function<void()> printTitrator;
  std::function<void()> closeTitrator;
  // The configuration dialog's OK: titrator mode on or off (setSyringes: the model changed or
  // the mode was just switched on), then its settings saved and the sequence button captioned.
  std::function<void(bool on, bool setSyringes)> applyTitratorMode;
  std::function<void()> saveTitratorSettings;
  std::function<void()> showSequenceButtonCaption;
  // The main window's recent-file menu follows data::gLastFiles.
  std::function<void()> recentFilesChanged;
  // A main-window label by objectName (Lhvxtype, lcuvtype, ldl1, ldl2, ledl).
  std::function<void(const char* label, const std::string& text)> mainLabel;
  // Enables the main window's option menus unless a mixing window is open.
  std::function<void()> mixingMenuLock;
  // Gives the keyboard to the main window.
  std::function<void()> focusMainPanel;
  // The status message shown while a program loads.
  std::function<void(const std::string& text)> showStatusMessage;
  std::function<void()> hideStatusMessage;
};

inline ProgramHooks gProgramHooks;

}  // namespace programs
