#include "app/ui/instrument_panel.h"
#include "app/instrument_bench.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>

#include "app/ui/main_controls_binding.h"
#include "cond/conductimeter_panel.h"
#include "core/dialog_helpers.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/ui/control_colors.h"
#include "core/vb_text.h"
#include "core/wait_cursor.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/diodearray_state.h"
#include "graph/ui/main_window_link.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/screen_fit.h"
#include "spectro/monochromator_motion.h"
#include "spectro/panel_events.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_panel.h"

namespace app {
namespace {

constexpr const char* kHighVoltageRangeText = "High Voltage must be within [0, 1000 Volt]";
constexpr const char* kSlitClosedText = "Emission slit is closed. No signal available.";
constexpr const char* kRestoreHVText =
    "HV has been automaticaly reduced. Do you want to restore the previous value ?";

QPointer<InstrumentPanel>& currentPanel() {
  static QPointer<InstrumentPanel> panel;
  return panel;
}

bool zel450Family() {
  return core::gZel450Installed || core::gZel200Installed;
}

// The high voltages of the program's board: the frame shows and switches those alone.
spectro::HighVoltageState& hv() {
  return app::Spectrometers().highVoltage();
}

// What the DEK words of the program's board carry: the frame shows and switches those alone.
spectro::DekControl& dekControl() {
  return app::Spectrometers().dekControl();
}

// The ZEL-250's emission slit as last set; 0 is closed.
bool emissionSlitClosed() {
  return spectro::gScanSettings.SlitState[0] == 0;
}

void warnSlitClosed() {
  core::ShowMessage(kSlitClosedText, core::kMsgOkOnly, " Warning ");
}

QString shownText(double value) {
  return QString::fromLatin1(core::ShownNumber(value).c_str());
}
QString shownText(float value) {
  return QString::fromLatin1(core::ShownNumber(value).c_str());
}

std::string boxText(const QLineEdit* box) {
  return platform::ToCp1252(box->text());
}

// A typed wavelength as whole nanometres; values beyond the 16-bit range are kept at its ends,
// where every range check refuses them.
// A box's number into single precision, through the narrowing every typed single takes, or
// nothing once refused: said, with the main window's caption, as the panel's other refusals are.
std::optional<float> typedSingle(const QLineEdit* box, std::string_view name) {
  const std::string typed = boxText(box);
  core::TypedSingles narrow;
  const float v = narrow(core::TextToNumber(typed), name, typed);
  if (!narrow.refused()) return v;
  core::BeepMessage(narrow.refusal(), core::kMsgExclamation,
                    platform::ToCp1252(graph::Controls().caption()));
  return std::nullopt;
}

std::int16_t wholeNm(float value) {
  const double n = core::RoundHalfEven(value);
  if (!(n > -32768)) return -32768;
  if (n > 32767) return 32767;
  return static_cast<std::int16_t>(n);
}

void setBox(QLineEdit* box, bool enabled, std::int32_t color) {
  box->setEnabled(enabled);
  core::SetBackColor(box, color);
}

void setFunctionColor(QPushButton* button, bool on) {
  core::SetBackColor(button, on ? core::kFunctionOnColor : core::kFunctionOffColor);
}

void applyAdaptor(daq::DetectorAdaptor& adaptor, std::int16_t configure, std::int16_t writeHV) {
  daq::ApplyAdaptorSettings(adaptor, core::gActiveWindowMode, configure, writeHV);
}

void setAdaptorAutoHV(daq::DetectorAdaptor& adaptor, bool on) {
  daq::SetAdaptorAutoHV(adaptor, on, core::InstallationFromProfile());
}

void applyDetector(std::int16_t deriveSignal, std::int16_t setAuto1, std::int16_t auto1,
                   std::int16_t applyHV1, std::int16_t setAuto2, std::int16_t auto2,
                   std::int16_t applyHV2) {
  app::Spectrometers().ApplyDetectorSettings(core::gActiveWindowMode, deriveSignal, setAuto1, auto1,
                                             applyHV1, setAuto2, auto2, applyHV2);
}

QLineEdit* makeBox(QWidget* parent, const char* name, int digits) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  platform::WideEnoughFor(*box, digits);
  return box;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoFillBackground(true);
  return button;
}

// Regulation switched on for a set: the saved high voltages come back when the high voltage was
// off, and the set's protection is released. Says whether they came back.
bool ResumeForRegulation(std::size_t set) {
  bool restored = false;
  if (!hv().on) {
    hv().volts = hv().saved;
    hv().on = -1;
    restored = true;
  }
  hv().protectionActive[set] = 0;
  return restored;
}

}  // namespace

