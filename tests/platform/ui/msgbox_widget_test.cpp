// The message box the program shows: a text that names a file shows the name as the file dialogs
// do (its bytes on the disk are UTF-8), and the program's own Windows-1252 texts keep their
// characters; each button answers with its own result; a name longer than the screen is wide, or
// a text taller than the screen, keeps the box within the screen, and the box then waits idle.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/ui/msgbox_widget.h"

namespace {

// The box the program shows now, or null (a failure).
platform::MessageDialog* BoxShown() {
  auto* box = qobject_cast<platform::MessageDialog*>(QApplication::activeModalWidget());
  if (!box) ADD_FAILURE() << "no message box shown";
  return box;
}

// Runs `show`, which opens a box, with the program's boxes installed; `look` sees the box shown.
void WithBox(const std::function<void()>& show,
             const std::function<void(platform::MessageDialog&)>& look) {
  const platform::MsgHandler before = platform::SetMsgHandler(nullptr);
  platform::InstallWidgetMsgHandler();
  QTimer::singleShot(0, [&look] {
    if (platform::MessageDialog* box = BoxShown()) look(*box);
  });
  show();
  platform::SetMsgHandler(before);
}

// The text and title of the box that `show` opens, read from the box itself, which is then
// closed.
std::pair<QString, QString> ShownBox(const std::function<void()>& show) {
  std::pair<QString, QString> seen;
  WithBox(show, [&seen](platform::MessageDialog& box) {
    seen = {box.text(), box.windowTitle()};
    box.reject();
  });
  return seen;
}

TEST(MsgBoxWidgetTest, NamesShowAsTheirBytesSayAndTheProgramsTextsKeepTheirCharacters) {
  const struct {
    const char* what;
    std::string text;
    QString shown;
  } cases[] = {
      {"a name in UTF-8",
       "Can not read file /d/Donn\xC3\xA9"
       "es/caf\xC3\xA9.fxw\rNo such file.",
       QString::fromUtf8("Can not read file /d/Donn\xC3\xA9"
                         "es/caf\xC3\xA9.fxw\rNo such file.")},
      {"the program's own micro sign",
       "Volume : 5 \xB5l, 20 \xB0"
       "C",
       QString::fromUtf8("Volume : 5 \xC2\xB5l, 20 \xC2\xB0"
                         "C")},
      {"a name in an older code page", "caf\xE9.fxw", QString::fromUtf8("caf\xC3\xA9.fxw")},
      {"a character beyond 16 bits",
       "a\xF0\x9F\x98\x80"
       "b",
       QString::fromUtf8("a\xF0\x9F\x98\x80"
                         "b")},
      {"a cut sequence at the end", "x\xC3", QString::fromUtf8("x\xC3\x83")},
      {"an overlong form", "\xC0\xAF", QString::fromUtf8("\xC3\x80\xC2\xAF")},
      {"the euro sign both ways", "\xE2\x82\xAC \x80",
       QString::fromUtf8("\xE2\x82\xAC \xE2\x82\xAC")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [text, title] = ShownBox([&] { platform::MsgBox(c.text); });
    EXPECT_EQ(text, c.shown);
  }
  const auto [text, title] = ShownBox([] {
    platform::MsgBox("x", platform::MsgButtons::Ok, platform::MsgIcon::None,
                     "Donn\xC3\xA9"
                     "es");
  });
  EXPECT_EQ(title, QString::fromUtf8("Donn\xC3\xA9"
                                     "es"));
}

// Each set of buttons shows its captions in the order listed, with the asked one as default,
// and each button answers with its own result; Escape gives Cancel or No where the box has one,
// else its first button. The icon shows where one is asked.
TEST(MsgBoxWidgetTest, EachButtonAnswersWithItsOwnResult) {
  using platform::MsgButtons;
  using platform::MsgIcon;
  using platform::MsgResult;
  const struct {
    MsgButtons buttons;
    MsgIcon icon;
    int defaultButton;
    std::vector<MsgResult> results;
    MsgResult escape;
  } cases[] = {
      {MsgButtons::Ok, MsgIcon::None, 1, {MsgResult::Ok}, MsgResult::Ok},
      {MsgButtons::OkCancel,
       MsgIcon::Information,
       2,
       {MsgResult::Ok, MsgResult::Cancel},
       MsgResult::Cancel},
      {MsgButtons::AbortRetryIgnore,
       MsgIcon::Critical,
       2,
       {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore},
       MsgResult::Abort},
      {MsgButtons::YesNoCancel,
       MsgIcon::Question,
       3,
       {MsgResult::Yes, MsgResult::No, MsgResult::Cancel},
       MsgResult::Cancel},
      {MsgButtons::YesNo, MsgIcon::Exclamation, 2, {MsgResult::Yes, MsgResult::No}, MsgResult::No},
      {MsgButtons::RetryCancel,
       MsgIcon::None,
       1,
       {MsgResult::Retry, MsgResult::Cancel},
       MsgResult::Cancel},
  };
  const QStringList captions = {"OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    // One box per button, clicked; one more left with Escape.
    for (std::size_t pick = 0; pick <= c.results.size(); ++pick) {
      QStringList shown;
      bool iconShown = false;
      int defaultAt = -1;
      MsgResult answer = MsgResult::Ok;
      WithBox(
          [&] { answer = platform::MsgBox("Go on ?", c.buttons, c.icon, "Run", c.defaultButton); },
          [&](platform::MessageDialog& box) {
            const QList<QAbstractButton*> buttons = box.buttons();
            for (int i = 0; i < buttons.size(); ++i) {
              shown << buttons[i]->text().remove('&');
              if (static_cast<QPushButton*>(buttons[i])->isDefault()) defaultAt = i + 1;
            }
            const auto* icon = box.findChild<QLabel*>(QStringLiteral("icon"));
            iconShown = icon && !icon->pixmap().isNull();
            if (pick < c.results.size()) {
              buttons[static_cast<int>(pick)]->click();
            } else {
              QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
              QApplication::sendEvent(&box, &escape);
            }
          });
      ASSERT_EQ(shown.size(), static_cast<int>(c.results.size()));
      for (std::size_t i = 0; i < c.results.size(); ++i)
        EXPECT_EQ(shown[static_cast<int>(i)], captions[static_cast<int>(c.results[i]) - 1]);
      EXPECT_EQ(defaultAt, c.defaultButton);
      EXPECT_EQ(iconShown, c.icon != MsgIcon::None);
      EXPECT_EQ(answer, pick < c.results.size() ? c.results[pick] : c.escape);
    }
  }
}

// The letter a button underlines, typed alone (no Alt), answers as that button, as a platform box
// answers it: "n" at "Save previous sequence before creating a sequence ?" says No, whether the
// focus is on a button or in the text the user clicked into. A letter no button underlines
// answers nothing.
TEST(MsgBoxWidgetTest, TheLetterAButtonUnderlinesTypedAloneAnswers) {
  using platform::MsgButtons;
  using platform::MsgResult;
  const struct {
    MsgButtons buttons;
    std::vector<MsgResult> results;
  } cases[] = {
      {MsgButtons::YesNoCancel, {MsgResult::Yes, MsgResult::No, MsgResult::Cancel}},
      {MsgButtons::YesNo, {MsgResult::Yes, MsgResult::No}},
      {MsgButtons::OkCancel, {MsgResult::Ok, MsgResult::Cancel}},
      {MsgButtons::AbortRetryIgnore, {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore}},
      {MsgButtons::RetryCancel, {MsgResult::Retry, MsgResult::Cancel}},
  };
  for (const auto& c : cases) {
    for (std::size_t pick = 0; pick < c.results.size(); ++pick) {
      SCOPED_TRACE(static_cast<int>(c.buttons) * 10 + static_cast<int>(pick));
      bool underlined = false;
      MsgResult answer = MsgResult::Ok;
      WithBox(
          [&] {
            answer =
                platform::MsgBox("Save previous sequence before creating a sequence ?", c.buttons);
          },
          [&](platform::MessageDialog& box) {
            QAbstractButton* button = box.buttons()[static_cast<int>(pick)];
            const QKeySequence letter = QKeySequence::mnemonic(button->text());
            // The key goes where the focus is: a button, or the text clicked into.
            QWidget* focus = pick % 2 == 0 ? static_cast<QWidget*>(box.buttons().front())
                                           : const_cast<QTextEdit*>(&box.textArea());
            QKeyEvent stray(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
            QApplication::sendEvent(focus, &stray);
            EXPECT_TRUE(box.isVisible()) << "answered by a letter no button underlines";
            underlined = !letter.isEmpty();
            if (!underlined) {
              box.reject();
              return;
            }
            const auto key = letter[0].key();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(key)).toLower());
            QApplication::sendEvent(focus, &press);
            if (box.isVisible()) {
              ADD_FAILURE() << button->text().toStdString() << " not answered by its letter";
              box.reject();
            }
          });
      // Yes and No at least underline a letter ("n" says No).
      const bool yesOrNo = c.results[pick] == MsgResult::Yes || c.results[pick] == MsgResult::No;
      EXPECT_TRUE(underlined || !yesOrNo);
      if (underlined) {
        EXPECT_EQ(answer, c.results[pick]);
      }
    }
  }
}

// What a shown box looks like, read from it over a second of its wait, and the box then closed.
struct Seen {
  QString text;  // what its text area shows
  QRect frame;   // the box on the screen
  QRect room;    // the screen's room for windows
  bool buttonsInRoom = false;
  QSize laidOutIn;  // the text area's room for the text
  QSizeF laidOut;   // the text as laid out there
  int lines = 0;    // the lines it takes
  bool scrolls = false;
  int paints = -1;  // paint events of the box and everything in it during that second
  bool resized = false;
};

Seen SeenOf(const std::function<void()>& show) {
  Seen seen;
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box shown";
      return;
    }
    // Its layout asks again (as it does when the window manager frames it), and it is then
    // painted as the user sees it.
    QEvent layoutAgain(QEvent::LayoutRequest);
    QApplication::sendEvent(box, &layoutAgain);
    box->grab();
    QApplication::processEvents();
    // A second of its wait, its paints counted.
    struct PaintCount : QObject {
      QWidget* box = nullptr;
      int paints = 0;
      bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && w && w->window() == box) ++paints;
        return false;
      }
    } count;
    count.box = box;
    const QSize before = box->size();
    qApp->installEventFilter(&count);
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
    qApp->removeEventFilter(&count);
    seen.paints = count.paints;
    seen.resized = box->size() != before;
    seen.frame = box->frameGeometry();
    seen.room = box->screen()->availableGeometry();
    seen.buttonsInRoom = true;
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
      const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
      seen.buttonsInRoom = seen.buttonsInRoom && button->isVisible() && seen.room.contains(at);
    }
    // The text area shows its text as a document, which says how wide and high its lines are.
    if (auto* message = qobject_cast<platform::MessageDialog*>(box)) {
      const QTextEdit& area = message->textArea();
      const QTextDocument* document = area.document();
      seen.text = document->toPlainText();
      seen.laidOutIn = area.viewport()->size();
      seen.laidOut = QSizeF(document->idealWidth(), document->size().height());
      for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        seen.lines += b.layout()->lineCount();
      seen.scrolls = area.verticalScrollBar()->isVisible();
    }
    box->reject();
  });
  show();
  return seen;
}

