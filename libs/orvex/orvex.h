/*
 * Declares the driver's C interface: the records, the sizes of the areas that calls fill, and the
 * exported functions. A program opens a link, passes the handle and a unit number to the
 * instrument calls, and carries one status word from call to call. C linkage keeps the exported
 * names plain, which binding by name relies on. Such binding checks no types, so a changed
 * parameter, return width or record field breaks callers without a build error on their side; the
 * C++ checks below guard the record layouts.
 */
#pragma once
// Public interface of liborvex.so, the diode-array spectrometer driver. The program binds these
// functions by name; the records below cross the library boundary with fixed layouts.
//
// Every instrument call takes the link handle first and the caller's status word last, returns
// 1 or 0 (int16_t) and leaves the instrument's status in the word. A result of 1 does not always
// mean the instrument answered: 0x2000 (a null area) and 0x8000 (no working memory) also come
// with 1, so callers test the status word. Once a transfer failed the word holds 0x4000 and every
// later instrument call with that word returns 0 without traffic until the caller clears it.

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
// Keeps these functions exported even when the library is built with hidden symbols as the
// default.
#define ORVEX_API __attribute__((visibility("default")))
#else
#define ORVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Owned by the caller. The driver's own conditions are single bits, so test them with a mask, as
// linkLost does, rather than by equality.
typedef int32_t OrvexStatus;

#pragma pack(push, 4)
// Packing to 4 keeps the size at 260 bytes. Where double is aligned to 8, the compiler would
// otherwise round it up to 264.
typedef struct OrvexHardwareInfo {
  // MakeDetectorStr has names for 0 to 3.
  uint16_t DetectorType;
  // Pixel indexes run from 0 to PixelCount - 1 in the wavelength calculation.
  uint16_t PixelCount;
  uint16_t ConverterKind;
  // 0 means that there is no DAC; 1 to 4 select the channel count and voltage range in the
  // detector text.
  uint16_t DacKind;
  // A bit mask, one bit for each board. Bits 0 to 4 have names, and several may be set together.
  uint16_t DioBoards;
  // 0 is a calibration in terms of the pixel number, 1 in terms of the wavelength. It is passed on
  // as the form argument of the wavelength calculation.
  uint16_t CalibrationForm;
  int32_t Number1;
  int32_t Number2;
  // A day number as JulianToDate takes it, with 0 for 1600-01-01; Date2 has the same form.
  int32_t Date1;
  int32_t Date2;
  // Microseconds, as is the maximum; the detector text divides both by 1000 to show milliseconds.
  uint32_t MinIntegrationUs;
  uint32_t MaxIntegrationUs;
  // Has no counterpart in the instrument's block and is not written by SPC_GetHardwareInfo. It
  // moves Coefficients from offset 36 to 40.
  uint8_t Padding[4];
  // Used in this order as c0, c1 and c2 of SPC_CalcLambdas.
  double Coefficients[3];
  // Copied as raw bytes and may lack a closing NUL, so read it with a limit of 196.
  char IdentText[196];
} OrvexHardwareInfo;
#pragma pack(pop)

// Six 4-byte fields without gaps. SPC_GetSpecEx takes this record by value, so its size and field
// types are part of that call's binary interface.
typedef struct OrvexSpecPara {
  float IntegrationMs;
  int32_t SpecWord2;
  int32_t SpecWord3;
  int32_t FirstPixel;
  int32_t PixelCount;
  int32_t SpecWord6;
} OrvexSpecPara;

// The float at offset 12 has the width of the integers before it, so the record has no padding.
typedef struct OrvexTriggerPara {
  int32_t TriggerMode;
  int32_t TriggerLine;
  int32_t TriggerWord3;
  float DelaySeconds;
} OrvexTriggerPara;

typedef struct OrvexFlashPara {
  int32_t FlashWord1;
  int32_t FlashWord2;
  int32_t FlashWord3;
} OrvexFlashPara;

