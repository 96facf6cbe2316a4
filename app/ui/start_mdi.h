#pragma once
// The main window: a multiple-document frame holding the graph windows.

#include <QMainWindow>

class QMdiArea;

namespace app {

class startMDI : public QMainWindow {
  Q_OBJECT
 public:
  explicit startMDI(QWidget* parent = nullptr);

  QMdiArea* mdiArea() const { return mdiArea_; }

 private:
  QMdiArea* mdiArea_;
};

}  // namespace app
