#pragma once
// Building the menus of a graph window: every menu, item and separator carries the object name
// the command routing and the tests look it up by.

#include <QString>
#include <array>
#include <string>

#include "core/ui/widget_names.h"
#include "data/data_state.h"

class QAction;
class QMenu;
class QMenuBar;
class QObject;

namespace graph {

using core::Named;

QAction* AddItem(QMenu* menu, const char* name, const char* caption);
QAction* AddSeparator(QMenu* menu, const char* name);
QMenu* AddMenu(QMenuBar* bar, const char* name, const char* caption);
QMenu* AddSubMenu(QMenu* parent, const char* name, const char* caption);
// A command kept by the window before its menu place exists.
QAction* Detached(QObject* owner, const char* name, const char* caption);

// The hidden recent-file entries "mLastFile1", "mLastFile2" ... at the end of a File menu
// (index 0 unused).
using RecentFileItems = std::array<QAction*, data::kRecentFileCount + 1>;
void AddRecentFileItems(QMenu* file, RecentFileItems& items);
// Item index (1..4) with its caption (a path in the file system's bytes) shown or hidden.
void SetRecentFileItem(const RecentFileItems& items, int index, const std::string& caption,
                       bool visible);

}  // namespace graph
