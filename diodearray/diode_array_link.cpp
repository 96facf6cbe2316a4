/*
 * Drives the spectrometer through the driver passed in, while gDad holds the handle, the parameter
 * blocks and the status word that the calls share. InitDiodeArray has to come first: it binds the
 * driver, opens the interface, boots the instrument on a second thread and stores its description,
 * and only then sets gOrvexConnected. The scan starters and the shutter call work with the handle
 * it left in gDad. The wavelength table filled after the boot is what FindPixelIndex searches.
 */
#include "diodearray/diode_array_link.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "core/app_state.h"
#include "core/wait_cursor.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/orvex_driver.h"
#include "graph/window_events.h"
#include "platform/event_wait.h"
#include "platform/msgbox.h"
#include "spectro/driver_wait.h"

namespace diodearray {
namespace {

// Flags are 16-bit numbers with true as -1, so code here compares them with kTrue.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
// A bit of the status word: a description read counts as failed when it is set, even if the call
// itself returned 1.
constexpr OrvexStatus kLinkFailed = 0x4000;
constexpr const char* kNoLink = "Impossible to open link to interface board.";
constexpr const char* kInitFailed = "Error initializing diode array";

void showStatus(const std::string& text) {
  emit graph::WindowSignals().statusMessageShown(text);
}

void hideStatus() {
  emit graph::WindowSignals().statusMessageHidden();
}

// Trigger and shutter line: 8 when the whole DIO mask is 2.
std::int32_t controlLine() {
  return gDad.HardwareInfo.DioBoards == 2 ? 8 : 0;
}

// Nearest whole number, halves to even, saturated to 32 bits.
std::int32_t roundCount(float value) {
  const double r = std::nearbyint(static_cast<double>(value));
  // Only a NaN differs from itself. It has to leave here, as clamp would let it through to a cast
  // that has no defined result for it.
  if (!(r == r)) return 0;
  return static_cast<std::int32_t>(std::clamp(r, double(std::numeric_limits<std::int32_t>::min()),
                                              double(std::numeric_limits<std::int32_t>::max())));
}

// The driver's text for a failed read, or the fallback when the status names no error.
std::string failureText(OrvexDriver& driver, OrvexStatus status, const std::string& fallback) {
  std::string text = driver.ErrorText(status);
  if (text.empty()) text = fallback;
  return std::string(kInitFailed) + "\n" + text;
}

// One line for each boot file that is not in the folder the driver reads them from (the current
// one), naming where it was looked for.
std::string missingBootFilesText(const DiodeArrayState& s) {
  std::string text;
  for (const std::string* name : {&s.File1, &s.File2, &s.File3}) {
    // With an error_code the file calls report a bad path instead of throwing. The call to
    // absolute sets ec anew, so the bare name is shown only when no full path can be formed.
    std::error_code ec;
    if (std::filesystem::is_regular_file(*name, ec)) continue;
    const std::filesystem::path where = std::filesystem::absolute(*name, ec);
    text += "\nBoot file not found: " + (ec ? *name : where.string());
  }
  return text;
}

// InterfaceOpen and the handle are left alone, so a link already open serves the next
// InitDiodeArray.
void fail(const std::string& text) {
  platform::MsgBox(text, platform::MsgButtons::Ok);
  gOrvexConnected = kFalse;
}

// Hardware description and recorder information of a booted instrument; false (after its
// message) when either read fails or the detector's pixel count cannot be served.
bool readDescription(OrvexDriver& driver) {
  DiodeArrayState& s = gDad;
  // Both reads fill copies, so a failure at any step leaves the description in gDad as it was; the
  // two are stored together at the end.
  OrvexHardwareInfo info = s.HardwareInfo;
  const std::int16_t hw = driver.GetHardwareInfo(s.OrvexHandle, 0, &info, &s.StatusWord);
  if (hw != 1 || (s.StatusWord & kLinkFailed)) {
    fail(failureText(driver, s.StatusWord, "The hardware description could not be read."));
    return false;
  }
  if (info.PixelCount < 1 || info.PixelCount > ORVEX_MAX_VALUES) {
    fail(failureText(driver, 0,
                     "The instrument reports " + std::to_string(info.PixelCount) +
                         " pixels; 1 to " + std::to_string(ORVEX_MAX_VALUES) + " can be read."));
    return false;
  }
  OrvexRecInfo rec = s.RecInfo;
  const std::int16_t ri = driver.GetRecInfo(s.OrvexHandle, 0, &rec, &s.StatusWord);
  if (ri != 1 || (s.StatusWord & kLinkFailed)) {
    fail(failureText(driver, s.StatusWord, "The recorder information could not be read."));
    return false;
  }
  s.HardwareInfo = info;
  s.RecInfo = rec;
  // Zeros first, at the detector's size: ComputePixelWavelengths writes only within the size it
  // finds and may stop early, and the pixels it does not reach must read 0.
  s.PixelWavelengths.assign(info.PixelCount, 0.0f);
  ComputePixelWavelengths(static_cast<std::int16_t>(info.PixelCount), info.CalibrationForm,
                          info.Coefficients, s.PixelWavelengths);
  return true;
}

}  // namespace

void StartDiodeArray() {}
void StopDiodeArray() {}

bool IsValidBootFileName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxBootNameLength &&
         std::none_of(name.begin(), name.end(), [](char c) {
           // Without the cast, bytes above 0x7F would be negative where char is signed, fall below
           // 0x20 and be refused as control characters.
           const auto u = static_cast<unsigned char>(c);
           return c == '/' || u < 0x20 || u == 0x7F;
         });
}

