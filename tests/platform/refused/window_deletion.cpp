// Windows that go when they close, one case at a time (WINDOW_DELETION_CASE), built by
// tests/scripts/compile_refusals_test.py with the flags of a library of windows. Case 0 hands the
// window to platform::DeleteWhenClosed, which compiles: the other cases let Qt delete it.

#include <QWidget>

#include "platform/ui/deleted_when_closed.h"

namespace {

#if WINDOW_DELETION_CASE == 0
// The window goes through the one road.
void Closes(QWidget& window) { platform::DeleteWhenClosed(window); }
#elif WINDOW_DELETION_CASE == 1
// Qt deletes the window at a later turn of its loop.
void Closes(QWidget& window) { window.setAttribute(Qt::WA_DeleteOnClose); }
#elif WINDOW_DELETION_CASE == 2
// The attribute brought in by name first.
using enum Qt::WidgetAttribute;
void Closes(QWidget& window) { window.setAttribute(WA_DeleteOnClose); }
#else
#error "WINDOW_DELETION_CASE names no case"
#endif

}  // namespace

void (*const kCloses)(QWidget&) = Closes;
