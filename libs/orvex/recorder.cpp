// Fast-scan recorder: start a series over several time bases, poll and finish it, read the
// recorder information and fetch the recorded spectra.

#include <algorithm>
#include <cstdlib>

#include "libs/orvex/frame.h"

using namespace orvex;

extern "C" {

int16_t T8_StartFastScan(int32_t handle, int32_t unit, const int32_t* startWords, int32_t* table,
                         int32_t n, int32_t* total, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  // The first n entries become running totals in the caller's own array: 10, 20, 5 turns into 10,
  // 30, 35, and `total` is 35. Passing the same array again would sum the totals once more, so the
  // caller has to refill it first.
  for (int32_t i = 1; i < n; ++i) table[i] += table[i - 1];
  *total = n > 0 ? table[n - 1] : 0;
  // The message is n itself, 2 * n table entries and two start words, so n = 3 makes 9 words. The
  // table must therefore hold 2 * n entries, of which only the first half was summed.
  const int32_t count = 2 * std::max(n, 0) + 3;
  int32_t local[64];
  int32_t* words = local;
  // The local array is enough up to n = 30, which needs 63 words; n = 31 needs 65 and goes to the
  // heap.
  if (count > 64) {
    words = static_cast<int32_t*>(allocator()(size_t(count) * sizeof(int32_t)));
    if (!words) {
      *status = kNoMemory;
      return 1;
    }
  }
  words[0] = n;
  for (int32_t i = 0; i < 2 * n; ++i) words[1 + i] = table[i];
  // Without start words two zeros are sent, so the message keeps its length.
  words[count - 2] = startWords ? startWords[0] : 0;
  words[count - 1] = startWords ? startWords[1] : 0;
  Frame f(handle);
  const bool ok =
      f.sendCommand(unit, 1) && f.sendCountedWords(count, words) && f.receiveStatus(status);
  // The result is held in `ok` so that the block is released on success and failure alike. Memory
  // from allocator() has to be of a kind that std::free accepts.
  if (words != local) std::free(words);
  return ok ? 1 : failed(status);
}

int16_t T8_SetRecPara(int32_t handle, int32_t unit, const OrvexRecPara* para, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  // A null `para` is allowed and sends -1.
  const int32_t word = para ? para->Word : -1;
  return runSimpleCommand(handle, unit, 99, &word, 1, status);
}

int16_t T8_HandleFastScan(int32_t handle, int16_t mode, int16_t* flag, int32_t* spectraTaken,
                          OrvexStatus* status) {
  if (linkLost(status)) return 0;
  // Other modes are turned away before the frame is opened, so nothing is sent for them.
  if (mode != 0 && mode != 1) {
    *status = kBadMode;
    return 0;
  }
  Frame f(handle);
  int32_t running = 0;
  // The request is a single byte without a unit: 2 for mode 0, 3 for mode 1.
  if (!f.sendByte(mode == 0 ? 2 : 3) || !f.receiveWord(spectraTaken) || !f.receiveWord(&running))
    return failed(status);
  *flag = running != 0 ? 1 : 0;
  // `flag` and `spectraTaken` are already stored here, so they may have changed even when this
  // read fails.
  if (!f.receiveStatus(status)) return failed(status);
  return 1;
}

int16_t T8_GetRecInfo(int32_t handle, int32_t unit, OrvexRecInfo* info, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  Frame f(handle);
  int32_t count = 0;
  if (!f.sendCommand(unit, 96) || !f.receiveWord(&count)) return failed(status);
  if (count >= 3) {
    int32_t w[3];
    if (!f.receiveWords(3, w)) return failed(status);
    info->Capacity = w[0];
    info->Recorded = w[1];
    info->RecWord3 = w[2];
  } else {
    info->Capacity = info->Recorded = info->RecWord3 = 0;
  }
  if (!f.receiveStatus(status)) return failed(status);
  return 1;
}

int16_t T8_GetRecSpec(int32_t handle, int32_t unit, int32_t index,
                      const OrvexRecSpecRequest* request, int16_t* valid, void* values,
                      int16_t* word, OrvexSpectrumInfo* info, void* extra, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  const int32_t words[4] = {index, request->RequestWord1, request->FirstPixel, request->PixelCount};
  Frame f(handle);
  int16_t count = 0;
  if (!f.sendCommand(unit, 98) || !f.sendCountedWords(4, words) || !f.receiveShort(&count))
    return failed(status);
  if (count < 0) return 1;
  // No spectrum at this index: the status word follows the count directly, and `values`, `word`
  // and `extra` stay as they were.
  if (count == 0) {
    *valid = 0;
    info->InfoWord1 = info->InfoWord2 = info->InfoWord5 = 0;
    return f.receiveStatus(status) ? 1 : failed(status);
  }
  *valid = 1;
  // Never more than the caller asked for, whatever the instrument announces.
  const int32_t keep = std::clamp(request->PixelCount, 0, int32_t(ORVEX_MAX_VALUES));
  // `skipped` takes two 16-bit fields that are not handed out but must be read to reach the ones
  // behind them.
  int16_t skipped = 0, length = 0;
  int32_t ticks = 0;
  if (!f.receiveWordsBounded(count, values ? keep : 0, values) || !f.receiveShort(&skipped) ||
      !f.receiveWord(&info->InfoWord1) || !f.receiveWord(&info->InfoWord2) ||
      !f.receiveShort(&skipped) || !f.receiveShort(word) || !f.receiveWord(&ticks))
    return failed(status);
  // A tick is 0.064 ms, so 1000 ticks are 64 ms.
  info->TimeMs = ticks * 0.064;
  if (!f.receiveWord(&info->InfoWord5) || !f.receiveShort(&length) ||
      !f.receiveBytesBounded(length, extra ? int32_t(ORVEX_EXTRA_BLOCK) : 0, extra) ||
      !f.receiveStatus(status))
    return failed(status);
  return 1;
}

int16_t T8_GetRecVersionString(int32_t handle, int32_t unused, char* text, OrvexStatus* status) {
  if (linkLost(status)) return 0;
  return readVersionText(handle, 0, 111, text, status);
}

}  // extern "C"
