/*
 * Lets the user edit the gain and offset calibration as text and stores it only when the whole set
 * is accepted. The constructor builds the boxes and fills them from gCdCalibration; showValues and
 * values then carry a SpecialValues between the boxes and the checking code. OK applies the texts
 * to a copy, and either points at the refused box or replaces the global, writes the file and
 * closes. Default refills the boxes without storing, so Cancel still drops it. Box texts pass
 * through code page 1252 in both directions.
 */
#include "daq/ui/special_setup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/numeric.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "daq/acq_settings_file.h"
#include "daq/daq_state.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"

namespace daq {
namespace {

constexpr const char* kCaption = " Gain / Offset  Advanced setup";

// The object name is set here because the boxes are looked up by member inside the class but only
// by name from outside through Qt.
QLineEdit* box(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

QLabel* label(QWidget* parent, const char* text) {
  return new QLabel(platform::FromCp1252(text), parent);
}

std::string text(const QLineEdit* edit) {
  return platform::ToCp1252(edit->text());
}

}  // namespace

// The installation is kept as a member because the Default button needs it after construction. The
// boxes must all exist before showValues runs at the end, as it writes to each of them.
Special::Special(const core::Installation& installed, QWidget* parent)
    : QDialog(parent), installed_(installed) {
  setObjectName(QStringLiteral("Special"));
  setWindowTitle(platform::FromCp1252(kCaption));
  setModal(true);

  auto* column = new QVBoxLayout(this);
  auto* v2 = new QGroupBox(QStringLiteral("V2"), this);
  auto* bounds = new QGridLayout(v2);
  tToler = box(v2, QStringLiteral("tToler"));
  tMaxOK = box(v2, QStringLiteral("tMaxOK"));
  tMinOK = box(v2, QStringLiteral("tMinOK"));
  bounds->addWidget(label(v2, "Tolerance"), 0, 0);
  bounds->addWidget(tToler, 0, 1);
  bounds->addWidget(label(v2, "Max. OK"), 1, 0);
  bounds->addWidget(tMaxOK, 1, 1);
  bounds->addWidget(label(v2, "Min. OK"), 2, 0);
  bounds->addWidget(tMinOK, 2, 1);
  column->addWidget(v2);

  auto* dac = new QGroupBox(this);
  auto* dacGrid = new QGridLayout(dac);
  tKDac0 = box(dac, QStringLiteral("tKDac0"));
  dacGrid->addWidget(label(dac, "Calibration"), 0, 0);
  dacGrid->addWidget(tKDac0, 0, 1);
  dacGrid->addWidget(label(dac, "(V/nm excitation wavelength in CD mode)"), 0, 2);
  tHTCal = box(dac, QStringLiteral("tHTCal"));
  dacGrid->addWidget(label(dac, "100 Volt ="), 1, 0);
  dacGrid->addWidget(tHTCal, 1, 1);
  dacGrid->addWidget(label(dac, "Volt on DAC"), 1, 2);
  column->addWidget(dac);

  auto* offsets = new QGroupBox(QStringLiteral("Offset (mV)"), this);
  auto* offsetGrid = new QGridLayout(offsets);
  // One caption for each CD gain, in the order of the offsets. The list must have kCdGainCount
  // entries, since the loop below reads that many.
  const char* gains[] = {"1", "3", "10", "30", "100"};
  for (int i = 1; i <= kCdGainCount; ++i) {
    offsetGrid->addWidget(label(offsets, gains[i - 1]), 0, i - 1);
    // The offset boxes are counted from 1 but the captions and grid columns from 0: i = 3 takes
    // caption "10", column 2 and the name "tV1Offset_3".
    tV1Offset[static_cast<std::size_t>(i)] = box(offsets, QStringLiteral("tV1Offset_%1").arg(i));
    offsetGrid->addWidget(tV1Offset[static_cast<std::size_t>(i)], 1, i - 1);
  }
  column->addWidget(offsets);

  FrameCDParameters = new QGroupBox(QStringLiteral("CD parameters"), this);
  FrameCDParameters->setObjectName(QStringLiteral("FrameCDParameters"));
  auto* cd = new QHBoxLayout(FrameCDParameters);
  TextEtalonnageCD = box(FrameCDParameters, QStringLiteral("TextEtalonnageCD"));
  cd->addWidget(label(FrameCDParameters, "Calibration"));
  cd->addWidget(TextEtalonnageCD);
  column->addWidget(FrameCDParameters);
  // Only this box is watched for keys; the other boxes take any text and rely on the checks made
  // by OK.
  TextEtalonnageCD->installEventFilter(this);

  auto* buttons = new QHBoxLayout;
  bOK = new QPushButton(QStringLiteral("&OK"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bDefault = new QPushButton(QStringLiteral("&Default"), this);
  bDefault->setObjectName(QStringLiteral("bDefault"));
  // With auto-default off, Enter in a text box does not press one of these buttons.
  for (QPushButton* b : {bOK, bCancel, bDefault}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  column->addLayout(buttons);
  connect(bOK, &QPushButton::clicked, this, &Special::bOK_Click);
  connect(bCancel, &QPushButton::clicked, this, &Special::bCancel_Click);
  connect(bDefault, &QPushButton::clicked, this, &Special::bDefault_Click);

  // Load.
  showValues(SpecialValuesOf(gCdCalibration));
  core::CentreOnScreen(this);
  core::SetWindowTopmost(true, this);
}

// Fills every box from one set of texts, for both the opening values and the defaults. It changes
// no calibration. A field added to SpecialValues has to be added here and in values() alike, or
// its edit is lost.
void Special::showValues(const SpecialValues& v) {
  tToler->setText(platform::FromCp1252(v.Tolerance));
  tMaxOK->setText(platform::FromCp1252(v.MaxOK));
  tMinOK->setText(platform::FromCp1252(v.MinOK));
  tKDac0->setText(platform::FromCp1252(v.KDac0));
  for (std::size_t i = 1; i <= kCdGainCount; ++i) {
    tV1Offset[i]->setText(platform::FromCp1252(v.Offset[i]));
  }
  tHTCal->setText(platform::FromCp1252(v.HVCalibration));
  TextEtalonnageCD->setText(platform::FromCp1252(v.Etalonnage));
}

SpecialValues Special::values() const {
  SpecialValues v;
  v.Tolerance = text(tToler);
  v.MaxOK = text(tMaxOK);
  v.MinOK = text(tMinOK);
  v.KDac0 = text(tKDac0);
  for (std::size_t i = 1; i <= kCdGainCount; ++i) v.Offset[i] = text(tV1Offset[i]);
  v.HVCalibration = text(tHTCal);
  v.Etalonnage = text(TextEtalonnageCD);
  return v;
}

// Offset has no single box, so it ends in the default branch with a null pointer; the overload
// taking a SpecialCheck resolves it by index first.
QLineEdit* Special::boxOf(SpecialBox b) const {
  switch (b) {
    case SpecialBox::Tolerance:
      return tToler;
    case SpecialBox::MaxOK:
      return tMaxOK;
    case SpecialBox::MinOK:
      return tMinOK;
    case SpecialBox::KDac0:
      return tKDac0;
    case SpecialBox::HVCalibration:
      return tHTCal;
    case SpecialBox::Etalonnage:
      return TextEtalonnageCD;
    default:
      return nullptr;
  }
}

// An Offset check with index 2 gives tV1Offset[2]. An index outside 1..kCdGainCount is passed on
// and yields null, which keeps the array access in range.
QLineEdit* Special::boxOf(const SpecialCheck& check) const {
  if (check.Box == SpecialBox::Offset && check.OffsetIndex >= 1 &&
      check.OffsetIndex <= kCdGainCount)
    return tV1Offset[check.OffsetIndex];
  return boxOf(check.Box);
}

void Special::bOK_Click() {
  // The checks run on a copy: a refusal leaves the calibration as it was.
  CdCalibration edited = gCdCalibration;
  // An empty Text in the result means that every value was accepted; otherwise Text is the message
  // and Box names the field to correct.
  const SpecialCheck check = ApplySpecialValues(values(), edited);
  if (!check.Text.empty()) {
    // Focus moves before the message opens, so the user is back in the refused box once it closes.
    // The dialog stays open with all the typed texts.
    core::SafeSetFocus(boxOf(check));
    platform::MsgBox(check.Text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     kCaption);
    return;
  }
  // The global is replaced first because the writer takes no arguments and so works from shared
  // state. accept() comes last and ends the exec() in ShowSpecial.
  gCdCalibration = edited;
  WriteGainOffsetCalibration();
  accept();
}

void Special::bCancel_Click() {
  reject();
}

// Only the boxes change. The defaults take effect when OK accepts them, and Cancel leaves the
// calibration as it was.
void Special::bDefault_Click() {
  showValues(SpecialDefaults(installed_));
}

// Filters typed characters in the CD calibration box. Returning true swallows the key, false lets
// the box handle it: "5" passes, while "e" beeps and never arrives, so exponents cannot be typed.
bool Special::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TextEtalonnageCD && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Editing keys carry no character; the text shortcuts are the box's.
    if (typed.isEmpty() || platform::IsTextEditingShortcut(*key)) return false;
    const QChar c = typed.at(0);
    // Backspace (8), Tab (9), Enter (13) and Escape (27) do carry a character, so they must be let
    // through by code or editing, moving on and closing by key would stop working.
    if (c.unicode() == 8 || c == QLatin1Char('-') || core::IsDecimalMark(c.unicode()) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c.unicode() == 13 ||
        c.unicode() == 27 || c.unicode() == 9) {
      return false;
    }
    platform::Beep();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// exec() blocks until OK or Cancel ends the dialog, so the dialog can live on the stack and any
// accepted values are already stored on return.
void ShowSpecial(QWidget* parent, const core::Installation& installed) {
  Special dialog(installed, parent);
  dialog.exec();
}

}  // namespace daq
