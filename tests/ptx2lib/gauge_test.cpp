// The upload gauge window, with a QApplication on the offscreen platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "libs/ptx2lib/firmware.h"

namespace {

TEST(Ptx2Gauge, CaptionAndPercentages) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::string caption;
  int percent = -1;
  bool visible = true;

  EXPECT_FALSE(ptx2::uploadGaugeState(caption, percent, visible));
  ptx2::StartUploadGauge("kernel.bin", 5000);  // no window yet: nothing happens
  ptx2::ShowUploadGauge();
  ASSERT_TRUE(ptx2::uploadGaugeState(caption, percent, visible));
  EXPECT_EQ(caption, "Loading...");
  EXPECT_FALSE(visible);  // never shown before its first step
  ptx2::StartUploadGauge("kernel.bin", 5000);
  ptx2::uploadGaugeState(caption, percent, visible);
  EXPECT_EQ(caption, "Loading KERNEL.BIN ...");
  struct Step {
    uint32_t bytes;
    int percent;
  };
  for (const Step s : {Step{2500, 50}, Step{3000, 100}}) {
    ptx2::StepUploadGauge(s.bytes);
    ptx2::uploadGaugeState(caption, percent, visible);
    EXPECT_EQ(percent, s.percent);
    EXPECT_TRUE(visible);
  }
  // The file's name is the disk's bytes: shown as the program shows names, UTF-8 or not.
  for (const char* name : {"caf\xC3\xA9.bin", "caf\xE9.bin"}) {
    ptx2::StartUploadGauge(name, 5000);
    ptx2::uploadGaugeState(caption, percent, visible);
    EXPECT_EQ(caption, "Loading CAF\xC3\x89.BIN ...") << name;
  }
  ptx2::StartUploadGauge("x100_01.txt", 0);
  ptx2::StepUploadGauge(100);  // no maximum: shown, bar left at 0
  ptx2::uploadGaugeState(caption, percent, visible);
  EXPECT_EQ(percent, 0);
  EXPECT_TRUE(visible);
  ptx2::CloseUploadGauge();
  EXPECT_FALSE(ptx2::uploadGaugeState(caption, percent, visible));
  ptx2::StepUploadGauge(100);  // closed: nothing
}

}  // namespace
