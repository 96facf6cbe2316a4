// The diode-array dialogs offscreen: set-up, control (against the simulated spectrometer) and
// configuration.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "core/app_state.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/ui/diode_array_dialogs.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "libs/link/link.h"
#include "msgbox_answerer.h"
#include "test_paths.h"

namespace {

using diodearray::gDad;

// The window that opened the set-up dialog; counts its InitAcq calls.
class CallerWindow : public QWidget, public graph::GraphWindow, public graph::AcquisitionWindow {
 public:
  std::int16_t windowMode() const override { return 6; }
  QWidget* widget() override { return this; }
  // This caller has no graph; the dialog tests need nothing of it but the InitAcq call.
  graph::GraphWidget* graph() override { return nullptr; }
  void InitAcq() override { ++initAcq; }
  void bSetup() override {}
  int initAcq = 0;
};

// Puts known settings into the shared gDad, from which the set-up dialog loads its boxes and into
// which OK stores them. The tests read the result there and in the profile file.
class SetupDADTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // OK writes the profile, so its path is moved to the temporary folder.
    core::gProfilePath = dir.file("user.ini");
    // Pixel i stands at 200 + 0.5 i nm: pixel 400 at 400 nm, pixel 600 at 500 nm and the last,
    // 1023, at 711.5 nm.
    for (int i = 0; i < 1024; ++i) gDad.PixelWavelengths.push_back(200.0f + 0.5f * i);
    gDad.HardwareInfo.PixelCount = 1024;
    gDad.HardwareInfo.MinIntegrationUs = 1500;
    gDad.RecInfo.Capacity = 1000;
    // The window is kept as a first pixel and a count. The upper wavelength shown is that of pixel
    // 400 + 200 = 600.
    gDad.SpecPara = {2.0f, 1, 0, 400, 200, 1};  // 400 .. 500 nm
    // The three time bases use slots 1 to 3, and slot 0 stays 0. Average below is laid out in the
    // same way.
    gDad.Measure = {0, 100, 20, 30};
    gDad.Average = {0, 10, 2, 3};
    gDad.NbBasetime = 1;
    gDad.Mode = 2;
    gDad.ShutterMode = 1;
    gDad.Delaytime = 0;
  }

  fxtest::TempDir dir;
  fxtest::MsgBoxAnswerer boxes;
  // The program's driver, unbound here: the shutter command goes nowhere.
  diodearray::LibraryOrvexDriver driver;
  CallerWindow caller;
};

// The time labels follow from measurements x averages x integration time: 10 x 2 ms gives 20 ms
// for one measurement, and 100 of them give 2000 ms, the 2 s of the total.
TEST_F(SetupDADTest, LoadsFromTheStateAndSummarisesTheTimes) {
  diodearray::SetupDAD d(driver, nullptr, &caller);
  EXPECT_EQ(d.windowTitle(), " Diode Array Setup");
  EXPECT_EQ(d.Lrangewave->text(), "[ 200 - 711.5 nm ]");
  EXPECT_EQ(d.Lrangeint->text(), "[ 1.5 - 32 ms ]");
  EXPECT_EQ(d.Textinttime->text(), "2");
  EXPECT_EQ(d.Textwavefrom->text(), "400.00");
  EXPECT_EQ(d.Textwaveto->text(), "500.00");
  EXPECT_TRUE(d.Optionbt[1]->isChecked());
  EXPECT_EQ(d.combomode->currentText(), "Absorbance");
  EXPECT_EQ(d.Comboshutter->currentText(), "Open for scan");
  EXPECT_FALSE(d.ctrigger->isChecked());
  EXPECT_EQ(d.Text_delay->text(), "0.0");
  EXPECT_EQ(d.Textmeas[1]->text(), "100");
  EXPECT_EQ(d.Textmeas[2]->text(), "");
  EXPECT_FALSE(d.Textmeas[2]->isEnabled());
  EXPECT_EQ(d.Labelstop[1]->text(), "2000");
  EXPECT_EQ(d.labeltime[1]->text(), "20");
  EXPECT_EQ(d.Labeltot->text(), "Total measurement time : 2 s");

  // The delay runs from start to start: 99 intervals of 1.5 s make 148.5 s, shown as 2 mn 28 s.
  // The 2 s of measuring are not added on top.
  d.Text_delay->setText("1.5");
  EXPECT_EQ(d.Labeltot->text(), "Total measurement time : 2 mn 28 s");
  // The second base starts where the first stops, at 2000 ms, and lasts 20 x 2 x 2 = 80 ms. The
  // delay box is closed with more than one base, and its 1.5 s leaves the total.
  d.Optionbt[2]->click();
  EXPECT_EQ(d.Textmeas[2]->text(), "20");
  EXPECT_FALSE(d.Text_delay->isEnabled());
  EXPECT_EQ(d.Labelstart[2]->text(), "2000");
  EXPECT_EQ(d.Labelstop[2]->text(), "2080");
  // One average in the first base makes 100 x 1 x 2 = 200 ms, and with the second base's 80 ms the
  // total is 280 ms.
  d.Textav[1]->setText("1");
  EXPECT_EQ(d.Labeltot->text(), "Total measurement time : 280 ms");
}

