#pragma once
// The program's link to the potentiostat library libptx2lib.so, loaded by name from the
// program's folder and bound export by export at the first call of each. A library or an export
// that cannot be bound makes the call answer kLinkUnavailable (false for the boolean exports);
// nothing ends the program.

#include <cstdint>
#include <functional>
#include <string>

#include "libs/ptx2lib/ptx2lib.h"

namespace cond {

// The answer of every call whose library or export could not be bound.
inline constexpr std::int32_t kLinkUnavailable = -100;

// The library file to load; by default libptx2lib.so beside the program. Changing it drops the
// bindings made so far (and unloads the library), so the next call binds again.
void SetPtx2LibraryPath(const std::string& path);
std::string Ptx2LibraryPath();
// The reason of the last failed binding, empty when every binding so far succeeded.
std::string Ptx2LinkError();
// Drops the bindings and unloads the library.
void UnloadPtx2Library();

// The library is one per process: so is the rule of its waiting calls, whichever run made them.
// A call made while another waits (from an event the library ran) is refused by the library; it
// must not end the outer call's wait, which lasts until the outermost returns. A channel's stop
// asked for meanwhile, or by a run that went, is due: it goes once no call waits, before any
// other call and before the link is disconnected.
void CallPtx2(const std::function<void()>& call);
// True while a call made through CallPtx2 waits.
bool Ptx2CallWaits();
// The channel's stop is due from now; it goes at once when no call waits.
void StopChannelWhenFree(std::uint8_t channel);
// The channel's stop is due from now, sent by the next call or SendDueChannelStop.
void MarkChannelStopDue(std::uint8_t channel);
// Sends a stop still due, unless a call waits.
void SendDueChannelStop();
// Disconnects the link, after a stop still due; while a call waits (the library would refuse it)
// the disconnect is due and goes as soon as that call returns.
void DisconnectWhenFree();

std::uint8_t GetLibVersion(char* text, std::uint8_t* capacity);
std::int32_t Ptx2_Connect(const char* address, std::uint8_t length, std::uint8_t* kind);
std::int32_t Ptx2_Disconnect();
std::uint8_t Ptx2_ChannelPlugged(std::uint8_t channel);
std::int32_t Ptx2_GetChannelInfos(std::uint8_t channel, PtxChannelInfo* info);
std::int32_t Ptx2_LoadFirmware(const std::uint8_t* selected, std::int32_t* results,
                               std::uint8_t count, std::uint8_t showGauge, std::uint8_t force);
std::int32_t Ptx2_LoadProtocol(std::uint8_t channel, const char* path, std::uint8_t length,
                               const ProtocolParam* params, std::uint16_t count, std::uint8_t reset,
                               std::uint8_t start);
std::int32_t Ptx2_StartChannel(std::uint8_t channel);
std::int32_t Ptx2_StopChannel(std::uint8_t channel);
std::int32_t Ptx2_GetData(std::uint8_t channel, float* values, std::uint32_t capacity,
                          PtxDataHeader* header);
std::int32_t Ptx2_GetMessage(std::uint8_t channel, char* text, std::uint32_t* capacity);

}  // namespace cond
