#include "platform/ui/msgbox_widget.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>

#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/screen_fit.h"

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

// Qt sizes a box as it shows it and whenever its layout asks again. A word longer than the screen
// is wide (a path deep in the tree) gives the box the whole width of a screen of 1024 pixels or
// less, with nothing left for the frame the window manager puts round it: such a box is narrowed
// to leave the frame its room, and its text breaks between words or, for a word longer than a
// line, within it. The text keeps its characters, so that what the user copies is the name itself.
class ScreenFitBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  bool event(QEvent* event) override {
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
      if (fitTheScreen() && event->type() == QEvent::Show) {
        // Placed again as Qt placed it, at its new size.
        adjustPosition(parentWidget());
      }
    }
    return handled;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A label lays its text out again, between words only, once it has changed size.
    if (watched == label_ && event->type() == QEvent::Paint) breakLongWords();
    return QMessageBox::eventFilter(watched, event);
  }

 private:
  // Whether the box had to be narrowed.
  bool fitTheScreen() {
    const QScreen* shown = screen();
    if (!shown || !layout()) return false;
    const int most = shown->availableGeometry().width() - kFrameSides;
    if (width() <= most) return false;
    if (!label_) {
      label_ = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      if (!label_) return false;
      // Laid out as a document of its own, whose wrapping can be told.
      label_->setTextInteractionFlags(label_->textInteractionFlags() | Qt::TextSelectableByMouse);
      label_->installEventFilter(this);
    }
    breakLongWords();
    // Heights kept for the words unbroken are asked again, before anything resizes the label
    // (which would lay its text out again without the breaks); as Qt does after sizing the box,
    // the layout's request to be asked again is dropped.
    label_->updateGeometry();
    layout()->invalidate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(most)
                                                     : layout()->totalMinimumSize().height();
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    setFixedSize(most, height);
    return true;
  }

  void breakLongWords() {
    auto* text = label_->findChild<QTextDocument*>();
    if (!text) return;
    // The label's own layout first, which would otherwise come after and undo the wrapping.
    label_->heightForWidth(label_->width());
    QTextOption wrap = text->defaultTextOption();
    if (wrap.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere) return;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setDefaultTextOption(wrap);
  }

  QLabel* label_ = nullptr;
};

MsgResult showBox(const MsgRequest& r) {
  // A message names files by their bytes on the disk: shown as the file dialogs show names.
  ScreenFitBox box(toIcon(r.icon), ShownText(r.title), ShownText(r.text), QMessageBox::NoButton,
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
