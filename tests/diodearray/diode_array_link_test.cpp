// The diode-array module against the in-memory driver: initialisation rules, wavelengths, the
// records of each measurement start and the shutter.

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/app_state.h"
#include "core_app.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/diodearray_state.h"
#include "fake_orvex_driver.h"
#include "msgbox_answerer.h"
#include "scripted_clock.h"
#include "spectro/driver_wait.h"
#include "test_paths.h"

namespace {

using diodearray::gDad;

// A folder of its own as the current one while it lives, holding the boot files named, as the
// driver reads them from the folder the program starts in.
class BootFolder {
 public:
  // The old folder is noted before the change, since the current folder belongs to the whole
  // process and later tests would otherwise run in this one.
  explicit BootFolder(const std::vector<std::string>& names)
      : previous_(std::filesystem::current_path()) {
    for (const std::string& name : names) fxtest::WriteBytes(dir_.file(name), "boot");
    std::filesystem::current_path(dir_.path());
  }
  // The body runs before the members are destroyed, so the process has left the temporary folder
  // by the time dir_ goes.
  ~BootFolder() { std::filesystem::current_path(previous_); }
  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  fxtest::TempDir dir_;
  std::filesystem::path previous_;
};

// The module keeps its state in globals such as gDad, which outlive a test, so TearDown resets
// them. The fake driver records the calls made to it and boxes collects the messages shown.
class DiodeArrayLink : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.hardware.PixelCount = 1024;
    driver.hardware.DioBoards = 2;
    driver.hardware.Coefficients[0] = 200.0;
    driver.hardware.Coefficients[1] = 0.5;
  }
  void TearDown() override { diodearray::ResetDiodeArrayState(); }

  fxtest::FakeOrvexDriver driver;
  fxtest::MsgBoxAnswerer boxes;
};

TEST_F(DiodeArrayLink, InitialisationBootsDescribesAndSetsTheTriggerLine) {
  diodearray::InitDiodeArray(driver);
  EXPECT_EQ(diodearray::gOrvexConnected, -1);
  // The whole list is compared, so an extra call or another order fails as well as a missing one.
  EXPECT_EQ(driver.names(), (std::vector<std::string>{"Version", "OpenInterface", "InitSpecPipe",
                                                      "GetHardwareInfo", "GetRecInfo"}));
  ASSERT_EQ(gDad.PixelWavelengths.size(), 1024u);
  EXPECT_FLOAT_EQ(gDad.PixelWavelengths[1023], 200.0f + 0.5f * 1023);
  EXPECT_EQ(gDad.RecInfo.Capacity, 100);
  EXPECT_EQ(gDad.TriggerPara.TriggerLine, 8);
  EXPECT_EQ(gDad.TriggerPara.TriggerWord3, 1);
  EXPECT_TRUE(boxes.shown().empty());

  // A later initialisation boots again over the open link; a DIO mask other than 2 exactly
  // gives line 0.
  driver.calls.clear();
  driver.hardware.DioBoards = 3;
  diodearray::InitDiodeArray(driver);
  // The recorded calls were cleared above, so null here means that the second initialisation did
  // not open the interface again.
  EXPECT_EQ(driver.last("OpenInterface"), nullptr);
  EXPECT_NE(driver.last("InitSpecPipe"), nullptr);
  EXPECT_EQ(gDad.TriggerPara.TriggerLine, 0);
}

// The boot is held in the driver hook until a posted event has run. If initialisation blocked the
// event loop, the wait would time out after 2 s, bootResult would become 0 and the device would
// end up unconnected.
TEST_F(DiodeArrayLink, EventsRunWhileTheInstrumentBoots) {
  fxtest::ScopedCoreApp app;
  std::mutex m;
  std::condition_variable eventRan;
  bool ran = false;
  QTimer::singleShot(0, [&] {
    std::lock_guard lock(m);
    ran = true;
    eventRan.notify_all();
  });
  // The instrument starts only once the program has gone on with its events.
  driver.onCall = [&](const std::string& name) {
    if (name != "InitSpecPipe") return;
    std::unique_lock lock(m);
    // The condition is tested before waiting, so an event that ran earlier is not missed.
    if (!eventRan.wait_for(lock, std::chrono::seconds(2), [&] { return ran; }))
      driver.bootResult = 0;
  };
  diodearray::InitDiodeArray(driver);
  {
    std::lock_guard lock(m);
    EXPECT_TRUE(ran);
  }
  EXPECT_EQ(diodearray::gOrvexConnected, -1);
  EXPECT_TRUE(boxes.shown().empty());
}

