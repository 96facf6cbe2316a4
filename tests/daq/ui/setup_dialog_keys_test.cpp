// The keys the set-up dialogs' time-base and reference boxes take or refuse, and when a lost
// focus counts as leaving a box.

#include "daq/ui/setup_dialog_keys.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <functional>
#include <utility>

#include "platform/beep.h"

namespace daq {
namespace {

// Counts beeps by putting its own handler in place of the current one. The handler captures this,
// so TearDown must restore the previous one before the fixture is destroyed, or a later beep would
// call into a dead object.
class SetupDialogKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetBeepHandler([this] { ++beeps; });
  }
  void TearDown() override { platform::SetBeepHandler(previous_); }

  int beeps = 0;

 private:
  std::function<void()> previous_;
};

TEST_F(SetupDialogKeysTest, TimeBaseBoxesTakeDigitsAndOnlyTimesAPoint) {
  struct Case {
    int key;
    QString text;
    bool decimals;
    bool refused;
  };
  // A key without text passes whatever the mode, as refusing it would block cursor movement. The
  // point depends on the decimals flag, while a sign or an exponent letter is refused even where
  // decimals are allowed.
  const Case cases[] = {
      {Qt::Key_5, "5", false, false},     {Qt::Key_Backspace, "\b", false, false},
      {Qt::Key_Left, "", false, false},  // no character: the box moves its cursor
      {Qt::Key_Period, ".", true, false}, {Qt::Key_Period, ".", false, true},
      {Qt::Key_Minus, "-", true, true},   {Qt::Key_A, "a", true, true},
      {Qt::Key_E, "E", true, true},
  };
  for (const Case& c : cases) {
    beeps = 0;
    const QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
    EXPECT_EQ(RefuseTimeBaseKey(&key, c.decimals), c.refused)
        << c.text.toStdString() << " decimals " << c.decimals;
    // A refusal sounds exactly one beep and an accepted key none.
    EXPECT_EQ(beeps, c.refused ? 1 : 0) << c.text.toStdString();
  }
}

TEST_F(SetupDialogKeysTest, ReferenceBoxesTakeNumbersAndSwallowEnter) {
  struct Case {
    int key;
    QString text;
    bool refused;
    int beeps;
  };
  // Beeps have a column of their own because refusal and sound part ways here: Return and Enter
  // are refused silently, other unwanted characters with a beep. Signs and the exponent letter
  // pass, unlike in the time-base boxes.
  const Case cases[] = {
      {Qt::Key_Return, "\r", true, 0}, {Qt::Key_Enter, "\r", true, 0},
      {Qt::Key_7, "7", false, 0},      {Qt::Key_Period, ".", false, 0},
      {Qt::Key_Minus, "-", false, 0},  {Qt::Key_Plus, "+", false, 0},
      {Qt::Key_E, "E", false, 0},      {Qt::Key_Delete, "", false, 0},
      {Qt::Key_X, "x", true, 1},       {Qt::Key_NumberSign, "#", true, 1},
  };
  for (const Case& c : cases) {
    beeps = 0;
    const QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
    EXPECT_EQ(RefuseReferenceKey(&key), c.refused) << c.key;
    EXPECT_EQ(beeps, c.beeps) << c.key;
  }
}

// The result is a number from 0 to 255: é keeps its code 0xE9, the euro sign, whose code point
// 0x20AC does not fit in a byte, comes back as 255, and Tab gives 0 although its event carries
// text.
TEST_F(SetupDialogKeysTest, TypedCharacterIsOneWindows1252Byte) {
  const QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(TypedChar(&a), 'a');
  const QKeyEvent eAcute(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)));
  EXPECT_EQ(TypedChar(&eAcute), 0xE9);
  const QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)));
  EXPECT_EQ(TypedChar(&euro), 255);
  const QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(TypedChar(&tab), 0);
}

TEST_F(SetupDialogKeysTest, OnlyAFocusMovedWithinTheDialogLeavesTheBox) {
  // Focus also goes out when another window is activated or a popup opens; the user is then still
  // in the box, so neither counts as leaving it.
  const std::pair<Qt::FocusReason, bool> cases[] = {{Qt::TabFocusReason, true},
                                                    {Qt::MouseFocusReason, true},
                                                    {Qt::ActiveWindowFocusReason, false},
                                                    {Qt::PopupFocusReason, false}};
  for (const auto& [reason, left] : cases) {
    const QFocusEvent out(QEvent::FocusOut, reason);
    EXPECT_EQ(FocusLeftBox(&out), left) << reason;
  }
}

}  // namespace
}  // namespace daq