std::string BootFileNameRefusal(const std::string& name) {
  return "The boot file name \"" + name + "\" is not a plain file name of at most " +
         std::to_string(kMaxBootNameLength) + " bytes.";
}

std::string BootFileBlock(const std::string& f1, const std::string& f2, const std::string& f3) {
  std::string block;
  for (const std::string* name : {&f1, &f2, &f3}) {
    // Cut to 19 bytes so that the NUL always fits in the 20-byte slot. The name pxb4.btl becomes
    // its 8 bytes, a NUL and 11 blanks.
    std::string slot = name->substr(0, kMaxBootNameLength);
    slot += '\0';
    slot.resize(kMaxBootNameLength + 1, ' ');
    block += slot;
  }
  return block;
}

void InitDiodeArray(OrvexDriver& driver) {
  DiodeArrayState& s = gDad;
  if (!driver.bind()) {
    fail(std::string(kNoLink) + "\n" + driver.bindError());
    return;
  }
  driver.GetOrvexDLLVersion();
  // Checked before the interface is opened and the block is built, because BootFileBlock would
  // silently cut a name that is too long.
  for (const std::string* name : {&s.File1, &s.File2, &s.File3}) {
    if (!IsValidBootFileName(*name)) {
      fail(BootFileNameRefusal(*name));
      return;
    }
  }
  if (s.InterfaceOpen != kTrue) {
    const std::int32_t handle = driver.OpenInterface("");
    // A refused handle is not stored and InterfaceOpen stays unset, so the next call tries to open
    // again.
    if (handle <= 0) {
      fail(kNoLink);
      return;
    }
    s.OrvexHandle = handle;
    s.InterfaceOpen = kTrue;
  }

  showStatus("Initializing diode array.");
  std::int16_t booted = 0;
  {
    // Lives only in this block, so the wait cursor is over before a failure message appears.
    core::WaitCursorGuard hourglass;
    const std::string block = BootFileBlock(s.File1, s.File2, s.File3);
    // The download and the instrument's start-up take seconds: they run beside the event loop,
    // so that the windows keep drawing and their timers keep running meanwhile.
    std::atomic<bool> done{false};
    std::thread boot([&] {
      // The block has NULs inside it, so c_str() only passes its start: read as a C string it
      // would end after the first name. booted needs no lock, since it is written before done is
      // set and read after the join.
      booted = driver.InitSpecPipe(s.OrvexHandle, 1, 0, 2, 3, 20, block.c_str());
      done = true;
    });
    // The driver ends the boot by its own time-outs; keys and clicks wait for its end.
    platform::ProcessEventsUntil([&] { return done.load(); }, std::numeric_limits<int>::max(),
                                 false);
    // The thread uses done, block and booted by reference, so it must have ended before this scope
    // closes.
    boot.join();
  }
  if (booted != 1) {
    fail(kInitFailed + missingBootFilesText(s));
  } else if (readDescription(driver)) {
    const std::int32_t pixels = s.HardwareInfo.PixelCount;
    // A window reaching the last pixel is reset to the whole detector but that pixel.
    if (static_cast<std::int64_t>(s.SpecPara.FirstPixel) + s.SpecPara.PixelCount >= pixels) {
      // With 256 pixels, first 0 and count 255 is kept (255 is below 256), while first 1 and count
      // 255 is reset to 0 and 255. The sum above is taken in 64 bits so that large stored values
      // cannot overflow it.
      s.SpecPara.FirstPixel = 0;
      s.SpecPara.PixelCount = pixels - 1;
    }
    s.TriggerPara.TriggerWord3 = 1;
    s.TriggerPara.TriggerLine = controlLine();
    gOrvexConnected = kTrue;
  }
  // Reached after a failed boot too; the early returns above all come before the status text is
  // shown.
  hideStatus();
}

// Form 0 is a polynomial in the pixel number; any other form solves a quadratic for the
// wavelength.
void ComputePixelWavelengths(std::int16_t count, std::int16_t form, const double c[3],
                             std::vector<float>& wavelengths) {
  const int n = std::min<int>(count, static_cast<int>(wavelengths.size()));
  for (int i = 0; i < n; ++i) {
    double w = 0.0;
    if (form == 0) {
      // With c = {200, 0.5, 0.001}, pixel 100 gives 10 + 50 + 200 = 260.
      w = c[2] * i * i + c[1] * i + c[0];
    } else {
      if (c[0] == 0.0) return;  // the inverse form cannot be computed: the rest stays 0
      // Solves c[0]*x*x + c[1]*x + c[2] = i, with d as its discriminant; dividing by 20 instead of
      // 2 gives a tenth of the root x. With c = {1, 0, 0} and i = 4, d is 16 and w is 0.2. When d
      // is not positive, this pixel gets 0 and the loop goes on.
      const double d = c[1] * c[1] - (c[2] - i) * 4.0 * c[0];
      if (d > 0) w = (std::sqrt(d) - c[1]) / 20.0 / c[0];
    }
    if (!std::isfinite(w)) return;
    wavelengths[static_cast<std::size_t>(i)] = static_cast<float>(w);
  }
}

