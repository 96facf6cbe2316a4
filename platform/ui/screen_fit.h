#pragma once
// A dialog taller or wider than the screen (a large font, a small screen) would put its buttons
// out of reach, and without a window manager it cannot even be moved: its content goes into a
// scroll area no larger than the screen leaves for it, and what the dialog adds below (its
// buttons) stays in view.

class QLineEdit;
class QScrollArea;
class QWidget;

namespace platform {

// The scroll area holding `content`; it asks for the content's whole size while the screen has
// room for it, and otherwise for what the screen has less `reservedHeight` pixels (the rows the
// dialog puts under it, its frame and title bar).
QScrollArea* ScrollWithinScreen(QWidget* content, int reservedHeight);

// What a window manager adds around a window: its title bar and frame.
inline constexpr int kTitleBarAndFrame = 40;

// The same for a whole window already laid out: its layout, with everything in it, goes into a
// scroll area within the screen (buttons included), so that a small screen still shows all of
// it by scrolling. `reservedHeight` is the window's frame and title bar.
void ScrollContentWithinScreen(QWidget* window, int reservedHeight);

// Brings every layout inside `window` up to date at once, the innermost first, each telling the
// one around it its new size: controls just shown or hidden count in the window's size hint
// before the event loop runs (a group that lost its rows no longer asks for their height).
void SettleLayouts(QWidget& window);

// A box no wider than `characters` digits need, with room for the caret: a box that holds a few
// characters (a temperature, a duration) takes no room that its window needs on a small screen.
void WideEnoughFor(QLineEdit& box, int characters);

}  // namespace platform
