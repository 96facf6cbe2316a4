// Spectrometer parameters, triggers and outputs.

#include <cmath>
#include <initializer_list>

#include "libs/orvex/frame.h"

using namespace orvex;

namespace {

// The braces at the call decide both the words and their count, so an empty list sends a command
// without words. The list's storage lives until the call is over, so its pointer can be passed
// straight on.
int16_t simple(int32_t handle, int32_t unit, int32_t command, std::initializer_list<int32_t> words,
               OrvexStatus* status) {
  if (linkLost(status)) return 0;
  return runSimpleCommand(handle, unit, command, words.begin(), int32_t(words.size()), status);
}

// Expected-count getter: count word, then `expected` words into `out`, then the status word.
// Another count returns 1 at once with nothing more read. `done` tells whether the words came.
int16_t expect(int32_t handle, int32_t unit, int32_t command, int32_t expected, int32_t* out,
               OrvexStatus* status, bool* done) {
  *done = false;
  if (linkLost(status)) return 0;
  Frame f(handle);
  int32_t count = 0;
  if (!f.sendCommand(unit, command) || !f.receiveWord(&count)) return failed(status);
  // A return of 1 does not prove that `out` was filled, which is why callers that unpack words
  // test `done` instead.
  if (count != expected) return 1;
  // The words land in `out` before the status word is read, so a failure at the status word leaves
  // `out` overwritten and `done` false.
  if (!f.receiveWords(expected, out) || !f.receiveStatus(status)) return failed(status);
  *done = true;
  return 1;
}

// Only bits 0 to 15 count. A mask of 0x0C gives 2; an empty mask gives 0, just as bit 0 does.
int32_t lowestBit(int32_t mask) {
  for (int b = 0; b < 16; ++b)
    if (mask & (1 << b)) return b;
  return 0;
}

// A volt is 204.8 codes and 0 V sits at code 2048, the scale that SPC_DACRead turns back. For 5 V
// the first step gives 1024 - 2048 = -1024, which folds to 3072.
int32_t dacCode(float volts) {
  const int32_t code = truncToInt32(double(volts) * 204.8 - 2048);
  // In C++ the remainder of a negative code is negative, so 4096 is added and the remainder taken
  // again to land in 0 to 4095.
  return ((code % 4096) + 4096) % 4096;
}

}  // namespace

