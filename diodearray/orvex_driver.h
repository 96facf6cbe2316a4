#pragma once
// The calls the program makes into the diode-array driver liborvex.so. The program's driver
// binds the library by name beside the executable at its first call; the instrument bench owns
// it and hands it to what records through it (tests hand a fake).

#include <cstdint>
#include <memory>
#include <string>

#include "core/installed_devices.h"
#include "daq/acquisition_right.h"
#include "libs/orvex/orvex.h"

namespace ucn {
class ShotController;
}

namespace diodearray {

class OrvexDriver {
 public:
  virtual ~OrvexDriver() = default;

  // Binds the driver when it is not yet bound; false when it cannot be, with the reason.
  virtual bool bind() = 0;
  virtual std::string bindError() const = 0;

  virtual float GetOrvexDLLVersion() = 0;
  virtual std::int32_t OpenInterface(const char* linkName) = 0;
  virtual std::int16_t InitSpecPipe(std::int32_t handle, std::int16_t doIt, std::int32_t repeatLast,
                                    std::int16_t resetCount, std::int16_t fileCount,
                                    std::int16_t nameWidth, const char* names) = 0;
  virtual std::int16_t GetHardwareInfo(std::int32_t handle, std::int32_t unit,
                                       OrvexHardwareInfo* info, OrvexStatus* status) = 0;
  virtual std::int16_t SetTriggerPara(std::int32_t handle, std::int32_t unit,
                                      const OrvexTriggerPara* para, OrvexStatus* status) = 0;
  virtual std::int16_t SetSpecPara(std::int32_t handle, std::int32_t unit,
                                   const OrvexSpecPara* para, OrvexStatus* status) = 0;
  virtual std::int16_t Shutter(std::int32_t handle, std::int32_t unit, std::int16_t state,
                               std::int16_t line, OrvexStatus* status) = 0;
  virtual std::int16_t StartFastScan(std::int32_t handle, std::int32_t unit,
                                     const std::int32_t* startWords, std::int32_t* timeBaseTable,
                                     std::int32_t n, std::int32_t* total, OrvexStatus* status) = 0;
  virtual std::int16_t SetRecPara(std::int32_t handle, std::int32_t unit, const OrvexRecPara* para,
                                  OrvexStatus* status) = 0;
  virtual std::int16_t HandleFastScan(std::int32_t handle, std::int16_t mode, std::int16_t* flag,
                                      std::int32_t* spectraTaken, OrvexStatus* status) = 0;
  virtual std::int16_t GetRecInfo(std::int32_t handle, std::int32_t unit, OrvexRecInfo* info,
                                  OrvexStatus* status) = 0;
  // values holds request->PixelCount 32-bit values; extra ORVEX_EXTRA_BLOCK bytes.
  virtual std::int16_t GetRecSpec(std::int32_t handle, std::int32_t unit, std::int32_t index,
                                  const OrvexRecSpecRequest* request, std::int16_t* valid,
                                  void* values, std::int16_t* word, OrvexSpectrumInfo* info,
                                  void* extra, OrvexStatus* status) = 0;
  // The driver's texts of the error bits of a status word, one per line.
  virtual std::string ErrorText(OrvexStatus status) = 0;
};

// liborvex.so (or lib<name>.so) beside the program, bound with QLibrary. Calls made while it
// cannot be bound fail as a dead link would: 0, or -1 for a handle.
class LibraryOrvexDriver : public OrvexDriver {
 public:
  explicit LibraryOrvexDriver(std::string name = "orvex");
  ~LibraryOrvexDriver() override;

  bool bind() override;
  std::string bindError() const override;
  float GetOrvexDLLVersion() override;
  std::int32_t OpenInterface(const char* linkName) override;
  std::int16_t InitSpecPipe(std::int32_t handle, std::int16_t doIt, std::int32_t repeatLast,
                            std::int16_t resetCount, std::int16_t fileCount, std::int16_t nameWidth,
                            const char* names) override;
  std::int16_t GetHardwareInfo(std::int32_t handle, std::int32_t unit, OrvexHardwareInfo* info,
                               OrvexStatus* status) override;
  std::int16_t SetTriggerPara(std::int32_t handle, std::int32_t unit, const OrvexTriggerPara* para,
                              OrvexStatus* status) override;
  std::int16_t SetSpecPara(std::int32_t handle, std::int32_t unit, const OrvexSpecPara* para,
                           OrvexStatus* status) override;
  std::int16_t Shutter(std::int32_t handle, std::int32_t unit, std::int16_t state,
                       std::int16_t line, OrvexStatus* status) override;
  std::int16_t StartFastScan(std::int32_t handle, std::int32_t unit, const std::int32_t* startWords,
                             std::int32_t* timeBaseTable, std::int32_t n, std::int32_t* total,
                             OrvexStatus* status) override;
  std::int16_t SetRecPara(std::int32_t handle, std::int32_t unit, const OrvexRecPara* para,
                          OrvexStatus* status) override;
  std::int16_t HandleFastScan(std::int32_t handle, std::int16_t mode, std::int16_t* flag,
                              std::int32_t* spectraTaken, OrvexStatus* status) override;
  std::int16_t GetRecInfo(std::int32_t handle, std::int32_t unit, OrvexRecInfo* info,
                          OrvexStatus* status) override;
  std::int16_t GetRecSpec(std::int32_t handle, std::int32_t unit, std::int32_t index,
                          const OrvexRecSpecRequest* request, std::int16_t* valid, void* values,
                          std::int16_t* word, OrvexSpectrumInfo* info, void* extra,
                          OrvexStatus* status) override;
  std::string ErrorText(OrvexStatus status) override;

  // Full path of the library this driver loads.
  std::string libraryPath() const;

 private:
  struct Exports;
  std::string name_;
  std::unique_ptr<Exports> fn_;
  std::string error_;
};

// What holds the program's instruments, as the diode-array window and dialogs see it: the
// driver in use when they ask, what is installed now (the Device dialog may change it while
// the window is open), the syringe controller (null when the program has none) and the right to
// acquire that every mode's runs share.
class DiodeArrayInstruments {
 public:
  virtual ~DiodeArrayInstruments() = default;
  virtual OrvexDriver& orvexDriver() = 0;
  virtual core::Installation installation() const = 0;
  virtual ucn::ShotController* shotController() = 0;
  virtual daq::AcquisitionRight& acquisitionRight() = 0;
};

}  // namespace diodearray
