/*
 * Builds a modal panel that loads the J-810's settings into widgets and sends them together when
 * Apply is clicked. The constructor fills the widgets from gScanSettings and the drivers' record;
 * after that the step buttons change just the text of the boxes. apply() gathers the widgets into
 * a J810PanelValues, hands it to ApplyJ810Panel and shows the wavelength that comes back. A
 * setting that is not known, such as a lamp state that could not be read, stays unselected, and
 * apply() then leaves its field at the default instead of inventing a value.
 */
#include "spectro/ui/j810_control_panel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "core/wait_cursor.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "spectro/j810_driver.h"
#include "spectro/j810_panel.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace spectro {
namespace {

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then click
  // one of them.
  b->setAutoDefault(false);
  return b;
}

// A number box between its down (-10, -1) and up (+1, +10) buttons.
QLineEdit* stepRow(QGroupBox* frame, const QString& box, const QString& prefix, double low,
                   double high, QObject* filter) {
  auto* row = new QHBoxLayout(frame);
  auto* edit = new QLineEdit(frame);
  edit->setObjectName(box);
  edit->setMaxLength(6);
  edit->installEventFilter(filter);
  const struct {
    const char* suffix;
    const char* text;
    double step;
  } steps[] = {{"downp", "<<", -10}, {"downm", "<", -1}, {"upm", ">", 1}, {"upp", ">>", 10}};
  // The box goes in just before the third button, which gives the order <<, <, box, >, >>.
  for (int k = 0; k < 4; ++k) {
    if (k == 2) row->addWidget(edit);
    auto* b = makeButton(steps[k].text, prefix + steps[k].suffix, frame);
    row->addWidget(b);
    const double step = steps[k].step;
    // Everything is captured by value because the steps table and the parameters are gone by the
    // time of a click. With the box as context object, the connection ends when the box is
    // destroyed.
    QObject::connect(b, &QPushButton::clicked, edit, [edit, step, low, high] {
      // The step starts from whatever is typed at that moment, not from the last value applied,
      // and the limits go along with it. Nothing reaches the instrument until apply().
      edit->setText(QString::number(
          StepJ810Value(core::TextToNumber(edit->text().toStdString()), step, low, high)));
    });
  }
  return edit;
}

}  // namespace