typedef struct OrvexRecPara {
  int32_t Word;
} OrvexRecPara;

typedef struct OrvexRecInfo {
  int32_t Capacity;
  int32_t Recorded;
  int32_t RecWord3;
} OrvexRecInfo;

typedef struct OrvexRecSpecRequest {
  int32_t RequestWord1;
  int32_t FirstPixel;
  int32_t PixelCount;
} OrvexRecSpecRequest;

// Uses natural alignment: TimeMs falls on offset 8, and 4 unnamed bytes after InfoWord5 bring the
// size to 24. With double aligned to 4 the size would be 20 and the check below would stop the
// build.
typedef struct OrvexSpectrumInfo {
  int32_t InfoWord1;
  int32_t InfoWord2;
  double TimeMs;
  int32_t InfoWord5;
} OrvexSpectrumInfo;

typedef struct OrvexSamplePara {
  double SampleTime1;
  int32_t SampleWord1;
  int32_t SampleWord2;
  int32_t SampleWord3;
  int32_t SampleWord4;
  int32_t SampleWord5;
  // Names the gap from 28 to 31 that puts SampleTime2 on offset 32, a multiple of 8.
  uint8_t Padding[4];
  double SampleTime2;
  int32_t SampleWord6;
  int32_t SampleWord7;
} OrvexSamplePara;

typedef struct OrvexAccessoryInfo {
  int32_t Values[20];
} OrvexAccessoryInfo;

// Filled by SPC_FindInstrument.
#pragma pack(push, 2)
typedef struct InstrumentProbe {
  // Three words take 12 bytes, so TypeText starts at 12 and Description at 12 + 30 = 42. The
  // character arrays need no alignment; packing to 2 matters at the end, where it keeps the size
  // at 638 and not 640.
  int32_t Probed;
  int32_t ExtendedBoot;
  int32_t InterfaceKind;
  char TypeText[30];
  char Description[50];
  char IdentText[196];
  char BootFiles[64];
  char ExtraText[30];
  char LinkText[256];  // the link's description, cut to 255 characters
} InstrumentProbe;
#pragma pack(pop)

#ifdef __cplusplus
// Checks a field's offset at compile time and names the type and field in the error. A failure
// means that programs built with the old layout would read the wrong bytes.
#define ORVEX_LAYOUT(type, field, off) static_assert(offsetof(type, field) == off, #type "." #field)
#define ORVEX_SIZE(type, size) static_assert(sizeof(type) == size, #type)
// Sizes are checked as well as offsets because a change in trailing padding moves no field but
// alters arrays and records passed by value.
ORVEX_SIZE(OrvexHardwareInfo, 260);
ORVEX_LAYOUT(OrvexHardwareInfo, MinIntegrationUs, 28);
ORVEX_LAYOUT(OrvexHardwareInfo, MaxIntegrationUs, 32);
ORVEX_LAYOUT(OrvexHardwareInfo, Coefficients, 40);
ORVEX_LAYOUT(OrvexHardwareInfo, IdentText, 64);
ORVEX_SIZE(OrvexSpecPara, 24);
ORVEX_LAYOUT(OrvexSpecPara, SpecWord6, 20);
ORVEX_SIZE(OrvexTriggerPara, 16);
ORVEX_LAYOUT(OrvexTriggerPara, DelaySeconds, 12);
ORVEX_SIZE(OrvexFlashPara, 12);
ORVEX_SIZE(OrvexRecPara, 4);
ORVEX_SIZE(OrvexRecInfo, 12);
ORVEX_SIZE(OrvexRecSpecRequest, 12);
ORVEX_LAYOUT(OrvexSpectrumInfo, TimeMs, 8);
ORVEX_LAYOUT(OrvexSpectrumInfo, InfoWord5, 16);
ORVEX_SIZE(OrvexSpectrumInfo, 24);
ORVEX_SIZE(OrvexSamplePara, 48);
ORVEX_LAYOUT(OrvexSamplePara, SampleWord5, 24);
ORVEX_LAYOUT(OrvexSamplePara, SampleTime2, 32);
ORVEX_LAYOUT(OrvexSamplePara, SampleWord7, 44);
ORVEX_SIZE(OrvexAccessoryInfo, 80);
ORVEX_LAYOUT(InstrumentProbe, TypeText, 12);
ORVEX_LAYOUT(InstrumentProbe, Description, 42);
ORVEX_LAYOUT(InstrumentProbe, IdentText, 92);
ORVEX_LAYOUT(InstrumentProbe, BootFiles, 288);
ORVEX_LAYOUT(InstrumentProbe, ExtraText, 352);
ORVEX_LAYOUT(InstrumentProbe, LinkText, 382);
ORVEX_SIZE(InstrumentProbe, 638);
#undef ORVEX_LAYOUT
#undef ORVEX_SIZE
#endif

