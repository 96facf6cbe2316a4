/*
 * Checks that the scope settings survive being written, a restart and being read back, once with
 * the defaults and once with a full set-up. The tests work on the global daq::gScopeSettings,
 * which WriteScopeSettings stores and readScope fills again. What is expected is therefore kept in
 * a local record, compared field by field after the second read. The restart() between write and
 * read is part of the order: without it the global would still hold the values just written.
 */
#include "daq/scope_settings.h"

#include <gtest/gtest.h>

#include "app/settings_catalogue.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "tests/app/catalogue_fixture.h"

namespace {

class ScopeSettingsTest : public fxtest::CatalogueTest {
 protected:
  // What a start-up with the external device reads of section Scope.
  void readScope() {
    // Set on each call and ahead of both reads, so that a read after restart() runs with the same
    // device as the first.
    core::gExternalDeviceInstalled = core::kTrue;
    app::ReadDeviceSettings();
    app::ReadChannelModes();
  }
  // The stored fields of two records, side by side.
  static void expectStoredFieldsEqual(const daq::ScopeSettings& a, const daq::ScopeSettings& b) {
    EXPECT_EQ(a.ChannelCount, b.ChannelCount);
    // Lists count from 1, and entries past the count are not compared. A differing count has
    // already failed the line above, which does not end the test.
    for (int i = 1; i <= a.ChannelCount; ++i) EXPECT_EQ(a.Channels[i], b.Channels[i]) << i;
    EXPECT_EQ(a.ChCount, b.ChCount);
    for (int i = 1; i <= a.ChCount; ++i) EXPECT_EQ(a.Ch[i], b.Ch[i]) << i;
    EXPECT_EQ(a.Chsetnb, b.Chsetnb);
    EXPECT_EQ(a.Mode1, b.Mode1);
    EXPECT_EQ(a.Displaymode, b.Displaymode);
    EXPECT_EQ(a.MeasureMode, b.MeasureMode);
    EXPECT_EQ(a.Displaymode2, b.Displaymode2);
    EXPECT_EQ(a.MeasureMode2, b.MeasureMode2);
    EXPECT_EQ(a.Mode2, b.Mode2);
    EXPECT_EQ(a.TimeBasesNb, b.TimeBasesNb);
    // All three rows are compared whatever TimeBasesNb says, so the defaults of rows 2 and 3 must
    // survive although one row is in use.
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(a.Period[i], b.Period[i]) << i;
      EXPECT_EQ(a.Points[i], b.Points[i]) << i;
    }
    EXPECT_EQ(a.Trigger, b.Trigger);
    EXPECT_EQ(a.Reference1, b.Reference1);
    EXPECT_EQ(a.Reference2, b.Reference2);
  }
};

TEST_F(ScopeSettingsTest, DefaultsRoundTrip) {
  readScope();
  const daq::ScopeSettings defaults = daq::gScopeSettings;
  EXPECT_EQ(defaults.ChannelCount, 1);
  EXPECT_EQ(defaults.Channels[1], 1);
  EXPECT_EQ(defaults.ChCount, 1);
  EXPECT_EQ(defaults.Ch[1], 1);
  EXPECT_EQ(defaults.Chsetnb, 1);
  EXPECT_EQ(defaults.TimeBasesNb, 1);
  // Compared exactly, hence the f suffix: the double 0.01 is not the same number as 0.01f.
  EXPECT_EQ(defaults.Period[1], 0.01f);
  EXPECT_EQ(defaults.Period[2], 0.1f);
  EXPECT_EQ(defaults.Period[3], 1.0f);
  EXPECT_EQ(defaults.Points[1], 101);
  EXPECT_EQ(defaults.Points[2], 90);
  EXPECT_EQ(defaults.Points[3], 90);
  EXPECT_EQ(defaults.Trigger, 0);
  EXPECT_EQ(defaults.Reference1, 0);
  EXPECT_EQ(defaults.Reference2, 0);
  EXPECT_EQ(defaults.Mode1, 0);
  EXPECT_EQ(defaults.Mode2, 0);
  EXPECT_EQ(defaults.Displaymode, 1);
  EXPECT_EQ(defaults.MeasureMode, 1);
  EXPECT_EQ(defaults.Displaymode2, 1);
  EXPECT_EQ(defaults.MeasureMode2, 1);
  daq::WriteScopeSettings();
  restart();
  readScope();
  expectStoredFieldsEqual(daq::gScopeSettings, defaults);
}

// A full set-up, written in a locale with a decimal comma, reads back the same; the titration
// fields are not stored.
TEST_F(ScopeSettingsTest, FullSetUpRoundTripsInAnyLocale) {
  for (const char* mark : {".", ","}) {
    restart();
    daq::ScopeSettings s;
    // Not in ascending order, so a store that sorted the channels or kept them as a set of ticks
    // would fail.
    s.Channels = {0, 4, 1, 3, 2};
    s.ChannelCount = 4;
    s.Ch = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    s.ChCount = 8;
    s.Chsetnb = 7;
    s.Mode1 = 8;
    s.Displaymode = 2;
    s.MeasureMode = 2;
    s.Displaymode2 = 2;
    s.MeasureMode2 = 1;
    s.Mode2 = 2;
    s.TimeBasesNb = 3;
    s.Period = {0, 2e-5f, 0.0005f, 12.5f};
    s.Points = {0, 8000, 10, 4321};
    s.Trigger = -1;
    s.Reference1 = -1;
    s.Reference2 = -1;
    // Non-zero on purpose: the zeros expected after the second read then show that these two were
    // not stored.
    s.TitrationMode = -1;
    s.TitrationTime = 30;
    daq::gScopeSettings = s;
    daq::gScopeFormParam = 112;
    core::gDecimalSeparator = mark;
    daq::WriteScopeSettings();
    restart();
    readScope();
    SCOPED_TRACE(mark);
    expectStoredFieldsEqual(daq::gScopeSettings, s);
    EXPECT_EQ(daq::gScopeFormParam, 112);
    EXPECT_EQ(daq::gScopeSettings.TitrationMode, 0);
    EXPECT_EQ(daq::gScopeSettings.TitrationTime, 0);
  }
}

}  // namespace
