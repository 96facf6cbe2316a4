// The program's diode-array module through liborvex.so and liblink.so to the simulated
// spectrometer, booted from the dummy boot files in the working folder.

#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/wait_cursor.h"
#include "core_app.h"
#include "daq/daq_state.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/orvex_driver.h"
#include "diodearray/spectra_run.h"
#include "tests/diodearray/fake_diode_array_instruments.h"
#include "graph/window_events.h"
#include "installed_shots.h"
#include "libs/link/link.h"
#include "msgbox_answerer.h"
#include "test_paths.h"
#include "tests/app/bench_shot.h"

namespace {

using diodearray::gDad;

// The simulator's controls, from the same liblink.so the driver loads.
struct Sim {
  // Must stay the first member: members are initialised in order of declaration, and each pointer
  // below is looked up through this handle. Loading a library already in the process gives the
  // same instance, so these controls act on the simulator the driver talks to.
  void* lib = dlopen(fxtest::BinPath("liblink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  // Gives null if the library did not load or lacks the name. The cast cannot check the signature,
  // so the type given has to match the exported function.
  template <class F>
  F* fn(const char* name) {
    return reinterpret_cast<F*>(lib ? dlsym(lib, name) : nullptr);
  }
  void (*reset)() = fn<void()>("simda_reset");
  void (*fault)(int32_t, int32_t) = fn<void(int32_t, int32_t)>("simda_fault");
  void (*setPixels)(int32_t) = fn<void(int32_t)>("simda_set_pixels");
  int32_t (*booted)() = fn<int32_t()>("simda_booted");
  int32_t (*closeAll)() = fn<int32_t()>("_CloseAll");
  void (*manualClock)(int32_t) = fn<void(int32_t)>("simda_use_manual_clock");
  void (*advanceUs)(int64_t) = fn<void(int64_t)>("simda_advance_us");
  void (*trigger)() = fn<void()>("simda_trigger");
  int32_t (*shutterOpen)() = fn<int32_t()>("simda_shutter_open");
  int32_t (*commandCount)() = fn<int32_t()>("simda_command_count");
  int32_t (*command)(int32_t) = fn<int32_t(int32_t)>("simda_command");
  void (*clearLog)() = fn<void()>("simda_clear_log");
};

// The library is loaded at the first call and shared by all tests, so state inside the simulator
// carries over unless it is reset.
Sim& sim() {
  static Sim s;
  return s;
}

// The program's driver, counting link opens and able to act just before the hardware read.
class ObservedDriver : public diodearray::LibraryOrvexDriver {
 public:
  using LibraryOrvexDriver::LibraryOrvexDriver;
  // Counting here lets a test tell a second boot over the open link from one that opened the link
  // again.
  std::int32_t OpenInterface(const char* name) override {
    ++opens;
    return LibraryOrvexDriver::OpenInterface(name);
  }
  // What the program shows while the instrument boots: the pointer and the status texts so far.
  std::int16_t InitSpecPipe(std::int32_t h, std::int16_t doIt, std::int32_t repeatLast,
                            std::int16_t resetCount, std::int16_t fileCount, std::int16_t nameWidth,
                            const char* names) override {
    // The snapshot has to be taken before the call is passed on, since pointer and text are
    // expected to be gone once initialisation returns.
    busyWhileBooting = core::WaitCursorShown();
    if (shownStatus) statusWhileBooting = *shownStatus;
    return LibraryOrvexDriver::InitSpecPipe(h, doIt, repeatLast, resetCount, fileCount, nameWidth,
                                            names);
  }
  std::int16_t GetHardwareInfo(std::int32_t h, std::int32_t unit, OrvexHardwareInfo* info,
                               OrvexStatus* status) override {
    // Runs ahead of the real call, so a fault set by the hook hits this very read, after the boot
    // itself has succeeded.
    if (beforeHardware) beforeHardware();
    return LibraryOrvexDriver::GetHardwareInfo(h, unit, info, status);
  }
  std::int16_t GetRecSpec(std::int32_t h, std::int32_t unit, std::int32_t index,
                          const OrvexRecSpecRequest* request, std::int16_t* valid, void* values,
                          std::int16_t* word, OrvexSpectrumInfo* info, void* extra,
                          OrvexStatus* status) override {
    // The hook gets the index of the spectrum about to be read, counted from 0, and can thus make
    // a chosen read of the series fail.
    if (beforeSpec) beforeSpec(index);
    return LibraryOrvexDriver::GetRecSpec(h, unit, index, request, valid, values, word, info, extra,
                                          status);
  }
  int opens = 0;
  // Borrowed from the fixture, which sets it in SetUp; while it is null, no status texts are
  // copied.
  const std::vector<std::string>* shownStatus = nullptr;
  bool busyWhileBooting = false;
  std::vector<std::string> statusWhileBooting;
  std::function<void()> beforeHardware;
  std::function<void(std::int32_t)> beforeSpec;
};

// Runs the program's services and driver against the simulator and collects the status texts and
// message boxes on the way. The simulator, the working folder and the environment belong to the
// whole process, so TearDown puts them back.
class DiodeArrayEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here keeps the test body from running, which would otherwise call through
    // null pointers.
    ASSERT_NE(sim().lib, nullptr) << dlerror();
    sim().reset();
    previousDir_ = std::filesystem::current_path();
    // The boot files are looked up in the working folder; the old one was stored just before, so
    // that TearDown can return to it.
    std::filesystem::current_path(FLUXORA_SIMDA_BOOT);
    driver.shownStatus = &status;
    QObject::connect(&graph::WindowSignals(), &graph::WindowEvents::statusMessageShown,
                     [this](const std::string& t) { status.push_back(t); });
    // Hiding is recorded as an entry of its own, so that a test can check that a text went away
    // and in which order.
    QObject::connect(&graph::WindowSignals(), &graph::WindowEvents::statusMessageHidden,
                     [this] { status.push_back("<hidden>"); });
  }
  void TearDown() override {
    unsetenv("FLUXORA_SIMDA_ABSENT");
    graph::WindowSignals().reset();
    sim().closeAll();
    sim().reset();
    std::filesystem::current_path(previousDir_);
  }