// Bounds of the areas the driver fills (any surplus the instrument sends is read and dropped).
enum {
  // Counts values, not bytes; callers size their areas for this many even when they expect a
  // shorter spectrum.
  ORVEX_MAX_VALUES = 2048,        // single spectra, converter data, CHR_GetLambdas
  ORVEX_EXTRA_BLOCK = 32,         // extra block of a recorded spectrum
  // 12 words are 48 bytes, exactly the size of OrvexSamplePara.
  ORVEX_SAMPLE_WORDS = 12,        // reply words of CHR_GetSamplePara
  ORVEX_ACK_WORDS = 64,           // reply words of ACC_Acknowledge
  ORVEX_CHR_PARA_WORDS = 96,      // reply words of CHR_GetChrPara
  // The keys and pointCounts areas of CHR_GetChr each need room for this many entries.
  ORVEX_MAX_TRACES = 64,          // traces reported by CHR_GetChr (keys, point counts)
  // The end of the last text field, 496 + 196. MakeDetectorStr clears this many bytes first, so a
  // smaller buffer would be overrun whatever the texts are.
  ORVEX_DETECTOR_TEXT_SIZE = 692  // buffer of MakeDetectorStr
};

// Links and boot.
ORVEX_API int32_t OpenInterface(const char* linkName);
// The calls of this group take no status word, so their return value has to be checked directly.
ORVEX_API int32_t CloseInterface(int32_t handle);
ORVEX_API int32_t CloseAllInterfaces(void);
ORVEX_API int32_t SPC_ResetTransputer(int32_t handle);
ORVEX_API int16_t SPC_InitSpecPipe(int32_t handle, int16_t doIt, int32_t repeatLast,
                                   int16_t resetCount, int16_t fileCount, int16_t nameWidth,
                                   const char* names);
ORVEX_API int16_t SPC_InitSpecPipeExt(int32_t handle, int16_t doIt, int32_t repeatLast,
                                      int16_t fileCount, int16_t nameWidth, const char* names);
ORVEX_API int32_t SPC_FindInstrument(int32_t handle, int32_t unused, InstrumentProbe* probe);

// Hardware description.
ORVEX_API int16_t SPC_GetHardwareInfo(int32_t handle, int32_t unit, OrvexHardwareInfo* info,
                                      OrvexStatus* status);
// Reads a filled record and needs no open link; info must not be null.
ORVEX_API int16_t MakeDetectorStr(const OrvexHardwareInfo* info, char* text);
// Null output pointers are skipped, so a caller can ask for the year alone.
ORVEX_API void JulianToDate(int32_t dayNumber, int16_t* day, int16_t* month, int16_t* year);
// Writes count floats, the first for pixel 0. A null area gives 0, and so does a first wavelength
// of exactly 0.
ORVEX_API int32_t SPC_CalcLambdas(int16_t count, int16_t form, double c0, double c1, double c2,
                                  float* lambdas);
