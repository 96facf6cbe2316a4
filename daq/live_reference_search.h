#pragma once
// The live search of a channel set's reference level (V0) or G factor in the acquisition set-up
// dialogs. A set's "&Find" button starts a search and turns into "&Stop"; while it runs the
// other set's frame and the set's other button are disabled, and each tick shows the running
// mean of the set's inputs in its boxes. Stopping a G search keeps the factor shown as the
// channel references' G.
//
// The search works on the state of the dialog's controls (AcquisitionSetupForm), so it runs
// without a display; LiveReferenceSearchControls (acq/ui) copies that state to the widgets.

#include <cstdint>

#include "daq/setup_form.h"
#include "platform/board.h"

namespace daq {

inline constexpr const char* kLiveSearchFind = "&Find";
inline constexpr const char* kLiveSearchStop = "&Stop";

class LiveReferenceSearch {
 public:
  enum class Kind { None, V0, G };

  // The V0 (kind V0) or G (kind G) button of set `set` (1..2) was pressed: a button showing
  // "&Find" starts that search, one showing "&Stop" ends it. Button captions, the enabled state
  // of the set's other button and of the other set's frame follow in `form`. A V0 search selects
  // the CD range chosen in the set's list. Returns whether a search now runs; a set outside 1..2
  // changes nothing.
  bool press(AcquisitionSetupForm& form, int set, Kind kind);

  // One reading while a search runs: the set's inputs merged into the running mean and shown in
  // its boxes, as the set's signal type and display option (displaymode for set 1,
  // displaymode2 for set 2) and the devices of `installed` with the detector sets found read them.
  // Nothing without a search.
  void tick(AcquisitionSetupForm& form, platform::AnalogInputPoint& input, std::int16_t displaymode,
            std::int16_t displaymode2, const core::Installation& installed,
            const spectro::DekSetPresence& detectorSets) const;

  Kind kind() const { return kind_; }
  int set() const { return set_; }
  bool running() const { return kind_ != Kind::None; }

 private:
  int set_ = 1;
  Kind kind_ = Kind::None;
};

}  // namespace daq
