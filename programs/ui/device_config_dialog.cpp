/*
 * Lets the user choose the mixer model, the syringe at each position and the driving mode, and
 * edit custom syringe types. Choices live in a working copy (shownModel_, freeze_ and
 * gPendingSyringeAtPosition) until OK hands them to commit(). A model change runs modelClicked,
 * ShowModelPositions and positionClicked in turn; a pick in the syringe list ends in
 * syringeClicked, which writes the pending type of the selected position. The Custom dialog is
 * different: it changes the shared syringe catalogue at once, so ConfDev takes a copy of it when
 * built and puts that back on Cancel.
 */
#include "programs/ui/device_config_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/numeric.h"
#include "core/ui/widget_names.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "programs/device_config.h"
#include "programs/program_model.h"
#include "programs/programs_state.h"
#include "programs/titrator_peer.h"
#include "programs/ui/program_editor.h"
#include "programs/ui/ratio_window_link.h"
#include "ucn/catalogues.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_settings.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

// The settings and catalogues hold Windows-1252 text. This and s() below convert it on the way to
// and from Qt.
QString q(const std::string& s) {
  return platform::FromCp1252(s);
}

std::string s(const QString& t) {
  return platform::ToCp1252(t);
}

using core::Named;

// A label does not paint its own background by default, so without auto-fill the palette colour
// would not show.
void paintLabel(QLabel* label, bool selected) {
  label->setAutoFillBackground(true);
  QPalette p = label->palette();
  // &HC0FFFF (light yellow) for the edited position, the button face for the others.
  p.setColor(QPalette::Window, selected
                                   ? QColor(0xFF, 0xFF, 0xC0)
                                   : label->style()->standardPalette().color(QPalette::Button));
  label->setPalette(p);
}

// The clamp keeps a type number outside the table, such as one from a settings file, from indexing
// past its ends.
std::string typeCaption(int t) {
  t = std::clamp(t, 0, ucn::kSyringeSlots - 1);
  return ucn::SyringeCaption(ucn::gSyringeTypes[t].description);
}

}  // namespace

