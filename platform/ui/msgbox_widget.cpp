#include "platform/ui/msgbox_widget.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/screen_fit.h"

namespace platform {
namespace {

QStyle::StandardPixmap pixmapOf(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Critical:
      return QStyle::SP_MessageBoxCritical;
    case MsgIcon::Question:
      return QStyle::SP_MessageBoxQuestion;
    case MsgIcon::Exclamation:
      return QStyle::SP_MessageBoxWarning;
    case MsgIcon::Information:
    case MsgIcon::None:
      break;
  }
  return QStyle::SP_MessageBoxInformation;
}

struct ButtonMap {
  QDialogButtonBox::StandardButton qt;
  MsgResult result;
};

std::initializer_list<ButtonMap> buttonsOf(MsgButtons b) {
  static const std::initializer_list<ButtonMap> ok = {{QDialogButtonBox::Ok, MsgResult::Ok}};
  static const std::initializer_list<ButtonMap> okCancel = {
      {QDialogButtonBox::Ok, MsgResult::Ok}, {QDialogButtonBox::Cancel, MsgResult::Cancel}};
  static const std::initializer_list<ButtonMap> ari = {
      {QDialogButtonBox::Abort, MsgResult::Abort},
      {QDialogButtonBox::Retry, MsgResult::Retry},
      {QDialogButtonBox::Ignore, MsgResult::Ignore}};
  static const std::initializer_list<ButtonMap> ync = {
      {QDialogButtonBox::Yes, MsgResult::Yes},
      {QDialogButtonBox::No, MsgResult::No},
      {QDialogButtonBox::Cancel, MsgResult::Cancel}};
  static const std::initializer_list<ButtonMap> yn = {{QDialogButtonBox::Yes, MsgResult::Yes},
                                                      {QDialogButtonBox::No, MsgResult::No}};
  static const std::initializer_list<ButtonMap> rc = {
      {QDialogButtonBox::Retry, MsgResult::Retry}, {QDialogButtonBox::Cancel, MsgResult::Cancel}};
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

// A long sentence breaks at a width that reads well, as message boxes do: half the screen, at most
// 500 pixels; a word wider than that widens the box to its width, up to the screen's.
constexpr int kReadableWidth = 500;
// The least width given to the text, on a screen too small for anything.
constexpr int kLeastTextWidth = 100;

MsgResult showBox(const MsgRequest& r) {
  MessageDialog box(r, QApplication::activeWindow());
  box.exec();
  return box.answer();
}

}  // namespace

MessageDialog::MessageDialog(const MsgRequest& r, QWidget* parent) : QDialog(parent) {
  setWindowTitle(ShownText(r.title));
  auto* grid = new QGridLayout(this);
  // The box takes the size its content asks, which is fixed below once and for all.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->setHorizontalSpacing(std::max(6, style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing)));
  int column = 0;
  if (r.icon != MsgIcon::None) {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(pixmapOf(r.icon), nullptr, this)
                        .pixmap(QSize(side, side), devicePixelRatio()));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    grid->addWidget(icon, 0, column++, Qt::AlignTop);
  }

  // A message names files by their bytes on the disk: shown as the file dialogs show names.
  text_ = ShownText(r.text);
  textArea_ = new QTextEdit(this);
  textArea_->setObjectName(QStringLiteral("text"));
  textArea_->setReadOnly(true);
  // Selected with the mouse, without a caret that would blink while the box waits.
  textArea_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  textArea_->setFocusPolicy(Qt::ClickFocus);
  textArea_->setFrameShape(QFrame::NoFrame);
  textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textArea_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  textArea_->setLineWrapMode(QTextEdit::WidgetWidth);
  textArea_->document()->setDocumentMargin(0);
  QPalette plain = textArea_->palette();
  plain.setColor(QPalette::Base, plain.color(QPalette::Window));
  textArea_->setPalette(plain);
  textArea_->setPlainText(text_);
  grid->addWidget(textArea_, 0, column);

