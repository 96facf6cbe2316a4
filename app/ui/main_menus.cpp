/*
 * Builds the main window's menu bar in one pass, through small helpers that create an entry and
 * give it an object name by which it can be found. A command is a lambda run when the entry is
 * triggered: it calls the window or a free function, opens a dialog, or goes through a service in
 * graph::gMainWindowServices. Some entries get no command and are disabled, hidden or inside a
 * disabled submenu. The recent-file entries and their separator are returned, because the window
 * fills and shows them later.
 */
#include "app/ui/main_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>

#include "app/main_commands.h"
#include "app/ui/about_box.h"
#include "app/ui/install_device.h"
#include "app/ui/main_controls_binding.h"
#include "app/ui/main_window.h"
#include "app/ui/profile_chooser.h"
#include "graph/recent_files.h"
#include "graph/ui/color_dialog.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/peltier_menu_items.h"
#include "graph/window_registry.h"
#include "platform/missing_seam.h"
#include "spectro/spectrometer_panel.h"

namespace app {
namespace {

// The name goes on the menu and on its action, so a search for either type finds it. Disabling the
// menu greys its title in the bar too, as QMenu passes its enabled state on to its action.
QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption, bool enabled = true) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  menu->setEnabled(enabled);
  return menu;
}

// Only the menu is named here, so a submenu has to be looked up as a QMenu, not as a QAction.
QMenu* addSubmenu(QMenu* parent, const char* name, const QString& caption, bool enabled = true) {
  QMenu* menu = parent->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  menu->setEnabled(enabled);
  return menu;
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                 std::function<void()> action = {}, bool enabled = true) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  item->setEnabled(enabled);
  // An empty function must stay unconnected, since calling it would throw. With the menu as
  // context, the connection ends when the menu is destroyed.
  if (action) QObject::connect(item, &QAction::triggered, menu, [action] { action(); });
  return item;
}

QAction* addSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
  return separator;
}

}  // namespace

