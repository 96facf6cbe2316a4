#pragma once
// Exported interface of libptx2lib.so, the potentiostat library.
//
// Every export works on caller-owned buffers and keeps no pointer into them. int32 exports
// return 0 or a negative code (ptx2::Code); a channel message over TCP can also return the
// instrument's own status word. Channel arguments count from 0. Byte and bool arguments are one
// byte (bool: 1 true, 0 false).
//
// The library is meant for one calling thread. Load and unload counting: Linux has no thread
// notifications, so only the thread that loads the library is counted in the shared block.

#include <cstdint>

#define PTX2_EXPORT extern "C" __attribute__((visibility("default")))

#pragma pack(push, 1)
struct PtxChannelInfo {
  int16_t State;
  uint8_t InfoByte;
  uint8_t Reserved;
  int32_t InfoWord1;
  int32_t InfoWord2;
  int32_t InfoWord3;
};
static_assert(sizeof(PtxChannelInfo) == 16);

struct PtxDataHeader {
  uint32_t Rows;
  uint32_t Columns;
  uint32_t HeaderWord2;
  uint32_t Technique;
  float TimeBase;
  uint8_t HeaderByte8;
  uint8_t HeaderByte10;
  uint8_t Flag1;
  uint8_t Flag2;
  float Value6;
  float Value7;
  float Value11;
};
static_assert(sizeof(PtxDataHeader) == 36);

// A caller's named value: the name up to its first NUL, and a variant (type code in the first
// 16 bits, value at offset 8).
struct ProtocolParam {
  char Name[256];
  uint16_t VarType;
  uint16_t Reserved1;
  uint16_t Reserved2;
  uint16_t Reserved3;
  uint8_t Value[8];
};
static_assert(sizeof(ProtocolParam) == 272);
#pragma pack(pop)

PTX2_EXPORT int32_t Ptx_LoadProgram(const char* name, uint8_t length, const uint8_t* selected,
                                    uint8_t count, uint8_t flag);
PTX2_EXPORT int32_t Ptx2_GetChPlugged(uint8_t* flags, uint8_t count);
PTX2_EXPORT uint8_t Ptx2_ChannelPlugged(uint8_t channel);
PTX2_EXPORT uint8_t Serial_Echo(const int16_t* words);
PTX2_EXPORT int32_t Ptx2_GetMessage(uint8_t channel, char* text, uint32_t* capacity);
PTX2_EXPORT int32_t Ptx2_GetData(uint8_t channel, float* values, uint32_t capacity,
                                 PtxDataHeader* header);
PTX2_EXPORT int32_t Ptx2_LoadProtocol(uint8_t channel, const char* path, uint8_t length,
                                      const ProtocolParam* params, uint16_t count, uint8_t reset,
                                      uint8_t start);
PTX2_EXPORT int32_t Ptx2_StopChannel(uint8_t channel);
PTX2_EXPORT int32_t Ptx2_StopChannels(const uint8_t* selected, int32_t* results, uint8_t count);
PTX2_EXPORT int32_t Ptx2_StartChannel(uint8_t channel);
PTX2_EXPORT int32_t Ptx2_StartChannels(const uint8_t* selected, int32_t* results, uint8_t count);
PTX2_EXPORT int32_t Ptx2_GetChannelInfos(uint8_t channel, PtxChannelInfo* info);
PTX2_EXPORT int32_t Ptx2_SendMsg(uint8_t channel, int32_t* words, int32_t* count,
                                 uint32_t capacity);
PTX2_EXPORT int32_t Ptx2_LoadFlash(const char* path, uint8_t length, uint8_t showGauge);
PTX2_EXPORT int32_t Ptx2_LoadFirmware(const uint8_t* selected, int32_t* results, uint8_t count,
                                      uint8_t showGauge, uint8_t force);
PTX2_EXPORT int32_t Ptx2_Disconnect();
PTX2_EXPORT int32_t Ptx2_Connect(const char* address, uint8_t length, uint8_t* kind);
PTX2_EXPORT uint8_t GetLibVersion(char* text, uint8_t* capacity);
// Second names of the same functions.
PTX2_EXPORT int32_t Ptx_SendMsg(uint8_t channel, int32_t* words, int32_t* count, uint32_t capacity);
PTX2_EXPORT int32_t Ptx_Disconnect();
PTX2_EXPORT int32_t Ptx_Connect(const char* address, uint8_t length, uint8_t* kind);
