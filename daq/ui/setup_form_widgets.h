#pragma once
// The signal-type controls of a set-up dialog as widgets. The dialog names its widgets after
// the controls of AcquisitionSetupForm; an element of a control array carries its index after an
// underscore ("ComboMode_1", "CN_3", "cRef_2"), a single control its name ("cTrigger").
// Frames are QGroupBox, boxes and option buttons QAbstractButton, texts QLineEdit, labels
// QLabel, the signal-type lists QComboBox and the CD-range lists QComboBox or QListWidget (item
// data in Qt::UserRole). A control the dialog lacks is skipped.

class QWidget;

namespace daq {

struct AcquisitionSetupForm;

// Shows the state of the controls on the widgets: captions, values, entries, selections,
// visible and enabled. The widgets' signals are blocked meanwhile, so that filling a list does
// not run the dialog's click handlers.
void ShowSetupFormState(const AcquisitionSetupForm& form, QWidget& dialog);

// Takes back what the user can change: box and option values, texts and list selections.
void ReadSetupFormState(const QWidget& dialog, AcquisitionSetupForm& form);

}  // namespace daq
