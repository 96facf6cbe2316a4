#pragma once
// The measurement records that the J-810 sends during a kinetics run without the board, turned
// into points of the kinetics window's curves. The serial link hands over the text in pieces as
// it arrives; a record is complete at its carriage return, and a record split between two
// pieces is completed by the next one.
//
// Records: "W" a data point (hexadecimal fields: 0-based point number, CD, DC, HT, divisor),
// "Z" the end of the shot ("00" normal, anything else an error), "Y" the trigger was seen.
// A record shorter than four characters (its CR included) is dropped, and so is a "W" record
// whose point number, CD or DC is missing or unreadable, or whose point lies outside the curve.

#include <cstdint>
#include <string>
#include <string_view>

#include "acq/daq_names.h"
#include "daq/kinetics_setup.h"
#include "data/plot_set.h"

namespace acq {

enum class J810ShotEnd { None, Normal, Error };

// What the records of one reception did.
struct J810Reception {
  bool PointStored = false;  // a "W" record stored its point
  bool TriggerSeen = false;  // a "Y" record came while the set-up waits for a trigger
  J810ShotEnd End = J810ShotEnd::None;
  std::int32_t Dropped = 0;  // records dropped as unreadable
};

// The Y of one J-810 data point: in CD mode (mode1 4) the CD of the CD and DC readings, else the
// DC reading in volts (/ 16384). cd, dc and divisor are the record's raw fields.
double J810PointValue(float cd, float dc, float divisor, std::int16_t mode1);

// Appends `received` to `pending` and consumes its complete records, up to and including the
// first "Z". Each data point goes to channel 1's curve in CD mode, else to channel 2's, at
// its point number + 1, which becomes k.NextPoint (the index stored last). Text after the last
// carriage return, and after a "Z", stays in `pending`.
J810Reception ConsumeJ810Records(std::string& pending, std::string_view received,
                                 KineticsAcquisition& k, data::PlotSet& set);

}  // namespace acq
