#pragma once
// The number a phase cell holds, read one way by everything that reads a cell: the editors'
// read-outs, the locked durations, the compiler and the drive sequence. What the editor shows is
// what the controller gets.

#include <cstdint>
#include <string_view>

namespace ucn {

// The leading number of a cell: blanks before it skipped, an optional sign, digits with "." or ","
// as the decimal mark, an optional exponent. The number ends at the first character that cannot
// continue it, a blank included ("1 5" holds 1, not 15); a cell that starts with no number holds
// 0; a number beyond the range of a double reads as the largest of its sign.
double PhaseCellValue(std::string_view cell);

// That number rounded to the nearest whole number (halves to the even one), within 32 bits.
std::int32_t RoundedPhaseCell(std::string_view cell);

}  // namespace ucn
