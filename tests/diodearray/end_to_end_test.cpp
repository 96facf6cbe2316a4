// The program's diode-array module through liborvex.so and liblink.so to the simulated
// spectrometer, booted from the dummy boot files in the working folder.

#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core_app.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/orvex_driver.h"
#include "graph/window_services.h"
#include "libs/link/link.h"
#include "msgbox_answerer.h"

namespace {

using diodearray::gDad;

// The simulator's controls, from the same liblink.so the driver loads.
struct Sim {
  void* lib = dlopen(FLUXORA_BIN_DIR "/liblink.so", RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F* fn(const char* name) {
    return reinterpret_cast<F*>(lib ? dlsym(lib, name) : nullptr);
  }
  void (*reset)() = fn<void()>("simda_reset");
  void (*fault)(int32_t, int32_t) = fn<void(int32_t, int32_t)>("simda_fault");
  void (*setPixels)(int32_t) = fn<void(int32_t)>("simda_set_pixels");
  int32_t (*booted)() = fn<int32_t()>("simda_booted");
  int32_t (*closeAll)() = fn<int32_t()>("_CloseAll");
};

Sim& sim() {
  static Sim s;
  return s;
}

// The program's driver, counting link opens and able to act just before the hardware read.
class ObservedDriver : public diodearray::LibraryOrvexDriver {
 public:
  using LibraryOrvexDriver::LibraryOrvexDriver;
  std::int32_t OpenInterface(const char* name) override {
    ++opens;
    return LibraryOrvexDriver::OpenInterface(name);
  }
  std::int16_t GetHardwareInfo(std::int32_t h, std::int32_t unit, OrvexHardwareInfo* info,
                               OrvexStatus* status) override {
    if (beforeHardware) beforeHardware();
    return LibraryOrvexDriver::GetHardwareInfo(h, unit, info, status);
  }
  int opens = 0;
  std::function<void()> beforeHardware;
};

class DiodeArrayEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(sim().lib, nullptr) << dlerror();
    sim().reset();
    diodearray::ResetDiodeArrayState();
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(FLUXORA_SIMDA_BOOT);
    previousDriver_ = diodearray::SetDriver(&driver);
    graph::gGraphWindowServices.showStatusMessage = [this](const std::string& t) {
      status.push_back(t);
    };
    graph::gGraphWindowServices.hideStatusMessage = [this] { status.push_back("<hidden>"); };
  }
  void TearDown() override {
    unsetenv("FLUXORA_SIMDA_ABSENT");
    graph::gGraphWindowServices.showStatusMessage = nullptr;
    graph::gGraphWindowServices.hideStatusMessage = nullptr;
    diodearray::SetDriver(previousDriver_);
    sim().closeAll();
    sim().reset();
    std::filesystem::current_path(previousDir_);
    diodearray::ResetDiodeArrayState();
  }

  fxtest::ScopedCoreApp app;
  ObservedDriver driver;
  fxtest::MsgBoxAnswerer boxes;
  std::vector<std::string> status;
  std::filesystem::path previousDir_;
  diodearray::OrvexDriver* previousDriver_ = nullptr;
};

TEST_F(DiodeArrayEndToEnd, DeviceButtonInitialisesTheSimulator) {
  diodearray::DiodeArray().InitDiodeArray();
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
  EXPECT_EQ(diodearray::gOrvexConnected, -1);
  EXPECT_EQ(sim().booted(), 1);
  EXPECT_EQ(status, (std::vector<std::string>{"Initializing diode array.", "<hidden>"}));
  const OrvexHardwareInfo& hw = gDad.HardwareInfo;
  ASSERT_EQ(hw.PixelCount, 1024);
  ASSERT_EQ(gDad.PixelWavelengths.size(), 1024u);
  for (int i : {0, 511, 1023}) {
    const double c0 = hw.Coefficients[0], c1 = hw.Coefficients[1], c2 = hw.Coefficients[2];
    EXPECT_FLOAT_EQ(gDad.PixelWavelengths[i], float(c2 * i * i + c1 * i + c0)) << i;
  }
  EXPECT_FLOAT_EQ(gDad.PixelWavelengths[0], 200.0f);
  EXPECT_GT(gDad.PixelWavelengths[1023], gDad.PixelWavelengths[0]);
  EXPECT_GT(gDad.RecInfo.Capacity, 0);
  EXPECT_EQ(gDad.TriggerPara.TriggerLine, 8);  // the simulator has DIO mask 2
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 0);
  EXPECT_EQ(gDad.SpecPara.PixelCount, 255);

  // A second press boots again over the open link.
  diodearray::DiodeArray().InitDiodeArray();
  EXPECT_EQ(diodearray::gOrvexConnected, -1);
  EXPECT_EQ(driver.opens, 1);
}

TEST_F(DiodeArrayEndToEnd, SmallerDetectorCorrectsTheWindow) {
  sim().setPixels(256);
  gDad.SpecPara.FirstPixel = 10;
  gDad.SpecPara.PixelCount = 255;
  diodearray::InitDiodeArray();
  ASSERT_EQ(diodearray::gOrvexConnected, -1);
  EXPECT_EQ(gDad.PixelWavelengths.size(), 256u);
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 0);
  EXPECT_EQ(gDad.SpecPara.PixelCount, 255);
}

struct FailureCase {
  const char* name;
  const char* library;  // null: the program's own
  std::function<void(ObservedDriver&)> arrange;
  const char* messageStart;
  const char* messagePart;
};

TEST_F(DiodeArrayEndToEnd, EveryFailureIsReportedAndLeavesTheDeviceUnconnected) {
  const FailureCase cases[] = {
      {"missing library", "no-such-orvex", nullptr, "Impossible to open link to interface board.\n",
       "libno-such-orvex.so cannot be loaded"},
      {"missing exports", "link", nullptr, "Impossible to open link to interface board.\n",
       "lacks SPC_GetOrvexDLLVersion"},
      {"absent device", nullptr, [](ObservedDriver&) { setenv("FLUXORA_SIMDA_ABSENT", "1", 1); },
       "Impossible to open link to interface board.", ""},
      {"failed boot", nullptr, [](ObservedDriver&) { gDad.File3 = "no-such-file.btl"; },
       "Error initializing diode array", ""},
      {"unplugged before the hardware read", nullptr,
       [](ObservedDriver& d) { d.beforeHardware = [] { sim().fault(SIMDA_UNPLUG, 1); }; },
       "Error initializing diode array\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ObservedDriver local(c.library ? c.library : "orvex");
    diodearray::SetDriver(&local);
    diodearray::ResetDiodeArrayState();
    sim().reset();
    boxes.clear();
    if (c.arrange) c.arrange(local);
    diodearray::gOrvexConnected = -1;
    diodearray::InitDiodeArray();
    EXPECT_EQ(diodearray::gOrvexConnected, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string& text = boxes.shown()[0].text;
    EXPECT_EQ(text.rfind(c.messageStart, 0), 0u) << text;
    EXPECT_NE(text.find(c.messagePart), std::string::npos) << text;
    if (std::string(c.messageStart).back() == '\n') {
      EXPECT_GT(text.size(), std::string(c.messageStart).size()) << "no reason given";
    }
    unsetenv("FLUXORA_SIMDA_ABSENT");
    sim().fault(SIMDA_UNPLUG, 0);
    sim().closeAll();
  }
  diodearray::SetDriver(&driver);
}

}  // namespace
