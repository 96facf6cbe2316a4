#pragma once
// A dialog taller or wider than the screen (a large font, a small screen) would put its buttons
// out of reach, and without a window manager it cannot even be moved: its content goes into a
// scroll area no larger than the screen leaves for it, and what the dialog adds below (its
// buttons) stays in view.

class QLineEdit;
class QPushButton;
class QScrollArea;
class QString;
class QWidget;

namespace platform {

// The scroll area holding `content`; it asks for the content's whole size while the screen has
// room for it, and otherwise for what the screen has less `reservedHeight` pixels (the rows the
// dialog puts under it, its frame and title bar).
QScrollArea* ScrollWithinScreen(QWidget* content, int reservedHeight);

// A row of controls (a window's buttons) in an area that scrolls it sideways where it is narrower
// than the row, as high as the row and the bar then under it: every control keeps its size.
QScrollArea* ScrollSideways(QWidget* row);

// What a window manager adds around a window: its title bar and frame.
inline constexpr int kTitleBarAndFrame = 40;
// And beside it: the two sides of its frame, with room to spare.
inline constexpr int kFrameSides = 40;

// The same for a whole window already laid out: its layout, with everything in it, goes into a
// scroll area within the screen (buttons included), so that a small screen still shows all of
// it by scrolling. `reservedHeight` is the window's frame and title bar.
void ScrollContentWithinScreen(QWidget* window, int reservedHeight);

// Brings every layout inside `window` up to date at once, the innermost first, each telling the
// one around it its new size: controls just shown or hidden count in the window's size hint
// before the event loop runs (a group that lost its rows no longer asks for their height).
void SettleLayouts(QWidget& window);

// The width a text box needs to show `widest` whole in its font: the style's frame and padding,
// the two pixels the edit keeps at each side of its text and the caret after it.
int TextBoxWidthFor(const QLineEdit& box, const QString& widest);

// A box as wide as `widest` needs, no wider and no narrower: a box that holds a few characters
// (a temperature, a duration, a count) takes no room that its window needs on a small screen,
// and no layout squeezes it below its text at a larger font. Every box sized to its text is
// sized here, so that none keeps a width of its own that a larger font outgrows.
void WideEnoughFor(QLineEdit& box, const QString& widest);
// The same for `digits` figures.
void WideEnoughFor(QLineEdit& box, int digits);

// A push button as narrow as its caption lets it be (its mnemonic mark aside), or `designed`
// pixels when that is wider: narrower than the style's least width for a button of words, as a
// row of small commands or arrows is drawn, and never narrower than its caption.
void WideEnoughFor(QPushButton& button, int designed = 0);

}  // namespace platform