TEST_F(SetupDADTest, CancelAndRefusalsChangeNothing) {
  // A copy of the whole state, against which the fields are compared after both dialogs.
  const auto before = gDad;
  {
    diodearray::SetupDAD d(driver, nullptr, &caller);
    d.Optionbt[3]->click();
    d.Textinttime->setText("5");
    d.Textwavefrom->setText("300");
    d.bCancel->click();
  }
  {
    diodearray::SetupDAD d(driver, nullptr, &caller);
    // The window and integration time typed here are acceptable, and the later measurement check
    // refuses the whole. OK must therefore store nothing until the last check has passed.
    d.Textwavefrom->setText("300");
    d.Textinttime->setText("5");
    d.Textmeas[1]->setText("1");  // refused at the measurement check, after the window's
    d.bOK->click();
    EXPECT_TRUE(d.isVisible() || d.result() == 0);
  }
  ASSERT_EQ(boxes.texts(), std::vector<std::string>{"Incorrect measurement number"});
  EXPECT_EQ(gDad.NbBasetime, before.NbBasetime);
  EXPECT_EQ(gDad.SpecPara.FirstPixel, before.SpecPara.FirstPixel);
  EXPECT_EQ(gDad.SpecPara.PixelCount, before.SpecPara.PixelCount);
  EXPECT_EQ(gDad.SpecPara.IntegrationMs, before.SpecPara.IntegrationMs);
  EXPECT_EQ(caller.initAcq, 0);
  // No profile text either: a refused OK and a Cancel both end before the file is written.
  EXPECT_TRUE(fxtest::ReadBytes(core::gProfilePath).empty());
}

TEST_F(SetupDADTest, OkStoresEverythingCallsInitAcqAndWritesTheProfile) {
  diodearray::SetupDAD d(driver, nullptr, &caller);
  d.Textwavefrom->setText("300");
  d.Textwaveto->setText("600.2");
  d.Textinttime->setText("4");
  // The click opens the second row and fills it with the stored values, so it comes before 50 and
  // 2.5 are typed there.
  d.Optionbt[2]->click();
  d.Textmeas[2]->setText("50");
  d.Textav[2]->setText("2.5");  // halves to even
  d.combomode->setCurrentIndex(1);
  d.Comboshutter->setCurrentIndex(0);
  d.ctrigger->setChecked(true);
  d.bOK->click();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // A typed window is widened to the pixels around it: 300 nm is pixel 200 and gives 199, the one
  // below, and 600.2 nm lies between pixels 800 and 801 and gives 801.
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 199);
  EXPECT_EQ(gDad.SpecPara.PixelCount, 801 - 199);
  EXPECT_FLOAT_EQ(gDad.SpecPara.IntegrationMs, 4.0f);
  EXPECT_EQ(gDad.NbBasetime, 2);
  // The third base was not chosen, so its stored 30 measurements become 0, and so do its averages.
  EXPECT_EQ(gDad.Measure, (std::array<float, 4>{0, 100, 50, 0}));
  EXPECT_EQ(gDad.Average, (std::array<std::int16_t, 4>{0, 10, 2, 0}));
  EXPECT_EQ(gDad.Mode, 1);
  EXPECT_EQ(gDad.ShutterMode, 0);
  EXPECT_EQ(gDad.TriggerPara.TriggerMode, 1);
  EXPECT_EQ(gDad.PlannedSeconds, 4);  // 100 x 10 x 4 + 50 x 2 x 4 = 4400 ms
  EXPECT_EQ(caller.initAcq, 1);
  const std::string profile = fxtest::ReadBytes(core::gProfilePath);
  EXPECT_NE(profile.find("NbBasetime=2"), std::string::npos) << profile;
  EXPECT_NE(profile.find("Triggermode=1"), std::string::npos) << profile;
}