// The text as its area shows it: every character, each line break one.
QString AsShown(const std::string& text) {
  return QString::fromStdString(text).replace("\r\n", "\n").replace('\r', '\n');
}

// A list of `count` lines, taller than any screen for a count of 80.
std::string ManyLines(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += "Line " + std::to_string(i) + " of the list\r\n";
  return lines;
}

// Run on a screen of 800 x 600 (the platform_ui_msgbox_small_screen entry), where a word that
// cannot break at a blank would take more than the whole width: the box stays within the screen,
// its text broken over lines but whole, its buttons in sight, and it waits without painting.
TEST(MsgBoxOnASmallScreenTest, ALongTextKeepsTheBoxWithinTheScreenAndIdle) {
  const platform::MsgHandler before = platform::SetMsgHandler(nullptr);
  platform::InstallWidgetMsgHandler();
  const std::string folder = "/tmp/fx tmp/" + std::string(138, 'd');
  const struct {
    const char* what;
    std::string text;
    bool scrolls;
  } cases[] = {
      {"a file in a deep temporary folder",
       "Can not read file " + folder + "/fx000001.tmp\rNo such file.", false},
      {"one name longer than the screen", "Can not write " + std::string(200, 'n') + ".", false},
      {"a path with backslashes",
       "C:\\Program Files\\" + std::string(180, 'w') + "\\trace.fxw already exists.", false},
      {"a name of 120 letters", "Can not read file /home/u/" + std::string(120, 'a') + ".fxw",
       false},
      {"more lines than the screen is high", ManyLines(80) + "Go on ?", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Seen seen = SeenOf([&] { platform::MsgBox(c.text, platform::MsgButtons::YesNo); });
    EXPECT_TRUE(seen.room.contains(seen.frame))
        << seen.frame.x() << ',' << seen.frame.y() << ' ' << seen.frame.width() << 'x'
        << seen.frame.height() << " on " << seen.room.width() << 'x' << seen.room.height();
    EXPECT_TRUE(seen.buttonsInRoom);
    EXPECT_LE(seen.paints, 2) << "the box keeps painting while it waits";
    EXPECT_FALSE(seen.resized);
    // Broken over lines, not cut: every line within the text area's width, every line in sight
    // or scrolled to, and every character the text's own.
    EXPECT_LE(seen.laidOut.width(), seen.laidOutIn.width());
    EXPECT_GT(seen.laidOut.height(), 0);
    EXPECT_EQ(seen.scrolls, c.scrolls);
    if (!c.scrolls) {
      EXPECT_LE(seen.laidOut.height(), seen.laidOutIn.height());
    }
    EXPECT_EQ(seen.text, AsShown(c.text));
  }
  // A text that fits takes its own lines, broken nowhere else.
  const std::string shortText = "Can not read file " + folder.substr(0, 40) + ".\rNo such file.";
  const Seen fits = SeenOf([&] { platform::MsgBox(shortText); });
  EXPECT_EQ(fits.lines, 2);
  EXPECT_LE(fits.paints, 2);
  platform::SetMsgHandler(before);
}

// Run on a large screen with a small one beside it (the platform_ui_msgbox_two_screens entry). A
// box that belongs to no window (another program's window is active, or the program's is
// minimised) opens on the screen under the pointer, and is sized for that screen: a long text
// scrolls there with the buttons in sight.
TEST(MsgBoxOnTwoScreensTest, ABoxOfNoWindowFitsTheScreenUnderThePointer) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() < 2) GTEST_SKIP() << "run on two screens (platform_ui_msgbox_two_screens)";
  const platform::MsgHandler before = platform::SetMsgHandler(nullptr);
  platform::InstallWidgetMsgHandler();
  const QPoint pointer = QCursor::pos();
  for (QScreen* under : screens) {
    SCOPED_TRACE(under->name().toStdString());
    QCursor::setPos(under->geometry().center());
    const Seen seen =
        SeenOf([] { platform::MsgBox(ManyLines(80) + "Go on ?", platform::MsgButtons::YesNo); });
    EXPECT_EQ(seen.room, under->availableGeometry());
    EXPECT_TRUE(seen.room.contains(seen.frame)) << seen.frame.x() << ',' << seen.frame.y() << ' '
                                                << seen.frame.width() << 'x' << seen.frame.height();
    EXPECT_TRUE(seen.buttonsInRoom);
    EXPECT_TRUE(seen.scrolls);
  }
  QCursor::setPos(pointer);
  platform::SetMsgHandler(before);
}

}  // namespace
