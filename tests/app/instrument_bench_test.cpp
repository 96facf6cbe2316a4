// What the instrument bench hands the Peltier code and the diode-array code.

#include "app/instrument_bench.h"

#include <gtest/gtest.h>

#include "core/installed_devices.h"

namespace {

TEST(InstalledPeltierOutputs, EachSetPointOutputFollowsItsInstalledDevice) {
  struct Case {
    const char* what;
    std::int16_t* device;  // null: none of the instruments
    bool analogOutput1, dekDac, adaptorDac3;
  };
  const Case cases[] = {
      {"external device", &core::gExternalDeviceInstalled, true, false, false},
      {"J-810", &core::gJ810Installed, true, false, false},
      {"ZEL-450", &core::gZel450Installed, false, true, false},
      {"ZEL-250", &core::gZel250Installed, false, false, true},
      {"diode array alone", &core::gOrvexInstalled, false, false, false},
      {"nothing", nullptr, false, false, false},
  };
  app::InstalledPeltierOutputs link;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::ResetInstalledDevices();
    if (c.device) *c.device = -1;
    const titrator::PeltierOutputs o = link.peltierOutputs();
    EXPECT_EQ(o.analogOutput1, c.analogOutput1);
    EXPECT_EQ(o.dekDac, c.dekDac);
    EXPECT_EQ(o.adaptorDac3, c.adaptorDac3);
  }
  // Read when asked: an installation changed meanwhile is what counts.
  core::ResetInstalledDevices();
  core::gZel450Installed = -1;
  core::gZel250Installed = -1;
  EXPECT_TRUE(link.peltierOutputs().dekDac);
  EXPECT_TRUE(link.peltierOutputs().adaptorDac3);
  core::ResetInstalledDevices();
}

}  // namespace
