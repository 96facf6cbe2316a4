#include "platform/ui/msgbox_widget.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

QMessageBox::Icon toIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Critical:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonMap {
  QMessageBox::StandardButton qt;
  MsgResult result;
};

std::initializer_list<ButtonMap> buttonsOf(MsgButtons b) {
  static const std::initializer_list<ButtonMap> ok = {{QMessageBox::Ok, MsgResult::Ok}};
  static const std::initializer_list<ButtonMap> okCancel = {
      {QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
  static const std::initializer_list<ButtonMap> ari = {{QMessageBox::Abort, MsgResult::Abort},
                                                       {QMessageBox::Retry, MsgResult::Retry},
                                                       {QMessageBox::Ignore, MsgResult::Ignore}};
  static const std::initializer_list<ButtonMap> ync = {{QMessageBox::Yes, MsgResult::Yes},
                                                       {QMessageBox::No, MsgResult::No},
                                                       {QMessageBox::Cancel, MsgResult::Cancel}};
  static const std::initializer_list<ButtonMap> yn = {{QMessageBox::Yes, MsgResult::Yes},
                                                      {QMessageBox::No, MsgResult::No}};
  static const std::initializer_list<ButtonMap> rc = {{QMessageBox::Retry, MsgResult::Retry},
                                                      {QMessageBox::Cancel, MsgResult::Cancel}};
  switch (b) {
    case MsgButtons::Ok:
      return ok;
    case MsgButtons::OkCancel:
      return okCancel;
    case MsgButtons::AbortRetryIgnore:
      return ari;
    case MsgButtons::YesNoCancel:
      return ync;
    case MsgButtons::YesNo:
      return yn;
    case MsgButtons::RetryCancel:
      return rc;
  }
  return ok;
}

MsgResult showBox(const MsgRequest& r) {
  // A message names files by their bytes on the disk: shown as the file dialogs show names.
  QMessageBox box(toIcon(r.icon), ShownText(r.title), ShownText(r.text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  int i = 1;
  for (const ButtonMap& m : buttonsOf(r.buttons)) {
    QAbstractButton* button = box.addButton(m.qt);
    if (i++ == r.defaultButton) box.setDefaultButton(static_cast<QPushButton*>(button));
  }
  box.exec();
  auto clicked = box.standardButton(box.clickedButton());
  for (const ButtonMap& m : buttonsOf(r.buttons)) {
    if (m.qt == clicked) return m.result;
  }
  // Closed with Escape or the window's close box.
  auto list = buttonsOf(r.buttons);
  for (const ButtonMap& m : list) {
    if (m.result == MsgResult::Cancel || m.result == MsgResult::No) return m.result;
  }
  return list.begin()->result;
}

}  // namespace

void InstallWidgetMsgHandler() {
  SetMsgHandler(showBox);
}

}  // namespace platform
