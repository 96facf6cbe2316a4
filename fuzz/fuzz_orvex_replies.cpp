// Arbitrary reply bytes played into every export of the diode-array driver that reads a reply:
// no crash, no write past the caller's areas (guard words around each), no hang.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "libs/orvex/frame.h"
#include "libs/orvex/orvex.h"

namespace {

// The input is one stream of reply bytes shared by all the calls below; gPos only moves forward
// while an input runs.
const uint8_t* gData = nullptr;
size_t gSize = 0, gPos = 0;

// Hands out the next bytes of the input, fewer than asked when it runs short: with 10 left, a
// request for 16 gets 10 and the next one gets 0. A count of zero or below returns first, since a
// negative one would become a huge size_t.
int32_t readReply(int32_t, void* area, int32_t count, int32_t) {
  if (count <= 0) return 0;
  const size_t n = std::min(gSize - gPos, size_t(count));
  std::memcpy(area, gData + gPos, n);
  gPos += n;
  return int32_t(n);
}
// Drops the bytes and gives the same result for any count, so the course of a call depends on the
// replies alone.
int32_t writeAll(int32_t, const void*, int32_t, int32_t) {
  return 1;
}
int32_t one(int32_t) {
  return 1;
}
// Bitwise CRC-16 with polynomial 0x1021, start value 0xFFFF, high bit first and no final
// inversion; the text 123456789 gives 0x29B1. The result lies in 0 to 65535, so it is never
// negative as an int32_t.
int32_t crc(const void* data, int32_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint16_t c = 0xFFFF;
  for (int32_t i = 0; i < count; ++i) {
    c ^= uint16_t(p[i]) << 8;
    for (int b = 0; b < 8; ++b) c = (c & 0x8000) ? uint16_t(c << 1 ^ 0x1021) : uint16_t(c << 1);
  }
  return c;
}
int32_t findCode(int32_t, int32_t, int32_t* code) {
  *code = -70;
  return 1;
}
// The literal lives as long as the process, so a caller may keep the pointer.
const char* info(int32_t) {
  return "fuzz";
}

constexpr uint32_t kGuard = 0xC0FFEE11u;

// A caller's area with guard words on both sides.
template <size_t N>
struct Guarded {
  uint32_t before = kGuard;
  // The 8-byte alignment lets the area be cast to the structures and number types the exports
  // fill. When N is a multiple of 4, the word after follows the last byte directly, so a write one
  // element too far changes it.
  alignas(8) uint8_t bytes[N] = {};
  uint32_t after = kGuard;
  void* data() { return bytes; }
  void check() const {
    if (before != kGuard || after != kGuard) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The link functions are installed once and read gData, gSize and gPos at each call, so a new
  // input only has to reset those three.
  static const bool installed = [] {
    orvex::LinkFunctions& f = orvex::link();
    f.read = readReply;
    f.write = writeAll;
    f.reset = one;
    f.setProtocol = one;
    f.crc16 = crc;
    f.findTpType = findCode;
    f.getInfo = info;
    // Waits return at once, so retries in the driver cost no real time.
    orvex::sleeper() = [](int32_t) {};
    return true;
  }();
  (void)installed;
  gData = data;
  gSize = size;
  gPos = 0;

  // Sizes are in bytes, hence the factor 4 for 4-byte values. The areas are locals, so each input
  // starts with zeroed bytes and fresh guard words.
  Guarded<ORVEX_MAX_VALUES * 4> values;
  Guarded<ORVEX_EXTRA_BLOCK> extra;
  Guarded<sizeof(OrvexHardwareInfo)> hw;
  Guarded<64> text;
  Guarded<ORVEX_ACK_WORDS * 4> words;
  Guarded<96 * 4> chrWords;
  Guarded<sizeof(InstrumentProbe)> probe;
  int16_t s16 = 0, s16b = 0;
  int32_t i32 = 0, i32b = 0, i32c = 0;
  Guarded<ORVEX_MAX_TRACES * 4> keyArea, pointArea;
  auto* keys = static_cast<int32_t*>(keyArea.data());
  auto* points = static_cast<int32_t*>(pointArea.data());
  float f1 = 0, f2 = 0;
  double ms = 0;
  OrvexSpectrumInfo spectrumInfo{};
  const OrvexRecSpecRequest request{0, 0, 1024};
  OrvexSpecPara spec{};
  OrvexTriggerPara trigger{};
  OrvexFlashPara flash{};
  OrvexRecInfo recInfo{};
  OrvexSamplePara sample{};
  OrvexStatus st = 0;
  const OrvexSpecPara exPara{1.0f, 1, 0, 0, 1024, 1};

  // Each export starts from a clear status word, so that all of them read.
#define RUN(call) \
  st = 0;         \
  call;
  // The order of the calls matters: each export reads on from where the one before stopped, so
  // adding, removing or moving a call changes which bytes the later ones see for the same input.
  RUN(SPC_InitSpecPipe(1, 1, 0, 0, 0, 20, nullptr));
  RUN(SPC_FindInstrument(1, 0, static_cast<InstrumentProbe*>(probe.data())));
  RUN(SPC_GetHardwareInfo(1, 0, static_cast<OrvexHardwareInfo*>(hw.data()), &st));
  RUN(SPC_GetVersionStr(1, 0, static_cast<char*>(text.data()), &st));
  RUN(SPC_GetSpecPara(1, 0, &spec, &st));
  RUN(SPC_GetTriggerPara(1, 0, &trigger, &st));
  RUN(SPC_GetReferenceBuffer(1, 0, keys, &st));
  RUN(SPC_DIORead(1, 0, &s16, &s16b, &st));
  RUN(SPC_DACRead(1, 0, &f1, &f2, &st));
  RUN(SPC_GetMPC(1, 0, &i32, &st));
  RUN(SPC_GetFlashPara(1, 0, &flash, &st));
  RUN(T8_HandleFastScan(1, 0, &s16, &i32, &st));
  RUN(T8_GetRecInfo(1, 0, &recInfo, &st));
  RUN(T8_GetRecSpec(1, 0, 0, &request, &s16, values.data(), &s16b, &spectrumInfo, extra.data(),
                    &st));
  RUN(T8_GetRecVersionString(1, 0, static_cast<char*>(text.data()), &st));
  RUN(SPC_GetSpec(1, 0, 0, &s16, values.data(), &s16b, &i32, &i32b, &i32c, &ms, &st));
  RUN(SPC_GetSpecEx(1, 0, 0, exPara, &s16, values.data(), &s16b, &spectrumInfo, &st));
  // The spectrum area serves again for integer results; 16-bit values need only half of it.
  RUN(SPC_GetADData(1, 0, 0, &s16, static_cast<int32_t*>(values.data()), &s16b, &i32, &ms, &st));
  RUN(SPC_GetAD16Data(1, 0, 0, &s16, static_cast<int16_t*>(values.data()), &s16b, &i32, &ms, &st));
  RUN(SPC_GetScan(1, 0, 0, &s16, static_cast<int32_t*>(values.data()), &s16b, &i32, &ms, &st));
  RUN(SPC_StopScan(1, 0, &s16, static_cast<int32_t*>(values.data()), &s16b, &i32, &ms, &st));
  RUN(CHR_GetSamplePara(1, 0, &sample, &st));
  RUN(CHR_GetChrPara(1, 0, static_cast<int32_t*>(chrWords.data()), &s16, &st));
  RUN(CHR_GetChr(1, 0, 1, &i32, keys, points, &st));
  // The key is whatever the calls before left in keys[0], so it may be one the driver does not
  // know. These two take no status word and stand outside RUN.
  CHR_GetChrTimeData(keys[0]);
  CHR_GetChrChromData(keys[0]);
  RUN(CHR_GetSpec(1, 0, 0, &s16, values.data(), 0, &spectrumInfo, &st));
  RUN(CHR_ReadEeprom(1, 0, static_cast<char*>(text.data()), &st));
  // Sends back the text area as the read above left it.
  RUN(CHR_WriteEeprom(1, 0, static_cast<const char*>(text.data()), &s16, &st));
  RUN(CHR_GetBufferInfo(1, 0, keys, &st));
  RUN(CHR_GetChromrecVersionString(1, 0, static_cast<char*>(text.data()), &st));
  RUN(CHR_GetLambdas(1, 0, values.data(), &i32, &st));
  RUN(ACC_Status(1, 0, 0, keys, &st));
  RUN(ACC_Acknowledge(1, 0, 0, static_cast<int32_t*>(words.data()), &st));
  RUN(ACC_CoverClosed(1, 0, &st));
#undef RUN
  // The guards are looked at once, after the last call: an abort tells which area was overrun, not
  // which export did it.
  values.check();
  extra.check();
  hw.check();
  text.check();
  words.check();
  chrWords.check();
  probe.check();
  keyArea.check();
  pointArea.check();
  return 0;
}
