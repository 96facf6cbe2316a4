#pragma once
// Windows that go when they close, the one way a window deletes itself.
//
// Qt deletes a window closed with Qt::WA_DeleteOnClose at a later turn of its event loop, and
// that turn may come inside a handler that runs events itself (a wait, a DoEvents: an analysis
// window's activation runs one) while the window system's event that reached the handler is
// still being delivered. That event may concern the closed window itself: the focus it was
// given or taken as it closed, a window manager's answer that came with the click on its Close.
// Qt then finishes delivering it to a window already freed, and the program ends.
//
// A window handed to DeleteWhenClosed closes as before (its own button, Escape, its frame's
// close box, a call of close(), whichever had the focus), is hidden at once, and is deleted only
// by the outermost event loop, between two of its events, when nothing is being delivered: no
// event of the window system can reach it any more. Where no event loop runs (before the
// program's, after it, a test that runs the events itself) it is deleted with the next posted
// events, as Qt does.

class QWidget;

namespace platform {

// The window deletes itself once it has closed. Called from the window's constructor, or where
// the window is made (a second call changes nothing); nothing else sets Qt::WA_DeleteOnClose.
void DeleteWhenClosed(QWidget& window);

}  // namespace platform
