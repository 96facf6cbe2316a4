// Accessories: sample changer, multiplexer, cover switch and accessory status.

#include "libs/orvex/frame.h"

using namespace orvex;

namespace {

// Except for the fixed table, which is answered without the link, calls here stop early when the
// status already marks the link as lost. They then send a command and take the reply in strict
// order: count, data, status. Plain parameter commands go through runSimpleCommand, while replies
// with data are read through a Frame made for that call.
constexpr int32_t kAccessoryInfo[20] = {0,   0, 1, 1, 0, 0, 1, 1, 2, 1,
                                        123, 0, 0, 0, 0, 1, 2, 3, 4, 5};

}  // namespace

extern "C" {

int32_t ACC_GetAccessoryInfo(int32_t unused1, int32_t unused2, OrvexAccessoryInfo* info) {
  if (!info) return 0;
  for (int i = 0; i < 20; ++i) info->Values[i] = kAccessoryInfo[i];
  return 1;
}

int16_t ACC_Status(int32_t handle, int32_t unit, int32_t unused, int32_t* values,
                   OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  int32_t count = 0;
  if (!f.sendCommand(unit, 222) || !f.receiveWord(&count)) return failed(status);
  if (count != 3) return 0;
  if (!f.receiveWords(3, values) || !f.receiveStatus(status)) return failed(status);
  return 1;
}

int16_t ACC_Changer(int32_t handle, int32_t unit, int32_t n, const int32_t* words,
                    OrvexStatus* status) {
  if (linkLost(status)) return 0;
  // A null array is accepted when n is 0, because a command without words needs none.
  if (n < 0 || (n > 0 && !words)) {  // nothing sensible to send
    *status = kBadAddress;
    // The return value is 1 although nothing was sent, so a caller has to look at the status too.
    return 1;
  }
  return runSimpleCommand(handle, unit, 208, words, n, status);
}

int16_t ACC_Acknowledge(int32_t handle, int32_t unit, int32_t unused, int32_t* words,
                        OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  int32_t count = 0;
  if (!f.sendCommand(unit, 223) || !f.receiveWord(&count) ||
      !f.receiveWordsBounded(count, words ? int32_t(ORVEX_ACK_WORDS) : 0, words) ||
      !f.receiveStatus(status))
    return failed(status);
  return 1;
}

int16_t ACC_MUX(int32_t handle, int32_t unit, int16_t channel, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  const int32_t first[2] = {4, channel}, second[2] = {7, channel};
  // The second command goes out only after the first returned 1. Channel 3 sends {4, 3} and then
  // {7, 3}.
  if (runSimpleCommand(handle, unit, 64, first, 2, status) != 1) return 0;
  return runSimpleCommand(handle, unit, 64, second, 2, status);
}

int32_t ACC_CoverClosed(int32_t handle, int32_t unit, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  int32_t count = 0, word = 0;
  if (!f.sendCommand(unit, 33) || !f.receiveWord(&count)) {
    failed(status);
    return 0;
  }
  if (count != 1) return 0;  // the input word cannot be read
  if (!f.receiveWord(&word) || !f.receiveStatus(status)) {
    failed(status);
    return 0;
  }
  // A clear bit 4 means closed: 0x0F gives 1, 0x10 gives 0. A failed exchange also returns 0, so
  // the status tells the two apart.
  return (word & 0x10) == 0 ? 1 : 0;
}

}  // extern "C"
