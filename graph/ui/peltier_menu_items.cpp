#include "graph/ui/peltier_menu_items.h"

#include <QAction>

namespace graph {

void PeltierMenuItems::setEnabled(bool enabled) {
  enabled_ = enabled;
  emit enabledChanged(enabled);
}

void PeltierMenuItems::follow(QAction* item) {
  if (!item) return;
  item->setEnabled(enabled_);
  connect(this, &PeltierMenuItems::enabledChanged, item, &QAction::setEnabled);
}

PeltierMenuItems& PeltierItems() {
  static PeltierMenuItems items;
  return items;
}

}  // namespace graph
