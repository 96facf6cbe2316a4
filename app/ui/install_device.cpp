#include "app/ui/install_device.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/instrument_bench.h"
#include "app/settings_catalogue.h"
#include "app/ui/device_menus.h"
#include "app/ui/main_window.h"
#include "chart/chart_state.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/wait_cursor.h"
#include "daq/board_detection.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "diodearray/diode_array_services.h"
#include "diodearray/diodearray_state.h"
#include "graph/ui/main_window_link.h"
#include "platform/acquisition_right.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "platform/msgbox.h"
#include "scankin/scankin_settings_file.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_settings_file.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "titrator/titrator_startup.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace app {
namespace {

constexpr const char* kBoxCaptions[kDeviceBoxCount] = {
    "ZEL-450",
    "ZEL-250",
    "J-810 ( serial acquisition )",
    "J-810 ( analog acquisition )",
    "ORVEX diode array",
    "External device",
    "ZEL-200/M",
    "Conductimeter",
};

QGroupBox* makeFrame(QWidget* parent, const char* name, const char* caption) {
  auto* frame = new QGroupBox(QString::fromLatin1(caption), parent);
  frame->setObjectName(QString::fromLatin1(name));
  return frame;
}

QCheckBox* makeBox(QWidget* parent, const QString& name, const char* caption) {
  auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
  box->setObjectName(name);
  return box;
}

QComboBox* makePortList(QWidget* parent, const char* name) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  for (int i = 1; i <= kPortEntryCount; ++i) list->addItem(QStringLiteral("COM%1").arg(i));
  list->setCurrentIndex(-1);
  return list;
}

}  // namespace

