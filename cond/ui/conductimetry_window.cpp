/*
 * Edits the settings of a conductimetry measurement, either kinetics or an impedance spectrum, and
 * starts or stops the spectrum in the graph window that opened the dialog. Opening fills the boxes
 * from the shared settings; the texts are later gathered into an input record, checked, and stored
 * only when the check passes. The two kinds of measurement leave by different doors: Get Spectrum
 * stores the spectrum's inputs and keeps the dialog open, while OK stores the kinetics inputs and
 * closes it. The choice of mode is written to the settings at once, without waiting for either.
 */
#include "cond/ui/conductimetry_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "cond/ptx2lib_link.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/widget_names.h"
#include "daq/daq_state.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "graph/window_events.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/screen_fit.h"

namespace cond {

namespace {

// The item's position, not its label, is matched with the stored bandwidth: a stored 0 selects "1
// (high stability)" and a stored 6 selects "7". Reordering the texts would change what the
// settings mean.
const char* const kBandwidths[] = {"1 (high stability)", "2", "3", "4",
                                   "5 (medium speed)",   "6", "7"};

using core::Named;

QLineEdit* Box(QWidget* parent, const char* name, int maxLength) {
  auto* e = Named(new QLineEdit(parent), name);
  e->setMaxLength(maxLength);
  return e;
}

// A count takes digits only: a decimal mark (with the decimals typed after it) or a blank is
// refused with a beep, rather than a typed "4,6" rounded to 5 or "1 9" read as 19.
QLineEdit* CountBox(QWidget* parent, const char* name, int maxLength) {
  QLineEdit* e = Box(parent, name, maxLength);
  platform::InstallKeyFilter(e, "");
  return e;
}

QString Text(float v) {
  return platform::FromCp1252(core::ShownNumber(v));
}

// A number box's text with its decimal mark, typed "," or ".", written ".".
std::string Bytes(const QLineEdit* e) {
  return core::WithDotMark(platform::ToCp1252(e->text()));
}

void Select(QComboBox* list, int item) {
  // A stored value without an item leaves the list with no selection (-1) rather than a wrong one.
  list->setCurrentIndex(item >= 0 && item < list->count() ? item : -1);
}

void HideStatus() {
  emit graph::WindowSignals().statusMessageHidden();
}

}  // namespace

condspectrum::condspectrum(QWidget* parent, graph::GraphWindow* caller)
    : QDialog(parent), caller_(caller) {
  setObjectName(QStringLiteral("condspectrum"));
  setWindowTitle(QStringLiteral(" Conductimetry measurement"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  auto* top = new QVBoxLayout(this);

  Frame3 = Named(new QGroupBox(QStringLiteral("Measurement"), this), "Frame3");
  auto* options = new QVBoxLayout(Frame3);
  Optionki = Named(new QRadioButton(QStringLiteral("Kinetics"), Frame3), "Optionki");
  Optionsp = Named(new QRadioButton(QStringLiteral("Impedance Spectrum"), Frame3), "Optionsp");
  options->addWidget(Optionki);
  options->addWidget(Optionsp);
  top->addWidget(Frame3);

  // Kinetics.
  Frame2 = Named(new QGroupBox(QStringLiteral("Kinetics"), this), "Frame2");
  auto* k = new QFormLayout(Frame2);
  Textksinfreq = Box(Frame2, "Textksinfreq", 6);
  TextksinAmp = Box(Frame2, "TextksinAmp", 8);
  Textkrepeat = CountBox(Frame2, "Textkrepeat", 4);
  Textkfft = CountBox(Frame2, "Textkfft", 4);
  ffdown = Named(new QToolButton(Frame2), "ffdown");
  ffdown->setArrowType(Qt::DownArrow);
  ffup = Named(new QToolButton(Frame2), "ffup");
  ffup->setArrowType(Qt::UpArrow);
  auto* fft = new QHBoxLayout;
  fft->addWidget(Textkfft);
  fft->addWidget(ffdown);
  fft->addWidget(ffup);
  Checkknsc =
      Named(new QCheckBox(QStringLiteral("Non stationary correction"), Frame2), "Checkknsc");
  Listkirange = Named(new QComboBox(Frame2), "Listkirange");
  Listkbandwidth = Named(new QComboBox(Frame2), "Listkbandwidth");
  Frameadki = Named(new QGroupBox(QStringLiteral("Advanced"), Frame2), "Frameadki");
  auto* adk = new QFormLayout(Frameadki);
  // 32767 is QLineEdit's own default limit, so this box is in effect unlimited, unlike the short
  // number boxes.
  Textkdc = Box(Frameadki, "Textkdc", 32767);
  Checkkvsoc = Named(new QCheckBox(QStringLiteral("Vs OC"), Frameadki), "Checkkvsoc");
  adk->addRow(QStringLiteral("Set DC potential (V)"), Textkdc);
  adk->addRow(Checkkvsoc);
  Frame4 = Named(new QGroupBox(Frame2), "Frame4");
  auto* scm = new QHBoxLayout(Frame4);
  Checkkscm = Named(new QCheckBox(QStringLiteral("display in S/cm"), Frame4), "Checkkscm");
  Textkscm = CountBox(Frame4, "Textkscm", 3);
  scm->addWidget(Checkkscm);
  scm->addWidget(new QLabel(QStringLiteral("k="), Frame4));
  scm->addWidget(Textkscm);
  scm->addWidget(new QLabel(QStringLiteral("cm-1"), Frame4));
  k->addRow(QStringLiteral("Sinus Frequency (Hz)"), Textksinfreq);
  k->addRow(QStringLiteral("Sinus Amplitude (mV)"), TextksinAmp);
  k->addRow(QStringLiteral("Repeat"), Textkrepeat);
  k->addRow(QStringLiteral("Number of FFT points"), fft);
  k->addRow(Checkknsc);
  k->addRow(QStringLiteral("With I Range"), Listkirange);
  k->addRow(QStringLiteral("Bandwidth"), Listkbandwidth);
  k->addRow(Frameadki);
  k->addRow(Frame4);
  top->addWidget(Frame2);

  // Impedance spectrum.
  Frame1 = Named(new QGroupBox(QStringLiteral("Impedance spectrum"), this), "Frame1");
  auto* z = new QFormLayout(Frame1);
  Textinitfreq = Box(Frame1, "Textinitfreq", 6);
  Textfinfreq = Box(Frame1, "Textfinfreq", 6);
  Checkloglin = Named(new QCheckBox(QStringLiteral("Linear spacing"), Frame1), "Checkloglin");
  Textnbpoints = CountBox(Frame1, "Textnbpoints", 4);
  Textamplitude = Box(Frame1, "Textamplitude", 8);
  Textaverage = CountBox(Frame1, "Textaverage", 4);
  ListIrange = Named(new QComboBox(Frame1), "ListIrange");
  Listbandwidth = Named(new QComboBox(Frame1), "Listbandwidth");
  Frameadsp = Named(new QGroupBox(QStringLiteral("Advanced"), Frame1), "Frameadsp");
  auto* ads = new QFormLayout(Frameadsp);
  Textsetewe = Box(Frameadsp, "Textsetewe", 32767);
  Textte = Box(Frameadsp, "Textte", 32767);
  Checkvsoc = Named(new QCheckBox(QStringLiteral("Vs OC"), Frameadsp), "Checkvsoc");
  ads->addRow(QStringLiteral("Set Eve (V)"), Textsetewe);
  ads->addRow(QStringLiteral("for Te (s)"), Textte);
  ads->addRow(Checkvsoc);
  Commandstart = Named(new QPushButton(QStringLiteral("Get Spectrum"), Frame1), "Commandstart");
  Commandstopsp = Named(new QPushButton(QStringLiteral("STOP"), Frame1), "Commandstopsp");
  z->addRow(QStringLiteral("Initial Frequency (Hz)"), Textinitfreq);
  z->addRow(QStringLiteral("Final Frequency (Hz)"), Textfinfreq);
  z->addRow(Checkloglin);
  z->addRow(QStringLiteral("Number of points"), Textnbpoints);
  z->addRow(QStringLiteral("Amplitude (mV)"), Textamplitude);
  z->addRow(QStringLiteral("Average Na"), Textaverage);
  z->addRow(QStringLiteral("With I Range"), ListIrange);
  z->addRow(QStringLiteral("Bandwidth"), Listbandwidth);
  z->addRow(Frameadsp);
  z->addRow(Commandstart, Commandstopsp);
  top->addWidget(Frame1);

  Commandok = Named(new QPushButton(QStringLiteral("OK"), this), "Commandok");
  top->addWidget(Commandok);
  // The message button and its label are not for the user: they stay out of sight.
  Command1 = Named(new QPushButton(QStringLiteral("mess"), this), "Command1");
  Labelmess = Named(new QLabel(QStringLiteral("message"), this), "Labelmess");
  Command1->hide();
  Labelmess->hide();
  // The dialog is as large as the frame it shows, in either mode and at any font, and scrolls it
  // on a screen too small for it.
  top->setSizeConstraint(QLayout::SetFixedSize);
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);
  // Set again on layout(), fetched anew because the call above puts the content into a scroll
  // area; the dialog then still follows the size of the frame it shows.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // These are `clicked` signals, which setChecked does not send: code that sets an option must
  // call its handler itself, as Form_Load does.
  connect(Optionki, &QRadioButton::clicked, this, &condspectrum::Optionki_Click);
  connect(Optionsp, &QRadioButton::clicked, this, &condspectrum::Optionsp_Click);
  connect(ffup, &QToolButton::clicked, this, &condspectrum::ffup_Click);
  connect(ffdown, &QToolButton::clicked, this, &condspectrum::ffdown_Click);
  connect(Commandstart, &QPushButton::clicked, this, &condspectrum::Commandstart_Click);
  connect(Commandstopsp, &QPushButton::clicked, this, &condspectrum::Commandstopsp_Click);
  connect(Commandok, &QPushButton::clicked, this, &condspectrum::Commandok_Click);
  connect(Command1, &QPushButton::clicked, this, &condspectrum::Command1_Click);

  // Must come after the widgets and their layout exist, since it fills the boxes and then shows
  // one frame and hides the other.
  Form_Load();
}

void condspectrum::Form_Load() {
  ConductimetrySettings& s = gConductimetrySettings;
  // The impedance spectrum.
  Textinitfreq->setText(Text(s.ZpotInitFreq));
  Textfinfreq->setText(Text(s.ZpotFinalFreq));
  Checkloglin->setChecked(s.ZpotLinearSpacing != 0);
  Textnbpoints->setText(QString::number(s.Zpotnbpoints));
  Textamplitude->setText(Text(s.ZpotAmplitude));
  Textaverage->setText(QString::number(s.ZpotAverage));
  // The potential and its duration start from fixed texts at each opening, not from the settings,
  // and the Vs OC box starts unchecked; values typed here earlier do not come back.
  Textsetewe->setText(QStringLiteral("0.0"));
  Textte->setText(QStringLiteral("1.00000"));
  // Codes are added from 0 up, so the item's position equals the range code.
  for (int code = 0; code <= 10; ++code)
    ListIrange->addItem(platform::FromCp1252(CurrentRangeName(code)));
  // The list ends at code 10, so a stored 12 would show as an empty selection; it is turned into 0
  // in the settings themselves, not just on the screen.
  if (s.ZpotIrange == 12) s.ZpotIrange = 0;
  Select(ListIrange, s.ZpotIrange);
  for (const char* b : kBandwidths) Listbandwidth->addItem(QString::fromLatin1(b));
  Select(Listbandwidth, s.ZpotBandwidth);

  // The Vorlex kinetics.
  Textksinfreq->setText(Text(s.VorlexSinFreq));
  TextksinAmp->setText(Text(s.VorlexSinAmplitude));
  Textkrepeat->setText(QString::number(s.Vorlexrepeat));
  // The number of points is held as a power of two: an exponent of 10 shows as 1024. The arrows
  // step this exponent, so it must be set here before they are used.
  FftExponent = FftExponentFor(s.VorlexFFT);
  Textkfft->setText(QString::number(1 << FftExponent));
  Textkdc->setText(QStringLiteral("0.0"));

  // The Vorlex kinetics' current range, bandwidth and display.
  Checkknsc->setChecked(s.VorlexNSC != 0);
  // This list starts at code 1, so positions run one behind the codes: a stored 3 selects item 2.
  // A stored 0 gives -1 and shows nothing selected.
  for (int code = 1; code <= 10; ++code)
    Listkirange->addItem(platform::FromCp1252(CurrentRangeName(code)));
  Select(Listkirange, s.VorlexIrange - 1);
  for (const char* b : kBandwidths) Listkbandwidth->addItem(QString::fromLatin1(b));
  Select(Listkbandwidth, s.Vorlexbandwidth);
  Textkscm->setText(QString::number(s.scm_k));
  Checkkscm->setChecked(s.scm_display != 0);

  // Above the other windows.
  core::SetWindowTopmost(true, this);

  // The page of the stored mode.
  if (s.KineticsMode) {
    Optionki->setChecked(true);
    Optionki_Click();
  } else {
    Optionsp->setChecked(true);
    Optionsp_Click();
  }
}

// Swaps the visible frame and stores the mode straight away, so the choice remains even when the
// dialog is closed without OK.
void condspectrum::Optionki_Click() {
  Frame2->show();
  Frame1->hide();
  // The dialog takes the frame's size at once, through its scroll area.
  platform::SettleLayouts(*this);
  gConductimetrySettings.KineticsMode = 1;
}

void condspectrum::Optionsp_Click() {
  Frame1->show();
  Frame2->hide();
  platform::SettleLayouts(*this);
  gConductimetrySettings.KineticsMode = 0;
}

void condspectrum::ffup_Click() {
  // The upper bound of 12 gives 4096 points, which still fits the four characters of the box. The
  // step starts from the exponent and not from the text: with exponent 9 and a typed 100, the
  // arrow shows 1024.
  if (FftExponent < 12) ++FftExponent;
  Textkfft->setText(QString::number(1 << FftExponent));
}

void condspectrum::ffdown_Click() {
  // The lower bound of 2 gives 4 points.
  if (FftExponent > 2) --FftExponent;
  Textkfft->setText(QString::number(1 << FftExponent));
}

// Gathers the boxes as they stand, with only the decimal mark made uniform; judging the texts is
// left to CheckZpotInputs, so a caller must run that before storing the record.
ZpotInputs condspectrum::zpotInputs() const {
  ZpotInputs in;
  in.Eve = Bytes(Textsetewe);
  in.Te = Bytes(Textte);
  in.InitFreq = Bytes(Textinitfreq);
  in.FinalFreq = Bytes(Textfinfreq);
  in.NbPoints = Bytes(Textnbpoints);
  in.Amplitude = Bytes(Textamplitude);
  in.Average = Bytes(Textaverage);
  in.VsOc = Checkvsoc->isChecked();
  in.Linear = Checkloglin->isChecked();
  // Passed on as it is, so -1 reaches the check when nothing is selected, whereas the bandwidth
  // below falls back to its first item.
  in.IrangeItem = ListIrange->currentIndex();
  in.BandwidthItem = std::max(Listbandwidth->currentIndex(), 0);
  return in;
}

VorlexInputs condspectrum::vorlexInputs() const {
  VorlexInputs in;
  in.Dc = Bytes(Textkdc);
  in.SinFreq = Bytes(Textksinfreq);
  in.SinAmp = Bytes(TextksinAmp);
  in.Repeat = Bytes(Textkrepeat);
  in.Fft = Bytes(Textkfft);
  in.K = Bytes(Textkscm);
  in.VsOc = Checkkvsoc->isChecked();
  in.Nsc = Checkknsc->isChecked();
  in.ScmDisplay = Checkkscm->isChecked();
  // With nothing selected this falls back to item 0, which stands for range code 1 because the
  // kinetics list has no code 0.
  in.IrangeItem = std::max(Listkirange->currentIndex(), 0);
  in.BandwidthItem = std::max(Listkbandwidth->currentIndex(), 0);
  return in;
}

void condspectrum::Commandstart_Click() {
  // The same record is checked and then stored, so what was checked is what is kept. On a message
  // nothing is stored and the dialog stays open for a correction.
  const ZpotInputs in = zpotInputs();
  if (auto message = CheckZpotInputs(in)) {
    platform::MsgBox(*message, platform::MsgButtons::Ok);
    return;
  }
  StoreZpotInputs(in);
  // RunZpot is given no inputs, so the store has to come first. A calling window that is null or
  // of another kind gives a null cast: the inputs are then stored and no run is started.
  if (auto* caller = dynamic_cast<graph::AcquisitionWindow*>(caller_)) caller->RunZpot();
}

void condspectrum::Commandstopsp_Click() {
  if (auto* caller = dynamic_cast<graph::AcquisitionWindow*>(caller_)) caller->StopProtocol();
}

void condspectrum::Commandok_Click() {
  // OK deals with the kinetics boxes in either mode; changes to the spectrum's boxes are stored by
  // Get Spectrum alone.
  const VorlexInputs in = vorlexInputs();
  if (auto message = CheckVorlexInputs(in)) {
    platform::MsgBox(*message, platform::MsgButtons::Ok);
    return;
  }
  // A new repeat count empties the calling window's averages: asked first, once the boxes passed;
  // kept, the dialog stays open and nothing is stored.
  auto* caller = dynamic_cast<graph::AcquisitionWindow*>(caller_);
  // The order of the tests matters: the question is reached only with an acquisition window to
  // clear and a repeat count that really changes, so an unchanged count never brings it up.
  if (caller && VorlexRepeatChanges(in) && !caller->mayClearAverages()) return;
  const bool repeatChanged = StoreVorlexInputs(in);
  daq::ScopeSettings& scope = daq::gScopeSettings;
  // Accepting also sets the scope to two channels, numbers 1 and 2. The slots used start at index
  // 1; slot 0 is left as it is.
  scope.ChannelCount = 2;
  scope.Channels[1] = 1;
  scope.Channels[2] = 2;
  // Cleared after the store, so the averages start anew with the new repeat count already in the
  // settings.
  if (repeatChanged && caller) caller->clearavg();
  HideStatus();
  accept();
}

void condspectrum::Command1_Click() {
  std::array<char, 256> text{};
  // The length goes in as the room available and comes back as the length of the message; the
  // array holds one character more than is offered.
  std::uint32_t length = 255;
  Ptx2_GetMessage(gConductimetrySettings.Channel, text.data(), &length);
  // The bound keeps the copy inside the array whatever length comes back. A length of 0, which is
  // also what an unavailable library gives, clears the label.
  if (length != 0 && length <= 255) {
    Labelmess->setText(platform::FromCp1252(std::string(text.data(), length)));
  } else {
    Labelmess->clear();
  }
}

void ShowCondSpectrumDialog(graph::GraphWindow& caller) {
  // The dialog lives on the stack and exec returns once it is closed, so the pointer to the
  // calling window is held only for the length of this call.
  condspectrum window(QApplication::activeWindow(), &caller);
  window.exec();
}

}  // namespace cond