InstrumentPanel::InstrumentPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Framespectro"));
  setFrameShape(QFrame::StyledPanel);

  Labelspectro = makeLabel(this, "Labelspectro", "Spectrometer");
  lEx0 = makeLabel(this, "lEx0", "Ex");
  // A wavelength in nanometres to a tenth, a high voltage in volts.
  TextWave[0] = makeBox(this, "TextWave_0", 5);
  lEX1 = makeLabel(this, "lEX1", "nm");
  lEm0 = makeLabel(this, "lEm0", "Em");
  TextWave[1] = makeBox(this, "TextWave_1", 5);
  lEm1 = makeLabel(this, "lEm1", "nm");
  TextHT = makeBox(this, "TextHT", 4);
  Label_type_hv = makeLabel(this, "Label_type_hv", "V");
  TextHT2 = makeBox(this, "TextHT2", 4);
  Label_type_hv2 = makeLabel(this, "Label_type_hv2", "V");
  CommandHV = makeButton(this, "CommandHV", "HV off");
  CommandRegHT = makeButton(this, "CommandRegHT", "Auto");
  CommandRegHT2 = makeButton(this, "CommandRegHT2", "Auto");
  Commandshutter = makeButton(this, "Commandshutter", "Shutter");

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 1, 4, 1);
  row->setSpacing(3);
  for (QWidget* w : std::initializer_list<QWidget*>{
           Labelspectro, lEx0, TextWave[0], lEX1, lEm0, TextWave[1], lEm1, TextHT, Label_type_hv,
           CommandRegHT, TextHT2, Label_type_hv2, CommandRegHT2, CommandHV, Commandshutter}) {
    row->addWidget(w);
  }
  row->addStretch(1);

  for (QLineEdit* box : {TextWave[0], TextWave[1], TextHT, TextHT2}) {
    box->installEventFilter(this);
    platform::InstallWholeNumberGuard(box);
  }
  BindMainPanel(graph::MainPanel::TextWave0, TextWave[0]);
  BindMainPanel(graph::MainPanel::TextWave1, TextWave[1]);
  BindMainPanel(graph::MainPanel::TextHT, TextHT);
  connect(CommandHV, &QPushButton::clicked, this, &InstrumentPanel::CommandHV_Click);
  connect(CommandRegHT, &QPushButton::clicked, this, &InstrumentPanel::CommandRegHT_Click);
  connect(CommandRegHT2, &QPushButton::clicked, this, &InstrumentPanel::CommandRegHT2_Click);
  connect(Commandshutter, &QPushButton::clicked, this, &InstrumentPanel::Commandshutter_Click);

  currentPanel() = this;
  // Only the newest panel follows the drivers; an older one still open stays as it is.
  connect(&spectro::PanelSignals(), &spectro::PanelEvents::refreshWanted, this, [this] {
    if (current() == this) UpdateSpectrometerPanel();
  });
  UpdateSpectrometerPanel();
}

InstrumentPanel::~InstrumentPanel() {
  // The spectrometer drivers have no panel to refresh any more.
  if (currentPanel() == this) currentPanel() = nullptr;
}

InstrumentPanel* InstrumentPanel::current() {
  return currentPanel().data();
}

bool InstrumentPanel::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QFrame::eventFilter(watched, event);
  const int wave = box == TextWave[0] ? 0 : (box == TextWave[1] ? 1 : -1);

  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (wave >= 0) {
          // A wavelength entered while a monochromator still moves is set once it stands (a
          // move inside the other's wait would start from where that one began), as typed: the
          // move under way shows its own wavelength in the box when it ends.
          spectro::WhenMonochromatorsStill(
              app::Spectrometers().findings().motion(), this, [this, wave, typed = box->text()] {
                TextWave[static_cast<std::size_t>(wave)]->setText(typed);
                TextWave_Enter(wave);
              });
        } else if (box == TextHT) {
          TextHT_Enter();
        } else {
          TextHT2_Enter();
        }
        return true;
      }
      // Only typed characters pass the filter; editing keys (arrows, Delete) carry no text.
      const QString text = key->text();
      if (text.isEmpty() || text.at(0).unicode() < 32) break;
      // Characters beyond the single-byte set are refused like any other non-digit.
      const char16_t c = text.at(0).unicode();
      std::int16_t keyAscii = static_cast<std::int16_t>(text.size() == 1 && c <= 255 ? c : 255);
      core::FilterKeyAscii(keyAscii, true, true, false, false, false, false, false, false);
      return keyAscii == 0;
    }
    case QEvent::FocusOut: {
      // A message box or another window taking the focus is not leaving the box.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      if (wave >= 0) {
        TextWave_LostFocus(wave);
      } else if (box == TextHT) {
        TextHT_LostFocus();
      } else {
        TextHT2_LostFocus();
      }
      break;
    }
    case QEvent::MouseButtonPress:
      if (box == TextHT) TextHT_MouseDown();
      if (box == TextHT2) TextHT2_MouseDown();
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

