/*
 * Creates the menus, items and separators of a window and gives each an object name, with captions
 * read as UTF-8 and names as Latin-1. The recent-file entries are made in two steps:
 * AddRecentFileItems creates them hidden and without text, and SetRecentFileItem later fills and
 * shows them through the same array.
 */
#include "graph/ui/window_menus.h"
#include "platform/text_codec.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cstddef>

namespace graph {

QAction* AddItem(QMenu* menu, const char* name, const char* caption) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
  QAction* a = menu->addSeparator();
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const char* caption) {
  QMenu* m = bar->addMenu(QString::fromUtf8(caption));
  m->setObjectName(QString::fromLatin1(name));
  // The menu's action gets the same name, so a search for a QAction finds it as a search for a
  // QMenu does.
  m->menuAction()->setObjectName(QString::fromLatin1(name));
  return m;
}

QMenu* AddSubMenu(QMenu* parent, const char* name, const char* caption) {
  QMenu* m = parent->addMenu(QString::fromUtf8(caption));
  m->setObjectName(QString::fromLatin1(name));
  m->menuAction()->setObjectName(QString::fromLatin1(name));
  return m;
}

QAction* Detached(QObject* owner, const char* name, const char* caption) {
  auto* a = new QAction(QString::fromUtf8(caption), owner);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

void AddRecentFileItems(QMenu* file, RecentFileItems& items) {
  // Starting at 1 keeps the array index equal to the number in the object name.
  for (std::size_t i = 1; i < items.size(); ++i) {
    QAction* item = file->addAction(QString());
    item->setObjectName(QStringLiteral("mLastFile%1").arg(i));
    item->setVisible(false);
    items[i] = item;
  }
}

void SetRecentFileItem(const RecentFileItems& items, int index, const std::string& caption,
                       bool visible) {
  // Index 0 and numbers past the last entry are ignored, as is an entry that is still null.
  if (index < 1 || index > data::kRecentFileCount) return;
  QAction* item = items[static_cast<std::size_t>(index)];
  if (!item) return;
  item->setText(platform::ShownText(caption));
  item->setVisible(visible);
}

}  // namespace graph
