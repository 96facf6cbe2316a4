// The ZEL-250 control panel driving the real driver against the simulated instrument: the
// order of what Apply sends, the range check of each monochromator, the step buttons and keys.

#include "absent_board.h"
#include "spectro/ui/zel250_control_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "acq/panel_adaptor.h"
#include "core/app_state.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "fake_instruments.h"
#include "msgbox_answerer.h"
#include "scripted_clock.h"
#include "sim/zel250_sim.h"
#include "platform/acquisition_right.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_port.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel250_driver.h"

namespace {

using namespace spectro;
using Commands = std::vector<std::string>;

// Records each adaptor write with the number of instrument commands sent before it.
class RecordingAdaptor : public daq::DetectorAdaptor {
 public:
  explicit RecordingAdaptor(sim::Zel250Sim& sim)
      : daq::DetectorAdaptor(fxtest::AbsentBoard()), sim_(sim) {}
  void ApplyAdaptorSettings(std::int16_t, std::int16_t& configure, std::int16_t&,
                            std::int16_t& writeHV, std::int16_t&) override {
    writes.push_back(
        {configure, writeHV, sim_.commands().size(), daq::gZel250Settings.PhotodiodeGain});
  }
  struct Write {
    int configure, writeHV;
    std::size_t commandsBefore;
    int gain;
  };
  std::vector<Write> writes;

 private:
  sim::Zel250Sim& sim_;
};

class CtrlZel250Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    setenv("FLUXORA_COM7", sim.device().c_str(), 1);
    gScanSettings.ComNumber = 7;
    sim.setMoveMs(20);
    port.setClock(&clock);
    sim.setClock(&clock);
    clock.settleOn(port.MSComm, sim);
    previousPort = SetCurrentSpectrometerPort(&port);
    instruments.adaptor = &adaptor;
    OpenZel250Link();
    ASSERT_EQ(gZel250Connected, core::kTrue);
    sim.clearCommands();
  }
  void TearDown() override {
    gSpectrometerPanels = {};
    port.MSComm.close();
    clock.setSettled({});
    SetCurrentSpectrometerPort(previousPort);
    unsetenv("FLUXORA_COM7");
  }
  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static void click(QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }
  static QString text(QWidget& w, const char* name) { return child<QLineEdit>(w, name)->text(); }
  static void setText(QWidget& w, const char* name, const char* t) {
    child<QLineEdit>(w, name)->setText(t);
  }

  fxtest::ScriptedClock clock;
  sim::Zel250Sim sim;
  SpectrometerPort port;
  SpectrometerPort* previousPort = nullptr;
  RecordingAdaptor adaptor{sim};
  fxtest::FakeInstruments instruments;  // their adaptor: the recording one
  acq::PanelAdaptor links{instruments, [] { return core::gActiveWindowMode; }};
  fxtest::BoardServices drivers;
  core::Installation installed = [] {
    core::Installation zel250;
    zel250.zel250 = true;
    return zel250;
  }();
  fxtest::MsgBoxAnswerer answers;
};

TEST_F(CtrlZel250Test, LoadShowsWavelengthsSlitsAndGain) {
  gCurrentWavelengths = {350.0f, 420.0f};
  gScanSettings.SlitState = {0, 2};  // emission closed, excitation 10 nm
  daq::gZel250Settings.PhotodiodeGain = 3;
  CtrlZEL250 panel{links, drivers, installed};
  EXPECT_EQ(text(panel, "TextWave_0"), "350");
  EXPECT_EQ(text(panel, "TextWave_1"), "420");
  EXPECT_TRUE(child<QRadioButton>(panel, "ExMS_2")->isChecked());
  EXPECT_TRUE(child<QRadioButton>(panel, "EMS_0")->isChecked());
  EXPECT_EQ(child<QComboBox>(panel, "RefDiodeGain")->currentText(), "10");
  EXPECT_EQ(panel.windowTitle(), " ZEL-250 Control");
}