// Signals are connected before the controls are loaded, so loadDone_ holds modelClicked back until
// the pending syringes are copied. The catalogue copy is made in the initialiser list, before a
// Custom dialog can change it.
ConfDev::ConfDev(ucn::ShotController* shots, QWidget* parent)
    : QDialog(parent), shots_(shots), catalogueBefore_(SaveSyringeCatalogue()) {
  setObjectName("ConfDev");
  setWindowTitle(" Stopped Flow configuration");
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* fdevice = Named(new QGroupBox("Device", this), "fdevice");
  auto* deviceLayout = new QVBoxLayout(fdevice);
  List1 = Named(new QListWidget(fdevice), "List1");
  deviceLayout->addWidget(List1);
  cUseTitrator = Named(new QCheckBox("Titrator Mode", fdevice), "cUseTitrator");
  freezecheck = Named(new QCheckBox("Freeze Quench", fdevice), "freezecheck");
  deviceLayout->addWidget(cUseTitrator);
  deviceLayout->addWidget(freezecheck);
  left->addWidget(fdevice);
  auto* framedrive = Named(new QGroupBox("Driving Sequence", this), "Framedrive");
  auto* driveLayout = new QVBoxLayout(framedrive);
  Optclassic = Named(new QRadioButton("Classic mode", framedrive), "Optclassic");
  Optadvanced = Named(new QRadioButton("Stopped flow Advanced mode", framedrive), "Optadvanced");
  driveLayout->addWidget(Optclassic);
  driveLayout->addWidget(Optadvanced);
  left->addWidget(framedrive);
  top->addLayout(left);

  auto* framesyr = Named(new QGroupBox(" Syringes", this), "Framesyr");
  auto* syrLayout = new QGridLayout(framesyr);
  // Positions count from 1 to match the settings arrays, so element 0 is not used and the grid row
  // is k - 1. The lambda captures k by value because the loop variable is gone when the click
  // comes.
  for (int k = 1; k <= 5; ++k) {
    bsyr[k] = new QPushButton(QString("Syringe %1").arg(k), framesyr);
    bsyr[k]->setObjectName(QString("bsyr%1").arg(k));
    Lvoldiam[k] = new QLabel(framesyr);
    Lvoldiam[k]->setObjectName(QString("Lvoldiam%1").arg(k));
    syrLayout->addWidget(bsyr[k], k - 1, 0);
    syrLayout->addWidget(Lvoldiam[k], k - 1, 1);
    connect(bsyr[k], &QPushButton::clicked, this, [this, k] { positionClicked(k); });
  }
  lselsyr = Named(new QLabel("Click to select syringe ", framesyr), "lselsyr");
  syrLayout->addWidget(lselsyr, 5, 0, 1, 2);
  Listsyr = Named(new QListWidget(framesyr), "Listsyr");
  syrLayout->addWidget(Listsyr, 6, 0, 1, 2);
  bCustom = Named(new QPushButton("Custom", framesyr), "bCustom");
  syrLayout->addWidget(bCustom, 7, 0);
  top->addWidget(framesyr);
  auto* buttons = new QVBoxLayout;
  OK = Named(new QPushButton("&OK", this), "OK");
  Cancel = Named(new QPushButton("&Cancel", this), "Cancel");
  OK->setDefault(true);
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  buttons->addStretch(1);
  top->addLayout(buttons);

  connect(List1, &QListWidget::currentRowChanged, this, [this] { modelClicked(); });
  // A choice is a selected row: the list's current row alone may be one that Qt gave it when the
  // focus came (its first), which nobody chose.
  connect(Listsyr, &QListWidget::itemSelectionChanged, this, [this] { syringeClicked(); });
  // clicked comes from the user only, not from setChecked, so the resets in modelClicked do not
  // run this. Titrator mode goes with the classic sequence, hence the switch.
  connect(cUseTitrator, &QCheckBox::clicked, this, [this] {
    if (cUseTitrator->isChecked()) Optclassic->setChecked(true);
  });
  // This too must stay on clicked: modelClicked unticks the box before it reads freeze_, and a
  // toggled signal would wipe the choice at that moment.
  connect(freezecheck, &QCheckBox::clicked, this,
          [this] { freeze_ = freezecheck->isChecked() ? -1 : 0; });
  connect(bCustom, &QPushButton::clicked, this, [this] {
    Custom editor(this);
    editor.exec();
  });
  connect(OK, &QPushButton::clicked, this, [this] {
    // The windows built for the old configuration close: their work is asked about first, and a
    // Cancel keeps the dialog open with nothing changed.
    if (!MayCloseForNewConfiguration()) return;
    commit();
    accept();
  });
  connect(Cancel, &QPushButton::clicked, this, &ConfDev::reject);

  // Load.
  freeze_ = ucn::gFreezeQuench;
  for (int m = 0; m < ucn::kMixerModelCount; ++m) List1->addItem(q(ucn::gMixerModels[m].name));
  // Set before the row is selected and before modelClicked runs below. That call then finds the
  // model unchanged and returns before it would replace the saved syringes with the model's
  // defaults.
  shownModel_ = std::clamp<std::int16_t>(ucn::gMixerModel, 0, ucn::kMixerModelCount - 1);
  List1->setCurrentRow(shownModel_);
  cUseTitrator->setChecked(TitratorModeOn());
  (ucn::gSequenceMode == 2 ? Optadvanced : Optclassic)->setChecked(true);
  for (int k = 1; k <= 5; ++k) gPendingSyringeAtPosition[k] = ucn::gSyringeAtPosition[k];
  ShowModelPositions();
  loadDone_ = true;
  // Called by hand because the row change above was ignored; it sets the titrator and freeze
  // quench boxes for the loaded model.
  modelClicked();
}

// Qt also comes here for Escape and the window's close button, so those undo custom syringe edits
// as Cancel does. The pending positions need no undo: the next dialog copies them afresh from the
// settings.
void ConfDev::reject() {
  RestoreSyringeCatalogue(catalogueBefore_);
  QDialog::reject();
}

