/*
 * Ties the main window's widgets to the shared model behind graph::Controls(), in both directions.
 * A model signal carries an id and a value, and Follow hands the value to the control bound under
 * that id; the control's own signals, or its show and hide events, write back into the model.
 * Write-backs from buttons, boxes and frames first compare with what the model holds, which keeps
 * the two directions from chasing each other. At binding, the model also takes over a check mark,
 * text, frame visibility or title the control already has.
 */
#include "app/ui/main_controls_binding.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "platform/ui/colors.h"

namespace app {

// Red sits in the low byte: 255 gives pure red, 65280 pure green. The button-face value is looked
// up in the application palette at the time of the call.
void SetPanelBackColor(QWidget& panel, std::int32_t color) {
  QPalette palette = panel.palette();
  const QColor back = color == graph::kButtonFaceBackColor
                          ? QApplication::palette().color(QPalette::Button)
                          : platform::BgrToQColor(color);
  palette.setColor(QPalette::Window, back);
  palette.setColor(QPalette::Button, back);
  panel.setPalette(palette);
  // A plain child widget such as a label otherwise lets its parent show through, whatever its
  // palette holds.
  panel.setAutoFillBackground(true);
}

namespace {

// Connects the model's signals for one id to a control, the control as the receiver so that the
// connection goes with it.
template <class Id, class Control, class Signal, class Apply>
void Follow(Id id, Control* control, Signal signal, Apply apply) {
  // The model's signal reaches every control bound to it, so the id check inside is what picks out
  // the right one.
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
  // This also fires when the model itself has just changed the control; the comparison then finds
  // both equal and stops.
  QObject::connect(control, &Control::toggled, &model, [id](bool checked) {
    if (graph::Controls().buttonChecked(id) != checked)
      graph::Controls().setButtonChecked(id, checked);
  });
  // At binding the control wins: a different state held by the model is overwritten, not shown.
  if (model.buttonChecked(id) != control->isChecked())
    model.setButtonChecked(id, control->isChecked());
}

// Feeds a frame's own shown state (not its ancestors') back into the model.
class FrameShownFeed : public QObject {
 public:
  // The frame owns its feed, so the filter is deleted with the frame it watches.
  FrameShownFeed(graph::MainPanel id, QWidget* frame) : QObject(frame), id_(id) {
    frame->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A child never shown or hidden on its own gets only Show when its window appears.
    const QEvent::Type type = event->type();
    if (type == QEvent::ShowToParent || type == QEvent::HideToParent || type == QEvent::Show) {
      // A plain Hide is left out because it also comes when an ancestor is hidden, which says
      // nothing about the frame itself.
      const bool shown = type != QEvent::HideToParent;
      if (graph::Controls().panelVisible(id_) != shown) graph::Controls().setPanelVisible(id_, shown);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  graph::MainPanel id_;
};

}  // namespace

void BindMainFrame(graph::MainPanel id, QWidget* frame) {
  Follow(id, frame, &graph::MainControls::panelVisibleChanged,
         [](QWidget* w, bool visible) { w->setVisible(visible); });
  new FrameShownFeed(id, frame);
  graph::MainControls& model = graph::Controls();
  // isHidden is used because isVisible is still false for a frame whose window has not appeared
  // yet.
  if (model.panelVisible(id) != !frame->isHidden()) model.setPanelVisible(id, !frame->isHidden());
}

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
  // Only a line edit feeds its text back; text set directly on another kind of widget does not
  // reach the model.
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
  // A title set before the binding sends no further signal, so it is copied once here.
  model.setCaption(window->windowTitle());
}

}  // namespace app