// The wavelengths read back (on a window's activation, a set-up's OK) while a run holds the
// monochromators, a move is under way or another command waits for the port to drain a late
// reply: nothing is asked of the instrument in the middle of their exchanges (a refused read
// would be recorded as the lowest wavelength) and the record is left as it stands. Once they are
// free, the read goes.
TEST_F(CtrlZel250Test, WavelengthsAreNotReadWhileAMoveOrARunHoldsTheMonochromators) {
  DriverRecord& found = drivers.findings();
  ASSERT_EQ(SetZel250ExcitationWavelength(found, 300), core::kSerialAccepted);
  ASSERT_EQ(SetZel250EmissionWavelength(found, 400), core::kSerialAccepted);
  const std::array<float, 2> recorded{321.0f, 654.0f};
  enum class Holder { RunClaim, Move, Drain };
  struct Case {
    const char* what;
    Holder holder;
  } const cases[] = {{"a run's claim", Holder::RunClaim},
                     {"a move under way", Holder::Move},
                     {"a command draining a late reply", Holder::Drain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    found.position().wavelengths() = recorded;
    sim.clearCommands();
    if (c.holder == Holder::Drain) {
      // A read times out and its reply comes 3 s after; the next read waits for it, and the
      // update is asked for during that wait.
      sim.setReplyDelayMs(5000);
      EXPECT_EQ(ReadZel250Wavelength(0), 200);
      sim.setReplyDelayMs(0);
      sim.clearCommands();
      bool draining = false;
      clock.callAfter(500, &port, [&] {
        draining = port.exchangeWaiting();
        UpdateWaveLengths(drivers);
      });
      EXPECT_EQ(ReadZel250Wavelength(1), 400);
      EXPECT_TRUE(draining);
      EXPECT_EQ(sim.commands().size(), 1u);
      EXPECT_EQ(found.position().wavelengths(), recorded);
    } else {
      platform::AcquisitionRight right;
      platform::AcquisitionHold hold;
      const MotionClaim claim(&found.motion(), hold);
      if (c.holder == Holder::RunClaim) {
        ASSERT_TRUE(hold.take(right));
      }
      const std::optional<MonochromatorMotion::Move> move =
          c.holder == Holder::Move ? found.beginMove() : std::nullopt;
      if (c.holder == Holder::Move) {
        ASSERT_TRUE(move.has_value());
      }
      UpdateWaveLengths(drivers);
      EXPECT_EQ(sim.commands(), Commands{});
      EXPECT_EQ(found.position().wavelengths(), recorded);
    }
    UpdateWaveLengths(drivers);
    EXPECT_FALSE(sim.commands().empty());
    EXPECT_EQ(found.position().wavelengths(), (std::array<float, 2>{300.0f, 400.0f}));
  }
  EXPECT_TRUE(answers.texts().empty());
}

TEST_F(CtrlZel250Test, StepButtonsStopAtTheirLimits) {
  struct Case {
    const char* button;
    const char* before;
    const char* after;
  } const cases[] = {
      {"wavedownp_0", "205", "0"},     {"waveupm_0", "0", "200"},   {"waveupp_1", "1005", "1010"},
      {"wavedownm_1", "1500", "1010"}, {"waveupp_0", "500", "510"}, {"wavedownm_0", "200", "0"},
  };
  CtrlZEL250 panel{links, drivers, installed};
  for (const Case& c : cases) {
    const char* box = c.button[std::strlen(c.button) - 1] == '0' ? "TextWave_0" : "TextWave_1";
    setText(panel, box, c.before);
    click(panel, c.button);
    EXPECT_EQ(text(panel, box), c.after) << c.button << " on " << c.before;
  }
  EXPECT_TRUE(sim.commands().empty());
}

// The driver reads where the emission grating stands before moving it.
TEST_F(CtrlZel250Test, ApplySendsSlitsThenWavelengthsThenTheAdaptorWord) {
  CtrlZEL250 panel{links, drivers, installed};
  setText(panel, "TextWave_0", "350");
  setText(panel, "TextWave_1", "450");
  child<QRadioButton>(panel, "ExMS_3")->setChecked(true);
  child<QRadioButton>(panel, "EMS_0")->setChecked(true);
  child<QComboBox>(panel, "RefDiodeGain")->setCurrentIndex(5);
  click(panel, "apply");
  EXPECT_EQ(sim.commands(), (Commands{"0 shex set", "2 bwex set", "1 shem set", " 3500 wlsx set",
                                      "goex", "crem load p", " 4500 wlsm set", "goem"}));
  EXPECT_EQ(gScanSettings.SlitState[1], 3);
  EXPECT_EQ(gScanSettings.SlitState[0], 0);
  EXPECT_EQ(gCurrentWavelengths[0], 350.0f);
  EXPECT_EQ(gCurrentWavelengths[1], 450.0f);
  EXPECT_EQ(sim.position(0), 3500);
  EXPECT_EQ(sim.position(1), 4500);
  ASSERT_EQ(adaptor.writes.size(), 1u);
  EXPECT_EQ(adaptor.writes[0].configure, 1);
  EXPECT_EQ(adaptor.writes[0].writeHV, 0);
  EXPECT_EQ(adaptor.writes[0].commandsBefore, sim.commands().size());
  EXPECT_EQ(adaptor.writes[0].gain, 5);
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_TRUE(child<QWidget>(panel, "Framebutton")->isEnabled());
}

TEST_F(CtrlZel250Test, OutOfRangeWavelengthSkipsOnlyThatMonochromator) {
  gCurrentWavelengths = {300.0f, 400.0f};
  gScanSettings.SlitState = {2, 2};
  CtrlZEL250 panel{links, drivers, installed};
  setText(panel, "TextWave_0", "150");
  setText(panel, "TextWave_1", "0");
  click(panel, "apply");
  EXPECT_EQ(answers.texts(),
            (std::vector<std::string>{"Illumination wavelength out of range [0,200...1010]"}));
  const Commands sent = sim.commands();
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[0], "0 shex set");
  EXPECT_EQ(sent[2], "0 shem set");
  for (const std::string& c : sent) EXPECT_EQ(c.find("wlsx"), std::string::npos) << c;
  EXPECT_EQ(gCurrentWavelengths[0], 300.0f);
  EXPECT_EQ(gCurrentWavelengths[1], 0.0f);
  EXPECT_EQ(text(panel, "TextWave_0"), "300");
  EXPECT_EQ(adaptor.writes.size(), 1u);
}

