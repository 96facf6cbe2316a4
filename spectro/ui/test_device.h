#pragma once
// The detector adaptor's factory test window: configuration word, photomultiplier HV and the
// three auxiliary outputs written directly, whether or not the ZEL-250 is connected.

#include <QDialog>

#include "spectro/adaptor_link.h"

class QCheckBox;
class QComboBox;

namespace spectro {

class TestDevice : public QDialog {
 public:
  explicit TestDevice(AdaptorLink& adaptor, QWidget* parent = nullptr);
  ~TestDevice() override;

 private:
  void applyConfig();

  AdaptorLink& adaptor_;

  QComboBox* ComboAcq = nullptr;
  QComboBox* ComboFilter = nullptr;
  QComboBox* RefDiodeGain = nullptr;
  QCheckBox* Minus10 = nullptr;
};

// Shows the window modally.
void ShowTestDevice(QWidget* parent, AdaptorLink& adaptor);

}  // namespace spectro
