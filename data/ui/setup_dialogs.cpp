#include "data/ui/setup_dialogs.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "core/dialog_helpers.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/widget_names.h"
#include "data/data_state.h"
#include "data/file_dialog_helpers.h"
#include "data/file_paths.h"
#include "data/ui/file_dialog_controls.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/name_box.h"
#include "platform/ui/screen_fit.h"
#include "platform/units.h"

namespace data {

namespace {

// The text without the blanks that lead and end it.
std::string trimmedBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

using platform::TwipsToPixels;

constexpr int kPathWidth = 55;
constexpr int kPrefixLength = 8;
constexpr int kNumberLength = 3;

using core::Named;

// The key filter of a text box: a typed character the box refuses is dropped with a beep.
bool refusedKey(QEvent* event, bool letters) {
  if (event->type() != QEvent::KeyPress) return false;
  const QString text = static_cast<QKeyEvent*>(event)->text();
  if (text.isEmpty() || text.at(0).unicode() < 32) return false;  // editing keys
  const char16_t c = text.at(0).unicode();
  std::int16_t keyAscii = static_cast<std::int16_t>(text.size() == 1 && c < 128 ? c : 255);
  core::FilterKeyAscii(keyAscii, true, false, false, letters, false, false, letters, letters);
  return keyAscii == 0;
}

}  // namespace

// ----- SavePlusSetup -----------------------------------------------------------------------------

SavePlusSetup::SavePlusSetup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("SavePlusSetup"));
  setWindowTitle(QStringLiteral(" Save + Setup"));
  Frame3D1 =
      Named(new QGroupBox(QStringLiteral(" Files names (cccccccc_chi_nnn.*)"), this), "Frame3D1");
  auto* names = new QGridLayout(Frame3D1);
  auto* label1 =
      Named(new QLabel(QStringLiteral("First 8 characters (cccccccc)"), Frame3D1), "Label1");
  TxtFirst4Char = Named(new QLineEdit(Frame3D1), "TxtFirst4Char");
  platform::WideEnoughFor(*TxtFirst4Char, QString(kPrefixLength, QLatin1Char('W')));
  TxtFirst4Char->setMaxLength(kPrefixLength);
  // Pasted text too: only what can stand in a file name.
  TxtFirst4Char->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[A-Za-z0-9!#$%&'()^_{}~-]{0,8}")), TxtFirst4Char));
  auto* label3 = Named(new QLabel(QStringLiteral("(i = channel number)"), Frame3D1), "Label3");
  auto* label5 = Named(new QLabel(QStringLiteral("Next number (nnn)"), Frame3D1), "Label5");
  TxtNb = Named(new QLineEdit(Frame3D1), "TxtNb");
  platform::WideEnoughFor(*TxtNb, kNumberLength);
  TxtNb->setMaxLength(kNumberLength);
  TxtNb->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), TxtNb));
  ResetNb = Named(new QPushButton(QStringLiteral("Reset counter"), Frame3D1), "ResetNb");
  names->addWidget(label1, 0, 0);
  names->addWidget(TxtFirst4Char, 0, 1, Qt::AlignLeft);
  names->addWidget(label3, 1, 1, 1, 2);
  names->addWidget(label5, 2, 0);
  names->addWidget(TxtNb, 2, 1, Qt::AlignLeft);
  names->addWidget(ResetNb, 2, 2);

  auto* label6 = Named(new QLabel(QStringLiteral("Drives :"), this), "Label6");
  Drive1 = Named(new PlaceListBox(this), "Drive1");
  auto* labelp = Named(new QLabel(QStringLiteral("Directories :"), this), "labelp");
  Dir1 = Named(new FolderListBox(this), "Dir1");
  // Room for a folder name of some twenty characters and eight of them one under the other.
  const QFontMetrics metrics = Dir1->fontMetrics();
  Dir1->setMinimumSize(metrics.averageCharWidth() * 24, metrics.lineSpacing() * 8);
  // The folder may also be typed here; OK takes it once checked (see takeTypedFolder).
  path = Named(new QLineEdit(this), "path");
  OK = Named(new QPushButton(QStringLiteral("&OK"), this), "OK");
  OK->setDefault(true);
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "Cancel");

  // The dialog is as large as its controls need, at any font.
  auto* grid = new QGridLayout(this);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->addWidget(Frame3D1, 0, 0, 1, 2);
  grid->addWidget(label6, 1, 0);
  grid->addWidget(labelp, 1, 1);
  grid->addWidget(Drive1, 2, 0, Qt::AlignTop);
  grid->addWidget(Dir1, 2, 1, 3, 1);
  grid->addWidget(OK, 3, 0, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(Cancel, 4, 0, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(path, 5, 0, 1, 2);
  grid->setRowStretch(4, 1);

  TxtFirst4Char->installEventFilter(this);
  TxtNb->installEventFilter(this);
  platform::InstallWholeNumberGuard(TxtNb);
  connect(ResetNb, &QPushButton::clicked, this, [this] { ResetNb_Click(); });
  connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Drive1, &PlaceListBox::placeChosen, this, [this] { placeChosen(); });
  connect(path, &QLineEdit::textEdited, this, [this] { pathTyped_ = true; });
  connect(Dir1, &FolderListBox::pathChanged, this, [this] {
    path->setText(platform::ShownText(ShortenPath(Dir1->path(), kPathWidth)));
    pathTyped_ = false;
    Drive1->follow(Dir1->path());
    lastDrive_ = Drive1->drive();
  });

  // Opening; a folder that is gone leaves the folder box where it was.
  core::SetWindowTopmost(true, this);
  platform::ShowFileName(*TxtFirst4Char, gSavePlus.Prefix);
  TxtNb->setText(QString::number(gSavePlus.Counter));
  Dir1->setPath(HomeFolder());
  path->setText(platform::ShownText(ShortenPath(gSavePlus.Folder, kPathWidth)));
  const std::string place = DriveOfFolder(gSavePlus.Folder, Drive1->drives());
  if (!place.empty() && Drive1->setDrive(place) == kFileOk) lastDrive_ = place;
  Dir1->setPath(gSavePlus.Folder);
  path->setText(platform::ShownText(ShortenPath(gSavePlus.Folder, kPathWidth)));
}