void ConfDev::EnableTitratorFrame(bool enabled) {
  cUseTitrator->setEnabled(enabled);
}

void ConfDev::refreshSyringeList() {
  // Without the blocker, clearing and refilling the list could signal a selection change, and
  // syringeClicked would then write a type nobody picked.
  const QSignalBlocker block(Listsyr);
  Listsyr->clear();
  // The types of the model the dialog shows, which need not be the saved one.
  for (const auto& item : ucn::FillSyringeList(shownModel_)) {
    auto* i = new QListWidgetItem(q(item.text), Listsyr);
    i->setData(Qt::UserRole, item.type);
  }
  // The rebuilt list shows the edited position's own type, or nothing when it offers no such
  // item.
  showPositionType();
}

// The list offers the types of one model, so a row number is not a type number; the type travels
// in the item's user data. Gives -1 when the type is not offered.
int ConfDev::rowOfType(int type) const {
  for (int i = 0; i < Listsyr->count(); ++i)
    if (Listsyr->item(i)->data(Qt::UserRole).toInt() == type) return i;
  return -1;
}

// Shows the pending type without signalling, so showing it does not count as a choice. The
// tooltips are renewed here as well, because they depend on what the list now holds.
void ConfDev::showPositionType() {
  const int row = rowOfType(gPendingSyringeAtPosition[selectedPosition_]);
  const QSignalBlocker block(Listsyr);
  if (row >= 0) {
    Listsyr->setCurrentRow(row);
  } else {
    // Leaves no current item, which is how positionClicked knows that there is no type to take
    // over and that the pending one must stay.
    Listsyr->setCurrentRow(-1);
    Listsyr->clearSelection();
  }
  markUnofferedTypes();
}

void ConfDev::markUnofferedTypes() {
  // A type the model's list does not offer (kept from the settings file) stays until the user
  // picks another; its position's label says so.
  for (int k = 1; k <= 5; ++k) {
    const bool offered = rowOfType(gPendingSyringeAtPosition[k]) >= 0;
    Lvoldiam[k]->setToolTip(
        offered
            ? QString()
            : QStringLiteral("Not offered for this mixer: kept until another syringe is chosen"));
  }
}

// Needed after a custom type was edited: a position can keep its type number while the description
// behind it changes.
void ConfDev::refreshPositionLabels() {
  for (int k = 1; k <= 5; ++k) Lvoldiam[k]->setText(q(typeCaption(gPendingSyringeAtPosition[k])));
}

// The list is filled before positionClicked(1) because that looks up the pending type among its
// rows. Positions beyond the model's count are only hidden: with a count of 3, positions 4 and 5
// keep their pending types.
void ConfDev::ShowModelPositions() {
  {
    const QSignalBlocker block(Listsyr);
    Listsyr->clear();
    for (const auto& item : ucn::FillSyringeList(shownModel_)) {
      auto* i = new QListWidgetItem(q(item.text), Listsyr);
      i->setData(Qt::UserRole, item.type);
    }
  }
  selectedPosition_ = 1;
  const int count = ucn::gMixerModels[shownModel_].syringeCount;
  for (int k = 1; k <= 5; ++k) {
    bsyr[k]->setVisible(k <= count);
    Lvoldiam[k]->setVisible(k <= count);
    if (k <= count) Lvoldiam[k]->setText(q(typeCaption(gPendingSyringeAtPosition[k])));
  }
  positionClicked(1);
}

// The position is stored first, as showPositionType and syringeClicked both read it. The lookup
// selects its row with signals blocked, so syringeClicked is called directly to refresh the label.
void ConfDev::positionClicked(int k) {
  selectedPosition_ = k;
  const int count = ucn::gMixerModels[shownModel_].syringeCount;
  for (int j = 1; j <= count; ++j) paintLabel(Lvoldiam[j], j == k);
  showPositionType();
  if (Listsyr->currentItem()) syringeClicked();
  Listsyr->setFocus();
  lselsyr->setText(QString("Click to select syringe %1").arg(k));
}

