// The message box the program shows: a text that names a file shows the name as the file dialogs
// do (its bytes on the disk are UTF-8), and the program's own Windows-1252 texts keep their
// characters.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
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

}  // namespace
