/*
 * Copies the state of a set-up form to the dialog's widgets and back. Both directions walk the
 * same list of names and controls, find each widget by its object name, and let overloads on the
 * control's type choose what to copy. Showing writes the whole state, while reading takes only
 * values, texts and selections, so captions, visibility and enabling are ruled by the form.
 */
#include "daq/ui/setup_form_widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QWidget>

#include <string>

#include "daq/setup_form.h"
#include "platform/text_codec.h"

namespace daq {
namespace {

// Calls fn(objectName, control) for every control of the form.
template <typename Form, typename Fn>
void forEachControl(Form& f, Fn&& fn) {
  // Elements are visited from first to last, so the unused element 0 is never looked up. The form
  // may be const or not, which lets showing and reading share this one list.
  auto array = [&](const char* name, auto& controls, int first, int last) {
    for (int i = first; i <= last; ++i) {
      fn(std::string(name) + "_" + std::to_string(i), controls[static_cast<std::size_t>(i)]);
    }
  };
  array("SetFrame", f.SetFrame, 1, 2);
  array("ComboMode", f.ComboMode, 1, 2);
  fn(std::string("CNFrame1"), f.CNFrame1);
  fn(std::string("CNFrame2"), f.CNFrame2);
  array("CN", f.CN, 1, 4);
  array("cRef", f.cRef, 1, 2);
  array("I0Frame", f.I0Frame, 1, 2);
  array("TextI0", f.TextI0, 1, 2);
  array("Text2I0", f.Text2I0, 1, 2);
  array("LabelI0", f.LabelI0, 1, 2);
  array("Label2I0", f.Label2I0, 1, 2);
  array("RunI0", f.RunI0, 1, 2);
  array("Framedisp", f.Framedisp, 1, 2);
  array("Optd1", f.Optd1, 1, 2);
  array("Optd2", f.Optd2, 1, 2);
  array("FrameCD", f.FrameCD, 1, 2);
  array("Listgaincd", f.Listgaincd, 1, 2);
  array("FrameG", f.FrameG, 1, 2);
  array("TextG", f.TextG, 1, 2);
  array("RunG", f.RunG, 1, 2);
  fn(std::string("Checkpmx10"), f.Checkpmx10);
  fn(std::string("cTrigger"), f.cTrigger);
}

void showCommon(const ControlState& c, QWidget& w) {
  w.setHidden(!c.Visible);
  w.setEnabled(c.Enabled);
  const QString caption = platform::FromCp1252(c.Caption);
  if (auto* box = qobject_cast<QGroupBox*>(&w)) {
    box->setTitle(caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&w)) {
    button->setText(caption);
  } else if (auto* label = qobject_cast<QLabel*>(&w)) {
    label->setText(caption);
  }
}

void showControl(const ControlState& c, QWidget& w) {
  showCommon(c, w);
}

void showControl(const CheckControl& c, QWidget& w) {
  showCommon(c, w);
  if (auto* button = qobject_cast<QAbstractButton*>(&w)) {
    // An exclusive option button is only ever switched on; its partner goes off by itself.
    if (c.Value || !button->autoExclusive()) button->setChecked(c.Value);
  }
}

void showControl(const TextControl& c, QWidget& w) {
  w.setHidden(!c.Visible);
  w.setEnabled(c.Enabled);
  if (auto* edit = qobject_cast<QLineEdit*>(&w)) edit->setText(platform::FromCp1252(c.Text));
}

void showControl(const ListControl& c, QWidget& w) {
  w.setHidden(!c.Visible);
  w.setEnabled(c.Enabled);
  if (auto* combo = qobject_cast<QComboBox*>(&w)) {
    // The entries are rebuilt in the form's order, so a row number in the widget is also an index
    // into Items; readControl depends on this.
    combo->clear();
    for (int i = 0; i < c.count(); ++i) {
      combo->addItem(platform::FromCp1252(c.Items[static_cast<std::size_t>(i)]),
                     static_cast<int>(c.ItemData[static_cast<std::size_t>(i)]));
    }
    // Needed even for a ListIndex of -1, since Qt selects the first entry by itself when one is
    // added to an empty combo box.
    combo->setCurrentIndex(c.ListIndex);
  } else if (auto* list = qobject_cast<QListWidget*>(&w)) {
    list->clear();
    for (int i = 0; i < c.count(); ++i) {
      auto* item = new QListWidgetItem(platform::FromCp1252(c.Items[static_cast<std::size_t>(i)]));
      item->setData(Qt::UserRole, static_cast<int>(c.ItemData[static_cast<std::size_t>(i)]));
      list->addItem(item);
    }
    list->setCurrentRow(c.ListIndex);
  }
}

// Frames and labels have nothing to take back, but the walk over all controls still needs an
// overload that accepts them.
void readControl(ControlState&, const QWidget&) {}

void readControl(CheckControl& c, const QWidget& w) {
  if (auto* button = qobject_cast<const QAbstractButton*>(&w)) c.Value = button->isChecked();
}

void readControl(TextControl& c, const QWidget& w) {
  if (auto* edit = qobject_cast<const QLineEdit*>(&w)) c.Text = platform::ToCp1252(edit->text());
}

void readControl(ListControl& c, const QWidget& w) {
  int index = -1;
  if (auto* combo = qobject_cast<const QComboBox*>(&w)) {
    index = combo->currentIndex();
  } else if (auto* list = qobject_cast<const QListWidget*>(&w)) {
    index = list->currentRow();
  } else {
    // A widget of another kind leaves the form's selection unchanged instead of clearing it.
    return;
  }
  // The widget may hold more rows than the form has entries. With three entries, row 2 is kept and
  // row 3 becomes -1, no selection, so the index cannot run past Items.
  c.ListIndex = index < c.count() ? index : -1;
}

}  // namespace

void ShowSetupFormState(const AcquisitionSetupForm& form, QWidget& dialog) {
  forEachControl(form, [&](const std::string& name, const auto& control) {
    QWidget* w = dialog.findChild<QWidget*>(QString::fromStdString(name));
    if (w == nullptr) return;
    // Blocks this widget until the end of its turn in the walk, when the blocker restores the
    // previous state.
    const QSignalBlocker quiet(w);
    showControl(control, *w);
  });
}

void ReadSetupFormState(const QWidget& dialog, AcquisitionSetupForm& form) {
  // A control whose widget is not found keeps the value it had in the form.
  forEachControl(form, [&](const std::string& name, auto& control) {
    const QWidget* w = dialog.findChild<const QWidget*>(QString::fromStdString(name));
    if (w != nullptr) readControl(control, *w);
  });
}

}  // namespace daq
