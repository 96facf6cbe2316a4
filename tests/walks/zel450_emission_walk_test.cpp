// The ZEL-450's emission side, walked as the README tells it: the emission monochromator put in
// use in the advanced settings, an emission scan with the illumination at 350 nm showing the
// emission band at 450 nm, then the emission monochromator's wavelength calibration, which the
// next scan follows, and the calibration asked for while a typed wavelength's move still runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <string>

#include "bench_walk.h"
#include "recipe_steps.h"

namespace walk {
namespace {

QString TitleOf(User& u, const Find& frame) {
  u.waitFor([&] { return Locate(frame) != nullptr; }, frame.describe() + " to show");
  return Gui<QString>([&] {
    auto* box = qobject_cast<QGroupBox*>(Locate(frame));
    return box ? Plain(box->title()) : QString();
  });
}

void OpenAdvancedSettings(User& u) {
  u.menu({"&Option", "&Install", "&Spectrometer advanced settings"});
  u.waitForControl(Named("OK", "ConfigZEL450"));
}

void CloseAdvancedSettings(User& u) {
  u.click(Named("OK", "ConfigZEL450"));
  u.waitFor([] { return !Locate(Find::Named("ConfigZEL450")); }, "the advanced settings to close",
            Wait::Instrument);
}

// The EMISSION Calibration of the advanced settings.
void OpenEmissionCalibration(User& u) {
  u.click(Named("CalibrationButton_1", "ConfigZEL450"));
  u.waitForControl(Named("TextCal", "Calibration"));
}

struct CalibrationShown {
  std::string caption, current, corrected, delta;
};

CalibrationShown ReadCalibration(User& u) {
  return {u.text(Named("Calibration")).toStdString(),
          u.text(Named("TextCal", "Calibration")).toStdString(),
          u.text(Named("lcorwave", "Calibration")).toStdString(),
          u.text(Named("ldelta", "Calibration")).toStdString()};
}

void ExpectCalibration(User& u, const CalibrationShown& expected, const char* when) {
  const CalibrationShown shown = ReadCalibration(u);
  EXPECT_EQ(shown.caption, expected.caption) << when;
  EXPECT_EQ(shown.current, expected.current) << when;
  EXPECT_EQ(shown.corrected, expected.corrected) << when;
  EXPECT_EQ(shown.delta, expected.delta) << when;
}

// The spectra window's set-up: an emission scan from `begin` to `end` nm with the illumination
// at 350 nm.
void SetUpEmissionScan(User& u, const char* begin, const char* end) {
  u.click(Named("scanbutton"));
  u.waitForControl(Named("SetL250"));
  u.tick(Named("EmissionOpt", "SetL250"));
  EXPECT_EQ(TitleOf(u, Named("FrameFixedWave", "SetL250")).toStdString(),
            "Illumination Wavelength");
  u.type(Named("TextLowerEnd", "SetL250"), begin);
  u.type(Named("TextUpperEnd", "SetL250"), end);
  u.type(Named("TextFixedWave", "SetL250"), "350");
  u.click(Named("OK", "SetL250"));
  u.waitFor([] { return !Locate(Find::Named("SetL250")); }, "the set-up to close");
}

void OpenSpectraWindow(User& u) {
  u.menu({"&Device", "Scanning spectrometer (ZEL-450)"});
  u.waitForControl(Named("gRun", "GraphSP"), Wait::Instrument);
}

double Highest(const data::TraceData& t) {
  double top = t.Y[1];
  for (int i = 1; i <= t.Count; ++i) top = std::max(top, t.Y[i]);
  return top;
}

// A value of the [Spectrometer] section of the system settings file, as written.
std::string SystemSetting(const BenchWalk& w, const std::string& key) {
  std::ifstream in(w.file("FXSYS/fxsys.ini"));
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') inSection = line == "[Spectrometer]";
    if (inSection && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "(none)";
}

TEST_F(BenchWalk, Zel450Emission) {
  run({}, [&](User& u) {
    InstallZel450(u);
    // The emission monochromator put in use; the spectra window that opens next searches both
    // monochromators' reference switches.
    OpenAdvancedSettings(u);
    u.tick(Named("Checkmono", "ConfigZEL450"));
    CloseAdvancedSettings(u);
    EXPECT_EQ(SystemSetting(*this, "UseEmissionMonochromator"), "-1");

    OpenSpectraWindow(u);
    SetUpEmissionScan(u, "400", "500");
    RunSpectrum(u);
    const data::TraceData band = SaveActiveTrace(*this, u, "emission.fxw", "Save As");
    ASSERT_GT(band.Count, 2);
    EXPECT_NEAR(band.X[1], 400, 1);
    EXPECT_NEAR(band.X[band.Count], 500, 1);
    EXPECT_NEAR(PeakAt(band), 450, 2) << "the emission band";
    EXPECT_NEAR(Highest(band), 3.1, 0.15) << "the emission band's height";
    // The advanced settings are the main window's: its menus come back with the window closed.
    u.menu({"&Windows", "Cl&ose"});
    u.waitFor([] { return !Locate(Find::Named("GraphSP")); }, "the spectra window to close");

    // The emission monochromator stood on the band (typed in the main window's Em box): the
    // user finds that it delivers 440 nm there, and says so in the calibration.
    u.type(Named("TextWave_1", "Framespectro"), "450", true);
    // The hourglass goes when the monochromator is there: the move lets events run while its
    // motor turns round.
    u.waitFor([] { return QApplication::overrideCursor() == nullptr; }, "the move to 450 nm");
    OpenAdvancedSettings(u);
    OpenEmissionCalibration(u);
    ExpectCalibration(u, {"Calibration of emision", "450", "450 nm", "0.00 nm"}, "on opening");
    u.type(Named("TextCal", "Calibration"), "440");
    EXPECT_EQ(u.text(Named("ldelta", "Calibration")).toStdString(), "10.00 nm");
    u.click(Named("OK", "Calibration"));
    EXPECT_EQ(u.answer("&Yes").toStdString(), "Calibration value is not null. Are you sure ?");
    u.waitFor([] { return !Locate(Find::Named("Calibration")); }, "the calibration to close");
    EXPECT_EQ(u.text(Named("TextWave_1", "Framespectro")).toStdString(), "440");
    // Opened again, it shows what was stored; Cancel keeps it.
    OpenEmissionCalibration(u);
    ExpectCalibration(u, {"Calibration of emision", "440", "450 nm", "10.00 nm"}, "opened again");
    u.click(Named("Cancel", "Calibration"));
    u.waitFor([] { return !Locate(Find::Named("Calibration")); }, "the calibration to close");
    CloseAdvancedSettings(u);
    EXPECT_EQ(SystemSetting(*this, "DeltaSteps1"), "10");
    EXPECT_EQ(SystemSetting(*this, "DeltaSteps0"), "0");

    // The next scan follows the calibration: the band that stood at 450 nm shows at 440 nm.
    OpenSpectraWindow(u);
    SetUpEmissionScan(u, "430", "450");
    RunSpectrum(u);
    const data::TraceData calibrated = SaveActiveTrace(*this, u, "calibrated.fxw", "Save As");
    ASSERT_GT(calibrated.Count, 2);
    EXPECT_NEAR(calibrated.X[1], 430, 1);
    EXPECT_NEAR(PeakAt(calibrated), 440, 1) << "the band after the calibration";

    // Asked for while the monochromator still moves down to a wavelength typed in the Em box,
    // without waiting for the hourglass to go: the advanced settings open once it stands, and
    // the calibration shows where the move ended.
    u.menu({"&Windows", "Cl&ose"});
    u.waitFor([] { return !Locate(Find::Named("GraphSP")); }, "the spectra window to close");
    u.type(Named("TextWave_1", "Framespectro"), "420", true);
    OpenAdvancedSettings(u);
    OpenEmissionCalibration(u);
    ExpectCalibration(u, {"Calibration of emision", "420", "430 nm", "10.00 nm"},
                      "opened during a move");
    u.click(Named("Cancel", "Calibration"));
    u.waitFor([] { return !Locate(Find::Named("Calibration")); }, "the calibration to close");
    CloseAdvancedSettings(u);
    EXPECT_EQ(u.text(Named("TextWave_1", "Framespectro")).toStdString(), "420");
    EXPECT_EQ(SystemSetting(*this, "DeltaSteps1"), "10");
  });
}

}  // namespace
}  // namespace walk
