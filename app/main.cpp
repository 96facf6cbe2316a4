#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/board_back_end.h"
#include "app/instrument_bench.h"
#include "app/sim_bench.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "app/ui/window_handlers.h"
#include "core/ui/dialog_helpers.h"
#include "platform/msgbox.h"
#include "platform/ui/msgbox_widget.h"
#include "platform/ui/program_application.h"

namespace {

// Start-up (the settings, a file named on the command line) has ended.
bool gStarted = false;

// FLUXORA_TEST_AUTOCLOSE_MS, read only for the program's own end-to-end tests: message boxes
// print their text to standard error and take their default answer, and every that many
// milliseconds the open modal dialog is cancelled, or else, once start-up has ended, the main
// window is closed (on a busy machine start-up may take longer than the interval: a file named
// on the command line is loaded whole first).
void installTestAutoClose() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("FLUXORA_TEST_AUTOCLOSE_MS", &ok);
  if (!ok || ms <= 0) return;
  platform::SetMsgHandler([](const platform::MsgRequest& r) {
    std::fprintf(stderr, "message box [%s] %s\n", r.title.c_str(), r.text.c_str());
    return platform::DefaultAnswer(r);
  });
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
    } else if (app::startMDI* window = app::startMDI::instance(); window && gStarted) {
      window->close();
    }
  });
  timer->start(ms);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit fails with EFBIG, which the writers report with the file
  // and keep the old one; the signal's default would end the program with every unsaved trace.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::ProgramApplication application(argc, argv);
  QApplication::setApplicationName("fluxora");
  QApplication::setQuitOnLastWindowClosed(false);
  platform::InstallWidgetMsgHandler();
  app::InstallBoardBackEnd();
  app::InstrumentBench bench;
  app::InstallWindowHandlers(bench);
  installTestAutoClose();
  // The arguments as the system handed them (Qt's own options taken out): bytes, since a path
  // is the bytes of its names whatever their encoding.
  const std::vector<std::string> arguments(argv, argv + argc);
  if (!app::StartProgram(bench, arguments)) {
    app::EndSession();
    return 0;
  }
  // A main window closed while start-up still ran (its events are processed on the way) has
  // already asked the event loop to end, before that loop existed: there is nothing to run.
  gStarted = true;
  const app::startMDI* window = app::startMDI::instance();
  const int code = window && window->isUnloaded() ? 0 : QApplication::exec();
  app::EndSession();
  app::StopSimBench();
  return code;
}
