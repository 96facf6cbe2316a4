#pragma once
// The live V0 and G-factor search of an acquisition set-up dialog on its widgets: the set's
// "&Find"/"&Stop" buttons, its level and G boxes, the dialog's OK and Cancel (disabled while a
// search runs), the button colour of a running search and the dialog's 500 ms timer.
// The dialog names its widgets as setup_form_widgets.h says; the search itself is
// acq::LiveReferenceSearch.

#include <QObject>
#include <array>
#include <cstdint>

#include "acq/live_reference_search.h"

class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace acq {

struct AcquisitionSetupForm;

class LiveReferenceSearchControls : public QObject {
 public:
  // The dialog's widgets; arrays by set 1..2, index 0 unused.
  struct Widgets {
    std::array<QPushButton*, 3> RunI0{};
    std::array<QPushButton*, 3> RunG{};
    std::array<QLineEdit*, 3> TextI0{};
    std::array<QLineEdit*, 3> Text2I0{};
    std::array<QLineEdit*, 3> TextG{};
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;
    QTimer* timer = nullptr;  // started and stopped with the search; its ticks call tick()
  };

  // dialog: the set-up dialog, parent of these controls; form: its controls' state, which the
  // search reads from the widgets and shows back.
  LiveReferenceSearchControls(QWidget& dialog, AcquisitionSetupForm& form, const Widgets& widgets);

  // A press of set `set`'s V0 or G button.
  void press(int set, LiveReferenceSearch::Kind kind);
  // One timer tick: the running mean in the set's boxes.
  void tick(std::int16_t displaymode, std::int16_t displaymode2);

  bool running() const { return search_.running(); }

 private:
  QWidget& dialog_;
  AcquisitionSetupForm& form_;
  Widgets w_;
  LiveReferenceSearch search_;
};

}  // namespace acq