// text must hold 33 bytes, 32 characters and the NUL. A result of 1 may come with text unchanged,
// so clear the buffer before the call.
ORVEX_API int16_t SPC_GetVersionStr(int32_t handle, int32_t unit, char* text, OrvexStatus* status);

// Parameters, triggers and outputs.
ORVEX_API int16_t SPC_SetSpecPara(int32_t handle, int32_t unit, const OrvexSpecPara* para,
                                  OrvexStatus* status);
ORVEX_API int16_t SPC_GetSpecPara(int32_t handle, int32_t unit, OrvexSpecPara* para,
                                  OrvexStatus* status);
ORVEX_API int16_t SPC_SetTriggerPara(int32_t handle, int32_t unit, const OrvexTriggerPara* para,
                                     OrvexStatus* status);
ORVEX_API int16_t SPC_GetTriggerPara(int32_t handle, int32_t unit, OrvexTriggerPara* para,
                                     OrvexStatus* status);
ORVEX_API int16_t SPC_Shutter(int32_t handle, int32_t unit, int16_t state, int16_t line,
                              OrvexStatus* status);
ORVEX_API int16_t SPC_Trigger(int32_t handle, int32_t unit, OrvexStatus* status);
ORVEX_API int16_t SPC_ResetDark(int32_t handle, int32_t unit, OrvexStatus* status);
ORVEX_API int16_t SPC_SetReferenceBuffer(int32_t handle, int32_t unit, int16_t value,
                                         OrvexStatus* status);
ORVEX_API int16_t SPC_GetReferenceBuffer(int32_t handle, int32_t unit, int32_t* values,
                                         OrvexStatus* status);
ORVEX_API int16_t SPC_SetReferSpec(int32_t handle, int32_t unit, int16_t slot, int16_t count,
                                   const int32_t* values, OrvexStatus* status);
ORVEX_API int16_t SPC_DIOWrite(int32_t handle, int32_t unit, int16_t value, OrvexStatus* status);
ORVEX_API int16_t SPC_DIORead(int32_t handle, int32_t unit, int16_t* first, int16_t* second,
                              OrvexStatus* status);
ORVEX_API int16_t SPC_DACWrite(int32_t handle, int32_t unit, float volts1, float volts2,
                               OrvexStatus* status);
ORVEX_API int16_t SPC_DACRead(int32_t handle, int32_t unit, float* volts1, float* volts2,
                              OrvexStatus* status);
ORVEX_API int16_t SPC_SetMPC(int32_t handle, int32_t unit, int32_t value, OrvexStatus* status);
ORVEX_API int16_t SPC_GetMPC(int32_t handle, int32_t unit, int32_t* value, OrvexStatus* status);
ORVEX_API int16_t SPC_SetFlashPara(int32_t handle, int32_t unit, const OrvexFlashPara* para,
                                   OrvexStatus* status);
ORVEX_API int16_t SPC_GetFlashPara(int32_t handle, int32_t unit, OrvexFlashPara* para,
                                   OrvexStatus* status);
ORVEX_API int16_t SPC_SetAD16Mode(int32_t handle, int32_t unit, int32_t on, OrvexStatus* status);
ORVEX_API int16_t SPC_SetResetMode(int32_t handle, int32_t unit, int32_t on, OrvexStatus* status);

// Fast-scan recorder. T8_GetRecSpec stores at most request->PixelCount values (at most
// ORVEX_MAX_VALUES) and ORVEX_EXTRA_BLOCK bytes of extra block.
ORVEX_API int16_t T8_StartFastScan(int32_t handle, int32_t unit, const int32_t* startWords,
                                   int32_t* timeBaseTable, int32_t n, int32_t* total,
                                   OrvexStatus* status);
ORVEX_API int16_t T8_SetRecPara(int32_t handle, int32_t unit, const OrvexRecPara* para,
                                OrvexStatus* status);
