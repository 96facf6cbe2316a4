#include "graph/ui/main_window_link.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "graph/ui/graph_print.h"
#include "platform/process_reset.h"
#include "platform/ui/colors.h"

namespace graph {

QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("startMDI")) return w;
  }
  return nullptr;
}

QString MainWindowCaption() {
  QWidget* main = MainWindow();
  return main ? main->windowTitle() : QString();
}

namespace {

template <typename T>
T* MainChild(const char* name) {
  QWidget* main = MainWindow();
  return main ? main->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

}  // namespace

void SetMainButtonEnabled(const char* name, bool enabled) {
  if (auto* b = MainChild<QAbstractButton>(name)) b->setEnabled(enabled);
  if (auto* a = MainChild<QAction>(name)) a->setEnabled(enabled);
}

void SetMainButtonChecked(const char* name, bool checked) {
  if (auto* b = MainChild<QAbstractButton>(name)) b->setChecked(checked);
  if (auto* a = MainChild<QAction>(name)) a->setChecked(checked);
}

bool MainButtonChecked(const char* name) {
  if (auto* b = MainChild<QAbstractButton>(name)) return b->isChecked();
  if (auto* a = MainChild<QAction>(name)) return a->isChecked();
  return false;
}

bool MeasuringCursorMode() {
  return MainButtonChecked("bMouseCursor");
}

void SetMainPanelVisible(const char* name, bool visible) {
  if (auto* w = MainChild<QWidget>(name)) w->setVisible(visible);
}

void SetMainPanelText(const char* name, const QString& text) {
  if (auto* w = MainChild<QWidget>(name)) w->setProperty("text", text);
}

QString MainPanelText(const char* name) {
  auto* w = MainChild<QWidget>(name);
  return w ? w->property("text").toString() : QString();
}

void SetMainPanelBackColor(const char* name, std::int32_t color) {
  auto* w = MainChild<QWidget>(name);
  if (!w) return;
  QPalette palette = w->palette();
  const QColor back =
      color < 0 ? QApplication::palette().color(QPalette::Button) : platform::BgrToQColor(color);
  palette.setColor(QPalette::Window, back);
  palette.setColor(QPalette::Button, back);
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

void EnableScaleButtons(bool x, bool y, bool xy) {
  SetMainButtonEnabled("ScaleX", x);
  SetMainButtonEnabled("ScaleAllX", x);
  SetMainButtonEnabled("ScaleY", y);
  SetMainButtonEnabled("ScaleAllY", y);
  SetMainButtonEnabled("ScaleXY", xy);
  SetMainButtonEnabled("ScaleAllXY", xy);
}

QMdiArea* MainMdiArea() {
  return gMainWindowHooks.mdiArea ? gMainWindowHooks.mdiArea() : nullptr;
}

QMdiSubWindow* AddToMainWindow(QWidget* window) {
  return gMainWindowHooks.addGraphWindow ? gMainWindowHooks.addGraphWindow(window) : nullptr;
}

void ShowNewGraphWindow(QWidget* window) {
  if (gMainWindowHooks.addGraphWindow) {
    // The load may have maximised the window; its frame in the main window takes that state.
    const bool maximized = window->windowState() & Qt::WindowMaximized;
    QMdiSubWindow* sub = AddToMainWindow(window);
    if (maximized && sub) sub->showMaximized();
  } else {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
  }
}

void CallMainWindow(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace graph

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_graph_ui = [] {
  platform::RegisterHooks<graph::gMainWindowHooks>("graph::gMainWindowHooks",
                                                   platform::kResetGraph);
  platform::RegisterHooks<graph::gAskPdfPath>("graph::gAskPdfPath", platform::kResetGraph);
  return true;
}();
