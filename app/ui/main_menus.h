#pragma once
// The menu bar of the main window, shown while no child window with menus of its own is active:
// File, Device, Analysis, View, Image, Option, Windows and About, every entry named as the rest
// of the program reaches it (mload, mLastFile1 ... mLastFile4, mKinetics, mInstallDevice ...).

#include <array>

class QAction;

namespace app {

class startMDI;

// The entries the main window keeps: the recent-file separator and entries 1..4.
struct MainMenus {
  QAction* m2 = nullptr;
  std::array<QAction*, 5> mLastFile{};
};

MainMenus BuildMainMenus(startMDI& window);

}  // namespace app