ORVEX_API int16_t T8_HandleFastScan(int32_t handle, int16_t mode, int16_t* flag,
                                    int32_t* spectraTaken, OrvexStatus* status);
ORVEX_API int16_t T8_GetRecInfo(int32_t handle, int32_t unit, OrvexRecInfo* info,
                                OrvexStatus* status);
ORVEX_API int16_t T8_GetRecSpec(int32_t handle, int32_t unit, int32_t index,
                                const OrvexRecSpecRequest* request, int16_t* valid, void* values,
                                int16_t* word, OrvexSpectrumInfo* info, void* extra,
                                OrvexStatus* status);
ORVEX_API int16_t T8_GetRecVersionString(int32_t handle, int32_t unused, char* text,
                                         OrvexStatus* status);

// Single spectra, converter data and scans (values areas hold ORVEX_MAX_VALUES).
ORVEX_API int16_t SPC_GetSpec(int32_t handle, int32_t unit, int16_t kind, int16_t* count,
                              void* values, int16_t* word, int32_t* info1, int32_t* info2,
                              int32_t* info5, double* timeMs, OrvexStatus* status);
// Takes the parameters by value, unlike SPC_SetSpecPara, which takes a pointer to them.
ORVEX_API int16_t SPC_GetSpecEx(int32_t handle, int32_t unit, int16_t kind, OrvexSpecPara para,
                                int16_t* count, void* values, int16_t* word,
                                OrvexSpectrumInfo* info, OrvexStatus* status);
ORVEX_API int16_t SPC_GetADData(int32_t handle, int32_t unit, int16_t kind, int16_t* count,
                                int32_t* values, int16_t* word, int32_t* second, double* timeMs,
                                OrvexStatus* status);
ORVEX_API int16_t SPC_GetAD16Data(int32_t handle, int32_t unit, int16_t kind, int16_t* count,
                                  int16_t* samples, int16_t* word, int32_t* second, double* timeMs,
                                  OrvexStatus* status);
ORVEX_API int16_t SPC_StartScan(int32_t handle, int32_t unit, int32_t unused, OrvexStatus* status);
ORVEX_API int16_t SPC_GetScan(int32_t handle, int32_t unused1, int32_t unused2, int16_t* count,
                              int32_t* values, int16_t* word, int32_t* second, double* timeMs,
                              OrvexStatus* status);
ORVEX_API int16_t SPC_StopScan(int32_t handle, int32_t unit, int16_t* count, int32_t* values,
                               int16_t* word, int32_t* second, double* timeMs, OrvexStatus* status);
ORVEX_API int16_t SPC_ResetScan(int32_t handle, int32_t unit, OrvexStatus* status);

// Converter data arithmetic (no link traffic).
ORVEX_API int16_t SPC_CalcADData(const OrvexSpecPara* para, int16_t count, const int32_t* raw,
                                 float* spectrum, int32_t* minimum, int32_t* maximum);
ORVEX_API int16_t SPC_NormADSpec(int16_t mode, const OrvexSpecPara* para, int16_t count,
                                 float* dark, float* reference, const int32_t* raw, float* spectrum,
                                 int32_t* minimum, int32_t* maximum);

// Chromatogram recorder. Addresses handed out stay valid until the next CHR_GetChr.
ORVEX_API int16_t CHR_AquiStart(int32_t handle, int32_t unit, OrvexStatus* status);
ORVEX_API int16_t CHR_AquiStop(int32_t handle, int32_t unit, OrvexStatus* status);
ORVEX_API int16_t CHR_ResetTimer(int32_t handle, int32_t unit, OrvexStatus* status);
// Passes the 48-byte record by value, while CHR_GetSamplePara fills one through a pointer.
ORVEX_API int16_t CHR_SetSamplePara(int32_t handle, int32_t unit, OrvexSamplePara para,
                                    OrvexStatus* status);
