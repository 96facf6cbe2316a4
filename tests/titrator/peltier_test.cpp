/*
 * Drives the Peltier set-point code against a simulated board: the law between volts and degrees,
 * the three outputs that can carry the set-point, and a thermal model closing the loop. A
 * FakePeltierLink says which outputs are installed, and the tests then read what reached the board
 * from its log, analog writes or serial lines. The law, the current set-point and the adaptor's
 * cache are program-wide state, so the tests set the law or reset before relying on them. The
 * adaptor output goes through a signal, which the fixture connects to the function writing the
 * DAC.
 */
#include "titrator/peltier.h"

#include <gtest/gtest.h>

#include <cstring>

#include "daq/detector_adaptor.h"
#include "fake_peltier_link.h"
#include "missing_seams.h"
#include "sim/peltier_model.h"
#include "tests/daq/board_fixture.h"
#include "titrator/peltier_events.h"
#include "titrator/titrator_state.h"

namespace {

class PeltierTest : public fxtest::BoardFixture {
 protected:
  PeltierTest() {
    // Lines 0..2 of port 0 carry the serial words.
    board.digitalIO().setLineDirections(0, 0x07);
    // Setting the directions may itself be logged, and tests here expect an empty log when nothing
    // is sent.
    board.clearLog();
    // As the program wires it at start-up.
    QObject::connect(&titrator::PeltierSignals(), &titrator::PeltierEvents::adaptorDacWanted,
                     &acquisition,
                     [](platform::Board* board, std::int16_t channel, std::int16_t millivolts) {
                       // The board comes with the signal, so the slot captures nothing; with
                       // acquisition as its context, the connection ends when the fixture is
                       // destroyed.
                       daq::WriteAdaptorDac(*board, channel, millivolts);
                     });
  }
  // The acquisition side, connected while the test runs.
  QObject acquisition;
};

TEST_F(PeltierTest, LawOnItsSinglePrecisionCoefficients) {
  fxtest::FakePeltierLink none;
  titrator::ResetPeltier(none);
  std::uint32_t bits = 0;
  // Comparing the bits catches a coefficient computed in double precision or rounded otherwise,
  // which a tolerance would let through.
  std::memcpy(&bits, &titrator::gPeltierSlope, 4);
  EXPECT_EQ(bits, 0x3D5A708Fu);
  std::memcpy(&bits, &titrator::gPeltierOffset, 4);
  EXPECT_EQ(bits, 0x4084443Du);
  EXPECT_NEAR(titrator::PeltierVoltsToCelsius(2.0f), -40.0024, 1e-4);
  // The slope is about 0.05333 V per degree and the offset 4.13333 V, so 5.2 V gives 1.06667 /
  // 0.05333 = 20.0013, not a round 20.
  EXPECT_NEAR(titrator::PeltierVoltsToCelsius(5.2f), 20.0013, 1e-4);
  EXPECT_NEAR(titrator::PeltierVoltsToCelsius(10.0f), 110.0069, 1e-4);
  EXPECT_NEAR(titrator::PeltierCelsiusToVolts(-40), 2.000130, 1e-6);
  EXPECT_NEAR(titrator::PeltierCelsiusToVolts(110), 9.999630, 1e-6);
}

TEST_F(PeltierTest, SetPointGoesToEachInstalledOutput) {
  struct Case {
    float celsius;
    std::int32_t dekWord, adaptorWord;
  };
  // In each case the two serial words differ by 3, in their low three bits alone: 13537 is 1692 *
  // 8 + 1 and 13540 is 1692 * 8 + 4.
  const Case cases[] = {
      {-40, 6553, 6556}, {0, 13537, 13540}, {20, 17033, 17036}, {110, 32761, 32764}};
  titrator::SetPeltierLaw();
  fxtest::FakePeltierLink analog({.analogOutput1 = true});
  fxtest::FakePeltierLink dek({.dekDac = true});
  fxtest::FakePeltierLink adaptor({.adaptorDac3 = true});
  for (const Case& c : cases) {
    // Analog output "1" of the board.
    board.clearLog();
    titrator::OutputPeltierSetPoint(analog, c.celsius);
    // An assertion, since the next lines index the first write.
    ASSERT_EQ(board.analogWrites().size(), 1u);
    EXPECT_EQ(board.analogWrites()[0].channel, 1);
    EXPECT_NEAR(board.analogWrites()[0].volts, titrator::PeltierCelsiusToVolts(c.celsius), 1e-6);
    EXPECT_TRUE(board.lineWrites().empty());

    board.clearLog();
    titrator::OutputPeltierSetPoint(dek, c.celsius);
    EXPECT_EQ(fxtest::ReceivedWords(board.lineWrites()), std::vector<std::int32_t>{c.dekWord});
    EXPECT_TRUE(board.analogWrites().empty());

    spectro::gZel250Connected = -1;
    board.clearLog();
    titrator::OutputPeltierSetPoint(adaptor, c.celsius);
    // The log is cleared for each temperature, so a second send would show as a second word below.
    titrator::OutputPeltierSetPoint(adaptor, c.celsius);  // unchanged: not sent again
    EXPECT_EQ(fxtest::ReceivedWords(board.lineWrites()), std::vector<std::int32_t>{c.adaptorWord});
  }
  // No output offered (a diode array alone): nothing out.
  board.clearLog();
  fxtest::FakePeltierLink none;
  titrator::OutputPeltierSetPoint(none, 20);
  EXPECT_TRUE(board.log().empty());
}

TEST_F(PeltierTest, AdaptorSetPointWithoutItsWriterIsReported) {
  // A connection left behind is what the tests report as still installed.
  EXPECT_EQ(
      titrator::PeltierSignals().connectedSignals(),
      std::vector<std::string>{"adaptorDacWanted(platform::Board*,std::int16_t,std::int16_t)"});
  titrator::PeltierSignals().disconnect(&acquisition);
  EXPECT_TRUE(titrator::PeltierSignals().connectedSignals().empty());
  // Collects the report of the missing connection, so that the test can compare it by name.
  fxtest::MissingSeams missing;
  fxtest::FakePeltierLink adaptor({.adaptorDac3 = true});
  titrator::ResetPeltier(adaptor);
  EXPECT_EQ(missing.seen, std::vector<std::string>{"titrator::gAdaptorDacWriter"});
  EXPECT_TRUE(board.log().empty());
}

TEST_F(PeltierTest, ResetPeltierSendsTwentyDegrees) {
  fxtest::FakePeltierLink analog({.analogOutput1 = true});
  // Any value other than 20 shows that the reset itself puts the set-point back.
  titrator::gPeltierSetPoint = 35;
  titrator::ResetPeltier(analog);
  EXPECT_FLOAT_EQ(titrator::gPeltierSetPoint, 20);
  ASSERT_EQ(board.analogWrites().size(), 1u);
  // 20 * 0.05333 + 4.13333 = 5.19993 V.
  EXPECT_NEAR(board.analogWrites()[0].volts, 5.19993, 1e-5);
}

TEST_F(PeltierTest, ThermalModelFollowsEveryKindOfSetPointOutput) {
  struct Case {
    titrator::PeltierOutputs outputs;
    sim::PeltierSetPointInput input;
  };
  const Case cases[] = {{{.analogOutput1 = true}, sim::PeltierSetPointInput::AnalogOutput1},
                        {{.dekDac = true}, sim::PeltierSetPointInput::DekDac},
                        {{.adaptorDac3 = true}, sim::PeltierSetPointInput::AdaptorDac3}};
  for (const Case& c : cases) {
    core::ResetInstalledDevices();
    // The adaptor skips a word equal to the last one sent; clearing its cache keeps earlier sends
    // from holding one back.
    spectro::ResetAdaptorCaches();
    spectro::gZel250Connected = -1;
    fxtest::FakePeltierLink link(c.outputs);
    titrator::ResetPeltier(link);
    sim::PeltierThermalModel model(board, c.input, 25);
    model.setNoise(0);
    titrator::OutputPeltierSetPoint(link, 60);
    model.step(1);
    EXPECT_NEAR(model.setPoint(), 60, 0.01);
    // After a single step the temperature has left 25 but not reached 60: the model lags behind
    // its set-point, and the 600 steps below let it settle.
    EXPECT_GT(model.temperature(), 25);
    EXPECT_LT(model.temperature(), 60);
    for (int i = 0; i < 600; ++i) model.step(1);
    // The probe's voltage, read back through the program's law, gives the temperature.
    const double volts = board.signal(3).at(0);
    EXPECT_NEAR(titrator::PeltierVoltsToCelsius(static_cast<float>(volts)), 60, 0.05);
  }
}

}  // namespace
