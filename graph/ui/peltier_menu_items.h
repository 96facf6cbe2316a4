#pragma once
// The Device menus' "Peltier temperature controller" items, of every graph window and of the main
// window: off while the Peltier controller window is open (there is one), on again when it
// closes. The window says so here; each item follows from the moment it is built, so a window
// opened meanwhile shows it off as well.

#include <QObject>

class QAction;

namespace graph {

class PeltierMenuItems : public QObject {
  Q_OBJECT

 public:
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // The item takes the present state and follows every change while it lives.
  void follow(QAction* item);

 signals:
  void enabledChanged(bool enabled);

 private:
  bool enabled_ = true;
};

// The one object of the process.
PeltierMenuItems& PeltierItems();

}  // namespace graph
