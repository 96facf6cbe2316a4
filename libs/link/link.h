#pragma once
// Device link library: the transport between the diode-array driver and the spectrometer.
// All integers are 32-bit; multi-byte values inside the byte buffers are little-endian.
// The exported names start with an underscore; they are bound through asm labels so that the
// C++ names stay ordinary identifiers.

#include <stdint.h>

#if defined(__GNUC__)
#define FX_LINK_API __attribute__((visibility("default")))
#else
#define FX_LINK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens a link; the handle is above 0 when open. "" opens the simulated spectrometer.
FX_LINK_API int32_t linkOpen(const char* name) __asm__("_OpenLink");
FX_LINK_API int32_t linkClose(int32_t handle) __asm__("_CloseLink");
FX_LINK_API int32_t linkCloseAll(void) __asm__("_CloseAll");
// Number of bytes delivered (may be fewer than asked for after the time-out).
FX_LINK_API int32_t linkRead(int32_t handle, void* data, int32_t count,
                             int32_t timeoutMs) __asm__("_ReadLink");
// Low 16 bits not 0: written.
FX_LINK_API int32_t linkWrite(int32_t handle, const void* data, int32_t count,
                              int32_t timeoutMs) __asm__("_WriteLink");
// Resets the instrument's processor: it waits for a boot program.
FX_LINK_API int32_t linkReset(int32_t handle) __asm__("_ResetLink");
// Switches to the protocol of the last boot file.
FX_LINK_API int32_t linkSetProtocol(int32_t handle) __asm__("_SetProtocol");
// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF) in the low half, high half 0.
FX_LINK_API int32_t linkCrc16(const void* data, int32_t count) __asm__("_CRC_16");
// Writes a code to *code: -60 asks for the built-in boot block, -70 for the probe program.
FX_LINK_API int32_t linkFindTpType(int32_t handle, int32_t timeoutMs,
                                   int32_t* code) __asm__("_Find_TP_Type");
FX_LINK_API const char* linkGetInfo(int32_t handle) __asm__("_GetInfo");

// Control of the simulated spectrometer behind the link (tests, the simulated bench).
enum SimdaFault {
  SIMDA_UNPLUG = 1,          // every transfer fails from now on (value 0 plugs back in)
  SIMDA_SHORT_REPLY = 2,     // the next reply loses its last `value` bytes
  SIMDA_GARBAGE = 3,         // the next reply is replaced by as many pseudo-random bytes
  SIMDA_SILENCE = 4,         // the next command gets no reply at all
  SIMDA_LATE = 5,            // the next reply arrives only after one read has timed out
  SIMDA_COUNT_EXTRA = 6,     // spectrum replies announce `value` values more than asked for
  SIMDA_EXTRA_BLOCK = 7,     // recorded spectra carry an extra block of `value` bytes
  SIMDA_HW_LENGTH = 8,       // the hardware block is announced (and sent) with this length
  SIMDA_VERSION_LENGTH = 9,  // version texts are announced (and sent) with this length
  SIMDA_REPEAT_251 = 10,     // the boot handshake answers 251 this many times before 250
  SIMDA_SPECTRA_DELTA = 11,  // the recorder stores this many spectra more (or fewer) than started
  SIMDA_NOT_READY = 12,      // single spectra answer "none ready" this many times first
  SIMDA_DROP_BYTES = 13,     // the next write above 2 bytes loses its last `value` bytes unseen
};

FX_LINK_API void simdaReset(void) __asm__("simda_reset");
FX_LINK_API void simdaSetPixels(int32_t pixels) __asm__("simda_set_pixels");
FX_LINK_API void simdaSetFindCode(int32_t code) __asm__("simda_set_find_code");
FX_LINK_API void simdaFault(int32_t fault, int32_t value) __asm__("simda_fault");
FX_LINK_API void simdaUseManualClock(int32_t on) __asm__("simda_use_manual_clock");
FX_LINK_API void simdaAdvanceUs(int64_t us) __asm__("simda_advance_us");
FX_LINK_API void simdaTrigger(void) __asm__("simda_trigger");
FX_LINK_API void simdaSetDecayMs(double tauMs) __asm__("simda_set_decay_ms");
// Booted and answering commands: 1; waiting for a boot: 0.
FX_LINK_API int32_t simdaBooted(void) __asm__("simda_booted");
// Size of the last boot file as received (bytes after the size word).
FX_LINK_API int32_t simdaLastBootBytes(void) __asm__("simda_last_boot_bytes");
// Commands received since the last reset of the log: (unit << 8) | command.
FX_LINK_API int32_t simdaCommandCount(void) __asm__("simda_command_count");
FX_LINK_API int32_t simdaCommand(int32_t index) __asm__("simda_command");
FX_LINK_API void simdaClearLog(void) __asm__("simda_clear_log");
FX_LINK_API int32_t simdaShutterOpen(void) __asm__("simda_shutter_open");
FX_LINK_API int32_t simdaRecorded(void) __asm__("simda_recorded");

#ifdef __cplusplus
}
#endif
