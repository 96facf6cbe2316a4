/*
 * Builds a fixed-size dialog and decides what may close it. Keys, clicks and loss of activation go
 * through closeWhenStarted, which does nothing until core::gStartupDone is set; the close timer
 * and the link close the box without that test. Events of the child widgets are caught in
 * eventFilter, those of the bare form in the event handlers, so a change to the closing rules
 * usually concerns both. While a box exists the tool windows are not topmost, from the end of the
 * constructor to the destructor. The function that opens the support page is shared by all boxes.
 */
#include "app/ui/about_box.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "app/ui/about_artwork.h"
#include "core/app_state.h"
#include "core/program_name.h"
#include "core/dialog_helpers.h"
#include "core/ui/clear_placement.h"
#include "platform/process_reset.h"
#include "platform/ui/colors.h"
#include "platform/units.h"

namespace app {
namespace {

constexpr std::int32_t kBackColor = 15508099;   // light blue
constexpr std::int32_t kTitleColor = 12648447;  // light yellow
// Blue is in the high byte of these colour numbers: 16711680 is 255 * 65536, which is pure blue
// here and would be red in RGB order.
constexpr std::int32_t kLinkOverColor = 16711680;
constexpr int kCloseDelayMs = 5000;

void openPage(const QString& address) {
  QDesktopServices::openUrl(QUrl(address));
}

// The function is a local static, made at the first call, so the registration below can use it
// during static initialisation. The reference returned lets setPageOpener replace it in place.
std::function<void(const QString&)>& pageOpener() {
  static std::function<void(const QString&)> opener = openPage;
  return opener;
}

// The constant exists for its initialiser, which registers the hook before main runs; its value is
// not read here.
const bool kPageOpenerRegistered = platform::RegisterHookWithDefault<pageOpener, openPage>(
    "app about box page opener", platform::kResetApp);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text,
                  Qt::Alignment align = Qt::AlignCenter) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(align);
  return label;
}

// QColor::name gives the #rrggbb form that style sheets take, so kLinkOverColor becomes "color:
// #0000ff;".
QString colorStyle(std::int32_t fore) {
  return QString("color: %1;").arg(platform::BgrToQColor(fore).name());
}

}  // namespace

// CustomizeWindowHint turns off the default title-bar buttons and only the title is asked for, so
// the box has to offer its own ways to close.
AboutFlx::AboutFlx(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("AboutFlx");
  setWindowTitle(QString(" About ") + core::kProgramName);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, platform::BgrToQColor(kBackColor));
  setPalette(pal);
  setMouseTracking(true);

  // The black band across the top holds the banner and the line beside it.
  Shape1 = new QFrame(this);
  Shape1->setObjectName("Shape1");
  // The selector limits the black to this frame; a rule without one would pass down to the labels
  // inside it.
  Shape1->setStyleSheet("QFrame#Shape1 { background: black; }");
  Image1 = makeLabel(Shape1, "Image1", QString());
  Image1->setPixmap(DrawBanner(300, 60));
  Label2 = makeLabel(Shape1, "Label2", "Stopped-flow\nkinetics workstation");
  Label2->setStyleSheet("color: #e0f4ff;");
  auto* band = new QHBoxLayout(Shape1);
  band->setContentsMargins(10, 6, 8, 6);
  band->addWidget(Image1);
  band->addWidget(Label2, 1);

  // Under it the two pictures either side of the title, the version and the release date; a
  // line across; and at the foot the link to the support page.
  Image3 = makeLabel(this, "Image3", QString());
  Image3->setPixmap(DrawMixerPicture(72));
  Image4 = makeLabel(this, "Image4", QString());
  Image4->setPixmap(DrawTracePicture(72));

  Label1 = makeLabel(this, "Label1", core::kProgramName);
  QFont big = Label1->font();
  big.setPointSize(24);
  big.setBold(true);
  Label1->setFont(big);
  Label1->setStyleSheet(colorStyle(kTitleColor));

  label_version = makeLabel(this, "label_version", QString());
  Label_release = makeLabel(this, "Label_release", QString());
  Label3 = makeLabel(this, "Label3", "Acquisition, processing and fitting of rapid kinetics");
  Label4 = makeLabel(this, "Label4", "Free software upgrade available",
                     Qt::AlignRight | Qt::AlignVCenter);
  Labelweb = makeLabel(this, "Labelweb", "Here");
  Labelweb->setMinimumWidth(2 * Labelweb->sizeHint().width());  // a wide mark to click
  Labelweb->setAutoFillBackground(true);
  Labelweb->setCursor(Qt::PointingHandCursor);

  auto* body = new QGridLayout;
  body->setContentsMargins(20, 8, 20, 24);
  body->addWidget(Image3, 0, 0, 3, 1, Qt::AlignTop);
  body->addWidget(Label1, 0, 1);
  body->addWidget(label_version, 1, 1);
  body->addWidget(Label_release, 2, 1);
  body->addWidget(Image4, 0, 2, 3, 1, Qt::AlignTop);
  body->setRowMinimumHeight(3, 12);
  body->addWidget(Label3, 4, 0, 1, 3);
  body->setRowStretch(5, 1);
  body->setColumnStretch(1, 1);
  auto* link = new QHBoxLayout;
  link->addStretch();
  link->addWidget(Label4);
  link->addWidget(Labelweb);
  link->addStretch();
  body->addLayout(link, 6, 0, 1, 3);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(Shape1);
  page->addLayout(body);

  // This box is in no layout on purpose: its place is set by hand below, once the height of the
  // dialog is fixed.
  FalseText = new QLineEdit(this);
  FalseText->setObjectName("FalseText");

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(kCloseDelayMs);
  // A QTimer repeats until stopped, so it is stopped before the box closes. Start-up need not be
  // over for this close.
  connect(timer1_, &QTimer::timeout, this, [this] {
    timer1_->stop();
    close();
  });

  // With mouse tracking, moves are reported even when no button is down, which the link colour
  // depends on. A child added to the box must be listed here too, or its clicks and keys bypass
  // eventFilter.
  for (QWidget* child :
       {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image3), static_cast<QWidget*>(Image4),
        static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
        static_cast<QWidget*>(Label4), static_cast<QWidget*>(Labelweb),
        static_cast<QWidget*>(label_version), static_cast<QWidget*>(Label_release),
        static_cast<QWidget*>(Shape1), static_cast<QWidget*>(FalseText)}) {
    child->setMouseTracking(true);
    child->installEventFilter(this);
  }

  // Load.
  label_version->setText(QString("V ") + core::kVersionText);
  Label_release->setText(QString("Released on ") + kReleaseDateText + ".");
  Labelweb->setToolTip(kSupportPageAddress);
  setLinkColor(false);
  // A fixed border: the size of the design, or larger when the text needs more.
  setFixedSize(
      sizeHint().expandedTo(QSize(platform::TwipsToPixels(6795), platform::TwipsToPixels(4425))));
  // Below the visible area: holds the focus so that every key reaches the box.
  FalseText->setGeometry(0, height() + 40, 20, 20);
  // The wanted corner is the owner's centre less half the frame: a frame of 400 by 300 over a
  // centre at (800, 500) starts at (600, 350).
  if (owner) {
    const QSize frame = core::ComingFrame(this).size();
    core::PlaceClearOfControls(
        this, nullptr,
        owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
  } else {
    core::CentreOnScreen(this);
  }
  core::SetToolWindowsTopmost(core::kHwndNotTopmost);
}