CtrlJ810::CtrlJ810(SpectrometerServices& drivers, QWidget* parent)
    : QDialog(parent), drivers_(drivers) {
  setObjectName("CtrlJ810");
  setWindowTitle(" J810 Control");
  setWindowFlags((windowFlags() | Qt::Tool) & ~Qt::WindowMinMaxButtonsHint &
                 ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* mono = new QFrame(this);
  mono->setObjectName("FrameMono_0");
  auto* col = new QVBoxLayout(mono);
  layout->addWidget(mono);

  auto* wave = new QGroupBox("Wavelength (nm)", mono);
  TextWave = stepRow(wave, "TextWave", "wave", kJ810LowNm, kJ810HighNm, this);
  col->addWidget(wave);
  auto* band = new QGroupBox("Bandwidth (nm)", mono);
  Textband = stepRow(band, "Textband", "band", kJ810LowBandwidth, kJ810HighBandwidth, this);
  col->addWidget(band);

  // Fills a frame with two exclusive radio buttons, where index 0 is the closed or off side. With
  // offChecked false neither button is checked, a state that apply() recognises for the lamp.
  auto options = [](QGroupBox* frame, const char* name, const char* off, const char* on,
                    std::array<QRadioButton*, 2>& buttons, bool offChecked) {
    auto* row = new QHBoxLayout(frame);
    auto* group = new QButtonGroup(frame);
    const char* texts[] = {off, on};
    for (int k = 0; k < 2; ++k) {
      buttons[k] = new QRadioButton(texts[k], frame);
      buttons[k]->setObjectName(QString(name) + QString::number(k));
      group->addButton(buttons[k]);
      row->addWidget(buttons[k]);
    }
    buttons[0]->setChecked(offChecked);
  };
  auto* shutter = new QGroupBox("Shutter", mono);
  shutter->setObjectName("frameshutter");
  options(shutter, "optshutter_", "Closed", "Open", optshutter, true);
  col->addWidget(shutter);
  auto* lamp = new QGroupBox("Lamp", mono);
  lamp->setObjectName("framelamp_1");
  // The lamp shows what is known of it, never an "Off" nobody read.
  options(lamp, "optlamp_", "Off", "On", optlamp, false);
  col->addWidget(lamp);

  auto* sensitivity = new QGroupBox("Sensitivity", mono);
  auto* sensRow = new QVBoxLayout(sensitivity);
  Listgain = new QListWidget(sensitivity);
  Listgain->setObjectName("Listgain");
  sensRow->addWidget(Listgain);
  col->addWidget(sensitivity);

  Framebutton = new QFrame(this);
  Framebutton->setObjectName("Framebutton");
  auto* buttons = new QHBoxLayout(Framebutton);
  auto* applyButton = makeButton("Apply", "apply", Framebutton);
  auto* exitButton = makeButton("Exit", "exit", Framebutton);
  buttons->addWidget(applyButton);
  buttons->addWidget(exitButton);
  layout->addWidget(Framebutton);
  connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
  connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

  // Load.
  Textband->setText(QString::number(gScanSettings.J810Bandwidth));
  // With the position unknown the box stays empty, so no stale wavelength is offered as the
  // current one.
  if (drivers_.findings().j810WavelengthKnown())
    TextWave->setText(QString::number(drivers_.position().wavelength(0)));
  (gScanSettings.J810Shutter == 1 ? optshutter[0] : optshutter[1])->setChecked(true);
  // The code travels with each row as user data, so apply() reads it back without depending on the
  // row order or the text.
  const struct {
    const char* text;
    int code;
  } gains[] = {{"High (5mdeg)", 200}, {"Standard (100mdeg)", 10}, {"Low (1000mdeg)", 1}};
  for (const auto& g : gains) {
    // Passing the list as parent also appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(g.text, Listgain);
    item->setData(Qt::UserRole, g.code);
    // A CDGain that matches none of the three codes leaves the list without a selection.
    if (g.code == gScanSettings.CDGain) Listgain->setCurrentItem(item);
  }
  // Another command holding the port (a run's measurement) leaves the state last known.
  DriverRecord& found = drivers_.findings();
  // A fresh reading comes first and the recorded state is the fallback. If both are empty, neither
  // lamp button is checked and the message below tells the user.
  std::optional<std::int16_t> lampState = ReadJ810LampState(found);
  if (!lampState) lampState = found.j810Lamp();
  if (lampState) (*lampState == 1 ? optlamp[1] : optlamp[0])->setChecked(true);
  setFixedSize(sizeHint());
  if (!lampState)
    platform::MsgBox(kJ810LampUnknownText, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
  core::SetWindowTopmost(true, this);
}

// Screens the keys typed into the two number boxes; returning true swallows the key before the box
// sees it. For example "5" and a decimal mark pass, "a" beeps and is dropped, and a key without
// text, such as Home, goes through. Text set by the step buttons does not come this way.
bool CtrlJ810::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == TextWave || watched == Textband)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool accepted = text.size() == 1 && ((text[0] >= '0' && text[0] <= '9') ||
                                               core::IsDecimalMark(text[0].unicode()) ||
                                               key->key() == Qt::Key_Backspace);
    const bool editing = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                         key->key() == Qt::Key_Tab || key->key() == Qt::Key_Delete;
    if (!accepted && !editing && !text.isEmpty()) {
      platform::Beep();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CtrlJ810::apply() {
  // The boxes first: a number single precision cannot hold sends nothing.
  J810PanelValues values;
  // One converter takes both numbers, so the single refused() check below covers both boxes before
  // anything is sent.
  core::TypedSingles narrow;
  const std::string band = Textband->text().toStdString();
  const std::string wave = TextWave->text().toStdString();
  values.bandwidth = narrow(core::TextToNumber(band), "Bandwidth", band);
  values.wavelength = narrow(core::TextToNumber(wave), "Wavelength", wave);
  if (narrow.refused()) {
    platform::MsgBox(narrow.refusal(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     windowTitle().toStdString());
    return;
  }
  // Apply and Exit sit in this frame, so neither can be clicked again until the values have been
  // dealt with. The early return above comes before this line and therefore needs no re-enabling.
  Framebutton->setEnabled(false);
  {
    core::WaitCursorGuard hourglass;
    values.shutterClosed = optshutter[0]->isChecked() ? 1 : 0;
    // In a Qt list a row can be current without being selected, so both are checked before its
    // code counts as the user's choice.
    if (QListWidgetItem* item = Listgain->currentItem(); item && item->isSelected())
      values.sensitivity = static_cast<std::int16_t>(item->data(Qt::UserRole).toInt());
    // With neither button checked the lamp state is still unknown, and lampOn keeps its default
    // rather than becoming "off".
    if (optlamp[0]->isChecked() || optlamp[1]->isChecked())
      values.lampOn = optlamp[1]->isChecked() ? 1 : 0;
    DriverRecord& found = drivers_.findings();
    // The result is compared with the single-precision value that was sent, so the text is
    // rewritten just when the wavelength differs. Otherwise what the user typed stays as it is,
    // for example "500.0" is not turned into "500".
    const float shown = ApplyJ810Panel(found, values);
    // Where nobody knows where the monochromator stands, the box shows no wavelength.
    if (!found.j810WavelengthKnown())
      TextWave->clear();
    else if (shown != values.wavelength)
      TextWave->setText(QString::number(shown));
  }
  Framebutton->setEnabled(true);
}

void ShowCtrlJ810(QWidget* parent, SpectrometerServices& drivers) {
  // The panel lives on the stack for the length of exec(), so each opening loads the settings
  // afresh.
  CtrlJ810 panel(drivers, parent);
  panel.exec();
}

}  // namespace spectro
