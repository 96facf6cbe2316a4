// Every box of the program that takes a whole number (a count, a number of points, of averages,
// of residues, a marker number, whole nanometres or volts, whole seconds), typed into key by key
// in its window of the started program: a decimal mark is refused with a beep, and so are the
// digits typed straight after it, so that "4,6" leaves 4 rather than a 46 or a rounded 5; a blank
// is not taken into the number.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "acq/ui/acquisition_setup.h"
#include "analysis/ui/analysis_window.h"
#include "analysis/ui/processing_dialogs.h"
#include "app/instrument_bench.h"
#include "app/ui/autorun_frame.h"
#include "app/ui/instrument_panel.h"
#include "board_services.h"
#include "chart/ui/chart_window.h"
#include "chart/ui/set_up_chart.h"
#include "cond/ui/conductimetry_window.h"
#include "core/installed_devices.h"
#include "data/ui/setup_dialogs.h"
#include "diodearray/orvex_driver.h"
#include "diodearray/ui/diode_array_dialogs.h"
#include "fake_instruments.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "installed_controller.h"
#include "io/ui/export_dialog.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "program_session.h"
#include "programs/ui/options_dialog.h"
#include "programs/ui/ratio_window.h"
#include "scankin/ui/scan_kinetic_setup.h"
#include "spectra/ui/spectra_window.h"
#include "spectra/ui/zel250_scan_setup.h"
#include "spectro/spectrometer_services.h"
#include "spectro/ui/calibration.h"
#include "spectro/ui/zel250_control_panel.h"
#include "spectro/ui/zel450_config_dialog.h"
#include "tests/acq/scripted_source.h"
#include "titrator/ui/peltier_window.h"
#include "titrator/ui/titrator_settings_dialog.h"
#include "ucn/shot_controller.h"