// The window of pixels 400 .. 600 shows 400.00 .. 500.00 nm. OK with those boxes unchanged keeps
// the pixels (read back, 400.00 named the pixel below, and each OK took one pixel more), dialog
// after dialog; a wavelength typed names its pixel as the set-up always did.
TEST_F(SetupDADTest, OkWithTheWindowUnchangedKeepsItsPixels) {
  // Two turns, because a drift of one pixel at each OK would build up from one dialog to the next.
  for (int turn = 1; turn <= 2; ++turn) {
    SCOPED_TRACE(turn);
    diodearray::SetupDAD d(driver, nullptr, &caller);
    ASSERT_EQ(d.Textwavefrom->text(), "400.00");
    ASSERT_EQ(d.Textwaveto->text(), "500.00");
    d.bOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(gDad.SpecPara.FirstPixel, 400);
    EXPECT_EQ(gDad.SpecPara.PixelCount, 200);
  }
  diodearray::SetupDAD d(driver, nullptr, &caller);
  // The same wavelength as the box shows but a different text, so it counts as typed. It names
  // pixel 399, and the count grows to 201 to keep the end at pixel 600.
  d.Textwavefrom->setText("400");
  d.bOK->click();
  EXPECT_EQ(gDad.SpecPara.FirstPixel, 399);
  EXPECT_EQ(gDad.SpecPara.PixelCount, 201);
  EXPECT_TRUE(boxes.shown().empty());
}

// A profile that holds no diode-array settings yet (a fresh folder): the set-up's OK accepts
// what it opens with, whichever number of time bases is chosen.
TEST_F(SetupDADTest, AFreshProfileIsAcceptedAsItOpens) {
  // Reading the settings may look at this file too, so it also points into the temporary folder,
  // where none exists yet.
  core::gSystemSettingsPath = dir.file("fxsys.ini");
  gDad.HardwareInfo.MinIntegrationUs = 1000;  // the profile's 1 ms is within the detector's range
  for (int bases : {1, 2, 3}) {
    SCOPED_TRACE(bases);
    // The previous turn's OK wrote a profile; without its removal the later turns would not start
    // from a fresh one.
    std::filesystem::remove(core::gProfilePath);
    diodearray::ReadDiodeArraySettings(true);
    // The streamed text is evaluated only when the assertion fails, and then there is a first
    // message to index.
    ASSERT_TRUE(boxes.shown().empty()) << boxes.texts()[0];
    diodearray::SetupDAD d(driver, nullptr, &caller);
    d.Optionbt[bases]->click();
    d.bOK->click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // One measurement is refused, as the test above shows, so the defaults of each chosen base
    // must be at least 2.
    for (int k = 1; k <= bases; ++k) EXPECT_GE(gDad.Measure[k], 2) << k;
    boxes.clear();
  }
}

