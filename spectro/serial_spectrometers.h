#pragma once
// What the main window calls of the serial spectrometer links (ZEL-250, J-810): the parsers of
// their replies on MSComm and the J-810's measurement command.

namespace spectro {

// Read and clear MSComm's input buffer, judge the reply against gSerialExpectedReply and set
// gSerialReply and gSerialStatus (1 accepted, 2 bad reply).
void ParseZel250Reply();
void ParseJ810Reply();

// Sends the J-810 measurement command "JS".
void StartJ810Measurement();

}  // namespace spectro
