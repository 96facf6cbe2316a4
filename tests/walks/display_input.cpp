#include "display_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>
#include <memory>

namespace walk::display {
namespace {

struct Closer {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using Connection = std::unique_ptr<Display, Closer>;

Connection Open() {
  return Connection(XOpenDisplay(nullptr));
}

// The display's time now: the stamp of a change of a property on a window of the walk's own,
// which the display reports with its clock (a program orders clicks and double clicks by it).
Time Now(Display* d) {
  const Window root = DefaultRootWindow(d);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  const Window stamp =
      XCreateWindow(d, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);
  const Atom name = XInternAtom(d, "FLUXORA_WALK_TIME", False);
  XChangeProperty(d, stamp, name, XA_STRING, 8, PropModeReplace, nullptr, 0);
  XEvent e;
  XWindowEvent(d, stamp, PropertyChangeMask, &e);
  XDestroyWindow(d, stamp);
  return e.xproperty.time;
}

}  // namespace

void FocusToBackground() {
  Connection d = Open();
  if (!d) return;
  XSetInputFocus(d.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(d.get(), False);
}

void ClickThenFocus(unsigned long window, int x, int y, int globalX, int globalY) {
  Connection d = Open();
  if (!d) return;
  const Time at = Now(d.get());
  for (const int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    XButtonEvent& b = e.xbutton;
    b.type = type;
    b.display = d.get();
    b.window = window;
    b.root = DefaultRootWindow(d.get());
    b.time = at;
    b.x = x;
    b.y = y;
    b.x_root = globalX;
    b.y_root = globalY;
    b.state = type == ButtonRelease ? Button1Mask : 0;
    b.button = Button1;
    b.same_screen = True;
    XSendEvent(d.get(), window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
               &e);
  }
  XSetInputFocus(d.get(), window, RevertToParent, at);
  XSync(d.get(), False);
}

}  // namespace walk::display
