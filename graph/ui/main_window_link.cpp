#include "graph/ui/main_window_link.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QWidget>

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

}  // namespace graph