// A setting is stored only when the instrument acknowledged it, and the first one it did not
// acknowledge ends the Apply: one message for an instrument that answers nonsense, and only the
// connection question, answered Cancel, for one that is switched off.
TEST_F(CtrlZel250Test, AnInstrumentThatDoesNotAcknowledgeChangesNothingAndAsksOnce) {
  struct Case {
    const char* what;
    bool connected;
    std::vector<std::string> messages;
    Commands sent;
  };
  const Case cases[] = {
      {"garbled replies",
       true,
       {"The ZEL-250 did not answer: the excitation slit is unchanged."},
       {"0 shex set", "2 bwex set"}},
      {"switched off", false, {"ZEL-250 doesn't respond. Check the serial link."}, {"prod load p"}},
  };
  for (const Case& c : cases) {
    gCurrentWavelengths = {300.0f, 400.0f};
    gScanSettings.SlitState = {2, 2};
    gZel250Connected = c.connected ? core::kTrue : core::kFalse;
    CtrlZEL250 panel{links, drivers, installed};
    setText(panel, "TextWave_0", "350");
    setText(panel, "TextWave_1", "450");
    child<QRadioButton>(panel, "ExMS_3")->setChecked(true);
    child<QRadioButton>(panel, "EMS_0")->setChecked(true);
    sim.clearCommands();
    if (c.connected) {
      sim.setGarbage(true);
    } else {
      sim.setSilent(true);
    }
    answers.clear();
    for (int i = 0; i < 8; ++i) answers.answer(platform::MsgResult::Cancel);
    click(panel, "apply");
    sim.setGarbage(false);
    sim.setSilent(false);
    EXPECT_EQ(answers.texts(), c.messages) << c.what;
    EXPECT_EQ(sim.commands(), c.sent) << c.what;
    EXPECT_EQ(gScanSettings.SlitState[1], 2) << c.what;
    EXPECT_EQ(gScanSettings.SlitState[0], 2) << c.what;
    EXPECT_EQ(gCurrentWavelengths[0], 300.0f) << c.what;
    EXPECT_EQ(gCurrentWavelengths[1], 400.0f) << c.what;
    EXPECT_EQ(text(panel, "TextWave_0"), "300") << c.what;
    EXPECT_EQ(text(panel, "TextWave_1"), "400") << c.what;
    EXPECT_TRUE(child<QRadioButton>(panel, "ExMS_2")->isChecked()) << c.what;
    EXPECT_TRUE(child<QRadioButton>(panel, "EMS_2")->isChecked()) << c.what;
    EXPECT_TRUE(child<QWidget>(panel, "Framebutton")->isEnabled()) << c.what;
  }
}

