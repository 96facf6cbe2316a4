// The whole-number guard of the number boxes: the decimals of a number typed into a whole-number
// box are refused with a beep while the box stays as the refused key left it; a click, a
// double-click, an editing key or a text the program writes ends that refusal, and the digits
// typed then are taken.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <memory>
#include <string>

#include "platform/beep.h"
#include "platform/ui/key_filter.h"

namespace {

void Type(QWidget* box, const QString& text) {
  for (QChar c : text) {
    int key = c.unicode();
    if (c == QLatin1Char(',')) key = Qt::Key_Comma;
    if (c == QLatin1Char('.')) key = Qt::Key_Period;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &release);
  }
}

void Mouse(QLineEdit* box, QEvent::Type type, QPoint at) {
  const QPointF local(at);
  const QPointF global(box->mapToGlobal(at));
  QMouseEvent e(type, local, local, global, Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &e);
}

// A click at the very start of the text, before its first character.
void ClickAtStart(QLineEdit* box) {
  const QPoint at(1, box->height() / 2);
  Mouse(box, QEvent::MouseButtonPress, at);
  Mouse(box, QEvent::MouseButtonRelease, at);
}

// A double-click on the text: the box selects the word under it.
void DoubleClick(QLineEdit* box) {
  const QPoint at(4, box->height() / 2);
  Mouse(box, QEvent::MouseButtonPress, at);
  Mouse(box, QEvent::MouseButtonRelease, at);
  Mouse(box, QEvent::MouseButtonDblClick, at);
  Mouse(box, QEvent::MouseButtonRelease, at);
}

void Key(QLineEdit* box, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(box, &press);
}

struct Case {
  const char* name;
  std::function<void(QLineEdit*)> between;  // done after "7," and before `then` is typed
  const char* then;
  const char* expected;
};

struct Guard {
  const char* name;
  std::function<void(QLineEdit*)> install;
};

class WholeNumberGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetBeepHandler([this] { ++beeps; });
  }
  void TearDown() override { platform::SetBeepHandler(previous_); }
  int beeps = 0;

 private:
  std::function<void()> previous_;
};

TEST_F(WholeNumberGuard, TheRefusalEndsWithAnyCaretMoveOrEditNotMadeByTheRefusedKeys) {
  const Guard guards[] = {
      {"digits-only filter", [](QLineEdit* b) { platform::InstallKeyFilter(b, ""); }},
      {"guard over the box's own filter",
       [](QLineEdit* b) { platform::InstallWholeNumberGuard(b); }},
  };
  const Case cases[] = {
      {"nothing between: the decimals stay refused", [](QLineEdit*) {}, "1", "7"},
      {"a click before the 7", ClickAtStart, "1", "17"},
      {"a double-click selecting the 7", DoubleClick, "12", "12"},
      {"Home", [](QLineEdit* b) { Key(b, Qt::Key_Home); }, "1", "17"},
      {"the program writes the box", [](QLineEdit* b) { b->setText(QStringLiteral("3")); }, "4",
       "34"},
      {"the caret moved by the program", [](QLineEdit* b) { b->setCursorPosition(0); }, "1", "17"},
  };
  for (const Guard& g : guards) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(g.name) + ", " + c.name);
      auto box = std::make_unique<QLineEdit>();
      g.install(box.get());
      box->resize(120, 24);
      box->show();
      box->setFocus();
      beeps = 0;
      Type(box.get(), QStringLiteral("7,"));
      EXPECT_EQ(box->text(), QStringLiteral("7"));
      EXPECT_EQ(beeps, 1) << "the decimal mark beeps";
      c.between(box.get());
      Type(box.get(), QString::fromLatin1(c.then));
      EXPECT_EQ(box->text().toStdString(), c.expected);
    }
  }
}

}  // namespace
