#pragma once
// The menu bar every graph window shares (File, Device, Analysis, Image, Options, Windows and
// About), built from one table. A window names only where its bar differs from the table: an
// object name or caption of its own, an item hidden, disabled or checked, an item of its own
// inserted, one left out or moved. The builder hands back the shared items as typed pointers,
// so the window and the shared routines reach them without looking them up by name.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graph/ui/window_menus.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace graph {

// The shared menus and items of a graph window's bar. An item the window leaves out stays null.
struct GraphMenus {
  QMenuBar* MenuBar = nullptr;
  QMenu* mFile = nullptr;
  QAction* mLoad = nullptr;
  QMenu* mImport = nullptr;  // "Import data from"
  QAction* mClipboard = nullptr;
  QAction* mTextFile = nullptr;
  QAction* mImpTramsel = nullptr;
  QAction* mAdd = nullptr;
  QAction* mSave = nullptr;
  QAction* mSaveAs = nullptr;
  QAction* mSavePlus = nullptr;
  QAction* mSavePlusSetup = nullptr;
  QAction* mTmpSetup = nullptr;
  QAction* mSimul = nullptr;
  QAction* mPrintGraph = nullptr;
  QAction* mPrintGraphOption = nullptr;
  QAction* mPrinterSetup = nullptr;
  QAction* m2 = nullptr;        // the separator above the recent files
  RecentFileItems mLastFile{};  // 1..4, "mLastFile1" ...
  QAction* mExit = nullptr;
  QMenu* mDevice = nullptr;
  QAction* mKinetics = nullptr;
  QAction* mDiode = nullptr;
  QAction* mRecorder = nullptr;
  QAction* mglobal = nullptr;
  QAction* mZel250 = nullptr;
  QAction* mPeltier = nullptr;
  QAction* mAnalysis = nullptr;  // an item of the bar itself
  QMenu* mImage = nullptr;
  QAction* ImageSave = nullptr;
  QAction* ImageCopy = nullptr;
  QMenu* mOptions = nullptr;
  QAction* SetGrid = nullptr;
  QAction* mZeroAxis = nullptr;
  QAction* EditGraphArea = nullptr;
  QMenu* mSelectedFiles = nullptr;
  QAction* mplotpoint = nullptr;
  QAction* mBold = nullptr;
  QAction* mNone = nullptr;
  QMenu* mWindows = nullptr;
  QAction* mCascade = nullptr;
  QAction* mTile = nullptr;
  QAction* mClose = nullptr;
  QAction* mAbout = nullptr;
};

// The places of the shared table a window can change or insert after. A menu's End is the
// place after its last item.
enum class MenuPlace : std::uint8_t {
  File,
  Load,
  Import,
  Clipboard,
  TextFile,
  ImpTramsel,
  ImportEnd,
  Add,
  AddSeparator,
  Save,
  SaveAs,
  SavePlus,
  SavePlusSetup,
  TmpSetup,
  TmpSeparator,
  Simul,
  PrintGraph,
  PrintGraphOption,
  PrinterSetup,
  RecentFiles,
  ExitSeparator,
  Exit,
  FileEnd,
  Device,
  Kinetics,
  Diode,
  Recorder,
  Global,
  Zel250,
  Peltier,
  DeviceEnd,
  Analysis,
  Image,
  ImageSave,
  ImageCopy,
  ImageEnd,
  Options,
  SetGrid,
  ZeroAxis,
  EditGraphArea,
  SelectedFiles,
  PlotPoint,
  Bold,
  NoStyle,
  SelectedFilesEnd,
  OptionsEnd,
  Windows,
  Cascade,
  Tile,
  WindowsSeparator,
  Close,
  WindowsEnd,
  About,
  Own,  // an item of the window's own
};

// State of an item as built.
enum MenuState : unsigned {
  kShown = 0,
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kCheckable = 1u << 2,
  kChecked = kCheckable | 1u << 3,
};

// One row of a menu table: an item, a separator, the start of a menu (the bar's when no menu is
// open, else a submenu) or its end, or the recent-file entries (a hidden separator and four
// hidden items).
struct MenuRow {
  enum Kind : std::uint8_t { Item, Separator, Menu, End, RecentFiles };
  Kind kind = Item;
  MenuPlace place = MenuPlace::Own;
  const char* name = "";
  const char* caption = "";
  unsigned state = kShown;
  QAction** ownItem = nullptr;  // where a window's own item or menu is kept
  QMenu** ownMenu = nullptr;
};

// A window's own rows.
MenuRow OwnItem(QAction*& item, const char* name, const char* caption, unsigned state = kShown);
MenuRow OwnMenu(QMenu*& menu, const char* name, const char* caption);
MenuRow OwnSeparator(const char* name);
MenuRow OwnSeparator(QAction*& separator, const char* name);
MenuRow MenuEnd();

// How a window's bar differs from the shared table, applied in order.
struct MenuChange {
  enum Op : std::uint8_t { Name, Caption, State, Drop, InsertAfter, MoveAfter };
  Op op;
  MenuPlace place;
  const char* text = nullptr;
  unsigned state = kShown;
  std::vector<MenuRow> rows{};
  MenuPlace after = MenuPlace::Own;
};

MenuChange Rename(MenuPlace place, const char* name);
MenuChange Recaption(MenuPlace place, const char* caption);
MenuChange SetState(MenuPlace place, unsigned state);
MenuChange Drop(MenuPlace place);
MenuChange InsertAfter(MenuPlace place, std::vector<MenuRow> rows);
// Moves the row, or the whole menu that starts there, after another place.
MenuChange MoveAfter(MenuPlace place, MenuPlace after);

// Builds the window's bar "MenuBar" (not the platform's own) from the shared table with the
// window's changes.
GraphMenus BuildGraphMenuBar(QWidget& window, std::initializer_list<MenuChange> changes);

}  // namespace graph
