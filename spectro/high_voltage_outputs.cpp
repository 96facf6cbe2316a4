#include "spectro/high_voltage_outputs.h"

#include "platform/board.h"

namespace spectro {
namespace {

platform::BoardStatus writeOutput(const char* channel, double hv) {
  platform::AnalogOutputPoint& output = platform::BoardInUse().analogOutputPoint();
  output.setChannels(channel);
  return output.write(hv * 10 / 1000);
}

}  // namespace

platform::BoardStatus SetHighVoltageSet1(double hv) {
  return writeOutput("0", hv);
}

platform::BoardStatus SetHighVoltageSet2(double hv) {
  return writeOutput("1", hv);
}

}  // namespace spectro