void ConfDev::syringeClicked() {
  QListWidgetItem* item = Listsyr->currentItem();
  // A row that is current but not selected is no choice. Returning here keeps the pending type
  // when the list merely gains focus.
  if (!item || !item->isSelected()) return;
  Lvoldiam[selectedPosition_]->setText(q(ucn::SyringeCaption(s(item->text()))));
  // Custom types follow the built-in ones. With 20 built-in and 3 custom types, say, the last
  // valid number is 22.
  const int last = ucn::gBuiltinSyringeCount + ucn::gCustomSyringeCount - 1;
  const int t = std::clamp(item->data(Qt::UserRole).toInt(), 0, last);
  gPendingSyringeAtPosition[selectedPosition_] = static_cast<std::int16_t>(t);
  markUnofferedTypes();
}

// Brings the controls in line with the chosen model. The part above the comparison with the
// previous model also runs for the first load; the part below it replaces syringes and driving
// mode and runs for a real change only.
void ConfDev::modelClicked() {
  if (!loadDone_) return;
  const std::int16_t m = static_cast<std::int16_t>(std::clamp(List1->currentRow(), 0, 14));
  const std::int16_t previous = shownModel_;
  shownModel_ = m;
  const bool titratorAllowed = ucn::ModelAllowsTitrator(m) != 0;
  EnableTitratorFrame(titratorAllowed);
  if (!titratorAllowed) cUseTitrator->setChecked(false);
  freezecheck->setEnabled(false);
  freezecheck->setChecked(false);
  if (ucn::HasEjectionDelayLine(m) != 0) {
    // Model 8 always has freeze quench on, so its box is ticked but disabled. Other models with an
    // ejection delay line leave it to the user. The rest set freeze_ to 0, so passing through one
    // of them forgets an earlier tick.
    if (m == 8) {
      freeze_ = -1;
    } else {
      freezecheck->setEnabled(true);
    }
    freezecheck->setChecked(freeze_ != 0);
  } else {
    freeze_ = 0;
  }
  if (m == previous) return;
  // A new model brings its default syringes into the working copy only.
  for (int k = 1; k <= ucn::gMixerModels[m].syringeCount; ++k)
    gPendingSyringeAtPosition[k] = ucn::gDefaultSyringeAtPosition[m][k];
  // Comes after the defaults are copied, because the labels and the list selection are read from
  // the pending types.
  ShowModelPositions();
  if (ucn::AdvancedModeAllowed(m) != 0) {
    Optadvanced->setEnabled(true);
    Optadvanced->setChecked(true);
    cUseTitrator->setChecked(false);
  } else {
    Optadvanced->setEnabled(false);
    Optclassic->setChecked(true);
  }
}

void ConfDev::commit() {
  // Read before CommitDeviceChoice, which needs the old mode to tell whether titrator mode was
  // just switched on.
  const bool titratorWasOn = TitratorModeOn();
  DeviceChoice c;
  c.model = static_cast<std::int16_t>(List1->currentRow());
  c.syringes = gPendingSyringeAtPosition;
  c.titrator = cUseTitrator->isChecked();
  c.freezeQuench = freeze_ != 0;
  c.advanced = Optadvanced->isChecked();
  const DeviceCommitOutcome out = CommitDeviceChoice(c, titratorWasOn, false);
  ShowMixerCaptions();
  // The tick alone is not enough: TitratorAllowed() has to agree as well. When both do, the hard
  // stop flags are cleared before SaveUcnSettings runs.
  const bool titratorOn = c.titrator && ucn::TitratorAllowed() != 0;
  if (titratorOn) {
    ucn::gHardStop = 0;
    ucn::gManualHardStop = 0;
  }
  TitratorPeer* titrator = Titrator();
  if (titrator)
    titrator->applyMode(titratorOn, titratorOn && (out.modelChanged || out.titratorSwitchedOn));
  ucn::SaveUcnSettings();
  if (titrator) titrator->saveSettings();
  ucn::SaveUcnPulseSettings();
  if (titrator) titrator->showSequenceButtonCaption();
  // Windows built for the old configuration.
  if (ucn::gJogWindowOpen != 0 && shots_) emit shots_->jogWindowCloseRequested();
  if (gPrgstdOpen != 0) CloseProgramEditors(true, false);
  // A loaded titrator window implies that a peer is set, so the pointer needs no test of its own.
  // OK has already asked about unsaved work before commit() was called.
  if (TitratorLoaded()) titrator->close();
  if (gMix1Open != 0) CloseRatioWindow();
}