// startMDI copies the bar's actions right after this call and puts that list back when no child
// window's menus are active. An entry added to the bar later would therefore be dropped at the
// next swap.
MainMenus BuildMainMenus(startMDI& window) {
  MainMenus out;
  QMenuBar* bar = window.menuBar();
  // The lambdas reach the global object through this reference, not a copy, so they remain valid
  // after this function returns and a service set after the menus are built is the one called.
  const graph::MainWindowServices& services = graph::gMainWindowServices;

  QMenu* file = addMenu(bar, "mFile", "&File");
  addItem(file, "mload", "&Load data file", [&window] { window.mLoad_Click(); });
  QMenu* import = addSubmenu(file, "mImport", "&Import data from");
  // The argument tells the import dialog the source: -1 for the clipboard, 0 for a text file.
  addItem(import, "mClipboard", "&Clipboard...", [&services] {
    platform::CallSeam("graph::gMainWindowServices.showImportDialog", services.showImportDialog,
                       -1);
  });
  addItem(import, "mTextFile", "&Text File...", [&services] {
    platform::CallSeam("graph::gMainWindowServices.showImportDialog", services.showImportDialog, 0);
  });
  addItem(import, "mImpTramsel", "&Tramsel...",
          [] { graph::ShowMainDialog(graph::MainDialog::TramselImport); });
  addItem(file, "mAdd", "&Add data file", {}, false);
  addItem(file, "msave", "&Save", {}, false);
  addItem(file, "msaveas", "Sa&ve As ...", {}, false);
  addItem(file, "mSavePlus", "Save &+", {}, false);
  addItem(file, "mSavePlusSetup", "Save + Se&tup...", [&services] {
    platform::CallSeam("graph::gMainWindowServices.showSavePlusSetup", services.showSavePlusSetup);
  });
  addItem(file, "mTmpSetup", "&Tmp Files Setup...", [&services] {
    platform::CallSeam("graph::gMainWindowServices.showTmpFilesSetup", services.showTmpFilesSetup);
  });
  addSeparator(file, "m0");
  addItem(file, "mSimul", "Si&mulation...", [] { mSimul_Click(); });
  addSeparator(file, "m1");
  addItem(file, "mPrintGraph", "&Print Graph...", {}, false);
  addItem(file, "mPrintGraphOption", "Print Graph &Option...")->setVisible(false);
  addItem(file, "mPrinterSetup", "Printer Set&up...",
          [&window] { graph::ShowPrinterSetup(&window); });
  out.m2 = addSeparator(file, "m2");
  out.m2->setVisible(false);
  // Numbering starts at 1, so slot 0 of the array stays null, and its five slots allow at most
  // four files. The number is captured by value: i = 3 makes mLastFile3, which calls
  // openRecentFile with 3. Each entry stays hidden and without a caption until setLastFileItem
  // fills it.
  for (int i = 1; i <= data::kRecentFileCount; ++i) {
    const QString name = QString("mLastFile%1").arg(i);
    out.mLastFile[i] = addItem(file, name.toLatin1().constData(), QString(), [&services, i] {
      platform::CallSeam("graph::gMainWindowServices.openRecentFile", services.openRecentFile,
                         static_cast<std::int16_t>(i));
    });
    out.mLastFile[i]->setVisible(false);
  }
  addSeparator(file, "m3");
  // Closing goes through the window's closeEvent, where unsaved work or a child window can still
  // cancel the exit.
  addItem(file, "mExit", "E&xit", [&window] { window.close(); });

  // Stays disabled until MDIForm_Load enables it, after the installed devices have been read from
  // the settings.
  QMenu* device = addMenu(bar, "mDevice", "&Device", false);
  addItem(device, "mKinetics", "&Transient Recorder (kinetics)", [] { mKinetics_Click(); });
  addItem(device, "mDiode", "&Diode Array Spectrometer", [] { mDiode_Click(); });
  addItem(device, "mRecorder", "&Chart Recorder", [] { mRecorder_Click(); });
  addItem(device, "mglobal", "&Global Mode", [] { mglobal_Click(); });
  addItem(device, "mZel250", "&Scanning Spectrometer (ZEL-xxx)", [] { mZel250_Click(); });
  graph::PeltierItems().follow(addItem(device, "mPeltier", "&Peltier temperature controller", [] {
    graph::ShowMainDialog(graph::MainDialog::PeltierWindow);
  }));

  // These three, like Windows below, are bare titles without entries; a child window that has a
  // menu bar replaces the whole set with its own.
  addMenu(bar, "mmAnalysis", "&Analysis", false);
  addMenu(bar, "mView", "&View", false);
  addMenu(bar, "mImage", "&Image", false);

  QMenu* option = addMenu(bar, "mOption", "&Option");
  addItem(option, "mGrid", "&Grid", {}, false);
  addItem(option, "mZeroAxis", "&Zero Axis", {}, false);
  QMenu* mouse = addSubmenu(option, "mMouse", "&Mouse", false);
  addItem(mouse, "mBidon0", QString(), {}, false);
  addItem(option, "mmGraph", "Graph And &Plot Area", [&window] {
    graph::color dialog(&window);
    dialog.exec();
  });
  QMenu* selected = addSubmenu(option, "mSelFiles", "&Selected Files", false);
  addItem(selected, "mBidon1", QString());
  addSeparator(option, "m50");
  QAction* mUser = addItem(option, "mUser", "New user's profile", [&window] {
    User dialog(&window);
    dialog.exec();
  });
  // Through the binding, a change of MainButton::User in the model enables or disables this entry.
  BindMainButton(graph::MainButton::User, mUser);
  QMenu* install = addSubmenu(option, "mInstall", "&Install");
  // exec returns once the dialog is closed, so the spectrometer panel is updated after the user's
  // choices, however the dialog ended.
  addItem(install, "mInstallDevice", "&Device...", [&window] {
    InstallDevice dialog(&window);
    dialog.exec();
    spectro::UpdateSpectrometerPanel();
  });
  addItem(
      install, "AdSettings", "&Spectrometer advanced settings",
      [] { ShowSpectrometerAdvancedSettings(); }, false);
  addItem(install, "mnudevice", "S&topped flow config",
          [] { graph::ShowMainDialog(graph::MainDialog::StoppedFlowConfig); });

  addMenu(bar, "mWindows", "&Windows", false);

  QAction* about = bar->addAction("&About Fluxora...");
  about->setObjectName("mAbout");
  QObject::connect(about, &QAction::triggered, &window, [&window] { ShowAboutBox(&window); });
  return out;
}

}  // namespace app
