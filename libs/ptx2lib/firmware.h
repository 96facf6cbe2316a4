#pragma once
// Firmware and flash loading over both links.

#include <cstdint>
#include <string>

namespace ptx2 {

int32_t loadFirmware(const uint8_t* selected, int32_t* results, uint8_t count, bool showGauge,
                     bool force);
int32_t loadFlash(const char* path, uint8_t length, bool showGauge);
int32_t loadProgram(const char* name, uint8_t length, const uint8_t* selected, uint8_t count);

// The serial uploads.
bool LoadFirmwareSerial(const std::string& kernelPath, const std::string& textPath, bool showGauge);
bool UploadKernelSerial(const std::string& path, bool& alreadyRunning);
bool CheckKernelSerial();
bool QueryLoadSerial(int32_t& counter, bool& nothingToLoad);
bool UploadTextSerial(const std::string& path);

// The upload gauge: a small stay-on-top window, only when the host has a QApplication.
void ShowUploadGauge();
void StartUploadGauge(const std::string& fileName, uint32_t size);
void StepUploadGauge(uint32_t bytes);
void CloseUploadGauge();
// For tests: the gauge's caption and percentage; false when there is no gauge window.
bool uploadGaugeState(std::string& caption, int& percent, bool& visible);

// Waits that do not pump (the firmware loads); tests shorten them.
inline int gSettleScale = 1;

}  // namespace ptx2