InstallDevice::InstallDevice(QWidget* parent, BoardDetector detectBoard) : QDialog(parent) {
  setObjectName(QStringLiteral("InstallDevice"));
  setWindowTitle(QStringLiteral(" Device Installation"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);

  Frame1 = makeFrame(this, "Frame1", "Acquisition device");
  auto* devices = new QVBoxLayout(Frame1);
  for (int i = 0; i < kDeviceBoxCount; ++i) {
    optdev[i] = makeBox(Frame1, QStringLiteral("optdev_%1").arg(i), kBoxCaptions[i]);
    devices->addWidget(optdev[i]);
    connect(optdev[i], &QCheckBox::clicked, this, [this, i] { optdev_Click(i); });
  }

  frameparam = makeFrame(this, "frameparam", kSpectroFrameCaption);
  auto* spectroPort = new QHBoxLayout(frameparam);
  Labelser = new QLabel(QStringLiteral("Serial Port"), frameparam);
  Labelser->setObjectName(QStringLiteral("Labelser"));
  Combocom = makePortList(frameparam, "Combocom");
  spectroPort->addWidget(Labelser);
  spectroPort->addWidget(Combocom);

  Frame4 = makeFrame(this, "Frame4", "Stopped flow device");
  CuseSF = makeBox(Frame4, QStringLiteral("CuseSF"), " Use stopped flow");
  (new QVBoxLayout(Frame4))->addWidget(CuseSF);

  frameparamsf = makeFrame(this, "frameparamsf", "Stopped flow communication");
  Combocomsf = makePortList(frameparamsf, "Combocomsf");
  (new QVBoxLayout(frameparamsf))->addWidget(Combocomsf);

  Frameacc = makeFrame(this, "Frameacc", "Accessories");
  Cpelt = makeBox(Frameacc, QStringLiteral("Cpelt"), " Peltier temperature controller");
  (new QVBoxLayout(Frameacc))->addWidget(Cpelt);

  frame2 = makeFrame(this, "frame2", "Acquisition Board");
  Label1 = new QLabel(QString::fromLatin1(kBoardDriversText), frame2);
  Label1->setObjectName(QStringLiteral("Label1"));
  (new QVBoxLayout(frame2))->addWidget(Label1);

  OK = new QPushButton(QStringLiteral("&OK"), this);
  OK->setObjectName(QStringLiteral("OK"));
  OK->setDefault(true);
  Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  Cancel->setObjectName(QStringLiteral("Cancel"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(Frame1, 0, 0, 4, 1);
  grid->addWidget(frameparam, 0, 1);
  grid->addWidget(Frame4, 1, 1);
  grid->addWidget(frameparamsf, 2, 1);
  grid->addWidget(Frameacc, 3, 1);
  grid->addWidget(frame2, 4, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  grid->addLayout(buttons, 5, 0, 1, 2);

  connect(CuseSF, &QCheckBox::clicked, this, &InstallDevice::CuseSF_Click);
  connect(Combocom, &QComboBox::activated, this, [this](int index) {
    SpectroPortChosen(form_, index);
    showForm();
  });
  connect(Combocomsf, &QComboBox::activated, this, [this](int index) {
    StoppedFlowPortChosen(form_, index);
    showForm();
  });
  // The Peltier box has no rule of its own; the form only follows it.
  connect(Cpelt, &QCheckBox::clicked, this, [this](bool ticked) { form_.Cpelt = ticked; });
  connect(OK, &QPushButton::clicked, this, &InstallDevice::OK_Click);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);  // Esc too

  Form_Load(detectBoard ? detectBoard
                        : BoardDetector([] { return daq::DetectBoard(platform::BoardInUse()); }));
  setFixedSize(sizeHint());
}

void InstallDevice::Form_Load(const BoardDetector& detectBoard) {
  OpenInstallDeviceForm(form_, detectBoard(), ucn::gUcnPortNumber);
  showForm();
}

void InstallDevice::showForm() {
  for (int i = 0; i < kDeviceBoxCount; ++i) {
    QSignalBlocker block(optdev[i]);
    optdev[i]->setChecked(form_.optdev[static_cast<std::size_t>(i)]);
  }
  {
    QSignalBlocker block(Cpelt);
    Cpelt->setChecked(form_.Cpelt);
  }
  Cpelt->setEnabled(form_.CpeltEnabled);
  {
    QSignalBlocker block(CuseSF);
    CuseSF->setChecked(form_.CuseSF);
  }
  {
    QSignalBlocker block(Combocom);
    Combocom->setCurrentIndex(form_.CombocomIndex);
  }
  frameparam->setEnabled(form_.frameparamEnabled);
  frameparam->setTitle(QString::fromLatin1(form_.frameparamCaption.c_str()));
  {
    QSignalBlocker block(Combocomsf);
    Combocomsf->setCurrentIndex(form_.CombocomsfIndex);
  }
  frameparamsf->setEnabled(form_.frameparamsfEnabled);
  Label1->setText(QString::fromLatin1(form_.Label1.c_str()));
}

void InstallDevice::optdev_Click(int index) {
  form_.optdev[static_cast<std::size_t>(index)] = optdev[index]->isChecked();
  DeviceBoxClicked(form_, index);
  showForm();
}

void InstallDevice::CuseSF_Click() {
  form_.CuseSF = CuseSF->isChecked();
  StoppedFlowBoxClicked(form_);
  showForm();
}

void InstallDevice::OK_Click() {
  if (const auto refusal = CheckInstallChoice(form_)) {
    platform::MsgBox(refusal->text, platform::MsgButtons::Ok, platform::MsgIcon::None,
                     refusal->title);
    return;
  }
  // The choice resets the board and starts the instruments anew: refused while a run acquires.
  if (!mayChangeDevices()) return;
  // The board's pulse generator sets the monochromators' directions, and their drive may start
  // anew (its readiness cleared): asked during a move it waits until the move ends, and a run that
  // has the monochromators claimed refuses it with the mover's message.
  // Clicked again while it waits, or Cancel meanwhile: applied once, or not at all.
  if (okWaits_) return;
  okWaits_ = true;
  spectro::WhenMonochromatorsStill(app::Spectrometers().findings().motion(), this, [this] {
    okWaits_ = false;
    if (!closed_) applyChoice();
  });
}

void InstallDevice::done(int result) {
  closed_ = true;
  QDialog::done(result);
}

platform::AcquisitionHold InstallDevice::takeBoardOutsideRuns() {
  daq::AcquisitionRight& right = platform::BoardInUse().acquisitionRight();
  return platform::TakeOutsideRuns(right, "changing the installed devices", " Error");
}

bool InstallDevice::mayChangeDevices() {
  return static_cast<bool>(takeBoardOutsideRuns());
}

void InstallDevice::applyChoice() {
  // Asked again: the wait for a move let events run, and a run may have started meanwhile. Held
  // from the board's reset to the end of the instruments' starts, whose waits let events run: no
  // run starts on a board half set up.
  platform::AcquisitionHold outsideRuns = takeBoardOutsideRuns();
  if (!outsideRuns) return;
  spectro::DriverRecord& found = app::Spectrometers().findings();
  // Held as a move from the board's reset to the end of the instruments' starts, whose waits let
  // events run: nothing moves the monochromators inside them. Refused, nothing is applied and the
  // dialog stays open.
  std::optional<spectro::MonochromatorMotion::Move> drive = found.beginMove();
  if (!drive) return;

  // The new mask; every instrument link counts as down until it is opened again.
  const InstallChoice choice = ChoiceFromForm(form_);
  core::SetInstalledDevices(choice.devices);
  core::gUseBoard = choice.useBoard;
  diodearray::gOrvexConnected = 0;
  spectro::gZel250Connected = 0;
  app::Spectrometers().findings().j810Connected() = 0;

  spectro::gScanSettings.ComNumber = form_.SpectroPort;
  ucn::gUcnPortNumber = form_.SFPort;
  ucn::SaveUcnPaths();
  WriteInstalledDevices();

  core::SetWaitCursor(true);
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  if (startMDI* main = startMDI::instance()) UpdateDeviceMenus(main->area(), main);

  if (choice.devices != form_.PreviousDevices)
    initialiseNewDevices(choice.devices, drive, outsideRuns);
  drive.reset();
  outsideRuns.release();

  spectro::WriteSpectrometerOffsets();
  core::SetWaitCursor(false);
  accept();
}

void InstallDevice::initialiseNewDevices(std::int32_t devices,
                                         std::optional<spectro::MonochromatorMotion::Move>& drive,
                                         platform::AcquisitionHold& outsideRuns) {
  if (const auto question = CalibrationResetQuestion(devices)) {
    const auto answer = platform::MsgBox(*question, platform::MsgButtons::YesNo,
                                         platform::MsgIcon::Question, "Spectrometer installation");
    if (answer == platform::MsgResult::Yes) spectro::gCalibrationOffset = {0, 0};
  }

  auto& drivers = app::Spectrometers();
  if (core::gZel250Installed) {
    drivers.ReadZel250Modes();
    drivers.InitZel250();
  }
  if (core::gJ810Installed) {
    drivers.ReadJ810Settings(core::gBoardPresent != 0);
    drivers.InitJ810();
  }
  const bool zel450Family = core::gZel450Installed || core::gZel200Installed;
  if (zel450Family) {
    scankin::ReadGlobalModeSettings();
    if (core::gZel450Installed) {
      drivers.InitZel450();
    } else {
      drivers.InitZel200();
    }
    core::SetWaitCursor(false);
  }
  // The Peltier's set-point goes out on the board's lines while the board is still held: the
  // ZEL-450's set-up panel lets go of it, and a run may start inside that panel.
  if (core::gPeltierInstalled) {
    InstalledPeltierOutputs outputs(platform::BoardInUse());
    titrator::ResetPeltier(outputs);
  }
  // Started: what the set-up panels do goes through the mover as any panel's.
  drive.reset();
  if (zel450Family) {
    // Its automatic motor-speed measurement holds the board as a run does.
    outsideRuns.release();
    spectro::gZel450AutoInit = -1;
    spectro::OpenPanel(app::Spectrometers(), &spectro::SpectrometerPanels::configZel450);
  }
  if (core::gOrvexInstalled) {
    diodearray::DiodeArray().StartDiodeArray();
    core::SetWaitCursor(false);
    diodearray::DiodeArray().ShowConfigDAD();
  }
  if (core::gExternalDeviceInstalled) ReadChannelModes();

  daq::ScopeSettings& scope = daq::gScopeSettings;
  chart::ChartSettings& chart = chart::gChartSettings;
  if (!core::gJ810Installed) {
    scope.Mode1 = scope.Mode2 = 0;
    chart.Mode1 = chart.Mode2 = 0;
  }
  spectro::gScanSettings.Mode = 0;
  scope.ChannelCount = 1;
  scope.Ch[1] = 1;
  scope.ChCount = 1;
  chart.ChannelsCount = 1;
  chart.Ch[1] = 1;
  chart.ChCount = 1;

  if (startMDI* main = startMDI::instance()) {
    if (core::gBoardPresent) {
      main->active_VM();
    } else {
      main->inactive_VM();
    }
    main->followMeters();
  }
  UpdateDeviceButton(MainArea());
  spectro::UpdateWaveLengths(app::Spectrometers());
}

}  // namespace app
