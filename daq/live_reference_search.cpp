/*
 * Runs the Find and Stop buttons of the reference search on the dialog's control state. press
 * takes the button's caption as the switch between starting and stopping, so showSearching has to
 * keep captions in step with kind_. While a search runs, tick hands the boxes of the recorded set
 * to ShowLiveReference.
 */
#include "daq/live_reference_search.h"

#include <algorithm>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "daq/calibration.h"
#include "daq/daq_state.h"
#include "daq/live_reference.h"
#include "spectro/spectro_state.h"

namespace daq {

namespace {

// The buttons and frames of set s while a search of the given kind runs or after it ended.
void showSearching(AcquisitionSetupForm& form, int s, bool searching, bool g) {
  const auto k = static_cast<std::size_t>(s);
  // 3 - s is the other set: 2 for set 1 and 1 for set 2.
  form.SetFrame[static_cast<std::size_t>(3 - s)].Enabled = !searching;
  if (g) {
    form.RunI0[k].Enabled = !searching;
    form.RunG[k].Caption = searching ? kLiveSearchStop : kLiveSearchFind;
  } else {
    form.RunG[k].Enabled = !searching;
    form.RunI0[k].Caption = searching ? kLiveSearchStop : kLiveSearchFind;
  }
}

}  // namespace

bool LiveReferenceSearch::press(AcquisitionSetupForm& form, int set, Kind kind) {
  if (set < 1 || set > 2 || kind == Kind::None) return running();
  const auto k = static_cast<std::size_t>(set);
  const bool g = kind == Kind::G;
  const ControlState& button = g ? form.RunG[k] : form.RunI0[k];
  if (button.Caption == kLiveSearchFind) {
    set_ = set;
    kind_ = kind;
    showSearching(form, set, true, g);
    // The CD display of the search reads the range chosen in the list.
    const int row = form.Listgaincd[k].ListIndex;
    // List rows count from 0 and GainIndex from 1, so row 2 selects range 3. With no row chosen
    // the range stays as it was.
    if (!g && row >= 0) {
      gCdCalibration.GainIndex =
          static_cast<std::int16_t>(std::clamp<int>(row + 1, 1, kCdGainCount));
    }
  } else {
    kind_ = Kind::None;
    showSearching(form, set, false, g);
    if (g) {
      // The factor the search showed last is the one kept.
      spectro::gChannelReferences.G = static_cast<float>(core::TypedValue(form.TextG[k].Text));
    }
  }
  // Done on both start and stop, so that no reading of an earlier search weighs in the next one.
  ResetLiveMean();
  return running();
}

void LiveReferenceSearch::tick(AcquisitionSetupForm& form, platform::AnalogInputPoint& input,
                               std::int16_t displaymode, std::int16_t displaymode2,
                               const core::Installation& installed,
                               const spectro::DekSetPresence& detectorSets) const {
  if (!running()) return;
  const auto k = static_cast<std::size_t>(set_);
  // Without a selection the type falls back to fluorescence, for which only a G search shows
  // anything.
  const std::int16_t mode = form.ComboMode[k].selectedData().value_or(kSignalFluorescence);
  ShowLiveReference(input, static_cast<std::int16_t>(set_), form.cRef[k], form.TextI0[k],
                    form.Text2I0[k], form.TextG[k], mode, set_ == 1 ? displaymode : displaymode2,
                    kind_ == Kind::G ? core::kTrue : core::kFalse, installed, detectorSets);
}

}  // namespace daq