ORVEX_API int16_t CHR_GetSamplePara(int32_t handle, int32_t unit, OrvexSamplePara* para,
                                    OrvexStatus* status);
ORVEX_API int16_t CHR_SetChrPara(int32_t handle, int32_t unit, int32_t w1, int32_t w2, int32_t w3,
                                 OrvexStatus* status);
// words must hold ORVEX_CHR_PARA_WORDS entries, however few traces are in use.
ORVEX_API int16_t CHR_GetChrPara(int32_t handle, int32_t unit, int32_t* words, int16_t* traceCount,
                                 OrvexStatus* status);
ORVEX_API int16_t CHR_GetChr(int32_t handle, int32_t unit, int32_t flag, int32_t* traceCount,
                             int32_t* keys, int32_t* pointCounts, OrvexStatus* status);
// Returns an address that belongs to the driver: the caller must not free it, and must copy what
// it needs beyond the next CHR_GetChr.
ORVEX_API float* CHR_GetChrTimeData(int32_t key);
ORVEX_API int32_t* CHR_GetChrChromData(int32_t key);
ORVEX_API int16_t CHR_GetSpec(int32_t handle, int32_t unit, int16_t kind, int16_t* count,
                              void* values, int32_t unused, OrvexSpectrumInfo* info,
                              OrvexStatus* status);
ORVEX_API int16_t CHR_ReadEeprom(int32_t handle, int32_t unit, char* buffer, OrvexStatus* status);
ORVEX_API int16_t CHR_WriteEeprom(int32_t handle, int32_t unit, const char* data, int16_t* done,
                                  OrvexStatus* status);
ORVEX_API int16_t CHR_GetBufferInfo(int32_t handle, int32_t unit, int32_t* info,
                                    OrvexStatus* status);
ORVEX_API int16_t CHR_GetChromrecVersionString(int32_t handle, int32_t unit, char* text,
                                               OrvexStatus* status);
ORVEX_API int16_t CHR_GetLambdas(int32_t handle, int32_t unit, void* values, int32_t* count,
                                 OrvexStatus* status);
ORVEX_API int16_t CHR_ClearBuffers(int32_t handle, int32_t unit, OrvexStatus* status);

// Accessories.
ORVEX_API int32_t ACC_GetAccessoryInfo(int32_t unused1, int32_t unused2, OrvexAccessoryInfo* info);
ORVEX_API int16_t ACC_Status(int32_t handle, int32_t unit, int32_t unused, int32_t* values,
                             OrvexStatus* status);
ORVEX_API int16_t ACC_Changer(int32_t handle, int32_t unit, int32_t n, const int32_t* words,
                              OrvexStatus* status);
// words must hold ORVEX_ACK_WORDS entries.
ORVEX_API int16_t ACC_Acknowledge(int32_t handle, int32_t unit, int32_t unused, int32_t* words,
                                  OrvexStatus* status);
ORVEX_API int16_t ACC_MUX(int32_t handle, int32_t unit, int16_t channel, OrvexStatus* status);
// Returns int32_t, unlike the int16_t of the other accessory calls that take a status word; a
// function pointer bound by name must match this.
ORVEX_API int32_t ACC_CoverClosed(int32_t handle, int32_t unit, OrvexStatus* status);

// Status texts and version. Texts are Windows-1252, English or German by the locale.
ORVEX_API int16_t SPC_GetErrorCode(int32_t status);
// Has no status parameter, so the choice of text can rest only on what the library itself holds.
ORVEX_API const char* SPC_GetErrorString(void);
ORVEX_API int16_t SPC_GetStatusCode(int32_t status);
ORVEX_API const char* SPC_GetStatusString(void);
ORVEX_API const char* SPC_GetOrvexDLLInfo(void);
// A float holds most decimal fractions only approximately, so compare the version with a tolerance
// and not for equality.
ORVEX_API float SPC_GetOrvexDLLVersion(void);

#ifdef __cplusplus
}
#endif