// A slit whose shutter command is lost while its bandwidth is acknowledged is not stored as
// set: the Apply says so and ends there.
TEST_F(CtrlZel250Test, AHalfAcknowledgedSlitIsNotStored) {
  gCurrentWavelengths = {300.0f, 400.0f};
  gScanSettings.SlitState = {2, 0};  // excitation closed
  sim.setShutterClosed(0, true);
  CtrlZEL250 panel{links, drivers, installed};
  child<QRadioButton>(panel, "ExMS_1")->setChecked(true);
  sim.setUnanswered({"0 shex set"});
  click(panel, "apply");
  sim.setUnanswered({});
  EXPECT_EQ(sim.commands(), (Commands{"0 shex set", "0 bwex set"}));
  EXPECT_EQ(gScanSettings.SlitState[1], 0);
  EXPECT_TRUE(child<QRadioButton>(panel, "ExMS_0")->isChecked());
  EXPECT_EQ(answers.texts(), std::vector<std::string>{
                                 "The ZEL-250 did not answer: the excitation slit is unchanged."});
}

// A move the instrument does not acknowledge keeps the previous wavelength, says so, and ends
// the Apply; the slits it acknowledged before are kept.
TEST_F(CtrlZel250Test, UnansweredMoveKeepsThePreviousWavelength) {
  gCurrentWavelengths = {300.0f, 400.0f};
  gScanSettings.SlitState = {2, 2};
  CtrlZEL250 panel{links, drivers, installed};
  setText(panel, "TextWave_0", "350");
  setText(panel, "TextWave_1", "450");
  child<QRadioButton>(panel, "ExMS_1")->setChecked(true);
  child<QRadioButton>(panel, "EMS_2")->setChecked(true);
  // The instrument garbles every reply after the emission slit's.
  QTimer fault;
  QObject::connect(&fault, &QTimer::timeout, [this] {
    const Commands sent = sim.commands();
    if (std::find(sent.begin(), sent.end(), "1 bwem set") != sent.end()) sim.setGarbage(true);
  });
  fault.start(0);
  click(panel, "apply");
  fault.stop();
  sim.setGarbage(false);
  EXPECT_EQ(gScanSettings.SlitState[1], 1);
  EXPECT_EQ(gScanSettings.SlitState[0], 2);
  EXPECT_EQ(gCurrentWavelengths[0], 300.0f);
  EXPECT_EQ(gCurrentWavelengths[1], 400.0f);
  EXPECT_EQ(text(panel, "TextWave_0"), "300");
  EXPECT_EQ(text(panel, "TextWave_1"), "400");
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{
                "The ZEL-250 did not answer: the excitation wavelength is unchanged."});
  for (const std::string& cmd : sim.commands()) EXPECT_EQ(cmd.find("wlsm"), std::string::npos);
}

// Apply pressed while another command holds the port (a run's move that waits for its reply):
// nothing of the Apply goes out, nothing is stored, and the message says the instrument is busy
// rather than that it did not answer.
TEST_F(CtrlZel250Test, ApplyWhileAnotherCommandHoldsThePortSaysBusyAndStoresNothing) {
  gCurrentWavelengths = {300.0f, 400.0f};
  gScanSettings.SlitState = {2, 2};
  CtrlZEL250 panel{links, drivers, installed};
  setText(panel, "TextWave_0", "350");
  setText(panel, "TextWave_1", "450");
  child<QRadioButton>(panel, "ExMS_1")->setChecked(true);
  child<QRadioButton>(panel, "EMS_3")->setChecked(true);
  sim.setMoveMs(600);
  bool inside = false;
  clock.callAfter(100, &port, [&] {
    inside = port.exchangeWaiting();
    click(panel, "apply");
  });
  EXPECT_EQ(SetZel250ExcitationWavelength(drivers.findings(), 300), core::kSerialAccepted);
  ASSERT_TRUE(inside);
  for (const std::string& cmd : sim.commands()) {
    EXPECT_EQ(cmd.find(" sh"), std::string::npos) << cmd;
    EXPECT_EQ(cmd.find(" bw"), std::string::npos) << cmd;
    EXPECT_EQ(cmd.find("em"), std::string::npos) << cmd;
  }
  EXPECT_EQ(gScanSettings.SlitState[1], 2);
  EXPECT_EQ(gScanSettings.SlitState[0], 2);
  EXPECT_EQ(gCurrentWavelengths[1], 400.0f);
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{
                "The ZEL-250 is busy with another command: the excitation slit, emission slit, "
                "excitation wavelength and emission wavelength are unchanged."});
}