// Leaving the box checks the value against the 1.5 - 32 ms range. A refused 33 leaves the total at
// 2 s; an accepted 3 gives 100 x 10 x 3 ms = 3 s.
TEST_F(SetupDADTest, IntegrationTimeCheckedWhenItsBoxLosesFocus) {
  diodearray::SetupDAD d(driver, nullptr, &caller);
  auto leave = [&](const char* typed) {
    d.Textinttime->setText(typed);
    // The event is sent straight to the box, so the test does not depend on the window really
    // having the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(d.Textinttime, &out);
  };
  leave("33");
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"Integration time out of bounds : 1.5 - 32 ms"});
  EXPECT_EQ(d.Labeltot->text(), "Total measurement time : 2 s");
  boxes.clear();
  leave("3");
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(d.Labeltot->text(), "Total measurement time : 3 s");
  EXPECT_FLOAT_EQ(gDad.SpecPara.IntegrationMs, 2.0f);  // stored only at OK
}

// ===== ctrlDAD against the simulated spectrometer =============================================

struct Sim {
  // Declared first because members are initialised in order of declaration and the function
  // pointers below look their symbols up in this handle.
  void* lib = dlopen(fxtest::BinPath("liblink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F* fn(const char* name) {
    // A library that did not load gives null pointers here instead of a lookup in a null handle;
    // the fixture checks lib before it calls one.
    return reinterpret_cast<F*>(lib ? dlsym(lib, name) : nullptr);
  }
  void (*reset)() = fn<void()>("simda_reset");
  void (*fault)(int32_t, int32_t) = fn<void(int32_t, int32_t)>("simda_fault");
  int32_t (*booted)() = fn<int32_t()>("simda_booted");
  int32_t (*closeAll)() = fn<int32_t()>("_CloseAll");
};

class CtrlDADTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(sim.lib, nullptr);
    sim.reset();
    previous_ = std::filesystem::current_path();
    // Boot files are looked up by name in the working folder, so the test moves to the simulator's
    // folder and TearDown moves back.
    std::filesystem::current_path(FLUXORA_SIMDA_BOOT);
  }
  void TearDown() override {
    sim.fault(SIMDA_UNPLUG, 0);
    sim.closeAll();
    sim.reset();
    std::filesystem::current_path(previous_);
  }
  Sim sim;
  fxtest::MsgBoxAnswerer boxes;
  std::filesystem::path previous_;
};

// Follows the control dialog through three states: no description read, a reset that boots the
// device and fills the lines, and a reset that fails and changes the status but not the lines.
TEST_F(CtrlDADTest, WithoutDescriptionThenResetBootsTheSimulator) {
  diodearray::LibraryOrvexDriver driver;
  diodearray::ctrlDAD d(driver);
  EXPECT_EQ(d.windowTitle(), " Diode Array Control");
  EXPECT_EQ(d.Label[1]->text(), " Error reading parameters");
  EXPECT_EQ(d.Label[2]->text(), "");
  EXPECT_EQ(d.Labelstatus->text(), "Diode array not connected");

  d.Command1->click();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(sim.booted(), 1);
  EXPECT_EQ(d.Labelstatus->text(), "Diode array connected");
  EXPECT_EQ(d.Label[2]->text(), "1024 pixels");
  EXPECT_TRUE(d.Label[1]->text().startsWith("Spectrometer type : "));
  EXPECT_TRUE(d.Label[4]->text().startsWith("Wavelength range : [ 200.00 - "));

  // A failed reset: its message, then "not connected"; the lines keep the last description.
  gDad.File3 = "no-such-file.btl";
  d.Command1->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                               "Error initializing diode array\nBoot file not found: " +
                               (std::filesystem::current_path() / "no-such-file.btl").string()});
  EXPECT_EQ(d.Labelstatus->text(), "Diode array not connected");
  EXPECT_EQ(d.Label[2]->text(), "1024 pixels");

  std::vector<bool> frames;
  // The dialog is the connection's context object, so the connection ends with it and the lambda
  // does not outlive the test's vector for long use.
  QObject::connect(&diodearray::PanelEvents(),
                   &diodearray::DiodeArrayPanelEvents::connectionConfirmed, &d,
                   [&](bool on) { frames.push_back(on); });
  d.exit->click();
  // Leaving the dialog reports the connection once, as false, because the last reset failed.
  EXPECT_EQ(frames, std::vector<bool>{false});
}

// ===== ConfigDAD ================================================================================

class ConfigDADTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::gSystemSettingsPath = dir.file("fxsys.ini");
    // Names that differ from the dialog's own, so a name the dialog put in can be told from one it
    // kept.
    gDad.File1 = "myreset.btl";
    gDad.File2 = "myboard.btl";
    gDad.File3 = "myspec.btl";
  }
  // The tests change the type, board and file names in the shared state; later tests start from
  // the reset one.
  void TearDown() override { diodearray::ResetDiodeArrayState(); }
  fxtest::TempDir dir;
  fxtest::MsgBoxAnswerer boxes;
};

// The board decides the second file whatever was stored: board 2 gives pxb4-425.btl and board 1
// gives pxb4.btl. The other two names stay as loaded. Type 9, beyond the list, is shown as the
// custom entry, the one that opens the file boxes.
TEST_F(ConfigDADTest, LoadedTypeAndBoardRules) {
  struct Case {
    std::int16_t type, board;
    const char* item;
    bool custom;
    const char *f1, *f2, *f3;
  } cases[] = {
      {4, 2, "GAV or QTR / 500-3", false, "myreset.btl", "pxb4-425.btl", "myspec.btl"},
      {5, 1, "Custom configuration", true, "myreset.btl", "pxb4.btl", "myspec.btl"},
      {9, 1, "Custom configuration", true, "myreset.btl", "pxb4.btl", "myspec.btl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    gDad.Type = c.type;
    gDad.Board = c.board;
    diodearray::ConfigDAD d;
    EXPECT_EQ(d.Combo1->currentText(), c.item);
    EXPECT_EQ(d.Framefirm->isEnabled(), c.custom);
    EXPECT_EQ(d.filen1->text(), c.f1);
    EXPECT_EQ(d.filen2->text(), c.f2);
    EXPECT_EQ(d.filen3->text(), c.f3);
  }
}

TEST_F(ConfigDADTest, ChoosingTypesSetsTheFilesAndOkWritesFiveKeys) {
  gDad.Type = 5;
  gDad.Board = 2;
  diodearray::ConfigDAD d;
  d.Combo1->setCurrentIndex(0);  // KORMI-2
  // Qt sends activated for a choice by the user and not for setCurrentIndex, so the test sends it
  // itself.
  emit d.Combo1->activated(0);
  EXPECT_EQ(d.filen1->text(), "subreset.btl");
  EXPECT_EQ(d.filen2->text(), "pxb4-425.btl");
  EXPECT_EQ(d.filen3->text(), "kormi-2.btl");
  EXPECT_FALSE(d.filen1->isEnabled());
  d.Combo1->setCurrentIndex(5);  // custom keeps the names and opens the boxes
  emit d.Combo1->activated(5);
  EXPECT_EQ(d.filen3->text(), "kormi-2.btl");
  EXPECT_TRUE(d.filen3->isEnabled());

  d.reject();  // no way out but OK
  EXPECT_EQ(d.result(), 0);

  // Refused names: the slot holds 19 bytes, and no line break or other control character.
  const struct {
    const char* what;
    QString pasted;
    // The literals with an accent are split after it, since a hex escape would otherwise take in
    // the digits that follow.
    std::string named;  // in the refusal
  } refused[] = {
      {"20 letters", QStringLiteral("a-very-long-name-1234.btl"), "a-very-long-name-1234.btl"},
      {"19 letters in 20 bytes", QString::fromUtf8("caf\xC3\xA9" "45678901234.btl"),
       "caf\xC3\xA9" "45678901234.btl"},
      {"a line break", QStringLiteral("a\nb.btl"), "a\nb.btl"},
      {"a tab", QStringLiteral("a\tb.btl"), "a\tb.btl"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    d.filen3->clear();
    // Pasted as a user would do it. The ASSERT makes sure that the box kept the line break or tab,
    // otherwise the refusal would be tested on another name.
    QApplication::clipboard()->setText(r.pasted);
    d.filen3->paste();
    ASSERT_EQ(d.filen3->text(), r.pasted);
    boxes.clear();
    d.OK->click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The boot file name \"" + r.named +
                                                      "\" is not a plain file name of at most "
                                                      "19 bytes."});
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(fxtest::ReadBytes(core::gSystemSettingsPath).empty());
  }

  // The spaces around the name are dropped before it is checked and stored.
  d.filen3->setText("  luv.btl ");
  d.OK->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(gDad.Type, 5);
  EXPECT_EQ(gDad.Board, 2);
  EXPECT_EQ(gDad.File3, "luv.btl");
  // The first two files still come from the type chosen earlier, because the change to custom kept
  // them.
  EXPECT_EQ(fxtest::ReadBytes(core::gSystemSettingsPath),
            "[DiodeArray]\r\nType=5\r\nBoard=2\r\nFile1=subreset.btl\r\nFile2=pxb4-425.btl\r\n"
            "File3=luv.btl\r\n");
}

