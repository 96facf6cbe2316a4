#include "graph/ui/peltier_menu_items.h"

#include <QAction>

#include "platform/process_reset.h"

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

namespace {
// A test that ends with the items off (a Peltier window it did not close) does not pass that on.
const bool kItemsRegistered = platform::RegisterResettable(
    "graph Peltier menu items", platform::kResetGraph, [] { PeltierItems().setEnabled(true); });
}  // namespace

}  // namespace graph