bool SavePlusSetup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TxtFirst4Char && refusedKey(event, true)) return true;
  if (watched == TxtNb && refusedKey(event, false)) return true;
  return QDialog::eventFilter(watched, event);
}

void SavePlusSetup::placeChosen() {
  const std::string place = Drive1->drive();
  if (Dir1->setPath(place) == kFileOk) {
    lastDrive_ = place;
    return;
  }
  platform::MsgBox("Drive " + platform::ShownBytes(Drive1->currentText()) + " is not available",
                   platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   platform::ToCp1252(windowTitle()));
  Drive1->setDrive(lastDrive_);
}

void SavePlusSetup::ResetNb_Click() {
  TxtNb->setText(QStringLiteral("0"));
}

// A typed folder is taken only when it is a folder that exists and can be written; otherwise the
// user is told and the dialog stays open, so that Save + never writes where nobody chose.
bool SavePlusSetup::takeTypedFolder() {
  if (!pathTyped_) return true;
  const std::string typed = platform::ShownBytes(path->text().trimmed());
  const std::string shown = platform::ShownBytes(path->text().trimmed());
  std::error_code ec;
  std::string refusal;
  if (typed.empty() || !IsAbsolutePath(typed) || !std::filesystem::is_directory(typed, ec)) {
    refusal = "Folder " + shown + " not found.";
  } else if (::access(typed.c_str(), W_OK | X_OK) != 0) {
    refusal = "Folder " + shown + " can not be written.";
  } else if (Dir1->setPath(typed) != kFileOk) {
    refusal = "Folder " + shown + " is not available.";
  }
  if (refusal.empty()) return true;
  platform::MsgBox(refusal, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   platform::ToCp1252(windowTitle()));
  path->setFocus();
  return false;
}

void SavePlusSetup::OK_Click() {
  if (!takeTypedFolder()) return;
  gSavePlus.Prefix = trimmedBlanks(platform::FileNameIn(*TxtFirst4Char));
  gSavePlus.Counter = static_cast<std::int16_t>(TxtNb->text().toInt());
  gSavePlus.Folder = Dir1->path();
  gFilePath = gSavePlus.Folder;
  accept();
}