namespace {

// One key press per character, as the keyboard sends it.
void Type(QWidget* target, const QString& text) {
  for (QChar c : text) {
    // Qt's key codes for digits equal their character codes, so the character can serve as the
    // key. This would not hold for lower-case letters, whose key codes are those of the capitals.
    int key = c.unicode();
    if (c == QLatin1Char(',')) key = Qt::Key_Comma;
    if (c == QLatin1Char('.')) key = Qt::Key_Period;
    if (c == QLatin1Char(' ')) key = Qt::Key_Space;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    // Delivered at once and straight to the box, so its text and the beep count are up to date
    // when the call returns, whichever window is active.
    QApplication::sendEvent(target, &press);
  }
}

using Owners = std::vector<std::unique_ptr<QWidget>>;
using Boxes = std::vector<QLineEdit*>;

// One window and the boxes to try in it. The two functions are separate because the window has to
// be made, shown and owned by the test before its boxes are looked up. The name also becomes part
// of the test's name, so it must stay unique once its punctuation is replaced by underscores.
struct Row {
  const char* name;
  std::function<QWidget*(Owners&)> make;  // the window, deleted after its owners
  std::function<Boxes(QWidget&)> boxes;   // its whole-number boxes
  bool programWindow = false;             // a window the program closes at its end, not the test
};
// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// Lets a row pick boxes from its own window type while the table stores one common signature. T
// has to be written out at each use, since it cannot be deduced from a generic lambda.
template <typename T>
std::function<Boxes(QWidget&)> Of(std::function<Boxes(T&)> pick) {
  return [pick](QWidget& w) {
    auto* t = dynamic_cast<T*>(&w);
    // A window of another type gives an empty list, which the test reports as a failure instead of
    // passing with nothing checked.
    return t ? pick(*t) : Boxes{};
  };
}
// The boxes of an array that exist (some arrays leave index 0 unused).
template <std::size_t N>
Boxes Present(const std::array<QLineEdit*, N>& boxes) {
  // Null places are left out here, so the test's own null check does not stumble on an unused
  // index.
  Boxes out;
  for (QLineEdit* b : boxes)
    if (b) out.push_back(b);
  return out;
}

// Boxes whose members the window keeps to itself, by their object names.
std::function<Boxes(QWidget&)> Named(std::vector<const char*> names) {
  return [names](QWidget& w) {
    Boxes b;
    // A name that is not found puts a null in the list on purpose: the test then fails on it,
    // where skipping it would quietly drop the box from the check.
    for (const char* n : names) b.push_back(w.findChild<QLineEdit*>(QString::fromLatin1(n)));
    return b;
  };
}

template <typename T>
std::function<QWidget*(Owners&)> Make() {
  // Made without a parent, so the test can own and delete it.
  return [](Owners&) { return new T(); };
}

template <typename W>
W* OpenWindow(std::int16_t kind) {
  // The window belongs to the program, which closes it at its end. A kind that opens another type
  // is recorded as a failure and gives null.
  auto* w = dynamic_cast<W*>(graph::OpenModeWindow(kind));
  EXPECT_NE(w, nullptr) << kind;
  QApplication::processEvents();
  return w;
}

analysis::Graph1* AnalysisWindow() {
  return OpenWindow<analysis::Graph1>(graph::kAnalysisWindow);
}

spectro::SpectrometerServices& panelDrivers() {
  // Built at first use rather than while the table is set up, and kept to the end of the run, so
  // it outlives every panel that refers to it.
  static fxtest::BoardServices drivers;
  return drivers;
}

// The adaptor the spectrometer panel is opened with: only its boxes count here.
class IdleAdaptor final : public spectro::AdaptorLink {
 public:
  void applySettings(std::int16_t, std::int16_t) override {}
  void writeConfig(std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {}
  void writeOutput(std::int16_t, std::int16_t) override {}
  void refreshVoltmeter() override {}
};

acq::KineticsInstruments& setupInstruments() {
  static fxtest::ScriptedInstruments instruments;
  return instruments;
}

diodearray::OrvexDriver& dialogDriver() {
  static diodearray::LibraryOrvexDriver driver("no-driver");
  return driver;
}

// The table holds only recipes: nothing is opened until a test calls make() in the started
// program, so each window sees the installation of that moment. A closing true marks the rows that
// return a window of the program itself, here the analysis and chart windows.
const Row kRows[] = {
    {"analysis smoothing width",
     [](Owners&) { return new analysis::AverageFilterDialog(AnalysisWindow()); },
     Of<analysis::AverageFilterDialog>([](auto& d) { return Boxes{d.TextPts}; })},
    {"analysis reduction factor", Make<analysis::LinSamplingDialog>(),
     Of<analysis::LinSamplingDialog>([](auto& d) { return Boxes{d.tRedFact}; })},
    {"analysis points per decade", Make<analysis::LogSamplingDialog>(),
     Of<analysis::LogSamplingDialog>([](auto& d) { return Boxes{d.tNbPtsDec}; })},
    {"analysis marker number", [](Owners&) -> QWidget* { return AnalysisWindow(); },
     Of<analysis::Graph1>([](auto& w) { return Boxes{w.MarkerTextBox}; }), true},
    {"acquisition points", [](Owners&) { return new acq::SetUp3(setupInstruments()); },
     Of<acq::SetUp3>([](auto& d) { return Present(d.TextPts); })},
    {"scan kinetics points and wavelengths",
     [](Owners&) { return new scankin::Setupgk(setupInstruments()); },
     Of<scankin::Setupgk>([](auto& d) {
       // The boxes of the points array that exist, followed by the four single boxes for the
       // wavelengths and the repeat.
       Boxes b = Present(d.TextPts);
       for (QLineEdit* e : {d.Textbegin, d.Textend, d.Textstep, d.Textrepeat}) b.push_back(e);
       return b;
     })},
    {"chart points",
     [](Owners&) {
       // Static because the dialog is handed it by reference and it must outlast this lambda; the
       // installation is therefore set afresh on each call.
       static fxtest::FakeInstruments instruments;
       instruments.installed = core::InstallationFromProfile();
       return new chart::SetUpChart(instruments);
     },
     Of<chart::SetUpChart>([](auto& d) { return Boxes{d.TextPts}; })},
    {"chart marker number",
     [](Owners&) -> QWidget* { return OpenWindow<chart::Graph5>(graph::kChartWindow); },
     Of<chart::Graph5>([](auto& w) { return Boxes{w.MarkerTextBox}; }), true},
    {"autorun shots and restart time",
     [](Owners&) { return new app::AutorunFrame(app::AutorunFrame::Host{}); },
     Of<app::AutorunFrame>([](auto& f) {
       // The frame is given a Host with nothing filled in, since only typing is tried and no
       // autorun is started.
       return Boxes{f.tShotsNb, f.Texttimerestartauto};
     })},
    {"instrument panel wavelengths and high voltages", Make<app::InstrumentPanel>(),
     Of<app::InstrumentPanel>([](auto& p) {
       return Boxes{p.TextWave[0], p.TextWave[1], p.TextHT, p.TextHT2};
     })},
    {"Save + counter", Make<data::SavePlusSetup>(),
     Of<data::SavePlusSetup>([](auto& d) { return Boxes{d.TxtNb}; })},
    {"diode array measurements and accumulations",
     [](Owners&) { return new diodearray::SetupDAD(dialogDriver()); },
     // The rows of the other time bases are made by the same code and follow the first.
     Of<diodearray::SetupDAD>([](auto& d) {
       return Boxes{d.Textmeas[1], d.Textav[1]};
     })},
    {"export residues",
     [](Owners&) { return new io::Export(OpenWindow<graph::GraphWindow>(graph::kAnalysisWindow)); },
     Of<io::Export>([](auto& d) { return Boxes{d.Tresidu}; })},
    {"stopped-flow pulse", Make<programs::Limits>(), Of<programs::Limits>([](auto& d) {
       return Boxes{d.TPflow, d.TPdur, d.TPvol};
     })},
    {"ratio trigger time",
     [](Owners&) { return new programs::Mix1(fxtest::InstalledController()); },
     Of<programs::Mix1>([](auto& w) { return Boxes{w.Textstop}; })},
    {"ZEL-250 scan set-up",
     [](Owners&) {
       // Two windows are involved: the spectra window stays the program's, while the set-up dialog
       // made over it is the test's to delete. That is why this row is not marked as a program
       // window.
       auto* window = OpenWindow<spectra::GraphSP>(graph::kSpectraWindow);
       return new spectra::SetL250(window->instruments(), window);
     },
     Of<spectra::SetL250>([](auto& d) {
       return Boxes{d.TextLowerEnd,     d.TextUpperEnd,      d.TextScanRepeat, d.TextFixedWave,
                    d.TextFixedWaveEnd, d.TextFixedWaveStep, d.tAnisoCal};
     })},
    {"ZEL-450 motor speed factor",
     [](Owners&) {
       return new spectro::ConfigZEL450(panelDrivers(), core::InstallationFromProfile());
     },
     Named({"Textfactor"})},
    {"ZEL-250 panel wavelengths",
     [](Owners&) {
       // The panel is handed the adaptor by reference, so it has to live longer than this call.
       static IdleAdaptor adaptor;
       return new spectro::CtrlZEL250(adaptor, panelDrivers(), core::InstallationFromProfile());
     },
     Named({"TextWave_0", "TextWave_1"})},
    {"ZEL-250 calibration wavelength",
     [](Owners&) {
       // Described by hand with the ZEL-250 alone, rather than taken from the profile as in the
       // two rows above.
       core::Installation zel250;
       zel250.zel250 = true;
       return new spectro::Calibration(panelDrivers(), zel250);
     },
     Named({"TextCal"})},
    {"titrator step times", Make<titrator::conftitrator>(), Of<titrator::conftitrator>([](auto& d) {
       // Two arrays joined into one list, each without its null places.
       Boxes b = Present(d.tmn);
       for (QLineEdit* e : Present(d.tsec)) b.push_back(e);
       return b;
     })},
    {"Peltier durations",
     [](Owners&) {
       static app::InstalledPeltierOutputs outputs{platform::BoardInUse()};
       return new titrator::TempReg(outputs);
     },
     Of<titrator::TempReg>([](auto& w) {
       Boxes b = Present(w.time);
       b.push_back(w.tdur);
       return b;
     })},
    {"conductimetry counts", Make<cond::condspectrum>(), Of<cond::condspectrum>([](auto& d) {
       return Boxes{d.Textnbpoints, d.Textaverage, d.Textkrepeat, d.Textkfft, d.Textkscm};
     })},
};

// Runs one test per row in a started program and counts the beeps by standing in for the beep
// handler.
class WholeNumberBoxes : public fxtest::ProgramSessionTest,
                         public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    ProgramSessionTest::SetUp();
    previousBeep_ = platform::SetBeepHandler([this] { ++beeps; });
  }
  void TearDown() override {
    // The counting handler captures this fixture, so it is taken out before the fixture goes away,
    // and before the program is closed.
    platform::SetBeepHandler(previousBeep_);
    ProgramSessionTest::TearDown();
  }
  int beeps = 0;

