#include "app/ui/main_controls_binding.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "platform/ui/colors.h"

namespace app {

void SetPanelBackColor(QWidget& panel, std::int32_t color) {
  QPalette palette = panel.palette();
  const QColor back = color == graph::kButtonFaceBackColor
                          ? QApplication::palette().color(QPalette::Button)
                          : platform::BgrToQColor(color);
  palette.setColor(QPalette::Window, back);
  palette.setColor(QPalette::Button, back);
  panel.setPalette(palette);
  panel.setAutoFillBackground(true);
}

namespace {

// Connects the model's signals for one id to a control, the control as the receiver so that the
// connection goes with it.
template <class Id, class Control, class Signal, class Apply>
void Follow(Id id, Control* control, Signal signal, Apply apply) {
  QObject::connect(&graph::Controls(), signal, control,
                   [id, control, apply](Id changed, auto value) {
                     if (changed == id) apply(control, value);
                   });
}

template <class Control>
void BindButton(graph::MainButton id, Control* control) {
  graph::MainControls& model = graph::Controls();
  Follow(id, control, &graph::MainControls::buttonEnabledChanged,
         [](Control* c, bool enabled) { c->setEnabled(enabled); });
  Follow(id, control, &graph::MainControls::buttonCheckedChanged,
         [](Control* c, bool checked) { c->setChecked(checked); });
  QObject::connect(control, &Control::toggled, &model, [id](bool checked) {
    if (graph::Controls().buttonChecked(id) != checked)
      graph::Controls().setButtonChecked(id, checked);
  });
  if (model.buttonChecked(id) != control->isChecked())
    model.setButtonChecked(id, control->isChecked());
}

}  // namespace

void BindMainButton(graph::MainButton id, QAbstractButton* button) {
  BindButton(id, button);
}

void BindMainButton(graph::MainButton id, QAction* action) {
  BindButton(id, action);
}

void BindMainPanel(graph::MainPanel id, QWidget* panel) {
  graph::MainControls& model = graph::Controls();
  Follow(id, panel, &graph::MainControls::panelTextChanged,
         [](QWidget* w, const QString& text) { w->setProperty("text", text); });
  Follow(id, panel, &graph::MainControls::panelVisibleChanged,
         [](QWidget* w, bool visible) { w->setVisible(visible); });
  Follow(id, panel, &graph::MainControls::panelEnabledChanged,
         [](QWidget* w, bool enabled) { w->setEnabled(enabled); });
  Follow(id, panel, &graph::MainControls::panelBackColorChanged,
         [](QWidget* w, std::int32_t color) { SetPanelBackColor(*w, color); });
  if (auto* box = qobject_cast<QLineEdit*>(panel)) {
    QObject::connect(box, &QLineEdit::textChanged, &model, [id](const QString& text) {
      if (graph::Controls().panelText(id) != text) graph::Controls().setPanelText(id, text);
    });
  }
  const QString text = panel->property("text").toString();
  if (model.panelText(id) != text) model.setPanelText(id, text);
}

void BindMainWindow(QWidget* window) {
  graph::MainControls& model = graph::Controls();
  QObject::connect(window, &QWidget::windowTitleChanged, &model, &graph::MainControls::setCaption);
  QObject::connect(&model, &graph::MainControls::mainWindowCloseRequested, window, &QWidget::close);
  model.setCaption(window->windowTitle());
}

}  // namespace app