// Undoes the last step of the constructor. It depends on the object's life and not on its
// visibility, so a box that is closed but not destroyed still keeps the tool windows down.
AboutFlx::~AboutFlx() {
  core::SetToolWindowsTopmost(core::kHwndTopmost);
}

// The previous opener is returned so that the caller can put it back. An empty function is
// accepted: followLink then closes the box and opens nothing.
std::function<void(const QString&)> AboutFlx::setPageOpener(
    std::function<void(const QString&)> opener) {
  return std::exchange(pageOpener(), std::move(opener));
}

void AboutFlx::startCloseTimer() {
  // The splash goes by itself: the windows opened meanwhile may lie over it.
  setProperty(core::kPassingProperty, true);
  timer1_->start();
}

void AboutFlx::closeWhenStarted() {
  // A key or click during start-up is dropped, not remembered: the user has to repeat it once
  // start-up is over.
  if (core::gStartupDone == core::kTrue) close();
}

void AboutFlx::followLink() {
  // The link closes the box even while the program is starting, unlike the other clicks. close()
  // ends the dialog but does not delete this object at once, so the next line may still run.
  close();
  if (pageOpener()) pageOpener()(kSupportPageAddress);
}

void AboutFlx::setLinkColor(bool over) {
  Labelweb->setStyleSheet(QString("background: white; ") +
                          (over ? colorStyle(kLinkOverColor) : QString("color: black;")));
}

void AboutFlx::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Activation: the hidden box takes the focus.
  FalseText->setFocus();
}

bool AboutFlx::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Returning true keeps the key from the hidden text box and from QDialog, where Escape would
      // reject the dialog.
      closeWhenStarted();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The link acts on release, so its press is only swallowed; otherwise the press could close
      // the box before the link is followed.
      if (watched == Labelweb) return true;
      // Only the pictures, the title and the black band close the box; a press on another watched
      // child is swallowed without effect.
      if (watched == Image1 || watched == Image3 || watched == Image4 || watched == Label1 ||
          watched == Shape1) {
        closeWhenStarted();
      }
      return true;
    case QEvent::MouseButtonRelease:
      if (watched == Labelweb) {
        followLink();
        return true;
      }
      return false;
    case QEvent::MouseMove:
      // Over the link it turns blue; over anything else (the move reaches the form) black.
      if (watched == Labelweb) {
        setLinkColor(true);
        return true;
      }
      setLinkColor(false);
      return false;
    default:
      return QDialog::eventFilter(watched, event);
  }
}

bool AboutFlx::event(QEvent* event) {
  // Coming back from another window, the focus returns to the hidden box, so keys reach
  // eventFilter again.
  if (event->type() == QEvent::WindowActivate) FalseText->setFocus();
  // Going to another window closes the box after start-up; before that the splash stays, since
  // windows opened by start-up can take the activation from it.
  if (event->type() == QEvent::WindowDeactivate) closeWhenStarted();
  return QDialog::event(event);
}

// Reached for presses on the bare background, as presses on the watched children end in
// eventFilter.
void AboutFlx::mousePressEvent(QMouseEvent*) {
  closeWhenStarted();
}

void AboutFlx::mouseMoveEvent(QMouseEvent*) {
  setLinkColor(false);
}

// Escape and Enter must not end the box while the program starts.
void AboutFlx::keyPressEvent(QKeyEvent*) {
  closeWhenStarted();
}

// exec() blocks until the box closes; the box is then destroyed on return, which makes the tool
// windows topmost again.
void ShowAboutBox(QWidget* owner) {
  AboutFlx box(owner);
  box.exec();
}

}  // namespace app