extern "C" {

int16_t SPC_SetSpecPara(int32_t handle, int32_t unit, const OrvexSpecPara* p, OrvexStatus* status) {
  // The word is sent in microseconds: 2.5 ms becomes 2500.
  const int32_t us = truncToInt32(double(p->IntegrationMs) * 1000.0);
  return simple(handle, unit, 16,
                {us, p->SpecWord2, p->SpecWord3, p->FirstPixel, p->PixelCount, p->SpecWord6},
                status);
}

int16_t SPC_GetSpecPara(int32_t handle, int32_t unit, OrvexSpecPara* p, OrvexStatus* status) {
  int32_t w[6];
  bool done;
  const int16_t r = expect(handle, unit, 32, 6, w, status, &done);
  // Without all six words and the status word, p keeps what the caller had in it, even when the
  // return value is 1.
  if (done) {
    p->IntegrationMs = float(w[0] / 1000.0);
    p->SpecWord2 = w[1];
    p->SpecWord3 = w[2];
    p->FirstPixel = w[3];
    p->PixelCount = w[4];
    p->SpecWord6 = w[5];
  }
  return r;
}

int16_t SPC_SetTriggerPara(int32_t handle, int32_t unit, const OrvexTriggerPara* p,
                           OrvexStatus* status) {
  // A tick is 1/15625 s, or 64 microseconds: 0.5 s is 7812.5 ticks, sent as 7812, which
  // SPC_GetTriggerPara reads back as 0.499968 s.
  const int32_t ticks = truncToInt32(double(p->DelaySeconds) * 15625.0);
  return simple(handle, unit, 18, {p->TriggerMode, p->TriggerLine, p->TriggerWord3, ticks}, status);
}

int16_t SPC_GetTriggerPara(int32_t handle, int32_t unit, OrvexTriggerPara* p, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  // A count of 6 leaves two words, 8 bytes, to drop before the status word. The words wait in w
  // until the status word is in, so a failure leaves p unchanged.
  int32_t count = 0, w[4];
  // Four words whatever the count says; any further ones are dropped.
  if (!f.sendCommand(unit, 34) || !f.receiveWord(&count) || !f.receiveWords(4, w) ||
      !f.drop(count > 4 ? int64_t(count - 4) * 4 : 0) || !f.receiveStatus(status))
    return failed(status);
  p->TriggerMode = w[0];
  p->TriggerLine = w[1];
  p->TriggerWord3 = w[2];
  p->DelaySeconds = float(w[3] * 0.000064);
  return 1;
}

int16_t SPC_Shutter(int32_t handle, int32_t unit, int16_t state, int16_t line,
                    OrvexStatus* status) {
  // The line is sent before the state, the reverse of the parameter order.
  return simple(handle, unit, 64, {line, state}, status);
}

int16_t SPC_Trigger(int32_t handle, int32_t unit, OrvexStatus* status) {
  return simple(handle, unit, 161, {}, status);
}

int16_t SPC_ResetDark(int32_t handle, int32_t unit, OrvexStatus* status) {
  return simple(handle, unit, 176, {}, status);
}

int16_t SPC_SetReferenceBuffer(int32_t handle, int32_t unit, int16_t value, OrvexStatus* status) {
  return simple(handle, unit, 19, {value}, status);
}

int16_t SPC_GetReferenceBuffer(int32_t handle, int32_t unit, int32_t* values, OrvexStatus* status) {
  bool done;
  // The two words go directly into the caller's array, which needs room for both.
  return expect(handle, unit, 35, 2, values, status, &done);
}

int16_t SPC_SetReferSpec(int32_t handle, int32_t unit, int16_t slot, int16_t count,
                         const int32_t* values, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  // `values` must hold `count` words; the count is sent ahead of them, after the slot.
  if (!f.sendCommand(unit, 177) || !f.sendWord(slot) || !f.sendWord(count) ||
      !f.sendWords(count, values) || !f.receiveStatus(status))
    return failed(status);
  return 1;
}

int16_t SPC_DIOWrite(int32_t handle, int32_t unit, int16_t value, OrvexStatus* status) {
  return simple(handle, unit, 17, {value}, status);
}

int16_t SPC_DIORead(int32_t handle, int32_t unit, int16_t* first, int16_t* second,
                    OrvexStatus* status) {
  int32_t w = 0;
  bool done;
  const int16_t r = expect(handle, unit, 33, 1, &w, status, &done);
  if (done) {
    *first = int16_t(uint32_t(w) >> 16);
    *second = int16_t(uint32_t(w) & 0xFFFF);
  }
  return r;
}

int16_t SPC_DACWrite(int32_t handle, int32_t unit, float volts1, float volts2,
                     OrvexStatus* status) {
  // The first output takes the low half of the word and the second the high half: 0 V and 5 V give
  // 0x0C000800.
  const int32_t word = int32_t(uint32_t(dacCode(volts1)) | uint32_t(dacCode(volts2)) << 16);
  return simple(handle, unit, 20, {word}, status);
}

int16_t SPC_DACRead(int32_t handle, int32_t unit, float* volts1, float* volts2,
                    OrvexStatus* status) {
  int32_t w = 0;
  bool done;
  const int16_t r = expect(handle, unit, 36, 1, &w, status, &done);
  // Each half carries a 12-bit code, so the bits above it are masked off. One code is 1/204.8 V:
  // 3072 gives 1024 * 0.0048828125 = 5 V.
  if (done) {
    *volts1 = float((int32_t(w & 0xFFF) - 2048) * 0.0048828125);
    *volts2 = float((int32_t((uint32_t(w) >> 16) & 0xFFF) - 2048) * 0.0048828125);
  }
  return r;
}

int16_t SPC_SetMPC(int32_t handle, int32_t unit, int32_t value, OrvexStatus* status) {
  return simple(handle, unit, 21, {value}, status);
}

int16_t SPC_GetMPC(int32_t handle, int32_t unit, int32_t* value, OrvexStatus* status) {
  bool done;
  return expect(handle, unit, 37, 1, value, status, &done);
}

int16_t SPC_SetFlashPara(int32_t handle, int32_t unit, const OrvexFlashPara* p,
                         OrvexStatus* status) {
  return simple(handle, unit, 27, {p->FlashWord1, p->FlashWord2, p->FlashWord3}, status);
}

int16_t SPC_GetFlashPara(int32_t handle, int32_t unit, OrvexFlashPara* p, OrvexStatus* status) {
  int32_t w[3];
  bool done;
  const int16_t r = expect(handle, unit, 43, 3, w, status, &done);
  if (done) {
    p->FlashWord1 = w[0];
    // The second and third words arrive as bit masks and are handed out as bit numbers: 0x08
    // becomes 3.
    p->FlashWord2 = lowestBit(w[1]);
    p->FlashWord3 = lowestBit(w[2]);
  }
  return r;
}

int16_t SPC_SetAD16Mode(int32_t handle, int32_t unit, int32_t on, OrvexStatus* status) {
  // Only exactly 1 sends 1; other nonzero values such as 2 or -1 send 0.
  return simple(handle, unit, 203, {on == 1 ? 1 : 0}, status);
}

int16_t SPC_SetResetMode(int32_t handle, int32_t unit, int32_t on, OrvexStatus* status) {
  return simple(handle, unit, 202, {on == 1 ? 1 : 0}, status);
}

}  // extern "C"
