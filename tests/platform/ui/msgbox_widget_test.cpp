// The message box the program shows: a text that names a file shows the name as the file dialogs
// do (its bytes on the disk are UTF-8), and the program's own Windows-1252 texts keep their
// characters; a name longer than the screen is wide keeps the box within the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/msgbox.h"
#include "platform/ui/msgbox_widget.h"

namespace {

// The text and title of the box that `show` opens, read from the box itself, which is then
// closed.
std::pair<QString, QString> ShownBox(const std::function<void()>& show) {
  std::pair<QString, QString> seen;
  const platform::MsgHandler before = platform::SetMsgHandler(nullptr);
  platform::InstallWidgetMsgHandler();
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box shown";
      return;
    }
    seen = {box->text(), box->windowTitle()};
    box->reject();
  });
  show();
  platform::SetMsgHandler(before);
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

// What a shown box looks like, read from it, and the box then closed.
struct Seen {
  QString text;
  QRect frame;
  QRect room;
  QSize size;
  QSize label;    // the label's room for its text
  QSize laidOut;  // the text as laid out there
};

Seen SeenOf(const std::function<void()>& show) {
  Seen seen;
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box shown";
      return;
    }
    // Its layout asks again (as it does when the window manager frames it), and it is then
    // painted as the user sees it.
    QEvent layoutAgain(QEvent::LayoutRequest);
    QApplication::sendEvent(box, &layoutAgain);
    box->grab();
    seen = {box->text(), box->frameGeometry(), box->screen()->availableGeometry(), box->size(), {},
            {}};
    // The label shows its text as a document, which says how wide and high its lines are.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const auto* document = label ? label->findChild<QTextDocument*>() : nullptr;
    if (document) {
      seen.label = label->contentsRect().size();
      seen.laidOut = QSizeF(document->idealWidth(), document->size().height()).toSize();
    }
    box->reject();
  });
  show();
  return seen;
}

// Run on a screen of 800 x 600 (the platform_ui_msgbox_small_screen entry), where Qt lets a box
// take the whole width for a word it cannot break.
TEST(MsgBoxOnASmallScreenTest, ALongPathKeepsTheBoxWithinTheScreenAndTheTextWhole) {
  const platform::MsgHandler before = platform::SetMsgHandler(nullptr);
  platform::InstallWidgetMsgHandler();
  const std::string folder = "/tmp/fx tmp/" + std::string(138, 'd');
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a file in a deep temporary folder",
       "Can not read file " + folder + "/fx000001.tmp\rNo such file."},
      {"one name longer than the screen", "Can not write " + std::string(200, 'n') + "."},
      {"a path with backslashes",
       "C:\\Program Files\\" + std::string(180, 'w') + "\\trace.fxw already exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Seen seen = SeenOf([&] { platform::MsgBox(c.text); });
    EXPECT_TRUE(seen.room.contains(seen.frame))
        << seen.frame.x() << ',' << seen.frame.y() << ' ' << seen.frame.width() << 'x'
        << seen.frame.height() << " on " << seen.room.width() << 'x' << seen.room.height();
    // Broken over lines, not cut: every line within the label, and every character still the
    // name's own.
    EXPECT_LE(seen.laidOut.width(), seen.label.width());
    EXPECT_LE(seen.laidOut.height(), seen.label.height());
    EXPECT_GT(seen.laidOut.height(), 0);
    EXPECT_EQ(seen.text.toStdString(), c.text);
  }
  // A text that fits keeps the size Qt gives it.
  const std::string shortText = "Can not read file " + folder.substr(0, 40) + ".";
  const Seen fits = SeenOf([&] { platform::MsgBox(shortText); });
  const Seen qts = SeenOf([&] {
    QMessageBox plain(QMessageBox::NoIcon, QString::fromUtf8(platform::kAppTitle),
                      QString::fromStdString(shortText), QMessageBox::Ok);
    plain.exec();
  });
  EXPECT_EQ(fits.size, qts.size);
  platform::SetMsgHandler(before);
}

}  // namespace