// --- Custom syringes ------------------------------------------------------------------------

Custom::Custom(ConfDev* owner) : QDialog(owner), owner_(owner) {
  setObjectName("Custom");
  setWindowTitle(" Custom Syringe");
  auto* layout = new QGridLayout(this);
  // The scroll bar selects the entry: its value is the index among the custom types, from 0. Its
  // maximum must follow gCustomSyringeCount, since the "n/total" label is worked out from it.
  VScroll1 = Named(new QScrollBar(Qt::Vertical, this), "VScroll1");
  layout->addWidget(VScroll1, 0, 0, 4, 1);
  layout->addWidget(Named(new QLabel("number", this), "Label5"), 0, 1);
  pNumber = Named(new QLabel(this), "pNumber");
  layout->addWidget(pNumber, 0, 2);
  layout->addWidget(Named(new QLabel("Max. Vol. (ml)", this), "Label1"), 1, 1);
  tMaxVol = Named(new QLineEdit(this), "tMaxVol");
  layout->addWidget(tMaxVol, 1, 2);
  layout->addWidget(Named(new QLabel("Piston Diameter (mm)", this), "Label2"), 2, 1);
  tDiameter = Named(new QLineEdit(this), "tDiameter");
  layout->addWidget(tDiameter, 2, 2);
  layout->addWidget(Named(new QLabel("Screw Pitch (mm)", this), "Label3"), 3, 1);
  tScrewPitch = Named(new QLineEdit(this), "tScrewPitch");
  layout->addWidget(tScrewPitch, 3, 2);
  auto* buttons = new QHBoxLayout;
  bAdd = Named(new QPushButton("&Add", this), "bAdd");
  bModify = Named(new QPushButton("&Modify", this), "bModify");
  bSuppr = Named(new QPushButton("&Suppress", this), "bSuppr");
  bClose = Named(new QPushButton("&Close", this), "bClose");
  // Buttons in a dialog are auto-default in Qt, so Enter could otherwise press one of them, such
  // as Add.
  for (QPushButton* b : {bAdd, bModify, bSuppr, bClose}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons, 4, 0, 1, 3);
  for (QLineEdit* box : {tMaxVol, tDiameter, tScrewPitch}) {
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, [this] { updateDescription(); });
  }
  connect(VScroll1, &QScrollBar::valueChanged, this, [this] { showEntry(); });
  connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(bAdd, &QPushButton::clicked, this, [this] {
    if (!checkFields()) return;
    if (AddCustomSyringe(values()) == CustomEdit::TooMany) {
      platform::Beep();
      platform::MsgBox("Can not define more than 10 custom syringes", platform::MsgButtons::Ok,
                       platform::MsgIcon::Exclamation, s(windowTitle()));
      return;
    }
    afterChange();
    // Blocked so that the two changes do not show an entry halfway. The explicit showEntry is
    // needed anyway: after the first Add the value stays 0 and would signal nothing. A third Add
    // sets maximum and value to 2 and shows "3/3".
    const QSignalBlocker block(VScroll1);
    VScroll1->setMaximum(std::max<int>(ucn::gCustomSyringeCount - 1, 0));
    VScroll1->setValue(VScroll1->maximum());
    showEntry();
  });
  connect(bModify, &QPushButton::clicked, this, [this] {
    if (!checkFields()) return;
    ModifyCustomSyringe(VScroll1->value(), values());
    afterChange();
  });
  connect(bSuppr, &QPushButton::clicked, this, [this] {
    if (SuppressCustomSyringe(VScroll1->value()) != CustomEdit::Done) return;
    afterChange();
    const QSignalBlocker block(VScroll1);
    // Lowering the maximum also pulls the value down: removing the last of 3 entries moves it from
    // 2 to 1. Removing an earlier one leaves the value alone, yet another entry now stands there,
    // so showEntry is called either way.
    VScroll1->setMaximum(std::max<int>(ucn::gCustomSyringeCount - 1, 0));
    showEntry();
  });
  VScroll1->setMinimum(0);
  VScroll1->setMaximum(std::max<int>(ucn::gCustomSyringeCount - 1, 0));
  VScroll1->setValue(0);
  showEntry();
}