// ----- SetupTmp ----------------------------------------------------------------------------------

SetupTmp::SetupTmp(QWidget* parent, const QMdiArea* area)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("SetupTmp"));
  setWindowTitle(QStringLiteral(" Temporary files setup"));
  auto* label1 = Named(new QLabel(QStringLiteral("Path :"), this), "Label1");
  pTmpPath = Named(new QLabel(this), "pTmpPath");
  pTmpPath->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pTmpPath->setAlignment(Qt::AlignCenter);
  pTmpPath->setMinimumWidth(pTmpPath->fontMetrics().averageCharWidth() * 40);
  auto* label2 = Named(new QLabel(QStringLiteral("2 First Letters :"), this), "Label2");
  tTmp2Letters = Named(new QLineEdit(this), "tTmp2Letters");
  tTmp2Letters->setMaxLength(static_cast<int>(kTempLettersWidth));
  platform::WideEnoughFor(*tTmp2Letters,
                          QString(static_cast<int>(kTempLettersWidth), QLatin1Char('W')));
  ClearTmpFilesCheck =
      Named(new QCheckBox(QStringLiteral("C&lear on Exit"), this), "ClearTmpFilesCheck");
  OK = Named(new QPushButton(QStringLiteral("&OK"), this), "OK");
  OK->setDefault(true);
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "Cancel");

  // The path across the dialog, the letters and the check box under it, the buttons centred
  // below; the dialog as large as they need.
  auto* grid = new QGridLayout(this);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->addWidget(label1, 0, 0);
  grid->addWidget(pTmpPath, 0, 1, 1, 2);
  grid->addWidget(label2, 1, 0);
  grid->addWidget(tTmp2Letters, 1, 1);
  grid->addWidget(ClearTmpFilesCheck, 1, 2);
  grid->setColumnStretch(2, 1);
  grid->setRowMinimumHeight(2, grid->verticalSpacing() * 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  buttons->addStretch();
  grid->addLayout(buttons, 3, 0, 1, 3);
  tTmp2Letters->installEventFilter(this);
  connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

  // A long temporary folder would widen the dialog beyond the screen: it is shortened as every
  // path shown is, the whole path in the tip.
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const int room = shown ? shown->availableGeometry().width() * 2 / 3 : 0;
  const QFontMetrics font = pTmpPath->fontMetrics();
  const int most = std::max(pTmpPath->minimumWidth(), room) - font.horizontalAdvance(' ');
  pTmpPath->setText(QLatin1Char(' ') + ShownPathWithin(gTempFolder, font, most));
  pTmpPath->setToolTip(platform::ShownText(gTempFolder));
  ClearTmpFilesCheck->setChecked(gTempFiles.ClearAtExit != 0);
  platform::ShowFileName(*tTmp2Letters, gTempFiles.Letters);
  // Placed at the size its path gives it.
  core::PlaceClearOfControls(this, area, QPoint(TwipsToPixels(3330), TwipsToPixels(2475)));
  core::SetWindowTopmost(true, this);
}

bool SetupTmp::eventFilter(QObject* watched, QEvent* event) {
  // The letters begin file names in the temporary folder: a "/" would lead out of it.
  if (watched == tTmp2Letters && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->text() == QLatin1String("/")) {
    platform::Beep();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void SetupTmp::OK_Click() {
  gTempFiles.ClearAtExit = ClearTmpFilesCheck->isChecked() ? -1 : 0;
  std::string letters = platform::FileNameIn(*tTmp2Letters);
  letters.erase(std::remove(letters.begin(), letters.end(), '/'), letters.end());
  // The bytes of a file name's beginning: a character of several bytes is kept whole or not at
  // all.
  std::size_t width = std::min(letters.size(), kTempLettersWidth);
  while (width > 0 && width < letters.size() &&
         (static_cast<unsigned char>(letters[width]) & 0xC0) == 0x80)
    --width;
  letters.resize(width);
  letters.resize(kTempLettersWidth, ' ');
  gTempFiles.Letters = letters;
  accept();
}

}  // namespace data
