/*
 * Offers direct control of the detector adaptor through an AdaptorLink: one group of widgets makes
 * up a configuration, and four rows each write one output. The constructor applies the stored
 * settings, preselects the lists and then raises gFactoryTestOpen, which the destructor lowers
 * again. Nothing chosen here is written to the setup records; the choices go straight to the
 * adaptor when the matching Apply is clicked.
 */
#include "spectro/ui/test_device.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/dialog_helpers.h"
#include "platform/msgbox.h"
#include "platform/ui/key_filter.h"
#include "spectro/factory_test.h"
#include "spectro/setup_records.h"
#include "spectro/spectro_state.h"

namespace spectro {
namespace {

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Keeps Enter in one of the output boxes from clicking a button, as it would with Qt's
  // auto-default buttons in a dialog.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TestDevice::TestDevice(AdaptorLink& adaptor, QWidget* parent) : QDialog(parent), adaptor_(adaptor) {
  setObjectName("TestDevice");
  setWindowTitle(" Factory Test");
  // Qt needs CustomizeWindowHint before single title bar buttons can be taken away. Without the
  // close button, the window is left through Exit or Escape.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint &
                 ~Qt::WindowMinMaxButtonsHint & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* outer = new QGroupBox("ZEL-250", this);
  auto* outerCol = new QVBoxLayout(outer);
  layout->addWidget(outer);

  auto* config = new QGroupBox("Config", outer);
  auto* grid = new QGridLayout(config);
  // The order of the items matters: applyConfig() sends list positions, not texts, so inserting or
  // moving an item changes what the adaptor receives.
  auto combo = [config](const char* name, std::initializer_list<const char*> items) {
    auto* c = new QComboBox(config);
    c->setObjectName(name);
    for (const char* item : items) c->addItem(item);
    return c;
  };
  ComboAcq = combo("ComboAcq", {"PM/Ph/Top/Ext3", "Ext1/Ext2/Top/Ext3"});
  ComboFilter = combo("ComboFilter", {"0.1 ms", "0.3 ms", "1 ms", "3 ms", "10 ms"});
  RefDiodeGain = combo("RefDiodeGain", {"1", "2", "5", "10", "20", "50", "100", "200"});
  Minus10 = new QCheckBox("-10 Volt ", config);
  Minus10->setObjectName("Minus10");
  grid->addWidget(new QLabel("Acquisition mode", config), 0, 0);
  grid->addWidget(ComboAcq, 0, 1);
  grid->addWidget(new QLabel("Filter", config), 1, 0);
  grid->addWidget(ComboFilter, 1, 1);
  grid->addWidget(Minus10, 2, 0, 1, 2);
  grid->addWidget(new QLabel("Reference diode : gain", config), 3, 0);
  grid->addWidget(RefDiodeGain, 3, 1);
  auto* command1 = makeButton("Apply", "Command1", config);
  grid->addWidget(command1, 4, 1);
  connect(command1, &QPushButton::clicked, this, [this] { applyConfig(); });
  outerCol->addWidget(config);

  auto* outputs = new QGroupBox("Adaptor Outputs", outer);
  auto* outGrid = new QGridLayout(outputs);
  const struct {
    const char* label;
    const char* box;
    const char* button;
  } rows[] = {{" HV", "Texthv", "Commandhv"},
              {"Out1 (mv)", "Out1", "Out1Btn"},
              {"Out2 (mv)", "Out2", "Out2Btn"},
              {"Out3 (mv)", "Out3", "Out3Btn"}};
  // The row number is also the channel number given to writeOutput(), with 0 for the HV and 1 to 3
  // for the auxiliary outputs. Reordering the table would redirect the writes.
  for (int channel = 0; channel < 4; ++channel) {
    auto* box = new QLineEdit("0", outputs);
    box->setObjectName(rows[channel].box);
    // The millivolts are whole numbers, as in the other whole-number boxes; the HV takes tenths.
    platform::InstallKeyFilter(box, channel == 0 ? "." : "");
    if (channel != 0) platform::InstallWholeNumberGuard(box);
    auto* button = makeButton("Apply", rows[channel].button, outputs);
    outGrid->addWidget(new QLabel(rows[channel].label, outputs), channel, 0);
    outGrid->addWidget(box, channel, 1);
    outGrid->addWidget(button, channel, 2);
    // Box and channel are captured by value since both are locals of the loop. A refused entry
    // shows the message filled in by the check, and that channel is not written.
    connect(button, &QPushButton::clicked, this, [this, box, channel] {
      std::string message;
      const auto value = FactoryTestOutputValue(channel, box->text().toStdString(), message);
      if (!value) {
        platform::MsgBox(message);
        return;
      }
      adaptor_.writeOutput(static_cast<std::int16_t>(channel), *value);
    });
  }
  outerCol->addWidget(outputs);
  auto* exit = makeButton("Exit", "CancelBtn", outer);
  outerCol->addWidget(exit);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);

  // Load: the configuration of the active window kind first, before the gate opens.
  adaptor_.applySettings(1, 0);
  ComboAcq->setCurrentIndex(1);
  const int gain = Records().adaptor.PhotodiodeGain;
  // A stored gain outside the list, such as 8 or -1, shows the first entry instead of leaving the
  // box without a selection.
  RefDiodeGain->setCurrentIndex(gain >= 0 && gain < 8 ? gain : 0);
  // Raised before the voltmeter refresh, so the refresh already runs with the flag set.
  gFactoryTestOpen = -1;
  adaptor_.refreshVoltmeter();
  setFixedSize(sizeHint());
  core::SetWindowTopmost(true, this);
}

// Lowering the flag here covers every way the window can close, since ShowTestDevice destroys it
// as soon as exec() returns.
TestDevice::~TestDevice() {
  gFactoryTestOpen = 0;
}

// The acquisition mode is the list position plus 2, the other two lists go as plain positions, and
// a ticked box goes as -1. For example "Ext1/Ext2/Top/Ext3", gain "10", filter "1 ms" and -10 Volt
// ticked send 3, 3, 2, -1.
void TestDevice::applyConfig() {
  adaptor_.writeConfig(static_cast<std::int16_t>(ComboAcq->currentIndex() + 2),
                       static_cast<std::int16_t>(RefDiodeGain->currentIndex()),
                       static_cast<std::int16_t>(ComboFilter->currentIndex()),
                       Minus10->isChecked() ? -1 : 0);
  adaptor_.refreshVoltmeter();
}

void ShowTestDevice(QWidget* parent, AdaptorLink& adaptor) {
  TestDevice window(adaptor, parent);
  window.exec();
}

}  // namespace spectro