void InstrumentPanel::UpdateSpectrometerPanel() {
  TextHT2->hide();
  Label_type_hv2->hide();
  Commandshutter->hide();
  CommandRegHT2->hide();
  Label_type_hv->setText(QStringLiteral("V"));

  if (!zel450Family() && !spectro::gZel250Connected && !app::Spectrometers().j810Connected()) {
    for (QLineEdit* box : {TextWave[0], TextWave[1], TextHT}) {
      setBox(box, false, core::ButtonFaceColor());
      box->clear();
    }
    CommandRegHT->hide();
    return;
  }

  setBox(TextWave[0], true, core::WindowBackgroundColor());
  setBox(TextHT, true, core::WindowBackgroundColor());
  showWavelength(0);
  if (app::Spectrometers().emissionMonochromatorInUse()) {
    setBox(TextWave[1], true, core::WindowBackgroundColor());
    showWavelength(1);
  } else {
    TextWave[1]->clear();
    setBox(TextWave[1], false, core::ButtonFaceColor());
  }

  if (zel450Family()) {
    const spectro::DekSetPresence dek = app::Spectrometers().detectorSets();
    CommandRegHT->show();
    if (!dek.Dek450OnSet1 && !dek.Dek250OnSet1) {
      TextHT->setEnabled(true);
      TextHT->setText(shownText(hv().volts[0]));
      TextHT->repaint();
    } else if (dekControl().AutoHV || dekControl().Set1AutoHV) {
      TextHT->setEnabled(false);
      setFunctionColor(CommandRegHT, true);
    } else {
      TextHT->setEnabled(true);
      setFunctionColor(CommandRegHT, false);
      TextHT->setText(shownText(hv().volts[0]));
    }
    if (dek.Dek250OnSet2) {
      CommandRegHT2->show();
      TextHT2->show();
      Label_type_hv2->show();
      TextHT2->setText(shownText(hv().volts[1]));
      TextHT2->setEnabled(!dekControl().Set2AutoHV);
      setFunctionColor(CommandRegHT2, dekControl().Set2AutoHV != 0);
    }
  }

  if (core::gZel450Installed) {
    Commandshutter->show();
    setFunctionColor(Commandshutter, !dekControl().ShutterClosed);
  }

  setFunctionColor(CommandHV, hv().on != 0);
  CommandHV->setText(hv().on ? QStringLiteral("HV on") : QStringLiteral("HV off"));

  if (core::gJ810Installed) {
    hv().volts[0] = app::Spectrometers().ReadJ810HighVoltage();
    TextHT->setText(shownText(hv().volts[0]));
  }

  if (core::gZel250Installed) {
    TextHT->setText(shownText(hv().volts[0]));
    CommandRegHT->show();
    setFunctionColor(CommandRegHT, hv().adaptorAutoHV != 0);
    TextHT->setEnabled(!hv().adaptorAutoHV);
    Label_type_hv->setText(QStringLiteral("Volts / ZEL-250"));
  }
}

void InstrumentPanel::showWavelength(int index) {
  if (index == 0 && core::gJ810Installed &&
      !app::Spectrometers().findings().j810WavelengthKnown()) {
    TextWave[0]->clear();
    return;
  }
  // A ZEL-450 stepper a board failure stopped part-way stands where nobody knows until its
  // reference is searched again: the box shows nothing rather than where it was going.
  if (zel450Family() && !app::Spectrometers().position().known(static_cast<std::int16_t>(index))) {
    TextWave[static_cast<std::size_t>(index)]->clear();
    return;
  }
  TextWave[static_cast<std::size_t>(index)]->setText(
      shownText(app::Spectrometers().position().wavelength(static_cast<std::int16_t>(index)))
          .trimmed());
}

