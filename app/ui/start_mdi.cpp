/*
 * Sets up a 1024 by 720 main window whose central widget is an MDI area it owns.
 */
#include "app/ui/start_mdi.h"

#include <QMdiArea>

#include "app/app_state.h"

namespace app {

startMDI::startMDI(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
  setObjectName("startMDI");
  setWindowTitle(QString(" FXQTR V") + kVersionText);
  mdiArea_->setObjectName("mdiArea");
  setCentralWidget(mdiArea_);
  resize(1024, 720);
}

}  // namespace app
