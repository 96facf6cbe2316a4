/*
 * Stands in for the spectrometer by passing its instrument calls through log, which appends a Call
 * and runs the test's hook before the method answers. The answers come from public fields that a
 * test may change between calls, or from the hook in the middle of one. HandleFastScan, GetRecInfo
 * and GetRecSpec also consult failing, which can break the link at a chosen call. No acquisition
 * is simulated: starting or ending a scan leaves spectraTaken and recInfo as the test set them.
 */
#pragma once
// An in-memory diode-array driver: records every call with the records it was given and
// answers from what the test set. It is handed to what uses it, never installed process-wide,
// so that a call made through any other driver misses it.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "diodearray/orvex_driver.h"

namespace fxtest {

class FakeOrvexDriver : public diodearray::OrvexDriver {
 public:
  // A method fills just the fields it has arguments for, and the rest keep their zero defaults.
  // Shutter's state and HandleFastScan's mode share the state field, so check the name before
  // reading it.
  struct Call {
    std::string name;
    OrvexTriggerPara trigger{};
    OrvexSpecPara spec{};
    std::vector<std::int32_t> table;
    std::int32_t recPara = 0;
    std::int16_t state = 0, line = 0;
  };

  std::vector<Call> calls;
  std::int32_t handle = 7;
  std::int16_t bootResult = 1;
  OrvexHardwareInfo hardware{};
  std::int16_t hardwareResult = 1;
  OrvexStatus hardwareStatus = 0;
  OrvexRecInfo recInfo{100, 0, 0};
  // Total returned by a fast-scan start: the table's counts unless set.
  std::int32_t total = -1;
  // Called at each call (a test's hook into the middle of a sequence).
  std::function<void(const std::string&)> onCall;

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
  }
  // Searches from the newest call back and gives null when there was none. The pointer leads into
  // calls, so the next logged call may invalidate it.
  const Call* last(const std::string& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

  bool bind() override { return true; }
  std::string bindError() const override { return {}; }
  float GetOrvexDLLVersion() override {
    log("Version");
    return 1.0f;
  }
  std::int32_t OpenInterface(const char*) override {
    log("OpenInterface");
    return handle;
  }
  std::int16_t InitSpecPipe(std::int32_t, std::int16_t, std::int32_t, std::int16_t, std::int16_t,
                            std::int16_t, const char*) override {
    log("InitSpecPipe");
    return bootResult;
  }
  std::int16_t GetHardwareInfo(std::int32_t, std::int32_t, OrvexHardwareInfo* info,
                               OrvexStatus* status) override {
    log("GetHardwareInfo");
    *status = hardwareStatus;
    // A result other than 1 leaves info untouched, although the status is already written.
    if (hardwareResult != 1) return hardwareResult;
    *info = hardware;
    return 1;
  }
  std::int16_t SetTriggerPara(std::int32_t, std::int32_t, const OrvexTriggerPara* para,
                              OrvexStatus* status) override {
    log("SetTriggerPara").trigger = *para;
    *status = 0;
    return 1;
  }
  std::int16_t SetSpecPara(std::int32_t, std::int32_t, const OrvexSpecPara* para,
                           OrvexStatus* status) override {
    log("SetSpecPara").spec = *para;
    *status = 0;
    return 1;
  }
  std::int16_t Shutter(std::int32_t, std::int32_t, std::int16_t state, std::int16_t line,
                       OrvexStatus* status) override {
    Call& c = log("Shutter");
    c.state = state;
    c.line = line;
    shutterOpen = state;
    *status = 0;
    return 1;
  }
  std::int16_t StartFastScan(std::int32_t, std::int32_t, const std::int32_t*, std::int32_t* table,
                             std::int32_t n, std::int32_t* total_, OrvexStatus* status) override {
    // The copy must come before the loop below overwrites the table. It takes 2 * n entries, so
    // the caller has to supply that many.
    log("StartFastScan").table.assign(table, table + 2 * n);
    std::int32_t sum = 0;
    // Turns the first n counts into running totals in place: 3, 2, 2 become 3, 5, 7, and the sum
    // is 7.
    for (int i = 0; i < n; ++i) table[i] = (sum += table[i]);
    *total_ = total >= 0 ? total : sum;
    *status = 0;
    return 1;
  }
  std::int16_t SetRecPara(std::int32_t, std::int32_t, const OrvexRecPara* para,
                          OrvexStatus* status) override {
    log("SetRecPara").recPara = para->Word;
    *status = 0;
    return 1;
  }
  std::int16_t HandleFastScan(std::int32_t, std::int16_t mode, std::int16_t* flag,
                              std::int32_t* taken, OrvexStatus* status) override {
    log("HandleFastScan").state = mode;
    // Tested after logging, so a failed call still appears in calls.
    if (failing("HandleFastScan", status)) return 0;
    *flag = 0;
    *taken = spectraTaken;
    *status = 0;
    return 1;
  }
  std::int16_t GetRecInfo(std::int32_t, std::int32_t, OrvexRecInfo* info,
                          OrvexStatus* status) override {
    log("GetRecInfo");
    if (failing("GetRecInfo", status)) return 0;
    *info = recInfo;
    *status = 0;
    return 1;
  }
  std::int16_t GetRecSpec(std::int32_t, std::int32_t, std::int32_t index,
                          const OrvexRecSpecRequest* r, std::int16_t* valid, void* values,
                          std::int16_t*, OrvexSpectrumInfo*, void*, OrvexStatus* status) override {
    log("GetRecSpec");
    if (failing("GetRecSpec", status)) return 0;
    auto* out = static_cast<float*>(values);
    // The output starts at 0 while spectrumValue gets the detector pixel: with FirstPixel 2,
    // out[3] holds pixel 5.
    for (std::int32_t p = 0; p < r->PixelCount; ++p)
      out[p] = spectrumValue ? spectrumValue(index, r->FirstPixel + p) : 0.0f;
    ++specReads;
    *valid = 1;
    *status = 0;
    return 1;
  }
  std::string ErrorText(OrvexStatus status) override { return status ? "fake error" : ""; }

  std::int32_t spectraTaken = 0;
  std::int16_t shutterOpen = 0;
  // Value of a recorded spectrum at a detector pixel (0 without).
  std::function<float(std::int32_t index, std::int32_t pixel)> spectrumValue;
  int specReads = 0;
  // The link fails at the call of this name once `failAfter` more such calls have succeeded.
  std::string failCall;
  int failAfter = 0;

 private:
  // With failAfter at 3, three calls of that name succeed and the fourth fails. The counter then
  // stays at 0, so later ones fail too until the test changes failCall.
  bool failing(const std::string& name, OrvexStatus* status) {
    if (failCall != name) return false;
    if (failAfter > 0) {
      --failAfter;
      return false;
    }
    *status = 0x4000;
    return true;
  }
  Call& log(const std::string& name) {
    Call c;
    c.name = name;
    calls.push_back(c);
    // The hook sees the new entry's name but not its arguments, which the caller stores after log
    // returns.
    if (onCall) onCall(name);
    return calls.back();
  }
};

}  // namespace fxtest