void Custom::afterChange() {
  owner_->refreshSyringeList();
  owner_->refreshPositionLabels();
}

// Each box that is not above 0 gets its own message, so three bad boxes give three. The single
// precision refusal is shown only when all three passed that test.
bool Custom::checkFields() {
  bool ok = true;
  const std::pair<QLineEdit*, const char*> fields[3] = {
      {tMaxVol, "Max. Vol."}, {tDiameter, "Diameter"}, {tScrewPitch, "Screw pitch"}};
  for (const auto& [box, name] : fields) {
    if (core::TypedValue(s(box->text())) > 0) continue;
    platform::Beep();
    platform::MsgBox(std::string(name) + " value must be > 0", platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, s(windowTitle()));
    ok = false;
  }
  // The diameter and the pitch are kept in single precision: a number it cannot hold is refused.
  core::TypedSingles narrow;
  for (const auto& [box, name] : {fields[1], fields[2]}) {
    const std::string typed = s(box->text());
    narrow(core::TypedValue(typed), name, typed);
  }
  if (ok && narrow.refused()) {
    platform::Beep();
    platform::MsgBox(narrow.refusal(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     s(windowTitle()));
    ok = false;
  }
  return ok;
}

// shownEntry_ tells which entry the texts were filled from, or -1 while there is none.
CustomSyringeValues Custom::values() const {
  return CustomSyringeValuesOf({s(tMaxVol->text()), s(tDiameter->text()), s(tScrewPitch->text())},
                               shownEntry_);
}

void Custom::updateDescription() {
  setWindowTitle(q("Custom Syringe - " + CustomDescription(values())));
}

void Custom::showEntry() {
  const int count = ucn::gCustomSyringeCount;
  bSuppr->setEnabled(count > 0);
  // Modify needs a type to modify.
  bModify->setEnabled(count > 0);
  // Filling the boxes fires textChanged, and updateDescription then calls values(). With -1, a
  // half-filled set of boxes is not tied to an entry; the index is set once all three hold its
  // texts, and the title after that.
  shownEntry_ = -1;
  if (count <= 0) {
    pNumber->setText("0/0");
    setWindowTitle("Custom Syringe");
    tMaxVol->clear();
    tDiameter->clear();
    tScrewPitch->clear();
    return;
  }
  const int i = std::clamp(VScroll1->value(), 0, count - 1);
  pNumber->setText(QString("%1/%2").arg(i + 1).arg(VScroll1->maximum() - VScroll1->minimum() + 1));
  const CustomSyringeTexts texts = CustomSyringeTextsOf(i);
  tMaxVol->setText(q(texts.maxVolumeMl));
  tDiameter->setText(q(texts.diameterMm));
  tScrewPitch->setText(q(texts.screwPitchMm));
  shownEntry_ = i;
  setWindowTitle(
      q("Custom Syringe - " + ucn::gSyringeTypes[ucn::kBuiltinSyringeCount + i].description));
}

// Returning true swallows the key, false lets it through. Digits, decimal marks, listed editing
// keys and shortcuts pass; a minus sign or a letter beeps. A text such as "1.2.3" can still be
// typed, so checkFields judges the value.
bool Custom::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left ||
        key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Escape ||
        text.isEmpty() || platform::IsTextEditingShortcut(*key))
      return false;
    const QChar c = text.at(0);
    if (c.isDigit() || core::IsDecimalMark(c.unicode())) return false;
    platform::Beep();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Blocks until the dialog closes. The result is not needed, as OK has stored everything by then.
void ShowStoppedFlowConfig(QWidget* parent, ucn::ShotController* shots) {
  ConfDev dialog(shots, parent);
  dialog.exec();
}

}  // namespace programs