 private:
  std::function<void()> previousBeep_;
};

// Makes the row's window in the started program, then types four short texts into each of its
// boxes and compares what is left in the box.
TEST_P(WholeNumberBoxes, RefuseTheDecimalMarkAndTheDecimalsWithABeep) {
  const Row& row = GetParam();
  fxtest::MsgBoxAnswerer answers;
  // Has to come before make(), as several rows open a window of the running program first.
  start();
  // Declared before own and so destroyed after it: whatever a window depends on outlives the
  // window.
  Owners owners;
  QWidget* made = row.make(owners);
  ASSERT_NE(made, nullptr);
  // A window of the program (an analysis or chart window) is closed when the program ends.
  std::unique_ptr<QWidget> own;
  // For a program window own stays empty, otherwise the window would be deleted here and closed
  // again by the program.
  if (!row.programWindow) own.reset(made);
  made->show();
  QApplication::processEvents();
  const Boxes boxes = row.boxes(*made);
  // Without this a row that finds no box would pass, the loop below having nothing to do.
  ASSERT_FALSE(boxes.empty());
  struct Typed {
    const char* keys;
    const char* shown;
    bool beeps;
  };
  // In "4,6" the comma is refused and so is the 6, leaving 4; refusing the comma alone would leave
  // 46. "20,6" shows that digits before the mark are all kept. In "1 9" the blank is dropped but
  // does not end the number, so the 9 still counts and 19 is left.
  const Typed typed[] = {
      {"4,6", "4", true}, {"2.5", "2", true}, {"20,6", "20", true}, {"1 9", "19", false}};
  for (QLineEdit* box : boxes) {
    // Reached with a null when Named() did not find an object of that name.
    ASSERT_NE(box, nullptr);
    // A box greyed in the started program (no instrument installed, an unused time base, the
    // pulse of another mixer, a row past the sequence) is typed into as when it is offered.
    for (QWidget* w = box; w && w != made->parentWidget(); w = w->parentWidget())
      w->setEnabled(true);
    for (const Typed& t : typed) {
      // Adds the box and the keys to any failure, since one test covers several boxes and four
      // texts each.
      SCOPED_TRACE(box->objectName().toStdString() + ": " + t.keys);
      box->setFocus();
      // Emptying the box also has to end the refusal: after "4,6" the 2 of "2.5" must be taken
      // again. The count is zeroed only afterwards, so a beep caused by the focus or the clearing
      // is not mistaken for one from the keys.
      box->clear();
      beeps = 0;
      Type(box, QString::fromLatin1(t.keys));
      EXPECT_EQ(box->text().toStdString(), t.shown);
      // A false value means the beeps are not checked, not that silence is required.
      if (t.beeps) {
        // At least one, because the mark and the digit after it may each beep.
        EXPECT_GE(beeps, 1);
      }
    }
  }
  // Hidden while everything it uses still exists; its deletion follows when the test's locals are
  // destroyed.
  if (own) own->hide();
}

INSTANTIATE_TEST_SUITE_P(Boxes, WholeNumberBoxes, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a test
                           // name, so "Save + counter" becomes "Save___counter". The cast to
                           // unsigned char is needed because isalnum is undefined for negative
                           // values.
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
