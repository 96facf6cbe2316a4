/*
 * Builds two modal dialogs, one to pick or delete a profile and one to name a new one, and hands
 * each outcome to the functions of app/profiles.h. Both constructors read core::gProfileName, to
 * preselect or prefill the current profile, so it must be set before they run. The chooser keeps
 * each profile's bytes as item data beside the shown text, and OK and Delete work from those
 * bytes. The naming dialog limits the characters both per key press and by a validator, and closes
 * on OK only if the profile was created.
 */
#include "app/ui/profile_chooser.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/profiles.h"
#include "core/app_state.h"
#include "core/program_name.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "platform/beep.h"
#include "platform/text_codec.h"
#include "platform/ui/name_box.h"

namespace app {
namespace {

// CustomizeWindowHint turns off the default title bar controls, and only the title is asked for
// again, so the dialogs are left through their buttons or Escape.
constexpr Qt::WindowFlags kNoCloseBox =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

// Buttons in a QDialog are auto-default unless told otherwise, and a focused one would take over
// Enter. With that off, Enter goes to the button marked with setDefault, which is OK in both
// dialogs.
QPushButton* makeButton(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// The size is settled first, because a dialog that has not been shown has not been laid out yet
// and the centre depends on its size.
void centre(QWidget* w) {
  w->adjustSize();
  core::CentreOnScreen(w);
}

// Plain ASCII only, so an accented letter is refused. The set must stay the same as in the
// validator pattern of the User constructor, or typed and pasted names would follow different
// rules.
bool isProfileNameChar(QChar c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

GetINIT::GetINIT(QWidget* parent) : QDialog(parent, kNoCloseBox) {
  setObjectName("GetINIT");
  setWindowTitle(QString(core::kProgramName) + " v" + core::kVersionText);
  setModal(true);
  auto* label = new QLabel("Select user's profile :", this);
  label->setObjectName("Label1");
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setMinimumWidth(180);
  QPushButton* ok = makeButton("OK", "OK", this);
  ok->setDefault(true);
  QPushButton* cancel = makeButton("Cancel", "Cancel", this);
  QPushButton* del = makeButton("Delete", "Delete", this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(del);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(Combo1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(ok, &QPushButton::clicked, this, &GetINIT::onOk);
  connect(cancel, &QPushButton::clicked, this, &GetINIT::reject);
  connect(del, &QPushButton::clicked, this, &GetINIT::onDelete);

  fillCombo();
  // The current profile is selected: the first item that names it, or the last item.
  int current = Combo1->count() - 1;
  for (int i = 0; i < Combo1->count(); ++i) {
    // Items carry no extension: the item lab matches a gProfileName of lab.ini. The comparison is
    // case-sensitive. With an empty list current stays at -1, which means no selection.
    if (Combo1->itemData(i).toByteArray().toStdString() + ".ini" == core::gProfileName) {
      current = i;
      break;
    }
  }
  Combo1->setCurrentIndex(current);
  centre(this);
}

// Sorting moves each item together with its data, so text and bytes stay paired. Positions are
// final only after the sort, so both callers set the current index afterwards.
void GetINIT::fillCombo() {
  Combo1->clear();
  for (const std::string& item : ProfileChooserItems()) {
    // A profile is a file: its name shown as names are, its bytes kept for the choice.
    if (!item.empty()) Combo1->addItem(platform::ShownText(item), QByteArray::fromStdString(item));
  }
  // The list keeps its items in alphabetical order.
  Combo1->model()->sort(0);
}

// Returns an empty string when nothing is selected; onOk and onDelete pass it on without testing
// it.
std::string GetINIT::chosenItem() const {
  const int i = Combo1->currentIndex();
  return i < 0 ? std::string() : Combo1->itemData(i).toByteArray().toStdString();
}

void GetINIT::onOk() {
  AcceptChosenProfile(chosenItem());
  accept();
}

// Both the Cancel button and Escape end here, since QDialog calls this virtual for Escape, so the
// cancellation is recorded either way before the dialog closes.
void GetINIT::reject() {
  CancelProfileChoice();
  QDialog::reject();
}

// When DeleteProfile returns false the list and its selection stay as they were. Otherwise the
// list is rebuilt and its first item selected; if no items are left, nothing is selected.
void GetINIT::onDelete() {
  if (!DeleteProfile(chosenItem())) return;
  fillCombo();
  Combo1->setCurrentIndex(0);
}

User::User(QWidget* parent) : QDialog(parent, kNoCloseBox) {
  setObjectName("User");
  setWindowTitle(" Create new user's profile");
  setModal(true);
  auto* label = new QLabel("Profile name :", this);
  label->setObjectName("Label1");
  tFile = new QLineEdit(this);
  tFile->setObjectName("tFile");
  tFile->setAlignment(Qt::AlignCenter);
  // This limit and the eight characters of the validator pattern both apply, so the smaller one
  // decides. The pattern also accepts an empty field, which leaves an empty name to CreateProfile.
  tFile->setMaxLength(kProfileNameMaxLength);
  // Typed keys are filtered below; this also keeps pasted text to the same characters.
  tFile->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9_-]{0,8}"), tFile));
  tFile->installEventFilter(this);
  QPushButton* ok = makeButton("OK", "&OK", this);
  ok->setDefault(true);
  QPushButton* cancel = makeButton("Cancel", "&Cancel", this);

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(tFile);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(ok, &QPushButton::clicked, this, &User::onOk);
  connect(cancel, &QPushButton::clicked, this, &User::reject);

  platform::ShowFileName(*tFile, ProfileItemOf(core::gProfileName));
  centre(this);
}

// A typed space is one printable character outside the allowed set, so it beeps and is swallowed.
// Ctrl+V gives a control character, which is not printable, so the paste reaches the field and the
// validator judges its text.
bool User::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tFile && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without text (arrows, Delete, Home...) and Backspace edit as usual; Enter and Escape
    // reach the dialog's buttons.
    if (text.size() == 1 && text[0].isPrint() && !isProfileNameChar(text[0])) {
      platform::Beep();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// When CreateProfile returns false the dialog stays open with the typed name still in the field,
// so the user can change it or cancel.
void User::onOk() {
  if (CreateProfile(platform::FileNameIn(*tFile), platform::ShownBytes(windowTitle()))) {
    accept();
  }
}

}  // namespace app
