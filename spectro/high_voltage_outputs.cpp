/*
 * Both setters share one helper, which selects the output channel, writes the scaled voltage and
 * hands back the board's status.
 */
#include "spectro/high_voltage_outputs.h"

#include "platform/board.h"

namespace spectro {
namespace {

platform::BoardStatus writeOutput(platform::Board& board, const char* channel, double hv) {
  platform::AnalogOutputPoint& output = board.analogOutputPoint();
  output.setChannels(channel);
  // Multiplies before dividing: 650 V becomes 6500 / 1000 = 6.5 V.
  return output.write(hv * 10 / 1000);
}

}  // namespace

platform::BoardStatus SetHighVoltageSet1(platform::Board& board, double hv) {
  return writeOutput(board, "0", hv);
}

platform::BoardStatus SetHighVoltageSet2(platform::Board& board, double hv) {
  return writeOutput(board, "1", hv);
}

}  // namespace spectro