// Walks up from pixel 0, so the wavelengths must rise with the pixel number. For 200, 201, 202 and
// w = 200.5 it returns 1 with upper and 0 without. An empty table gives 0.
std::int16_t FindPixelIndex(float w, std::int16_t upper) {
  const std::int32_t last = static_cast<std::int32_t>(gDad.PixelWavelengths.size()) - 1;
  std::int32_t i = 0;
  while (i < last && w > PixelWavelength(i)) ++i;
  if (upper == kTrue) return static_cast<std::int16_t>(i);
  return static_cast<std::int16_t>(i > 0 ? i - 1 : 0);
}

void SetDiodeArrayParams(OrvexDriver& driver) {
  DiodeArrayState& s = gDad;
  driver.SetTriggerPara(s.OrvexHandle, 0, &s.TriggerPara, &s.StatusWord);
  s.SpecPara.SpecWord2 = 1;
  s.SpecPara.SpecWord3 = 0;
  s.SpecPara.SpecWord6 = 1;
  driver.SetSpecPara(s.OrvexHandle, 0, &s.SpecPara, &s.StatusWord);
}

void StartDiodeArrayRecord(OrvexDriver& driver) {
  DiodeArrayState& s = gDad;
  s.RecPara.Word = -1;
  driver.SetRecPara(s.OrvexHandle, 0, &s.RecPara, &s.StatusWord);
  s.FastScanStart[0] = 0;
  // The table holds three spectrum counts followed by three averages. Two time bases of 100 and 50
  // spectra with averages 4 and 8 give {100, 50, 0, 4, 8, 1}. With NbBasetime outside 1 to 3 the
  // table keeps its former contents.
  if (s.NbBasetime >= 1 && s.NbBasetime <= 3) {
    for (int k = 1; k <= 3; ++k) {
      const bool used = k <= s.NbBasetime;
      s.TimeBaseTable[static_cast<std::size_t>(k - 1)] =
          used ? roundCount(s.Measure[static_cast<std::size_t>(k)]) : 0;
      s.TimeBaseTable[static_cast<std::size_t>(k + 2)] =
          used ? s.Average[static_cast<std::size_t>(k)] : 1;
    }
  }
  driver.StartFastScan(s.OrvexHandle, 0, s.FastScanStart.data(), s.TimeBaseTable.data(), 3,
                       &s.TotalSpectra, &s.StatusWord);
}

void StartSingleSpectrum(OrvexDriver& driver, std::int16_t fullWindow, std::int16_t singleAverage,
                         std::int16_t triggered) {
  DiodeArrayState& s = gDad;
  // The trigger and the pixel window go out as local copies, so the recording settings in gDad
  // survive. The driver has been given the copies, though: SetDiodeArrayParams must send the
  // stored ones again before a recording that needs them.
  const OrvexTriggerPara trigger{triggered == kTrue ? s.TriggerPara.TriggerMode : 0, 0, 0, 0.0f};
  driver.SetTriggerPara(s.OrvexHandle, 0, &trigger, &s.StatusWord);
  OrvexSpecPara spec = s.SpecPara;
  if (fullWindow == kTrue) {
    spec.FirstPixel = 0;
    spec.PixelCount = s.HardwareInfo.PixelCount;
  }
  driver.SetSpecPara(s.OrvexHandle, 0, &spec, &s.StatusWord);
  s.RecPara.Word = -1;
  driver.SetRecPara(s.OrvexHandle, 0, &s.RecPara, &s.StatusWord);
  // One spectrum in the first time base and none in the others. This replaces the table in gDad,
  // which StartDiodeArrayRecord fills again from Measure and Average.
  s.TimeBaseTable = {1, 0, 0, singleAverage == kTrue ? 1 : s.Average[1], 1, 1};
  s.FastScanStart[0] = 0;
  driver.StartFastScan(s.OrvexHandle, 0, s.FastScanStart.data(), s.TimeBaseTable.data(), 3,
                       &s.TotalSpectra, &s.StatusWord);
}

void SetDiodeArrayShutter(OrvexDriver& driver, std::int16_t open, std::int16_t waitMs) {
  DiodeArrayState& s = gDad;
  driver.Shutter(s.OrvexHandle, 0, open, static_cast<std::int16_t>(controlLine()), &s.StatusWord);
  // One settling wait at a time: a wait asked for during another is skipped.
  if (waitMs <= 0 || s.ShutterSettling) return;
  // Events run during the wait, so a click can call this function again before it ends. The flag
  // lets that inner call switch the shutter and return without a nested wait.
  s.ShutterSettling = true;
  spectro::DriverWait(waitMs);
  s.ShutterSettling = false;
}

}  // namespace diodearray