// A window is corrected when first + count is at or above the number of pixels, and then becomes
// first 0 with one pixel less than the detector has. With 256 pixels, 1 + 255 = 256 is corrected
// while 0 + 255 stays; with 1024, 100 + 900 = 1000 stays.
TEST_F(DiodeArrayLink, PixelWindowCorrectedOnceItReachesTheDetectorEnd) {
  struct Case {
    std::uint16_t pixels;
    std::int32_t first, count, wantFirst, wantCount;
  } cases[] = {
      {256, 0, 255, 0, 255},    {256, 10, 255, 0, 255},     {256, 1, 255, 0, 255},
      {1024, 0, 2000, 0, 1023}, {1024, 100, 900, 100, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixels << " " << c.first << " " << c.count);
    driver.hardware.PixelCount = c.pixels;
    gDad.SpecPara.FirstPixel = c.first;
    gDad.SpecPara.PixelCount = c.count;
    diodearray::InitDiodeArray(driver);
    EXPECT_EQ(gDad.SpecPara.FirstPixel, c.wantFirst);
    EXPECT_EQ(gDad.SpecPara.PixelCount, c.wantCount);
  }
}

// A good initialisation comes first, so that there is a description to keep. An error status fails
// the read even when the result is 1, and a pixel count outside 1 to 2048 fails it even when both
// result and status are good.
TEST_F(DiodeArrayLink, FailedReadsLeaveTheDeviceUnconnectedAndTheDescriptionAsItWas) {
  diodearray::InitDiodeArray(driver);
  ASSERT_EQ(diodearray::gOrvexConnected, -1);
  struct Case {
    const char* name;
    std::int16_t result;
    OrvexStatus status;
    std::uint16_t pixels;
    const char* text;
  } cases[] = {
      {"link lost", 0, 0x4000, 1024, "Error initializing diode array\nfake error"},
      {"status only", 1, 0x4000, 1024, "Error initializing diode array\nfake error"},
      {"no pixels", 1, 0, 0,
       "Error initializing diode array\nThe instrument reports 0 pixels; 1 to 2048 can be read."},
      {"too many pixels", 1, 0, 4096,
       "Error initializing diode array\nThe instrument reports 4096 pixels; 1 to 2048 can be "
       "read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    driver.hardwareResult = c.result;
    driver.hardwareStatus = c.status;
    driver.hardware.PixelCount = c.pixels;
    diodearray::InitDiodeArray(driver);
    EXPECT_EQ(diodearray::gOrvexConnected, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.text);
    // The driver has just reported 0 or 4096 pixels in the last two cases; 1024 shows that the
    // refused description did not replace the earlier one.
    EXPECT_EQ(gDad.HardwareInfo.PixelCount, 1024);
    EXPECT_EQ(gDad.PixelWavelengths.size(), 1024u);
  }
}

TEST_F(DiodeArrayLink, FailedBootAndBadBootNames) {
  // All the boot files are present, so the first failure comes from the driver's boot result
  // alone.
  BootFolder folder({"subreset.btl", "pxb4.btl", "luv4-500.btl"});
  driver.bootResult = 0;
  diodearray::InitDiodeArray(driver);
  EXPECT_EQ(diodearray::gOrvexConnected, 0);
  EXPECT_TRUE(boxes.sawText("Error initializing diode array"));
  EXPECT_EQ(driver.last("GetHardwareInfo"), nullptr);

  boxes.clear();
  driver.calls.clear();
  driver.bootResult = 1;
  // The name is refused before the driver is asked to boot, although the boot itself would now
  // succeed.
  gDad.File2 = "../boot/pxb4.btl";
  diodearray::InitDiodeArray(driver);
  EXPECT_EQ(diodearray::gOrvexConnected, 0);
  EXPECT_TRUE(boxes.sawText(
      "The boot file name \"../boot/pxb4.btl\" is not a plain file name of at most 19 "
      "bytes."));
  EXPECT_EQ(driver.last("InitSpecPipe"), nullptr);
}

// A boot that fails for want of its files says which ones, and where they were looked for.
TEST_F(DiodeArrayLink, AFailedBootNamesTheBootFilesNotFound) {
  struct Case {
    const char* name;
    std::vector<std::string> present;
    std::vector<std::string> missing;
  } cases[] = {
      {"all there", {"subreset.btl", "pxb4.btl", "luv4-500.btl"}, {}},
      {"board file missing", {"subreset.btl", "luv4-500.btl"}, {"pxb4.btl"}},
      {"none there", {}, {"subreset.btl", "pxb4.btl", "luv4-500.btl"}},
  };
  driver.bootResult = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BootFolder folder(c.present);
    boxes.clear();
    diodearray::InitDiodeArray(driver);
    EXPECT_EQ(diodearray::gOrvexConnected, 0);
    std::string text = "Error initializing diode array";
    // Missing files are listed in boot order, each with its full path in the current folder; with
    // none missing the message is the first line alone.
    for (const std::string& name : c.missing) text += "\nBoot file not found: " + folder.path(name);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{text});
  }
}

