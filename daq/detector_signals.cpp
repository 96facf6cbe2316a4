/*
 * Turns the ticked boxes of a set-up form and the detector sets found into the list of board
 * inputs to read, in the order the rules below run.
 */
#include "daq/detector_signals.h"

#include "daq/setup_form.h"

namespace daq {

void BuildSignalList(const AcquisitionSetupForm& form, std::array<std::int16_t, 9>& list,
                     std::int16_t& count, std::int16_t mode1,
                     const spectro::DekSetPresence& detectorSets) {
  const spectro::DekSetPresence& dek = detectorSets;
  count = 0;
  // Code 6 can be asked for twice, so the list built so far is searched first.
  auto append = [&](std::int16_t code) {
    for (int i = 1; i <= count; ++i) {
      if (list[static_cast<std::size_t>(i)] == code) return;
    }
    if (count < 8) list[static_cast<std::size_t>(++count)] = code;
  };
  if (form.CN[1].Value) append(dek.Dek450OnSet1 ? 1 : 4);
  if ((form.cRef[1].Value && dek.Dek250OnSet1) || (form.cRef[2].Value && dek.Dek250OnSet2)) {
    append(6);
  }
  if (dek.Dek450OnSet1) {
    if (mode1 == 4 || mode1 == 5 || mode1 == 8) {
      append(2);
    } else if (form.cRef[1].Value) {
      append(6);
    }
  }
  // When this branch is taken, CN(4) is not looked at.
  if (form.CN[3].Value && dek.Dek250OnSet2) {
    append(3);
  } else {
    if (form.CN[3].Value) append(7);
    if (form.CN[4].Value) append(8);
  }
}

}  // namespace daq
