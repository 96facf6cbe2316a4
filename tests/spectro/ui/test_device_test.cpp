// The factory test window on the simulated board: the adaptor words it writes with the ZEL-250
// not connected, each once per change, and the values it refuses before the adaptor.

#include "spectro/ui/test_device.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "acq/panel_adaptor.h"
#include "core/app_state.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "fake_instruments.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "spectro/adaptor_words.h"
#include "tests/daq/board_fixture.h"
#include "spectro/spectro_state.h"

namespace {

using namespace spectro;
using Texts = std::vector<std::string>;

class TestDeviceTest : public fxtest::BoardFixture {
 protected:
  TestDeviceTest() {
    core::gUseBoard = core::kTrue;
    core::gZel250Installed = core::kTrue;
    daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
    gZel250Connected = 0;
    board.clearLog();
  }
  std::vector<std::int32_t> sent() {
    auto words = fxtest::ReceivedWords(board.lineWrites());
    board.clearLog();
    return words;
  }
  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  fxtest::MsgBoxAnswerer answers;
  fxtest::FakeInstruments instruments;  // the plain adaptor, on the board
  acq::PanelAdaptor links{instruments, [] { return core::gActiveWindowMode; }};
};

TEST_F(TestDeviceTest, ConfigurationGoesOutOnlyWhileOpenAndOncePerChange) {
  {
    TestDevice window{links};
    EXPECT_TRUE(sent().empty());  // not connected: the load's word stays back
    EXPECT_EQ(gFactoryTestOpen, -1);
    child<QCheckBox>(window, "Minus10")->setChecked(true);
    child<QPushButton>(window, "Command1")->click();
    EXPECT_EQ(sent().size(), 1u);
    child<QPushButton>(window, "Command1")->click();
    EXPECT_TRUE(sent().empty());
    child<QCheckBox>(window, "Minus10")->setChecked(false);
    child<QPushButton>(window, "Command1")->click();
    EXPECT_EQ(sent().size(), 1u);
  }
  EXPECT_EQ(gFactoryTestOpen, 0);
  daq::WriteAdaptorDac(board, 1, 1234);
  EXPECT_TRUE(sent().empty());  // the gate is closed again
}

TEST_F(TestDeviceTest, OutputsWriteTheirValueAndRefuseOutOfRangeBeforeTheAdaptor) {
  struct Case {
    const char* box;
    const char* button;
    const char* text;
    int channel;
    int written;  // -1: refused with a message
  } const cases[] = {
      {"Texthv", "Commandhv", "500", 0, 5000}, {"Texthv", "Commandhv", "1000.1", 0, -1},
      {"Texthv", "Commandhv", "-5", 0, -1},    {"Out1", "Out1Btn", "2500", 1, 2500},
      {"Out1", "Out1Btn", "10001", 1, -1},     {"Out2", "Out2Btn", "-1", 2, -1},
      {"Out3", "Out3Btn", "2000", 3, 2000},
      // Not a whole number of millivolts, not a number of volts: refused, not rounded or read
      // as another value.
      {"Out1", "Out1Btn", "2,5", 1, -1},       {"Out2", "Out2Btn", "1 5", 2, -1},
      {"Out3", "Out3Btn", "12abc", 3, -1},     {"Out1", "Out1Btn", "", 1, -1},
      {"Out2", "Out2Btn", "2.5", 2, -1},       {"Texthv", "Commandhv", "1 5", 0, -1},
      {"Texthv", "Commandhv", "250,5", 0, 2505}, {"Texthv", "Commandhv", "x", 0, -1},
  };
  TestDevice window{links};
  sent();
  for (const Case& c : cases) {
    answers.clear();
    const std::int16_t before = spectro::gAdaptorWords.dac[c.channel];
    child<QLineEdit>(window, c.box)->setText(c.text);
    child<QPushButton>(window, c.button)->click();
    if (c.written < 0) {
      EXPECT_EQ(answers.texts().size(), 1u) << c.text;
      EXPECT_TRUE(sent().empty()) << c.text;
      EXPECT_EQ(spectro::gAdaptorWords.dac[c.channel], before) << c.text;
    } else {
      EXPECT_TRUE(answers.texts().empty()) << c.text;
      EXPECT_EQ(sent().size(), 1u) << c.text;
      EXPECT_EQ(spectro::gAdaptorWords.dac[c.channel], c.written) << c.text;
      child<QPushButton>(window, c.button)->click();  // unchanged: nothing more
      EXPECT_TRUE(sent().empty()) << c.text;
    }
  }
}

// Typed as a user types: the millivolt boxes take digits alone, as the other whole-number boxes
// do, and refuse a decimal mark and the digits typed straight after it; the HV box takes tenths.
TEST_F(TestDeviceTest, OutputBoxesTakeTheKeysOfTheirNumbers) {
  TestDevice window{links};
  const struct {
    const char* box;
    const char* typed;
    const char* shown;
  } cases[] = {{"Out1", "2,5", "2"}, {"Out2", "1 5", "15"}, {"Out3", "-3x", "3"},
               {"Texthv", "250,5", "250,5"}};
  for (const auto& c : cases) {
    auto* box = child<QLineEdit>(window, c.box);
    box->clear();
    for (QChar ch : QString::fromLatin1(c.typed)) {
      int key = ch.unicode();
      if (ch == QLatin1Char(',')) key = Qt::Key_Comma;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(box, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(box, &release);
    }
    EXPECT_EQ(box->text().toStdString(), c.shown) << c.box << " " << c.typed;
  }
}

}  // namespace
