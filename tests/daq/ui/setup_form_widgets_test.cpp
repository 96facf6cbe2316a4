/*
 * Checks the two-way copy between the set-up form, a plain state object, and the Qt widgets of a
 * dialog, matched by object name. FillModeCombos and ShowSignalTypeControls prepare the form,
 * ShowSetupFormState pushes it to the widgets, and ReadSetupFormState brings the user's changes
 * back. The dialog is built by hand and never shown, and it lacks most of set 2, so both
 * directions also have to cope with absent controls.
 */
#include "daq/ui/setup_form_widgets.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "daq/setup_form.h"
#include "spectro/spectro_state.h"

namespace {

// The parent owns the widget and deletes it. The object name is what later lookups go by, so it
// must match the form's control name and its number.
template <typename W>
W* add(QWidget* parent, const char* name) {
  auto* w = new W(parent);
  w->setObjectName(name);
  return w;
}

// A dialog with set 1's controls and a few of set 2; set 2's frame and lists are missing.
class SetupDialogTest : public ::testing::Test {
 protected:
  SetupDialogTest() {
    add<QGroupBox>(&dialog, "SetFrame_1");
    add<QComboBox>(&dialog, "ComboMode_1");
    for (const char* name : {"CN_1", "CN_2", "CN_3", "CN_4", "cRef_1", "cTrigger"}) {
      add<QCheckBox>(&dialog, name);
    }
    // The radio buttons are children of the frame, which makes them exclusive with each other;
    // findChild searches recursively and still finds them from the dialog.
    auto* frame = add<QGroupBox>(&dialog, "Framedisp_1");
    add<QRadioButton>(frame, "Optd1_1");
    add<QRadioButton>(frame, "Optd2_1");
    add<QGroupBox>(&dialog, "I0Frame_1");
    add<QLineEdit>(&dialog, "TextI0_1");
    add<QLabel>(&dialog, "LabelI0_1");
    add<QListWidget>(&dialog, "Listgaincd_1");
  }
  template <typename W>
  W* widget(const char* name) {
    return dialog.findChild<W*>(name);
  }

  QDialog dialog;
  daq::AcquisitionSetupForm form = daq::NewAcquisitionSetupForm();
};

TEST_F(SetupDialogTest, WidgetsShowTheStateOfTheControls) {
  core::Installation installed;
  installed.zel450 = true;
  spectro::DekSetPresence sets;
  sets.Dek450OnSet1 = core::kTrue;
  spectro::gChannelReferences.V0[1] = 1.25f;
  daq::gCdCalibration.GainIndex = 3;
  // For set 1 this picks absorbance, the reference (-1) and display option 2; the last -1 ticks
  // the trigger box.
  daq::FillModeCombos(form, daq::kSignalAbsorbance, 0, -1, 0, 2, 1, -1, installed, sets);
  daq::ShowSignalTypeControls(1, form, installed, sets);

  auto* combo = widget<QComboBox>("ComboMode_1");
  int clicks = 0;
  // Connected before the form is shown, because filling an empty combo box normally emits this
  // signal and would run the dialog's handler as if the user had chosen a mode.
  QObject::connect(combo, &QComboBox::currentIndexChanged, [&] { ++clicks; });
  daq::ShowSetupFormState(form, dialog);
  EXPECT_EQ(clicks, 0) << "filling the list runs no handler";
  EXPECT_EQ(widget<QGroupBox>("SetFrame_1")->title(), QString::fromUtf8("Mode N°1  : DEK-450"));
  ASSERT_EQ(combo->count(), 6);
  EXPECT_EQ(combo->currentText(), "Absorbance");
  // Each entry carries its signal type as item data, so a position in the list need not equal the
  // type's value.
  EXPECT_EQ(combo->itemData(5).toInt(), daq::kSignalLD);
  EXPECT_EQ(widget<QCheckBox>("CN_1")->text(), "PM");
  EXPECT_FALSE(widget<QCheckBox>("CN_2")->isEnabled());
  EXPECT_TRUE(widget<QCheckBox>("cRef_1")->isChecked());
  EXPECT_TRUE(widget<QCheckBox>("cTrigger")->isChecked());
  EXPECT_TRUE(widget<QRadioButton>("Optd2_1")->isChecked());
  // isHidden reports only an explicit hide; isVisible would be false for every widget here, since
  // the dialog itself is never shown.
  EXPECT_TRUE(widget<QGroupBox>("Framedisp_1")->isHidden());
  EXPECT_FALSE(widget<QGroupBox>("I0Frame_1")->isHidden());
  EXPECT_EQ(widget<QLineEdit>("TextI0_1")->text(), "1.25");
  EXPECT_EQ(widget<QLabel>("LabelI0_1")->text(), "V0 (V)");
  // Gain indices start at 1 and list rows at 0, so gain index 3 selects row 2.
  EXPECT_EQ(widget<QListWidget>("Listgaincd_1")->currentRow(), 2);
}

TEST_F(SetupDialogTest, WhatTheUserChangedIsReadBack) {
  core::Installation installed;
  installed.externalDevice = true;
  daq::FillModeCombos(form, 0, 0, 0, 0, 1, 1, 0, installed, {});
  daq::ShowSetupFormState(form, dialog);
  widget<QComboBox>("ComboMode_1")->setCurrentIndex(3);
  widget<QCheckBox>("CN_3")->setChecked(true);
  // Checking this button unchecks Optd1_1, and both changes must reach the form.
  widget<QRadioButton>("Optd2_1")->setChecked(true);
  widget<QLineEdit>("TextI0_1")->setText(QString::fromUtf8("0.5 µ"));
  widget<QListWidget>("Listgaincd_1")->setCurrentRow(1);
  daq::ReadSetupFormState(dialog, form);
  EXPECT_EQ(form.ComboMode[1].selectedData(), daq::kSignalCD);
  EXPECT_TRUE(form.CN[3].Value);
  EXPECT_FALSE(form.Optd1[1].Value);
  EXPECT_TRUE(form.Optd2[1].Value);
  // The form holds single-byte text: the micro sign, two bytes in the UTF-8 source, comes back as
  // the one byte 0xB5.
  EXPECT_EQ(form.TextI0[1].Text, "0.5 \xB5");
  EXPECT_EQ(form.Listgaincd[1].ListIndex, 1);
  // Controls the dialog lacks keep their state.
  EXPECT_EQ(form.ComboMode[2].count(), 3);
}

}  // namespace
