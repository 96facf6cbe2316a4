/*
 * Turns a MainDialog value into a call of the matching routine in gMainWindowServices.
 */
#include "graph/window_services.h"

#include "platform/missing_seam.h"

namespace graph {

void ShowMainDialog(MainDialog dialog) {
  MainWindowServices& s = gMainWindowServices;
  // Each case passes the slot's full name with the slot, so that a report can say which one is
  // empty. There is no default, which lets compilers warn when a new MainDialog value has no case.
  switch (dialog) {
    case MainDialog::TramselImport:
      platform::CallSeam("graph::gMainWindowServices.showTramselImport", s.showTramselImport);
      break;
    case MainDialog::Simulation:
      platform::CallSeam("graph::gMainWindowServices.showSimulation", s.showSimulation);
      break;
    case MainDialog::StoppedFlowConfig:
      platform::CallSeam("graph::gMainWindowServices.showStoppedFlowConfig",
                         s.showStoppedFlowConfig);
      break;
    case MainDialog::PeltierWindow:
      platform::CallSeam("graph::gMainWindowServices.showPeltierWindow", s.showPeltierWindow);
      break;
    case MainDialog::Zel250Window:
      platform::CallSeam("graph::gMainWindowServices.showZel250Window", s.showZel250Window);
      break;
  }
}

}  // namespace graph
