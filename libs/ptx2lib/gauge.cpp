// The upload gauge: a small stay-on-top window with a percentage bar, made only when the host
// has a QApplication; without one every call does nothing.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "libs/ptx2lib/firmware.h"
#include "platform/text_codec.h"

namespace ptx2 {
namespace {

class TGaugeForm : public QDialog {
 public:
  TGaugeForm()
      : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                             Qt::WindowTitleHint) {
    setObjectName("GaugeForm");
    setWindowTitle("Loading...");
    setFixedSize(281, 48);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setGeometry(4, 4, 273, 40);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(true);
    Gauge1->setAlignment(Qt::AlignCenter);
    QFont f = Gauge1->font();
    f.setBold(true);
    Gauge1->setFont(f);
    Gauge1->setStyleSheet("QProgressBar::chunk { background-color: navy; }");
    if (QScreen* s = QGuiApplication::primaryScreen())
      move(s->availableGeometry().center() - rect().center());
  }
  QProgressBar* Gauge1;
  bool active = false;
  // Without border icons the user has no way to close it, Escape included: the upload that
  // showed it closes it.
  void reject() override {}
  uint32_t maximum = 0;
  uint32_t position = 0;
};

QPointer<TGaugeForm> gGauge;

}  // namespace

void ShowUploadGauge() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (!gGauge) gGauge = new TGaugeForm;
  gGauge->active = true;
}

void StartUploadGauge(const std::string& fileName, uint32_t size) {
  if (!gGauge) return;
  // The name is the disk's bytes, shown as the host program shows names.
  gGauge->setWindowTitle("Loading " + platform::ShownText(fileName).toUpper() + " ...");
  gGauge->Gauge1->setValue(0);
  gGauge->position = 0;
  gGauge->maximum = size;
}

void StepUploadGauge(uint32_t bytes) {
  if (!gGauge || !gGauge->active) return;
  if (gGauge->isHidden()) gGauge->show();
  if (gGauge->maximum == 0) return;
  gGauge->position = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t(gGauge->position) + bytes, gGauge->maximum));
  gGauge->Gauge1->setValue(
      static_cast<int>(std::nearbyint(double(gGauge->position) * 100.0 / double(gGauge->maximum))));
}

void CloseUploadGauge() {
  if (!gGauge) return;
  // Closed, it frees itself: here, in the upload's own call, where no event of the window
  // system is being delivered to it.
  gGauge->active = false;
  gGauge->hide();
  delete gGauge.data();
}

bool uploadGaugeState(std::string& caption, int& percent, bool& visible) {
  if (!gGauge) return false;
  caption = gGauge->windowTitle().toStdString();
  percent = gGauge->Gauge1->value();
  visible = gGauge->isVisible();
  return true;
}

}  // namespace ptx2
