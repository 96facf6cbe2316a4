#pragma once
// What the display delivers when a hand moves and clicks, said to the display itself through the
// walk's own connection to it: the window manager and the program receive it as they receive a
// user's. Plain types only: the display's headers stay out of the walk's Qt code.

namespace walk::display {

// The keyboard focus leaves the program's windows, as where the pointer crosses the screen's
// background under a window manager whose focus follows the pointer.
void FocusToBackground();

// A click of the first button at (x, y) of the display's window `window` ((globalX, globalY) on
// the screen), then the focus given to that window, as such a window manager gives it to the
// window the pointer came to: the display delivers the three events together, in that order,
// as it does to a program busy for a moment when a hand comes to a button and clicks at once.
void ClickThenFocus(unsigned long window, int x, int y, int globalX, int globalY);

}  // namespace walk::display