// Apply pressed while a run's move holds the port: the panel then shows what the instrument
// holds, not what was typed, and nothing of the Apply is stored or written (the detector
// adaptor's gain neither, which the run set up). Pressed again once the move has ended, the
// same Apply goes out whole and is kept.
TEST_F(CtrlZel250Test, ApplyRefusedAsBusyShowsWhatStandsAndGoesWhenPressedAgainAfter) {
  gCurrentWavelengths = {300.0f, 400.0f};
  gScanSettings.SlitState = {2, 2};
  daq::gZel250Settings.PhotodiodeGain = 3;
  CtrlZEL250 panel{links, drivers, installed};
  const auto type = [&] {
    setText(panel, "TextWave_0", "350");
    setText(panel, "TextWave_1", "450");
    child<QRadioButton>(panel, "ExMS_1")->setChecked(true);
    child<QRadioButton>(panel, "EMS_3")->setChecked(true);
    child<QComboBox>(panel, "RefDiodeGain")->setCurrentIndex(5);
  };
  type();
  sim.setMoveMs(600);
  bool inside = false;
  clock.callAfter(100, &port, [&] {
    inside = port.exchangeWaiting();
    click(panel, "apply");
  });
  EXPECT_EQ(SetZel250ExcitationWavelength(drivers.findings(), 300), core::kSerialAccepted);
  ASSERT_TRUE(inside);
  EXPECT_EQ(text(panel, "TextWave_0"), "300");
  EXPECT_EQ(text(panel, "TextWave_1"), "400");
  EXPECT_TRUE(child<QRadioButton>(panel, "ExMS_2")->isChecked());
  EXPECT_TRUE(child<QRadioButton>(panel, "EMS_2")->isChecked());
  EXPECT_TRUE(adaptor.writes.empty()) << "the adaptor was written during the run's move";
  EXPECT_EQ(daq::gZel250Settings.PhotodiodeGain, 3);

  // The move has ended: the same Apply goes.
  sim.setMoveMs(20);
  answers.clear();
  adaptor.writes.clear();
  sim.clearCommands();
  type();
  click(panel, "apply");
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(gScanSettings.SlitState[0], 3);
  EXPECT_EQ(gScanSettings.SlitState[1], 1);
  EXPECT_EQ(gCurrentWavelengths[0], 350.0f);
  EXPECT_EQ(gCurrentWavelengths[1], 450.0f);
  ASSERT_EQ(adaptor.writes.size(), 1u);
  EXPECT_EQ(adaptor.writes[0].gain, 5);
}

TEST_F(CtrlZel250Test, KeysTakeDigitsOnlyAndCtrlTOpensTheFactoryTest) {
  int opened = 0;
  gSpectrometerPanels.testDevice = [&opened] { ++opened; };
  CtrlZEL250 panel{links, drivers, installed};
  QLineEdit* box = child<QLineEdit>(panel, "TextWave_0");
  box->clear();
  for (auto [key, t] : {std::pair{Qt::Key_5, "5"}, std::pair{Qt::Key_Period, "."}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
    QApplication::sendEvent(box, &press);
  }
  EXPECT_EQ(box->text(), "5");
  QKeyEvent plainT(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t");
  QApplication::sendEvent(&panel, &plainT);
  EXPECT_EQ(opened, 0);
  QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, "\x14");
  QApplication::sendEvent(&panel, &ctrlT);
  EXPECT_EQ(opened, 1);
}

}  // namespace