  auto* row = new QDialogButtonBox(this);
  int index = 1;
  QPushButton* preferred = nullptr;
  for (const ButtonMap& m : buttonsOf(r.buttons)) {
    QPushButton* button = row->addButton(m.qt);
    buttons_.emplace_back(button, m.result);
    if (index++ == r.defaultButton) preferred = button;
  }
  grid->addWidget(row, 1, 0, 1, column + 1);
  connect(row, &QDialogButtonBox::clicked, this, [this](QAbstractButton* clicked) {
    for (const auto& [button, result] : buttons_) {
      if (button != clicked) continue;
      answer_ = result;
      accept();
    }
  });
  // Closed with Escape or the window's close box.
  answer_ = buttons_.front().second;
  for (const auto& [button, result] : buttons_) {
    if (result == MsgResult::Cancel || result == MsgResult::No) answer_ = result;
  }
  if (preferred) {
    preferred->setDefault(true);
    preferred->setFocus();
  }
  fitTheScreen();
}

QList<QAbstractButton*> MessageDialog::buttons() const {
  QList<QAbstractButton*> out;
  for (const auto& entry : buttons_) out.push_back(entry.first);
  return out;
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
  if (!held && !event->text().isEmpty()) {
    for (const auto& [button, result] : buttons_) {
      const QKeySequence underlined = QKeySequence::mnemonic(button->text());
      if (!underlined.isEmpty() && underlined[0].key() == Qt::Key(event->key())) {
        button->click();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
}

void MessageDialog::fitTheScreen() {
  // The screen Qt shows the box on: its window's, or, for a box of no window, the one under the
  // pointer.
  const QWidget* over = parentWidget();
  const QScreen* shown = over ? over->screen() : QGuiApplication::screenAt(QCursor::pos());
  if (!shown) shown = screen();
  if (!shown) shown = QGuiApplication::primaryScreen();
  const QRect room = shown ? shown->availableGeometry() : QRect(0, 0, 800, 600);
  auto* grid = static_cast<QGridLayout*>(layout());
  const QMargins margins = grid->contentsMargins();
  int beside = margins.left() + margins.right();
  if (QWidget* icon = findChild<QLabel*>(QStringLiteral("icon")))
    beside += icon->sizeHint().width() + grid->horizontalSpacing();
  const int most = std::max(kLeastTextWidth, room.width() - kFrameSides - beside);

  // The text laid out as the area will lay it out: its widest line, and its widest word.
  QTextDocument probe;
  probe.setDefaultFont(textArea_->document()->defaultFont());
  probe.setDocumentMargin(textArea_->document()->documentMargin());
  QTextOption wrap = textArea_->document()->defaultTextOption();
  wrap.setWrapMode(QTextOption::WordWrap);
  probe.setDefaultTextOption(wrap);
  probe.setPlainText(text_);
  const int natural = static_cast<int>(std::ceil(probe.idealWidth()));
  probe.setTextWidth(0);
  const int word = static_cast<int>(std::ceil(probe.idealWidth()));
  const int readable = std::min(room.width() / 2, kReadableWidth);
  int width = std::clamp(std::min(natural, std::max(readable, word)), 1, most);

  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  probe.setDefaultTextOption(wrap);
  probe.setTextWidth(width);
  int height = static_cast<int>(std::ceil(probe.size().height()));
  const auto* row = findChild<QDialogButtonBox*>();
  const int spacing = std::max(0, grid->verticalSpacing());
  const int tallest = std::max(textArea_->fontMetrics().lineSpacing(),
                               room.height() - kTitleBarAndFrame - margins.top() -
                                   margins.bottom() - spacing - row->sizeHint().height());
  if (height > tallest) {
    // The rest scrolls; the bar stands beside the lines it scrolls.
    height = tallest;
    width = std::min(most, width + textArea_->verticalScrollBar()->sizeHint().width());
    textArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  } else {
    textArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  textArea_->setFixedSize(width, height);
}

void InstallWidgetMsgHandler() {
  SetMsgHandler(showBox);
}

}  // namespace platform
