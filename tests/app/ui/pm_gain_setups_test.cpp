// "PM gain x 10" through the set-ups that show and store it: each set-up shows the choice the
// bench's drivers hold and stores it there.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>

#include "acq/ui/acquisition_setup.h"
#include "app/instrument_bench.h"
#include "chart/chart_state.h"
#include "chart/ui/set_up_chart.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "msgbox_answerer.h"
#include "scankin/scankin_state.h"
#include "scankin/ui/scan_kinetic_setup.h"
#include "spectra/ui/zel250_scan_setup.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace {

// The test runs each case through three dialogs: two only look at the box, one is confirmed.
// `make` hands over a new dialog that the caller must delete, and `complete` runs on the confirmed
// one alone.
struct SetUpCase {
  const char* what;
  std::function<QDialog*(app::InstrumentBench&)> make;
  // What the set-up needs besides the gain for OK to take it (a channel, a scan).
  std::function<void(QDialog&)> complete;
};

// Looks the box up by object name and gives null when the dialog has none, so the first use of
// each set-up asserts on it.
QCheckBox* PmGainBox(QDialog& dialog) {
  return dialog.findChild<QCheckBox*>("Checkpmx10");
}

// The box is clicked, not set, so that handlers of its clicked signal run too. One already ticked
// is left alone, since a click would untick it.
void SelectFirstChannel(QDialog& dialog) {
  auto* box = dialog.findChild<QCheckBox*>("CN_1");
  ASSERT_NE(box, nullptr);
  if (!box->isChecked()) box->click();
}

// Found by caption, with or without the mnemonic; null when neither is there.
QPushButton* OkButton(QDialog& dialog) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("&OK") || b->text() == QStringLiteral("OK")) return b;
  }
  return nullptr;
}

TEST(PmGainSetUps, EachSetUpShowsAndStoresTheChoiceOfTheBench) {
  core::SetInstalledDevices(core::kZel450Device);
  fxtest::MsgBoxAnswerer answers;
  app::InstrumentBench program;  // over the board in use
  program.spectrometers().findings().dekSets.Dek450OnSet1 = core::kTrue;
  const SetUpCase cases[] = {
      {"kinetics", [](app::InstrumentBench& b) -> QDialog* { return new acq::SetUp3(b); },
       SelectFirstChannel},
      {"chart",
       [](app::InstrumentBench& b) -> QDialog* {
         chart::gChartSettings.Period = 0.1f;
         return new chart::SetUpChart(b);
       },
       SelectFirstChannel},
      {"scan-kinetic",
       [](app::InstrumentBench& b) -> QDialog* {
         // These settings go in before the dialog is built, as this case has an empty `complete`
         // to fill them later: 300 to 302 in steps of 1.
         scankin::GlobalModeSettings& g = scankin::gGlobalModeSettings;
         g.LowScanWave = 300;
         g.HighScanWave = 302;
         g.StepScanWave = 1;
         g.NbScanAverage = 1;
         g.ScanMono = 0;
         g.FixedMono = 1;
         return new scankin::Setupgk(b);
       },
       [](QDialog&) {}},
      {"spectra scan",
       [](app::InstrumentBench& b) -> QDialog* {
         // The subscripts follow the roles chosen here: 0 scans, so its range is in element 0; 1
         // is fixed, so its single wavelength is in element 1.
         spectro::ScanSetup& setup = spectro::gScanSettings;
         setup.ScannigMonochromator = 0;
         setup.FixedMonochromator = 1;
         setup.Mode = 0;
         setup.LowerEnd[0] = 400;
         setup.UpperEnd[0] = 402;
         setup.ScanRepeat[0] = 1;
         setup.FixedWavelength[1] = 300;
         setup.FixedWavelengthNb[1] = 1;
         return new spectra::SetL250(b, nullptr);
       },
       [](QDialog&) {}},
  };
  for (const SetUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero comes last on purpose: the gain is then off when the confirmed dialog is made, so the
    // kTrue expected at the end has to come from OK.
    for (const std::int16_t stored : {core::kTrue, std::int16_t{0}}) {
      program.spectrometers().pmGainX10() = stored;
      // Built after the store and never shown, so the box must get its state during construction.
      std::unique_ptr<QDialog> shown(c.make(program));
      QCheckBox* box = PmGainBox(*shown);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->isChecked(), stored != 0);
    }
    // Ticked and confirmed: the bench's drivers take it.
    std::unique_ptr<QDialog> dialog(c.make(program));
    c.complete(*dialog);
    PmGainBox(*dialog)->setChecked(true);
    QPushButton* ok = OkButton(*dialog);
    ASSERT_NE(ok, nullptr);
    ok->click();
    // When a set-up refuses, the first message box text is printed as the reason.
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << (answers.texts().empty() ? "" : answers.texts().front());
    EXPECT_EQ(program.spectrometers().pmGainX10(), core::kTrue);
    // Otherwise a failure in the next set-up could print this one's message.
    answers.clear();
  }
  core::ResetInstalledDevices();
}

}  // namespace
