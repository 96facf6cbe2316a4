#include <QApplication>

#include "app/ui/start_mdi.h"
#include "platform/ui/msgbox_widget.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("fluxora");
  platform::InstallWidgetMsgHandler();
  app::startMDI window;
  window.show();
  return QApplication::exec();
}
