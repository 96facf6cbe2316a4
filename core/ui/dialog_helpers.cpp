/*
 * Keeps windows on top, remembers the open tool windows, and carries out focus, click and caption
 * requests on widgets. The tool windows sit in one static array indexed by ToolWindow, which the
 * layer switch walks through. InstallDialogHandlers connects the pointer, beep and layer switches
 * to Qt; until it has run, those switches do not reach the functions here.
 */
#include "core/ui/dialog_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <array>

#include "core/dialog_helpers.h"
#include "core/wait_cursor.h"
#include "platform/beep.h"
#include "platform/text_codec.h"

namespace core {
namespace {

// Must match the number of ToolWindow enumerators, since their values index the array without a
// bounds check.
constexpr std::size_t kToolWindowCount = 7;

// A QPointer turns null when its widget is destroyed, so a window that never unregistered is
// skipped rather than dereferenced.
std::array<QPointer<QWidget>, kToolWindowCount>& toolWindows() {
  static std::array<QPointer<QWidget>, kToolWindowCount> windows;
  return windows;
}

void applyToolWindowsLayer(bool topmost) {
  // In the order Comments, Baseline, Simplex, Order2, Diff, splx, TempReg.
  for (const QPointer<QWidget>& w : toolWindows()) {
    if (w) SetWindowTopmost(topmost, w);
  }
}

}  // namespace

void SetWindowTopmost(bool topmost, QWidget* window) {
  if (!window) return;
  QWidget* top = window->window();
  Qt::WindowFlags flags = top->windowFlags();
  if (flags.testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
  flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
  // setWindowFlags() would hide the window (and end a modal dialog's loop): tell the widget and
  // its native window separately instead.
  top->overrideWindowFlags(flags);
  // The native window does not exist before the widget is first created on screen; until then the
  // widget's own flags are enough.
  if (QWindow* handle = top->windowHandle()) handle->setFlags(flags);
}

void SetToolWindow(ToolWindow which, QWidget* window) {
  toolWindows()[static_cast<std::size_t>(which)] = window;
}

QWidget* ToolWindowOf(ToolWindow which) {
  return toolWindows()[static_cast<std::size_t>(which)];
}

void RunClickHandler(QAbstractButton* button) {
  // click() would do nothing on a disabled button and would toggle a checkable one; emitting the
  // signal does neither.
  if (button) emit button->clicked(button->isChecked());
}

void SafeSetFocus(QWidget* control) {
  if (control && control->isVisible() && control->isEnabled()) control->setFocus();
}

void FitLabelCaption(const std::string& text, QLabel* label, QWidget* form) {
  if (!label) return;
  const QFontMetrics metrics((form ? form : label)->font());
  auto measure = [&](std::string_view s) {
    return double(metrics.horizontalAdvance(platform::FromCp1252(s)));
  };
  label->setText(platform::FromCp1252(FitCaption(text, label->width(), measure)));
}

void InstallDialogHandlers() {
  SetWaitCursorHandler([](bool on) {
    if (on) {
      // Qt stacks override cursors, so the branch for false pops until none is left.
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
  });
  platform::SetBeepHandler([] { QApplication::beep(); });
  SetToolWindowLayerHandler(applyToolWindowsLayer);
}

}  // namespace core