void InstrumentPanel::TextWave_Enter(int index) {
  if (index != 0 && index != 1) return;
  auto& drivers = app::Spectrometers();
  spectro::DriverRecord& found = drivers.findings();
  const std::optional<float> typed =
      typedSingle(TextWave[static_cast<std::size_t>(index)],
                  index == 0 ? "Excitation wavelength" : "Emission wavelength");
  if (!typed) {
    showWavelength(index);
    return;
  }
  const std::int16_t i = static_cast<std::int16_t>(index);

  // Each wavelength is recorded by the driver's move once the instrument took it: one refused
  // (another move under way, the monochromators claimed by a run) or unanswered leaves the box on
  // where the monochromator stands.
  if (spectro::gZel250Connected) {
    std::int16_t n = wholeNm(*typed);
    // The slit goes only with a move the mover lets begin: a refused one sends nothing.
    if (drivers.CheckZel250Wavelength(n, i, 0, 1) && found.motion().mayBegin()) {
      if (index == 0) {
        drivers.ConfigureZel250ExcitationSlit();
      } else {
        drivers.ConfigureZel250EmissionSlit();
      }
      // The move records where the monochromator stands once the instrument took it; refused or
      // unanswered it leaves the record as it was: the box shows the record either way.
      if (index == 0) {
        drivers.SetZel250ExcitationWavelength(n);
      } else {
        drivers.SetZel250EmissionWavelength(n);
      }
    }
    showWavelength(index);
  }

  if (core::gJ810Installed) {
    float n = wholeNm(*typed);
    // Out of range the box keeps the text; a move refused (the reason was shown) leaves the box
    // on where the monochromator stands. A move sent and not acknowledged may have turned the
    // grating: the box shows where the instrument then says it stands, or nothing while nobody
    // knows.
    if (drivers.CheckJ810Wavelength(n)) {
      // The move records where the instrument stands (taken, or read back when unconfirmed).
      const spectro::J810Move move = drivers.SetJ810Wavelength(n);
      // The box first: the message lets events run, and what waited for the move (a Run whose
      // comments store the box) goes inside it.
      showWavelength(0);
      spectro::SayJ810Move(move, n);
    }
  }

  if (zel450Family()) {
    const float v = spectro::SnapToQuarterNm(*typed);
    // Moved as the Device panel moves: refused by the mover (it says why), the box shows where
    // the drive knows the stepper; failed on the board, or refused since one failed (the drive
    // has said that the monochromator must be searched again), it shows nothing.
    if (drivers.CheckZel450Wavelength(wholeNm(v), i, 0, 1)) {
      if (!found.motion().mayBegin()) {
        showWavelength(index);
        return;
      }
      core::SetWaitCursor(true);
      spectro::MoveZel450To(drivers, found, i, v);
      core::SetWaitCursor(false);
      showWavelength(index);
      applyDetector(1, 0, 0, 0, 0, 0, 0);
    }
  }
}

void InstrumentPanel::TextWave_LostFocus(int index) {
  if (index != 0 && index != 1) return;
  if (core::gZel250Installed || core::gJ810Installed || core::gZel450Installed)
    showWavelength(index);
}

void InstrumentPanel::TextHT_Enter() {
  const std::optional<float> typed = typedSingle(TextHT, "High voltage");
  if (!typed) return;
  const float v = *typed;
  if (v < 0 || v > 1000) {
    core::BeepMessage(kHighVoltageRangeText, core::kMsgExclamation,
                      platform::ToCp1252(graph::Controls().caption()));
  } else {
    bool sent = false;
    if (core::gZel250Installed && spectro::gZel250Connected) {
      if (emissionSlitClosed()) warnSlitClosed();
      hv().volts[0] = v;
      applyAdaptor(*adaptor_, 1, 1);
      platform::Beep();
      sent = true;
    }
    if (core::gJ810Installed && app::Spectrometers().j810Connected()) {
      // Refused while another command holds the port (said so): the value stays as it was.
      const auto before = hv().volts[0];
      hv().volts[0] = v;
      if (app::Spectrometers().SetJ810HighVoltage(hv().volts[0])) {
        sent = true;
      } else {
        hv().volts[0] = before;
      }
    }
    if (zel450Family()) {
      hv().volts[0] = v;
      applyDetector(0, 0, 0, 1, 0, 0, 0);
      sent = true;
    }
    // Only a value that went to an instrument switches the HV on.
    if (sent && v != 0) hv().on = -1;
  }
  UpdateSpectrometerPanel();
}

