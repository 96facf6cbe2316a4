#pragma once
// The live V0 and G-factor search of an acquisition set-up dialog on its widgets: the set's
// "&Find"/"&Stop" buttons, its level and G boxes, the dialog's OK and Cancel (disabled while a
// search runs), the button colour of a running search and the dialog's 500 ms timer.
// The dialog names its widgets as setup_form_widgets.h says; the search itself is
// daq::LiveReferenceSearch.

#include <QObject>
#include <cstdint>

#include "daq/live_reference_search.h"
#include "daq/ui/signal_set_controls.h"

class QTimer;
class QWidget;

namespace daq {

class LiveReferenceSearchControls : public QObject {
 public:
  // dialog: the set-up dialog, parent of these controls, with its signal sets' widgets `sets`;
  // form: its controls' state, which the search reads from the widgets and shows back. bOK and
  // bCancel are disabled while a search runs; timer runs with it and its ticks call tick().
  LiveReferenceSearchControls(QWidget& dialog, const SignalSetControls& sets,
                              AcquisitionSetupForm& form, QPushButton& bOK, QPushButton& bCancel,
                              QTimer& timer);

  // A press of set `set`'s V0 or G button.
  void press(int set, LiveReferenceSearch::Kind kind);
  // One timer tick: the running mean in the set's boxes, read from the board's single-point
  // inputs for the devices of `installed` and the detector sets the drivers found.
  void tick(platform::AnalogInputPoint& inputs, std::int16_t displaymode,
            std::int16_t displaymode2, const core::Installation& installed,
            const spectro::DekSetPresence& detectorSets);

  bool running() const { return search_.running(); }

 private:
  QWidget& dialog_;
  const SignalSetControls& sets_;
  AcquisitionSetupForm& form_;
  QPushButton& bOK_;
  QPushButton& bCancel_;
  QTimer& timer_;
  LiveReferenceSearch search_;
};

}  // namespace daq
