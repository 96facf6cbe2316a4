/*
 * Builds a graph window's menu bar from a flat list of rows, in which a Menu row and its End row
 * bracket what lies between. BuildGraphMenuBar copies the shared table, applies the window's
 * changes one after the other, then walks the result with a stack of open menus and creates the Qt
 * objects. The place of a row is the key throughout: changes find their row by it, and the builder
 * uses it to look up which GraphMenus member receives the new object. Own rows carry the address
 * of the caller's pointer instead, filled during the walk.
 */
#include "graph/ui/graph_menu_bar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "graph/ui/peltier_menu_items.h"

namespace graph {

namespace {

using P = MenuPlace;

// A row of the shared table with the member of GraphMenus it fills.
struct SharedRow {
  // At most one of the two member pointers is set; separators, ends and the recent-file row have
  // neither. A member pointer names a field, not an object, which lets one table serve the bars of
  // several windows.
  MenuRow row;
  QAction* GraphMenus::*item = nullptr;
  QMenu* GraphMenus::*menu = nullptr;
};

MenuRow Row(MenuRow::Kind kind, P place, const char* name, const char* caption = "",
            unsigned state = kShown) {
  return {.kind = kind, .place = place, .name = name, .caption = caption, .state = state};
}

SharedRow Item(P place, QAction* GraphMenus::*item, const char* name, const char* caption,
               unsigned state = kShown) {
  return {Row(MenuRow::Item, place, name, caption, state), item, nullptr};
}

SharedRow Menu(P place, QMenu* GraphMenus::*menu, const char* name, const char* caption) {
  return {Row(MenuRow::Menu, place, name, caption), nullptr, menu};
}

SharedRow Separator(P place, const char* name) {
  return {Row(MenuRow::Separator, place, name)};
}

SharedRow End(P place) {
  return {Row(MenuRow::End, place, "")};
}

// The bar as most windows have it.
const std::vector<SharedRow>& SharedTable() {
  using G = GraphMenus;
  // Built on the first call and kept, so pointers into it stay valid. Row order is menu order,
  // places must be unique because lookups stop at the first match, and a Menu without its End
  // would swallow the rows after it.
  static const std::vector<SharedRow> table = {
      Menu(P::File, &G::mFile, "mFile", "&File"),
      Item(P::Load, &G::mLoad, "mLoad", "&Load data file"),
      Menu(P::Import, &G::mImport, "mImport", "&Import data from"),
      Item(P::Clipboard, &G::mClipboard, "mClipboard", "&Clipboard..."),
      Item(P::TextFile, &G::mTextFile, "mTextFile", "&Text File..."),
      Item(P::ImpTramsel, &G::mImpTramsel, "mImpTramsel", "&Tramsel..."),
      End(P::ImportEnd),
      Item(P::Add, &G::mAdd, "mAdd", "&Add..."),
      Separator(P::AddSeparator, "m1"),
      Item(P::Save, &G::mSave, "mSave", "&Save"),
      Item(P::SaveAs, &G::mSaveAs, "mSaveAs", "Sa&ve As..."),
      Item(P::SavePlus, &G::mSavePlus, "mSavePlus", "Save &+"),
      Item(P::SavePlusSetup, &G::mSavePlusSetup, "mSavePlusSetup", "Save + Se&tup..."),
      Item(P::TmpSetup, &G::mTmpSetup, "mTmpSetup", "&Tmp Files Setup..."),
      Separator(P::TmpSeparator, "mRien"),
      Item(P::Simul, &G::mSimul, "mSimul", "Si&mulation..."),
      Item(P::PrintGraph, &G::mPrintGraph, "mPrintGraph", "&Print Graph..."),
      Item(P::PrintGraphOption, &G::mPrintGraphOption, "mPrintGraphOption",
           "Print Graph &Option..."),
      Item(P::PrinterSetup, &G::mPrinterSetup, "mPrinterSetUp", "Printer Set&up..."),
      {Row(MenuRow::RecentFiles, P::RecentFiles, "m2")},
      Separator(P::ExitSeparator, "Rien3"),
      Item(P::Exit, &G::mExit, "mExit", "E&xit"),
      End(P::FileEnd),

      Menu(P::Device, &G::mDevice, "mDevice", "&Device"),
      Item(P::Kinetics, &G::mKinetics, "mKinetics", "&Transient Recorder (kinetics)"),
      Item(P::Diode, &G::mDiode, "mDiode", "&Diode Array Spectrometer"),
      Item(P::Recorder, &G::mRecorder, "mRecorder", "&Chart Recorder"),
      Item(P::Global, &G::mglobal, "mglobal", "&Global Mode"),
      Item(P::Zel250, &G::mZel250, "mZel250", "&Scanning Spectrometer (ZEL-250)"),
      Item(P::Peltier, &G::mPeltier, "mPeltier", "&Peltier temperature controller"),
      End(P::DeviceEnd),

      Item(P::Analysis, &G::mAnalysis, "mAnalysis", "&Analysis"),

      Menu(P::Image, &G::mImage, "mImage", "&Image"),
      Item(P::ImageSave, &G::ImageSave, "ImageSave", "&Save As Metafile..."),
      Item(P::ImageCopy, &G::ImageCopy, "ImageCopy", "&Copy"),
      End(P::ImageEnd),

      Menu(P::Options, &G::mOptions, "options", "&Options"),
      Item(P::SetGrid, &G::SetGrid, "SetGrid", "&Grid", kCheckable),
      Item(P::ZeroAxis, &G::mZeroAxis, "mZeroAxis", "&Zero Axis"),
      Item(P::EditGraphArea, &G::EditGraphArea, "EditGraphArea", "Graph and &Plot Area"),
      Menu(P::SelectedFiles, &G::mSelectedFiles, "mSelectedFiles", "&Selected File(s)"),
      Item(P::PlotPoint, &G::mplotpoint, "mplotpoint", "&Point", kCheckable),
      Item(P::Bold, &G::mBold, "mBold", "&Bold", kCheckable),
      Item(P::NoStyle, &G::mNone, "mNone", "&Normal", kChecked),
      End(P::SelectedFilesEnd),
      End(P::OptionsEnd),

      Menu(P::Windows, &G::mWindows, "mWindows", "&Windows"),
      Item(P::Cascade, &G::mCascade, "mCascade", "&Cascade"),
      Item(P::Tile, &G::mTile, "mTile", "&Tile "),
      Separator(P::WindowsSeparator, "m6"),
      Item(P::Close, &G::mClose, "mClose", "Cl&ose"),
      End(P::WindowsEnd),

      Item(P::About, &G::mAbout, "mAbout", "&About Fluxora..."),
  };
  return table;
}

const SharedRow* SharedRowAt(P place) {
  for (const SharedRow& r : SharedTable()) {
    if (r.row.place == place) return &r;
  }
  return nullptr;
}

std::vector<MenuRow>::iterator Find(std::vector<MenuRow>& rows, P place) {
  return std::find_if(rows.begin(), rows.end(),
                      [place](const MenuRow& r) { return r.place == place; });
}

// The rows from first up to the end of what starts there: the row alone, or a whole menu.
std::vector<MenuRow>::iterator BlockEnd(std::vector<MenuRow>& rows,
                                        std::vector<MenuRow>::iterator first) {
  if (first == rows.end()) return first;
  if (first->kind != MenuRow::Menu) return first + 1;
  // Counts nesting to get past inner ends: for Options the depth goes to 1, to 2 at SelectedFiles,
  // back to 1 at SelectedFilesEnd and to 0 at OptionsEnd, so the block is 10 rows.
  int depth = 0;
  for (auto it = first; it != rows.end(); ++it) {
    if (it->kind == MenuRow::Menu) ++depth;
    if (it->kind == MenuRow::End && --depth == 0) return it + 1;
  }
  return rows.end();
}

// Changes act on the result of the earlier ones: once a menu is dropped, a later change to an item
// in it finds no row and is ignored.
void Apply(std::vector<MenuRow>& rows, const MenuChange& change) {
  auto at = Find(rows, change.place);
  if (at == rows.end()) return;
  switch (change.op) {
    case MenuChange::Name:
      at->name = change.text;
      break;
    case MenuChange::Caption:
      at->caption = change.text;
      break;
    case MenuChange::State:
      at->state = change.state;
      break;
    case MenuChange::Drop:
      rows.erase(at, BlockEnd(rows, at));
      break;
    case MenuChange::InsertAfter:
      // After a Menu row this is the first position inside that menu; to land behind the whole
      // menu, name its End place.
      rows.insert(at + 1, change.rows.begin(), change.rows.end());
      break;
    case MenuChange::MoveAfter: {
      // Copied before the erase, which invalidates the iterators; the target is then looked up
      // afresh because the rows have shifted.
      const std::vector<MenuRow> block(at, BlockEnd(rows, at));
      rows.erase(at, at + static_cast<std::ptrdiff_t>(block.size()));
      const auto after = Find(rows, change.after);
      if (after != rows.end()) rows.insert(after + 1, block.begin(), block.end());
      break;
    }
  }
}

void SetUpItem(QAction* item, unsigned state) {
  if (state & kCheckable) item->setCheckable(true);
  // kChecked holds two bits, 4 and 8, so it is compared as a whole: plain kCheckable (4) masked
  // with it is also non-zero, yet must not set the check mark.
  if ((state & kChecked) == kChecked) item->setChecked(true);
  if (state & kHidden) item->setVisible(false);
  if (state & kDisabled) item->setEnabled(false);
}

// The rows of the shared table with the window's changes applied.
std::vector<MenuRow> GraphMenuRows(std::initializer_list<MenuChange> changes) {
  std::vector<MenuRow> rows;
  for (const SharedRow& r : SharedTable()) rows.push_back(r.row);
  for (const MenuChange& change : changes) Apply(rows, change);
  return rows;
}

}  // namespace

MenuRow OwnItem(QAction*& item, const char* name, const char* caption, unsigned state) {
  MenuRow r = Row(MenuRow::Item, P::Own, name, caption, state);
  // The address is kept, not the value: the caller's pointer must still exist when
  // BuildGraphMenuBar runs and is written then.
  r.ownItem = &item;
  return r;
}

MenuRow OwnMenu(QMenu*& menu, const char* name, const char* caption) {
  MenuRow r = Row(MenuRow::Menu, P::Own, name, caption);
  r.ownMenu = &menu;
  return r;
}

MenuRow OwnSeparator(const char* name) {
  return Row(MenuRow::Separator, P::Own, name);
}

MenuRow OwnSeparator(QAction*& separator, const char* name) {
  MenuRow r = OwnSeparator(name);
  r.ownItem = &separator;
  return r;
}

MenuRow MenuEnd() {
  return Row(MenuRow::End, P::Own, "");
}

MenuChange Rename(MenuPlace place, const char* name) {
  // The text is kept as a bare pointer, so it has to outlive the build; a string literal does.
  return {.op = MenuChange::Name, .place = place, .text = name};
}

MenuChange Recaption(MenuPlace place, const char* caption) {
  return {.op = MenuChange::Caption, .place = place, .text = caption};
}

MenuChange SetState(MenuPlace place, unsigned state) {
  // Replaces the old state instead of adding to it: kHidden alone on SetGrid also makes it no
  // longer checkable, while kHidden | kCheckable (1 + 4 = 5) keeps both.
  return {.op = MenuChange::State, .place = place, .state = state};
}

MenuChange Drop(MenuPlace place) {
  return {.op = MenuChange::Drop, .place = place};
}

MenuChange InsertAfter(MenuPlace place, std::vector<MenuRow> rows) {
  return {.op = MenuChange::InsertAfter, .place = place, .rows = std::move(rows)};
}

MenuChange MoveAfter(MenuPlace place, MenuPlace after) {
  return {.op = MenuChange::MoveAfter, .place = place, .after = after};
}

GraphMenus BuildGraphMenuBar(QWidget& window, std::initializer_list<MenuChange> changes) {
  GraphMenus menus;
  menus.MenuBar = Named(new QMenuBar(&window), "MenuBar");
  // Keeps the bar inside the window on platforms such as macOS that would otherwise move it to the
  // system's menu bar.
  menus.MenuBar->setNativeMenuBar(false);
  std::vector<QMenu*> open;  // the menus being filled, innermost last
  for (const MenuRow& r : GraphMenuRows(changes)) {
    QMenu* into = open.empty() ? nullptr : open.back();
    const SharedRow* shared = r.place == P::Own ? nullptr : SharedRowAt(r.place);
    switch (r.kind) {
      case MenuRow::Menu: {
        QMenu* menu =
            into ? AddSubMenu(into, r.name, r.caption) : AddMenu(menus.MenuBar, r.name, r.caption);
        if (shared && shared->menu) menus.*(shared->menu) = menu;
        if (r.ownMenu) *r.ownMenu = menu;
        // The following rows go into this menu until its End: Import opens inside File, and
        // ImportEnd makes File the innermost again.
        open.push_back(menu);
        break;
      }
      case MenuRow::End:
        if (!open.empty()) open.pop_back();
        break;
      case MenuRow::Separator: {
        QAction* separator = AddSeparator(into, r.name);
        SetUpItem(separator, r.state);
        if (r.ownItem) *r.ownItem = separator;
        break;
      }
      case MenuRow::RecentFiles:
        // The row's state is not read here: the separator is built hidden whatever a window's
        // change to this place says.
        menus.m2 = AddSeparator(into, r.name);
        menus.m2->setVisible(false);
        AddRecentFileItems(into, menus.mLastFile);
        break;
      case MenuRow::Item: {
        QAction* item = into ? AddItem(into, r.name, r.caption)
                             : menus.MenuBar->addAction(QString::fromUtf8(r.caption));
        // QMenuBar::addAction is given just the caption, so an item on the bar itself, such as
        // Analysis or About, gets its object name here.
        if (!into) item->setObjectName(QString::fromLatin1(r.name));
        SetUpItem(item, r.state);
        // A renamed or moved row keeps its place, so it still fills the same member.
        if (shared && shared->item) menus.*(shared->item) = item;
        if (r.ownItem) *r.ownItem = item;
        break;
      }
    }
  }
  // Comes after the loop because the item exists only then; the pointer is null if the window
  // dropped Peltier.
  PeltierItems().follow(menus.mPeltier);
  return menus;
}

}  // namespace graph