void InstrumentPanel::TextHT_LostFocus() {
  if (core::gZel450Installed || core::gJ810Installed || core::gZel200Installed ||
      core::gZel250Installed) {
    TextHT->setText(shownText(hv().volts[0]));
  }
}

void InstrumentPanel::TextHT_MouseDown() {
  restoreProtectedHV(0);
}

void InstrumentPanel::TextHT2_Enter() {
  const std::optional<float> typed = typedSingle(TextHT2, "High voltage of set 2");
  if (!typed) return;
  const float v = *typed;
  if (v < 0 || v > 1000) {
    core::BeepMessage(kHighVoltageRangeText, core::kMsgExclamation,
                      platform::ToCp1252(graph::Controls().caption()));
  } else if (core::gZel450Installed) {
    hv().volts[1] = v;
    if (app::Spectrometers().detectorSets().Dek250OnSet2) dekControl().Set2AutoHV = 0;
    app::Spectrometers().SetHighVoltageSet2(hv().volts[1]);
    if (hv().volts[1] != 0) hv().on = -1;
  }
  UpdateSpectrometerPanel();
}

void InstrumentPanel::TextHT2_LostFocus() {
  if (core::gZel450Installed) TextHT2->setText(shownText(hv().volts[1]));
}

void InstrumentPanel::TextHT2_MouseDown() {
  restoreProtectedHV(1);
}

void InstrumentPanel::restoreProtectedHV(int set) {
  const auto s = static_cast<std::size_t>(set);
  if (!hv().protectionActive[s]) return;
  QLineEdit* box = set == 0 ? TextHT : TextHT2;
  if (core::AskUser(kRestoreHVText, core::kMsgYesNo, "") == core::kAnswerYes) {
    if (zel450Family()) {
      hv().volts[s] = hv().saved[s];
      if (set == 0) {
        app::Spectrometers().SetHighVoltageSet1(hv().volts[s]);
      } else {
        app::Spectrometers().SetHighVoltageSet2(hv().volts[s]);
      }
      box->setText(shownText(hv().volts[s]));
    }
    if (set == 0 && spectro::gZel250Connected) {
      hv().volts[0] = hv().saved[0];
      applyAdaptor(*adaptor_, 0, 1);
      box->setText(shownText(hv().volts[0]));
    }
  }
  hv().protectionActive[s] = 0;
  // The voltmeter stops blinking the box; it must not stay red.
  core::SetBackColor(box,
                     box->isEnabled() ? core::WindowBackgroundColor() : core::ButtonFaceColor());
}

void InstrumentPanel::CommandHV_Click() {
  if (core::gZel250Installed) {
    if (hv().on) {
      hv().saved[0] = hv().volts[0];
      hv().volts[0] = 0;
      hv().on = 0;
    } else {
      if (emissionSlitClosed()) warnSlitClosed();
      hv().volts[0] = hv().saved[0];
      TextHT->setText(shownText(hv().volts[0]));
      hv().on = -1;
    }
    applyAdaptor(*adaptor_, 1, 1);
    setAdaptorAutoHV(*adaptor_, false);
  }
  if (zel450Family()) {
    if (hv().on) {
      hv().saved = hv().volts;
      hv().volts = {0, 0};
      hv().protectionActive[0] = 0;
      hv().on = 0;
    } else {
      hv().volts = hv().saved;
      hv().on = -1;
    }
    applyDetector(0, 1, 0, 1, 1, 0, 1);
  }
  if (core::gJ810Installed && app::Spectrometers().j810Connected()) {
    const auto voltage = hv().volts[0];
    const auto saved = hv().saved[0];
    const auto on = hv().on;
    if (hv().on) {
      hv().saved[0] = hv().volts[0];
      hv().volts[0] = 0;
      hv().on = 0;
    } else {
      hv().volts[0] = hv().saved[0];
      hv().on = -1;
    }
    // Refused while another command holds the port (said so): the HV stays as it was.
    if (!app::Spectrometers().SetJ810HighVoltage(hv().volts[0])) {
      hv().volts[0] = voltage;
      hv().saved[0] = saved;
      hv().on = on;
    }
  }
  UpdateSpectrometerPanel();
}