TEST(PixelWavelengths, PolynomialAndInverseForms) {
  const double poly[3] = {200.0, 0.5, 0.001};
  std::vector<float> w(4);
  // Form 0 is the plain polynomial c0 + c1 * i + c2 * i * i.
  diodearray::ComputePixelWavelengths(4, 0, poly, w);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(w[i], float(200.0 + 0.5 * i + 0.001 * i * i));

  // d = c1^2 - (c2 - i) 4 c0 is negative for pixels 0 and 1 only.
  const double inverse[3] = {1.0, 1.0, 1.5};
  // Filled with -1 so that the zeros expected for pixels 0 and 1 must have been written by the
  // call.
  w.assign(4, -1.0f);
  diodearray::ComputePixelWavelengths(4, 1, inverse, w);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[1], 0.0f);
  // For pixel 2, d = 1 - (1.5 - 2) * 4 = 3, and for pixel 3 it is 7.
  EXPECT_FLOAT_EQ(w[2], float((std::sqrt(3.0) - 1.0) / 20.0));
  EXPECT_FLOAT_EQ(w[3], float((std::sqrt(7.0) - 1.0) / 20.0));

  // With c0 = 0 the equation is no longer quadratic and its root formula would divide by zero; the
  // wavelengths must be 0, not NaN.
  const double zero[3] = {0.0, 1.0, 1.0};
  w.assign(4, 0.0f);
  diodearray::ComputePixelWavelengths(4, 1, zero, w);
  EXPECT_EQ(w, std::vector<float>(4, 0.0f));
}

