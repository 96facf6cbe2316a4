/*
 * Lets the user connect to the potentiostat, choose its channel and load its firmware, and shows
 * the outcome in coloured labels. The handlers that talk to the device follow one pattern: buttons
 * off, the call, the labels brought up to date, buttons on again. Switching the buttons on must
 * follow the call, because the firmware button depends on the connection state found at that
 * moment. Address and channel go straight into the shared settings, so closing the panel has
 * nothing left to apply or undo.
 */
#include "cond/ui/conductimeter_connection_panel.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <array>
#include <cstring>

#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "cond/ptx2lib_link.h"
#include "core/ui/widget_names.h"
#include "platform/text_codec.h"

namespace cond {

namespace {

const QColor kOrange(255, 192, 128);
const QColor kGreen(192, 255, 192);
const QColor kRed(255, 0, 0);
const QColor kGrey(192, 192, 192);
const QColor kLightGrey(224, 224, 224);

using core::Named;

// A QLabel leaves its background to its parent unless autoFillBackground is set; with it, the
// palette's Window colour fills the label.
void Show(QLabel* label, const QString& text, const QColor& background) {
  label->setText(text);
  label->setAutoFillBackground(true);
  QPalette p = label->palette();
  p.setColor(QPalette::Window, background);
  label->setPalette(p);
}

}  // namespace

Setupcond::Setupcond(const core::Installation& installed, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Setupcond"));
  setWindowTitle(QStringLiteral("QTR-200 Control"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  auto* grid = new QGridLayout(this);
  Labeldll = Named(new QLabel(this), "Labeldll");
  Label1 = Named(new QLabel(QStringLiteral("IP adress"), this), "Label1");
  Textipadress = Named(new QLineEdit(QString::fromLatin1(kDefaultAddress), this), "Textipadress");
  Textipadress->setAlignment(Qt::AlignCenter);
  Label2 = Named(new QLabel(QStringLiteral("Channel"), this), "Label2");
  Textchannel = Named(new QLineEdit(this), "Textchannel");
  // The channel changes through the two arrows alone, which keep it within their bounds; typed
  // text would need a check of its own.
  Textchannel->setReadOnly(true);
  Textchannel->setMaxLength(2);
  Textchannel->setAlignment(Qt::AlignCenter);
  chup = Named(new QToolButton(this), "chup");
  chup->setArrowType(Qt::UpArrow);
  chdown = Named(new QToolButton(this), "chdown");
  chdown->setArrowType(Qt::DownArrow);
  bconnect = Named(new QPushButton(QStringLiteral("Connect"), this), "bconnect");
  Command3 = Named(new QPushButton(QStringLiteral("Disconnect"), this), "Command3");
  bloadf = Named(new QPushButton(QStringLiteral("Load Firmware"), this), "bloadf");
  bloadf->setEnabled(false);  // a firmware load needs a link
  Command1 = Named(new QPushButton(QStringLiteral("OK"), this), "Command1");
  Labelconnect = Named(new QLabel(this), "Labelconnect");
  Labelloaded = Named(new QLabel(this), "Labelloaded");
  for (QLabel* l : {Labeldll, Labelconnect, Labelloaded}) l->setAlignment(Qt::AlignCenter);

  grid->addWidget(Labeldll, 0, 0, 1, 3);
  grid->addWidget(Label1, 1, 0);
  grid->addWidget(Textipadress, 1, 1, 1, 2);
  grid->addWidget(Label2, 2, 0);
  grid->addWidget(Textchannel, 2, 1);
  auto* arrows = new QVBoxLayout;
  arrows->addWidget(chup);
  arrows->addWidget(chdown);
  grid->addLayout(arrows, 2, 2);
  grid->addWidget(bconnect, 3, 0);
  grid->addWidget(Command3, 3, 1);
  grid->addWidget(bloadf, 3, 2);
  grid->addWidget(Labelconnect, 4, 0, 1, 3);
  grid->addWidget(Labelloaded, 5, 0, 1, 3);
  grid->addWidget(Command1, 6, 1);

  connect(bconnect, &QPushButton::clicked, this, &Setupcond::bconnect_Click);
  connect(Command3, &QPushButton::clicked, this, &Setupcond::Command3_Click);
  connect(bloadf, &QPushButton::clicked, this, &Setupcond::LoadPotentiostatFirmware);
  connect(chup, &QToolButton::clicked, this, &Setupcond::chup_Click);
  connect(chdown, &QToolButton::clicked, this, &Setupcond::chdown_Click);
  connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

  // Comes last, since it writes to the labels, boxes and buttons created above.
  Form_Load(installed);
}

void Setupcond::Form_Load(const core::Installation& installed) {
  Show(Labeldll, QString(), kLightGrey);
  std::array<char, 16> version{};  // 15 characters and room for the end
  std::uint8_t length = 15;
  if (GetLibVersion(version.data(), &length)) {
    // The search for the end stops at 15 characters, so a version text that fills the whole length
    // without a terminator is still read within the array.
    const std::string text(version.data(), strnlen(version.data(), 15));
    Labeldll->setText(QStringLiteral("Library ") + platform::FromCp1252(text));
    // State 0 means that no connection stands and none has failed: a live link (1) is left alone
    // when the panel opens again, and after a failure (2) the user must press Connect.
    if (installed.conductimeter && gConductimeterConnected == 0) {
      LoadConductimetrySettings();
      EnableConnectionButtons(false);
      Show(Labelconnect, QStringLiteral("Connecting"), kOrange);
      Show(Labelloaded, QStringLiteral("----"), kGrey);
      ConnectPotentiostat();
      // The firmware load switches the buttons on again by itself; the call below is still needed
      // for the case where the connection failed and no load took place.
      if (gConductimeterConnected == 1) LoadPotentiostatFirmware();
      EnableConnectionButtons(true);
    }
  } else {
    Show(Labeldll, QStringLiteral("Library error"), kRed);
  }
  // Runs on each path, so that "Connecting" gives way to the outcome and the boxes show the stored
  // address and channel.
  ShowConnectionState();
}

void Setupcond::ShowConnectionState() {
  const ConductimetrySettings& s = gConductimetrySettings;
  Textipadress->setText(platform::FromCp1252(s.IP));
  Textchannel->setText(QString::number(s.Channel));
  switch (gConductimeterConnected) {
    case 1:
      Show(Labelconnect, QStringLiteral("Connection OK"), kGreen);
      break;
    case 2:
      Show(Labelconnect, QStringLiteral("Connection failure"), kRed);
      break;
    default:
      Show(Labelconnect, QStringLiteral("Disconnected"), kOrange);
      break;
  }
  switch (gConductimeterChannelState) {
    case 1:
      Show(Labelloaded, QStringLiteral("Channel Ready"), kGreen);
      break;
    case 2:
      Show(Labelloaded, QStringLiteral("Channel failure"), kRed);
      break;
    default:
      Show(Labelloaded, QStringLiteral("----"), kGrey);
      break;
  }
}

void Setupcond::EnableConnectionButtons(bool enabled) {
  bconnect->setEnabled(enabled);
  Command3->setEnabled(enabled);
  Command1->setEnabled(enabled);
  // Reads the state at the time of the call: enabling the buttons before a connection attempt has
  // ended would leave this one set for the old state.
  bloadf->setEnabled(enabled && gConductimeterConnected == 1);
}

void Setupcond::LoadPotentiostatFirmware() {
  EnableConnectionButtons(false);
  Show(Labelloaded, QStringLiteral("Loading firmware"), kOrange);
  // One flag per channel, counted from 0: channel 3 gives 0 0 0 1 0 0 0 0. A channel of 8 or more
  // sets no flag, which keeps the write inside the array.
  std::array<std::uint8_t, 8> selection{};
  const std::uint8_t channel = gConductimetrySettings.Channel;
  if (channel < selection.size()) selection[channel] = 1;
  std::array<std::int32_t, 8> results{};
  const std::int32_t r = Ptx2_LoadFirmware(selection.data(), results.data(), 8, 1, 1);
  // The call's own answer alone decides the channel state; the results per channel are not looked
  // at.
  gConductimeterChannelState = r == 0 ? 1 : 2;
  ShowConnectionState();
  EnableConnectionButtons(true);
}

void Setupcond::bconnect_Click() {
  EnableConnectionButtons(false);
  // An existing link is dropped before the address is replaced, so the old connection ends before
  // the new one is tried.
  if (gConductimeterConnected == 1) DisconnectPotentiostat();
  gConductimetrySettings.IP = platform::ToCp1252(Textipadress->text().trimmed());
  // Four one-digit numbers with three dots make 7 characters, the shortest dotted address.
  // Anything shorter is stored but not tried, and the labels then show the state as it stands.
  if (gConductimetrySettings.IP.size() >= 7) {
    Show(Labelconnect, QStringLiteral("Connecting"), kOrange);
    Show(Labelloaded, QStringLiteral("----"), kGrey);
    ConnectPotentiostat();
  }
  ShowConnectionState();
  EnableConnectionButtons(true);
}

void Setupcond::Command3_Click() {
  EnableConnectionButtons(false);
  DisconnectPotentiostat();
  gConductimeterChannelState = 0;
  // The labels are set directly rather than through ShowConnectionState, which would overwrite an
  // address typed but not yet connected with the stored one.
  Show(Labelconnect, QStringLiteral("Disconnected"), kOrange);
  Show(Labelloaded, QStringLiteral("----"), kGrey);
  EnableConnectionButtons(true);
}

void Setupcond::chup_Click() {
  std::uint8_t& c = gConductimetrySettings.Channel;
  // 6 becomes 7 and 7 stays, so the arrows end at the last of the eight channels that the firmware
  // load can select.
  if (c <= 6) ++c;
  Textchannel->setText(QString::number(c));
}

void Setupcond::chdown_Click() {
  std::uint8_t& c = gConductimetrySettings.Channel;
  // The channel is unsigned: without the test, a step down from 0 would wrap round to 255.
  if (c > 0) --c;
  Textchannel->setText(QString::number(c));
}

void ShowSetupcondDialog(const core::Installation& installed) {
  Setupcond panel(installed, QApplication::activeWindow());
  panel.exec();
}

}  // namespace cond