void InstrumentPanel::CommandRegHT_Click() {
  if (zel450Family()) {
    const spectro::DekSetPresence dek = app::Spectrometers().detectorSets();
    if (dek.Dek450OnSet1) {
      const bool switchOn = !dekControl().AutoHV;
      bool set2Restored = false;
      if (switchOn) {
        if (!hv().on) {
          hv().on = -1;
          if (dek.Dek250OnSet2) {
            hv().volts[1] = hv().saved[1];
            set2Restored = true;
          }
        }
        hv().protectionActive[0] = 0;
      }
      applyDetector(0, 1, switchOn ? -1 : 0, 0, 0, 0, set2Restored ? 1 : 0);
    } else if (dek.Dek250OnSet1) {
      const bool switchOn = !dekControl().Set1AutoHV;
      const bool restored = switchOn && ResumeForRegulation(0);
      applyDetector(0, 1, switchOn ? -1 : 0, 1, 0, 0, restored ? 1 : 0);
    }
    UpdateSpectrometerPanel();
  }
  if (spectro::gZel250Connected) {
    if (hv().adaptorAutoHV) {
      setAdaptorAutoHV(*adaptor_, false);
    } else if (emissionSlitClosed()) {
      warnSlitClosed();
    } else {
      if (!hv().on) {
        hv().volts[0] = hv().saved[0];
        hv().on = -1;
      }
      hv().protectionActive[0] = 0;
      applyAdaptor(*adaptor_, 1, 1);
      setAdaptorAutoHV(*adaptor_, true);
    }
    UpdateSpectrometerPanel();
  }
}

void InstrumentPanel::CommandRegHT2_Click() {
  if (!core::gZel450Installed) return;
  if (app::Spectrometers().detectorSets().Dek250OnSet2) {
    const bool switchOn = !dekControl().Set2AutoHV;
    const bool restored = switchOn && ResumeForRegulation(1);
    applyDetector(0, 0, 0, restored ? 1 : 0, 1, switchOn ? -1 : 0, 1);
  }
  UpdateSpectrometerPanel();
}

void InstrumentPanel::Commandshutter_Click() {
  if (dekControl().ShutterClosed) {
    std::int16_t wait = 0;
    app::Spectrometers().OpenZel450Shutter(wait);
  } else {
    app::Spectrometers().CloseZel450Shutter();
  }
  UpdateSpectrometerPanel();
}

void DeviceButtonClick() {
  auto& drivers = app::Spectrometers();
  // A link that is down is started first, never under a run: the start sets the instrument up.
  platform::Board& board = drivers.board();
  if (core::gZel250Installed) {
    if (!spectro::gZel250Connected)
      StartInstrumentOutsideRuns(board, "connecting the spectrometer",
                                 [&drivers] { drivers.InitZel250(); });
    if (spectro::gZel250Connected) {
      // The adaptor the main window's panel drives; the program always has that panel.
      if (InstrumentPanel* panel = InstrumentPanel::current()) {
        applyAdaptor(panel->detectorAdaptor(), 1, 1);
      }
      spectro::OpenPanel(drivers, &spectro::SpectrometerPanels::ctrlZel250);
    }
  }
  if (core::gJ810Installed) {
    if (!drivers.j810Connected())
      StartInstrumentOutsideRuns(board, "connecting the spectrometer",
                                 [&drivers] { drivers.InitJ810(); });
    if (drivers.j810Connected())
      spectro::OpenPanel(drivers, &spectro::SpectrometerPanels::ctrlJ810);
  }
  if (zel450Family()) spectro::OpenPanel(drivers, &spectro::SpectrometerPanels::ctrlZel450);
  if (core::gOrvexInstalled) {
    auto& diodeArray = diodearray::DiodeArray();
    if (!diodearray::gOrvexConnected)
      StartInstrumentOutsideRuns(board, "connecting the diode array",
                                 [&diodeArray] { diodeArray.InitDiodeArray(); });
    if (diodearray::gOrvexConnected) diodeArray.ShowCtrlDAD();
  }
  if (core::gConductimeterInstalled) cond::ShowSetupcond();
}

void DeviceButtonMouseDown(Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (held == Qt::ShiftModifier)
    spectro::OpenPanel(app::Spectrometers(), &spectro::SpectrometerPanels::testDevice);
}

}  // namespace app