TEST(PixelWavelengths, FindPixelIndexAndTheClampedAccessor) {
  diodearray::ResetDiodeArrayState();
  // With no wavelengths held there is no end to clamp to, and the answer is 0.
  EXPECT_EQ(diodearray::PixelWavelength(3), 0.0f);
  gDad.PixelWavelengths = {400, 410, 420, 430};
  // With -1 the search gives the first pixel at or above the wavelength, or the last pixel when
  // there is none; with 0 it gives the pixel before that one, but not below 0. An exact match
  // still steps back: 420 gives 2 and 1.
  struct Case {
    float w;
    std::int16_t upper, lower;
  } cases[] = {{350, 0, 0}, {400, 0, 0}, {405, 1, 0}, {420, 2, 1}, {430, 3, 2}, {999, 3, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(diodearray::FindPixelIndex(c.w, -1), c.upper) << c.w;
    EXPECT_EQ(diodearray::FindPixelIndex(c.w, 0), c.lower) << c.w;
  }
  EXPECT_EQ(diodearray::PixelWavelength(-5), 400.0f);
  EXPECT_EQ(diodearray::PixelWavelength(99), 430.0f);
  diodearray::ResetDiodeArrayState();
}

TEST_F(DiodeArrayLink, RecordTableByTimeBases) {
  gDad.Measure = {0, 10.0f, 5.5f, 7.0f};
  gDad.Average = {0, 4, 2, 9};
  struct Case {
    std::int16_t bases;
    float measure2;
    std::vector<std::int32_t> table;
  } cases[] = {
      {1, 5.5f, {10, 0, 0, 4, 1, 1}},
      {2, 5.5f, {10, 6, 0, 4, 2, 1}},
      {2, 4.5f, {10, 4, 0, 4, 2, 1}},
      {3, 5.5f, {10, 6, 7, 4, 2, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bases);
    gDad.NbBasetime = c.bases;
    gDad.Measure[2] = c.measure2;
    // Set to a value other than 0 so that the check below sees the start reset it.
    gDad.FastScanStart[0] = 5;
    diodearray::StartDiodeArrayRecord(driver);
    ASSERT_NE(driver.last("StartFastScan"), nullptr);
    EXPECT_EQ(driver.last("StartFastScan")->table, c.table);
    EXPECT_EQ(driver.last("SetRecPara")->recPara, -1);
    EXPECT_EQ(gDad.FastScanStart[0], 0);
    EXPECT_EQ(gDad.TotalSpectra, c.table[0] + c.table[1] + c.table[2]);
  }
  // Another count of time bases leaves the table (now cumulative) as the driver left it.
  gDad.NbBasetime = 0;
  // A copy, because starting a record can change the table in gDad.
  const auto before = gDad.TimeBaseTable;
  diodearray::StartDiodeArrayRecord(driver);
  EXPECT_EQ(driver.last("StartFastScan")->table,
            std::vector<std::int32_t>(before.begin(), before.end()));
}

TEST_F(DiodeArrayLink, SingleSpectrumUsesLocalRecords) {
  gDad.HardwareInfo.PixelCount = 1024;
  gDad.SpecPara = {3.0f, 1, 0, 100, 500, 1};
  gDad.TriggerPara = {1, 8, 1, 0.0f};
  gDad.Average[1] = 6;
  // These arguments set the module's settings aside: no trigger, all 1024 pixels and an average of
  // 1.
  diodearray::StartSingleSpectrum(driver, -1, -1, 0);
  EXPECT_EQ(driver.last("SetTriggerPara")->trigger.TriggerMode, 0);
  EXPECT_EQ(driver.last("SetTriggerPara")->trigger.TriggerLine, 0);
  EXPECT_EQ(driver.last("SetSpecPara")->spec.FirstPixel, 0);
  EXPECT_EQ(driver.last("SetSpecPara")->spec.PixelCount, 1024);
  EXPECT_EQ(driver.last("StartFastScan")->table, (std::vector<std::int32_t>{1, 0, 0, 1, 1, 1}));

  // Now the module's own values go to the driver: trigger mode 1, the window of 500 pixels from
  // 100, and the average of 6 from Average[1].
  diodearray::StartSingleSpectrum(driver, 0, 1, -1);  // only -1 counts as True
  EXPECT_EQ(driver.last("SetTriggerPara")->trigger.TriggerMode, 1);
  EXPECT_EQ(driver.last("SetSpecPara")->spec.FirstPixel, 100);
  EXPECT_EQ(driver.last("SetSpecPara")->spec.PixelCount, 500);
  EXPECT_EQ(driver.last("StartFastScan")->table, (std::vector<std::int32_t>{1, 0, 0, 6, 1, 1}));
  // The module's own records are untouched.
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 100);
  EXPECT_EQ(gDad.TriggerPara.TriggerLine, 8);
}

TEST_F(DiodeArrayLink, ShutterLineAndSettlingWait) {
  // The settling wait runs on the drivers' clock.
  fxtest::ScopedCoreApp app;
  // On the scripted clock the wait can be checked as exactly 50 ms, whatever the load of the
  // machine.
  fxtest::ScriptedClock clock;
  platform::Clock* previous = spectro::SetDriverClock(&clock);
  gDad.HardwareInfo.DioBoards = 2;
  std::int64_t start = clock.nowMs();
  diodearray::SetDiodeArrayShutter(driver, 1, 50);
  EXPECT_EQ(driver.last("Shutter")->state, 1);
  EXPECT_EQ(driver.last("Shutter")->line, 8);
  EXPECT_EQ(clock.nowMs() - start, 50);

  gDad.HardwareInfo.DioBoards = 1;
  start = clock.nowMs();
  diodearray::SetDiodeArrayShutter(driver, 0, 0);
  EXPECT_EQ(driver.last("Shutter")->state, 0);
  EXPECT_EQ(driver.last("Shutter")->line, 0);
  EXPECT_EQ(clock.nowMs(), start);  // no wait asked, none made
  // The scripted clock is local to this test; left in place, the drivers would hold a pointer to a
  // destroyed object.
  spectro::SetDriverClock(previous);
}

}  // namespace