// The boot files are files of the working folder: their boxes show the names as every name is
// shown, and OK keeps each name's bytes, UTF-8 or not, or takes a name typed anew as UTF-8.
TEST_F(ConfigDADTest, TheFileBoxesShowTheNamesAndKeepTheirBytes) {
  gDad.Type = 5;
  gDad.File1 = "r\xC3\xA9set.btl";  // UTF-8
  gDad.File3 = "b\xE9.btl";         // an older code page's byte
  diodearray::ConfigDAD d;
  EXPECT_EQ(d.filen1->text(), QString::fromUtf8("r\xC3\xA9set.btl"));
  EXPECT_EQ(d.filen3->text(), QString::fromUtf8("b\xC3\xA9.btl"));
  // OK without an edit: File3 keeps its single byte E9, although the box shows a letter that UTF-8
  // writes in two bytes.
  d.OK->click();
  ASSERT_EQ(d.result(), QDialog::Accepted) << ::testing::PrintToString(boxes.texts());
  EXPECT_EQ(gDad.File1, "r\xC3\xA9set.btl");
  EXPECT_EQ(gDad.File3, "b\xE9.btl");

  diodearray::ConfigDAD again;
  again.filen1->setText(QString::fromUtf8("\xC5\x82uv.btl"));  // typed, outside Windows-1252
  again.OK->click();
  EXPECT_EQ(gDad.File1, "\xC5\x82uv.btl");
  // An edit of one box does not convert the others; the name in the third box was not touched.
  EXPECT_EQ(gDad.File3, "b\xE9.btl");

  // The file renamed to UTF-8 since; the user types its name anew over the one shown, which
  // reads the same: the name is the letters typed.
  diodearray::ConfigDAD retyped;
  retyped.filen3->setFocus();
  retyped.filen3->selectAll();
  // Sent as key presses so that the box sees an edit, although the text ends up equal to the one
  // it showed.
  for (const QChar c : QString::fromUtf8("b\xC3\xA9.btl")) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(retyped.filen3, &key);
  }
  ASSERT_EQ(retyped.filen3->text(), QString::fromUtf8("b\xC3\xA9.btl"));
  retyped.OK->click();
  EXPECT_EQ(gDad.File3, "b\xC3\xA9.btl");
}

// Its reset starts the device anew: while a run holds the right to acquire, refused with a
// message and the device not touched; once the run has ended, the reset boots it.
TEST_F(CtrlDADTest, ResetIsRefusedWhileARunHoldsTheRightToAcquire) {
  diodearray::LibraryOrvexDriver driver;
  // Declared before the dialog, which is given its address, so it is destroyed after it.
  platform::AcquisitionRight right;
  platform::AcquisitionHold run = right.take();
  diodearray::ctrlDAD d(driver, nullptr, &right);
  d.Command1->click();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                               "An acquisition is running: stop it before resetting the diode "
                               "array."});
  // The refusal comes before the driver is used: the simulator has counted no boot.
  EXPECT_EQ(sim.booted(), 0);
  EXPECT_EQ(d.Labelstatus->text(), "Diode array not connected");

  run.release();
  boxes.clear();
  d.Command1->click();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(sim.booted(), 1);
  EXPECT_EQ(d.Labelstatus->text(), "Diode array connected");
}

}  // namespace