  fxtest::ScopedCoreApp app;
  // Declared before the instruments and the services, which refer to it in turn; destruction runs
  // the other way round, so the driver outlives both.
  ObservedDriver driver;
  // The program's services over a bench that holds this driver.
  fxtest::FakeDiodeArrayInstruments instruments{driver};
  diodearray::DriverDiodeArrayServices device{instruments};
  fxtest::InstalledShots shots;
  fxtest::MsgBoxAnswerer boxes;
  std::vector<std::string> status;
  std::filesystem::path previousDir_;
};

// Follows the whole path of the button: open the link, boot, read the hardware description, then
// derive the wavelength table, the trigger line and the pixel window from it.
TEST_F(DiodeArrayEndToEnd, DeviceButtonInitialisesTheSimulator) {
  device.InitDiodeArray();
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
  // The flag is -1 when connected and 0 when not.
  EXPECT_EQ(diodearray::gOrvexConnected, -1);
  EXPECT_EQ(sim().booted(), 1);
  EXPECT_EQ(status, (std::vector<std::string>{"Initializing diode array.", "<hidden>"}));
  // The boot runs with the busy pointer and the text up; both are gone afterwards.
  EXPECT_TRUE(driver.busyWhileBooting);
  EXPECT_EQ(driver.statusWhileBooting, std::vector<std::string>{"Initializing diode array."});
  EXPECT_FALSE(core::WaitCursorShown());
  const OrvexHardwareInfo& hw = gDad.HardwareInfo;
  ASSERT_EQ(hw.PixelCount, 1024);
  ASSERT_EQ(gDad.PixelWavelengths.size(), 1024u);
  // Checks the first, a middle and the last pixel against the polynomial c2 x i x i + c1 x i + c0.
  // At pixel 0 just c0 is left, which must be the 200 nm tested below.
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
  // The 1 ms a first start sets is within what the instrument takes.
  EXPECT_LE(hw.MinIntegrationUs, 1000u);

  // A second press boots again over the open link.
  device.InitDiodeArray();
  EXPECT_EQ(diodearray::gOrvexConnected, -1);
  // The link was opened by the first press, so the second must not open it again.
  EXPECT_EQ(driver.opens, 1);
}

TEST_F(DiodeArrayEndToEnd, SmallerDetectorCorrectsTheWindow) {
  sim().setPixels(256);
  // A window of 255 pixels from pixel 10 would reach to 265, past the end of a detector of 256, so
  // the start has to go back to 0.
  gDad.SpecPara.FirstPixel = 10;
  gDad.SpecPara.PixelCount = 255;
  diodearray::InitDiodeArray(driver);
  ASSERT_EQ(diodearray::gOrvexConnected, -1);
  EXPECT_EQ(gDad.PixelWavelengths.size(), 256u);
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 0);
  EXPECT_EQ(gDad.SpecPara.PixelCount, 255);
}

