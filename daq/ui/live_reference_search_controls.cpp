/*
 * Connects the search for reference levels and G factors to the dialog's widgets. A press carries
 * the widget state into the form, lets the search start or stop on it, and shows the result with
 * the matching buttons and timer; each tick then refreshes the level and G boxes.
 */
#include "daq/ui/live_reference_search_controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/ui/control_colors.h"
#include "daq/daq_board.h"
#include "daq/setup_form.h"
#include "daq/ui/setup_form_widgets.h"
#include "platform/text_codec.h"

namespace daq {

namespace {

constexpr std::int32_t kSearchColor = 8421631;  // 0x8080FF
constexpr std::int32_t kIdleColor = 14737632;   // 0xE0E0E0

}  // namespace

// Keeps references only, so the sets, form, buttons and timer must outlive this object. No signals
// are connected here: the owner has to route button clicks to press() and timer timeouts to
// tick().
LiveReferenceSearchControls::LiveReferenceSearchControls(QWidget& dialog,
                                                         const SignalSetControls& sets,
                                                         AcquisitionSetupForm& form,
                                                         QPushButton& bOK, QPushButton& bCancel,
                                                         QTimer& timer)
    : QObject(&dialog),
      dialog_(dialog),
      sets_(sets),
      form_(form),
      bOK_(bOK),
      bCancel_(bCancel),
      timer_(timer) {}

void LiveReferenceSearchControls::press(int set, LiveReferenceSearch::Kind kind) {
  if (set < 1 || set > 2) return;
  // The widgets are read before the form is shown again below; otherwise text typed since the last
  // read would be replaced by the form's older state.
  ReadSetupFormState(dialog_, form_);
  const bool searching = search_.press(form_, set, kind);
  ShowSetupFormState(form_, dialog_);
  bOK_.setEnabled(!searching);
  bCancel_.setEnabled(!searching);
  const auto k = static_cast<std::size_t>(set);
  core::SetBackColor(kind == LiveReferenceSearch::Kind::G ? sets_.RunG[k] : sets_.RunI0[k],
                     searching ? kSearchColor : kIdleColor);
  if (searching) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

void LiveReferenceSearchControls::tick(platform::AnalogInputPoint& inputs,
                                       std::int16_t displaymode, std::int16_t displaymode2,
                                       const core::Installation& installed,
                                       const spectro::DekSetPresence& detectorSets) {
  // A tick arriving while no search runs must leave the boxes alone, and search_.set() is used as
  // an index further down.
  if (!search_.running()) return;
  ReadSetupFormState(dialog_, form_);
  search_.tick(form_, inputs, displaymode, displaymode2, installed, detectorSets);
  const auto k = static_cast<std::size_t>(search_.set());
  // Just these three boxes are written, so a tick does not refill the lists or reset the dialog's
  // other controls.
  sets_.TextI0[k]->setText(platform::FromCp1252(form_.TextI0[k].Text));
  sets_.Text2I0[k]->setText(platform::FromCp1252(form_.Text2I0[k].Text));
  sets_.TextG[k]->setText(platform::FromCp1252(form_.TextG[k].Text));
}

}  // namespace daq
