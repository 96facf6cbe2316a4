#pragma once
// Numbers typed into dialog boxes (the fields of data files are read by ReadDataNumber): the
// longest leading part of the text that forms a number gives the value, "." being the decimal
// mark whatever the locale. They are read by the one reading of numbers
// (data::ReadLeadingNumber) in its typed form.

#include <string_view>

namespace data {

// Blanks, tabs and line feeds before the number are skipped; once the number has begun, any
// other character ends it, a blank or tab included, so that the digits of a following field are
// never glued onto it. A number is an optional sign, digits with at most one ".", and an
// optional exponent introduced by E or D; "&H" and "&O" read hexadecimal and octal integers
// (four digits at most give a 16-bit value, as typed constants do). A text without a number
// reads 0. False, with value 0, when the number is one the form cannot hold: beyond the range of
// a double, or a "&H" or "&O" number beyond 32 bits.
bool ReadTypedNumber(std::string_view text, double& value);

// The same, a number out of range reading 0.
double TypedNumber(std::string_view text);
// Whether the text begins with a number as ReadTypedNumber reads it (one it cannot hold
// included): false for an empty text, blanks alone or a word, which it reads as 0.
bool BeginsTypedNumber(std::string_view text);

// The number of a box that a check or the narrowing of typed singles (core::TypedSingles) then
// takes: as TypedNumber, but a number the form cannot hold is never 0: a decimal one beyond the
// range of a double reads as an infinity of its sign, a "&H" or "&O" one beyond 32 bits as NaN
// (no number), which they refuse.
double TypedBoxNumber(std::string_view text);

}  // namespace data