struct FailureCase {
  const char* name;
  const char* library;  // null: the program's own
  // Runs after the resets and just before initialisation; null where the library name alone brings
  // the failure about.
  std::function<void(ObservedDriver&)> arrange;
  const char* messageStart;
  // Text expected anywhere in the message; an empty string is found in any text and so asks for
  // nothing.
  const char* messagePart;
};

// The cases fail at successive stages: loading the library, finding its functions, opening the
// link, booting, and reading the hardware description. Each must show exactly one box and leave
// the flag at 0.
TEST_F(DiodeArrayEndToEnd, EveryFailureIsReportedAndLeavesTheDeviceUnconnected) {
  const FailureCase cases[] = {
      {"missing library", "no-such-orvex", nullptr, "Impossible to open link to interface board.\n",
       "libno-such-orvex.so cannot be loaded"},
      {"missing exports", "link", nullptr, "Impossible to open link to interface board.\n",
       "lacks SPC_GetOrvexDLLVersion"},
      {"absent device", nullptr, [](ObservedDriver&) { setenv("FLUXORA_SIMDA_ABSENT", "1", 1); },
       "Impossible to open link to interface board.", ""},
      {"failed boot", nullptr, [](ObservedDriver&) { gDad.File3 = "no-such-file.btl"; },
       "Error initializing diode array\nBoot file not found: ", "/no-such-file.btl"},
      {"unplugged before the hardware read", nullptr,
       [](ObservedDriver& d) { d.beforeHardware = [] { sim().fault(SIMDA_UNPLUG, 1); }; },
       "Error initializing diode array\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The library name is given at construction, so each case needs a driver of its own.
    ObservedDriver local(c.library ? c.library : "orvex");
    // Has to come before arrange, which may change gDad: the failed boot case puts a wrong name
    // into File3.
    diodearray::ResetDiodeArrayState();
    sim().reset();
    boxes.clear();
    if (c.arrange) c.arrange(local);
    // Set to connected on purpose, so that the 0 expected below proves that the failure cleared
    // the flag.
    diodearray::gOrvexConnected = -1;
    diodearray::InitDiodeArray(local);
    EXPECT_EQ(diodearray::gOrvexConnected, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string& text = boxes.shown()[0].text;
    EXPECT_EQ(text.rfind(c.messageStart, 0), 0u) << text;
    EXPECT_NE(text.find(c.messagePart), std::string::npos) << text;
    // A start that ends in a line break announces a reason on the next line, so more text must
    // follow. The absent device has no such line.
    if (std::string(c.messageStart).back() == '\n') {
      EXPECT_GT(text.size(), std::string(c.messageStart).size()) << "no reason given";
    }
    // Undone within the loop, because the variable, the fault and open links would otherwise reach
    // into the next case.
    unsetenv("FLUXORA_SIMDA_ABSENT");
    sim().fault(SIMDA_UNPLUG, 0);
    sim().closeAll();
  }
}

}  // namespace

namespace {

// The run's clock is the simulator's manual clock: every wait lets its milliseconds of
// instrument time pass, every tick 100 ms. Timers never fire on their own (the test ticks).
class SimClock final : public platform::Clock {
 public:
  std::int64_t clock = 0;
  std::int64_t nowMs() override { return clock; }
  void callAfter(int, QObject*, std::function<void()>) override {}
  // The full time passes on both clocks before the condition is looked at, once, even if it held
  // already. No real time is spent waiting.
  platform::WaitResult waitUntil(const std::function<bool()>& done, int ms, bool) override {
    clock += ms;
    // Widened to 64 bits before the multiplication, so a long wait cannot overflow an int on its
    // way to microseconds.
    sim().advanceUs(std::int64_t{ms} * 1000);
    return done() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int ms) override {
    return waitUntil(ready, ms, true);
  }
};

// Adds a spectra run on an instrument already booted, with time advancing just when the test or a
// wait makes it.
class DiodeArrayRunEndToEnd : public DiodeArrayEndToEnd {
 protected:
  void SetUp() override {
    DiodeArrayEndToEnd::SetUp();
    diodearray::InitDiodeArray(driver);
    ASSERT_EQ(diodearray::gOrvexConnected, -1);
    // Switched after the boot, which therefore runs on the simulator's own time.
    sim().manualClock(1);
    run.setClock(&host);
    QObject::connect(&run, &diodearray::SpectraRun::spectraProcessed, &run,
                     [this] { ++processed; });
  }
  void TearDown() override {
    sim().manualClock(0);
    DiodeArrayEndToEnd::TearDown();
  }
  // Both clocks move by the same 100 ms before the run polls, so the run and the instrument agree
  // on how much time has passed.
  void tick() {
    host.clock += 100;
    sim().advanceUs(100000);
    run.tick();
  }
  int shutterCommands() const {
    int n = 0;
    // Compares the low byte alone, so whatever the upper bits of a logged command hold does not
    // affect the count.
    for (int i = 0; i < sim().commandCount(); ++i) n += (sim().command(i) & 0xFF) == 64;
    return n;
  }

  // The run keeps a pointer to this clock, so the clock is declared first and destroyed last.
  SimClock host;
  diodearray::SpectraRun run{instruments};
  int processed = 0;
};

// In mode 0 the shutter rests open: a dark closes and reopens it, two moves, and a reference needs
// none. In mode 1 it rests closed: the dark leaves it so after one move, and the reference opens
// and closes it again.
TEST_F(DiodeArrayRunEndToEnd, DarkAndReferenceMoveTheShutterInBothModes) {
  struct Case {
    std::int16_t mode;
    int darkMoves, referenceMoves;
    std::int32_t openAfterDark, openAfterReference;
  } cases[] = {{0, 2, 0, 1, 1}, {1, 1, 2, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    gDad.ShutterMode = c.mode;
    run.clearReference(true);
    // Cleared before each recording, so that the count covers the moves of that one alone.
    sim().clearLog();
    ASSERT_EQ(run.recordReference(true, "nm", "Counts"), diodearray::WaitResult::Done);
    EXPECT_EQ(shutterCommands(), c.darkMoves);
    EXPECT_EQ(sim().shutterOpen(), c.openAfterDark);
    const auto& dark = run.data.DarkSpectrum;
    // A dark covers the whole detector and not merely the window set for measuring.
    ASSERT_EQ(dark.N, 1024);
    EXPECT_NEAR(dark.Y[1], 600, 100);  // the detector's offset, shutter closed

    sim().clearLog();
    ASSERT_EQ(run.recordReference(false, "nm", "Counts"), diodearray::WaitResult::Done);
    EXPECT_EQ(shutterCommands(), c.referenceMoves);
    EXPECT_EQ(sim().shutterOpen(), c.openAfterReference);
    const auto& ref = run.data.ReferenceSpectrum;
    // Present is -1 for a spectrum that is there and 0 for none.
    EXPECT_EQ(ref.Present, -1);
    // Lamp light minus the dark: far above the offset near the lamp's peak.
    const auto peak = std::max_element(ref.Y.begin() + 1, ref.Y.end());
    EXPECT_GT(*peak, 1500);
  }
  EXPECT_TRUE(boxes.shown().empty());
}

// Records dark and reference, arms a triggered run, lets it wait, triggers it and checks the
// absorbance data. Five spectra of one 10 ms scan and five of two scans take 50 + 100 = 150 ms.
TEST_F(DiodeArrayRunEndToEnd, TriggeredAbsorbanceRunOverTwoTimeBases) {
  gDad.ShutterMode = 0;
  gDad.SpecPara.IntegrationMs = 10;
  // The dark has to come first, because it is subtracted from the reference recorded next.
  ASSERT_EQ(run.recordReference(true, "nm", "Counts"), diodearray::WaitResult::Done);
  ASSERT_EQ(run.recordReference(false, "nm", "Counts"), diodearray::WaitResult::Done);
  gDad.Mode = 2;
  gDad.NbBasetime = 2;
  // The third row is set but not in use, so it must not count: 5 + 5 gives the 10 spectra
  // expected.
  gDad.Measure = {0, 5, 5, 1};
  gDad.Average = {0, 1, 2, 1};
  gDad.SpecPara.IntegrationMs = 10;
  gDad.SpecPara.FirstPixel = 100;
  gDad.SpecPara.PixelCount = 300;
  gDad.TriggerPara.TriggerMode = 1;
  gDad.PlannedSeconds = 1;
  ASSERT_TRUE(run.run());
  EXPECT_EQ(gDad.TotalSpectra, 10);
  // These ticks let 500 ms pass, more than three times the length of the series, so a run that did
  // not wait for the trigger would have ended here.
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_TRUE(run.IsAcqReady());  // no trigger, no end
  sim().trigger();
  // At most one second of instrument time; the inner check skips the tick that finished the
  // series, since by then the run is armed again.
  for (int i = 0; i < 10 && processed == 0; ++i) {
    tick();
    if (processed == 0) {
      EXPECT_FALSE(run.IsAcqReady());
    }
  }
  ASSERT_EQ(processed, 1);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
  EXPECT_TRUE(run.IsAcqReady());  // re-armed for the next shot

  const data::Data3D& d = run.data.Spectra;
  ASSERT_EQ(d.wavelengthCount(), 300u);
  ASSERT_EQ(d.timeCount(), 10u);
  // A time marks the end of its spectrum: the fifth ends after 5 x 10 ms = 0.05 s, the tenth 5 x
  // 20 ms later, at 0.15 s.
  EXPECT_NEAR(d.Times[4], 0.05, 1e-9);
  EXPECT_NEAR(d.Times[9], 0.15, 1e-9);
  EXPECT_FLOAT_EQ(float(d.Wavelengths[0]), gDad.PixelWavelengths[100]);
  // A NaN fails both comparisons, so this also catches a logarithm or a division gone wrong.
  for (double v : d.Values) ASSERT_TRUE(v >= -5 && v <= 5) << v;
  // The reference holds the sample before the shot; after it the band at 430 nm decays, so the
  // absorbance relative to the reference starts near 0 and falls.
  std::size_t band = 0;
  while (band + 1 < d.Wavelengths.size() && d.Wavelengths[band] < 430) ++band;
  EXPECT_NEAR(d.value(band, 0), 0.0, 0.1);
  EXPECT_LT(d.value(band, 9), d.value(band, 0) - 0.3);
  EXPECT_LT(d.value(band, 9), d.value(band, 4));

  // A triggered run arms itself again after each series, so it has to be stopped explicitly; its
  // state is checked after one more tick.
  run.stopNow();
  tick();
  EXPECT_FALSE(run.runActive());
  EXPECT_FALSE(run.IsAcqReady());
}

// On the simulated bench the syringe controller's synchro line triggers the diode array too: a
// shot fired from the shot control starts the armed series.
TEST_F(DiodeArrayRunEndToEnd, ABenchShotTriggersTheSeries) {
  gDad.ShutterMode = 0;
  // A dark is enough here, as the run measures plain counts and needs no reference.
  ASSERT_EQ(run.recordReference(true, "nm", "Counts"), diodearray::WaitResult::Done);
  gDad.Mode = 0;
  gDad.NbBasetime = 1;
  gDad.Measure = {0, 5, 0, 0};
  gDad.Average = {0, 1, 0, 0};
  gDad.SpecPara.IntegrationMs = 10;
  gDad.TriggerPara.TriggerMode = 1;
  gDad.PlannedSeconds = 1;
  ASSERT_TRUE(run.run());
  // The series lasts 5 x 10 ms, so these 500 ms show that nothing is recorded before the shot.
  for (int i = 0; i < 5; ++i) tick();
  ASSERT_EQ(processed, 0);
  fxtest::BenchShot bench;
  ASSERT_TRUE(bench.started);
  ASSERT_TRUE(bench.fire());
  // The shot needs the event loop, while the run needs ticks; ticking inside the condition keeps
  // both going until the series is in or the time limit is reached.
  fxtest::RunEventsUntil(
      [&] {
        tick();
        return processed > 0;
      },
      5000);
  EXPECT_EQ(processed, 1) << "the synchro line triggered the diode array";
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
  run.stopNow();
  tick();
}

// Faults that break the link end the run with one message and keep the spectra already read.
// Replies that are too large or announce too many spectra must do no harm: the run finishes
// silently with the 20 spectra it was set up for.
TEST_F(DiodeArrayRunEndToEnd, FaultsEndTheRunWithoutOverrun) {
  struct Case {
    const char* name;
    std::int32_t fault, value;
    bool duringRead;  // else while polling
    bool ends;
    const char* messagePart;
  } cases[] = {
      {"unplugged mid-read", SIMDA_UNPLUG, 1, true, true, "10 of 20 spectra"},
      {"unplugged while polling", SIMDA_UNPLUG, 1, false, true, diodearray::kLinkErrorMessage},
      {"short reply mid-read", SIMDA_SHORT_REPLY, 6, true, true, "10 of 20 spectra"},
      {"oversize spectra", SIMDA_COUNT_EXTRA, 40, true, false, nullptr},
      {"more spectra than started", SIMDA_SPECTRA_DELTA, 5, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with a reset simulator, a reset module and a new boot, because a fault may
    // have left either side half way through a run.
    sim().reset();
    sim().manualClock(1);
    diodearray::ResetDiodeArrayState();
    diodearray::InitDiodeArray(driver);
    ASSERT_EQ(diodearray::gOrvexConnected, -1);
    boxes.clear();
    run.data = {};
    run.data.DarkSpectrum.Present = 0;
    gDad.Mode = 0;
    gDad.NbBasetime = 1;
    // 20 spectra of 5 ms take 100 ms, which is one tick.
    gDad.Measure = {0, 20, 1, 1};
    gDad.SpecPara.IntegrationMs = 5;
    gDad.PlannedSeconds = 1;
    processed = 0;
    // In counts a run without a dark is not asked about.
    driver.beforeSpec = [&c](std::int32_t index) {
      // Index 10 is the eleventh spectrum, so ten are in when the fault strikes, as the "10 of 20
      // spectra" of the message says.
      if (c.duringRead && index == 10) sim().fault(c.fault, c.value);
    };
    ASSERT_TRUE(run.run());
    // Set after the start, so that starting succeeds and the fault meets the polling.
    if (!c.duringRead) sim().fault(c.fault, c.value);
    // The limit of 20 ticks keeps a run that never ends from hanging the test; the check below
    // then reports it.
    for (int i = 0; i < 20 && run.runActive(); ++i) tick();
    // The hook refers to the case of this pass, so it is removed before the loop moves on.
    driver.beforeSpec = nullptr;
    EXPECT_FALSE(run.runActive());
    if (c.ends) {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_NE(boxes.shown()[0].text.find(c.messagePart), std::string::npos)
          << boxes.shown()[0].text;
    } else {
      EXPECT_TRUE(boxes.shown().empty());
      EXPECT_EQ(processed, 1);
      EXPECT_EQ(run.data.Spectra.timeCount(), 20u);
      EXPECT_GT(run.data.Spectra.value(0, 19), 100);
    }
    if (c.duringRead && c.ends) {
      EXPECT_EQ(processed, 1);  // the spectra read are kept as the data set
      EXPECT_GT(run.data.Spectra.value(0, 9), 100);
      // The first spectrum not read stays at zero in the data set.
      EXPECT_EQ(run.data.Spectra.value(0, 10), 0);
    }
    sim().fault(SIMDA_UNPLUG, 0);
    sim().closeAll();
    // The simulator has closed the link without the module knowing, so the module's own flag is
    // cleared to match.
    gDad.InterfaceOpen = 0;
  }
}

}  // namespace
