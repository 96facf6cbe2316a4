#pragma once
// A dialog taller or wider than the screen (a large font, a small screen) would put its buttons
// out of reach, and without a window manager it cannot even be moved: its content goes into a
// scroll area no larger than the screen leaves for it, and what the dialog adds below (its
// buttons) stays in view.

class QScrollArea;
class QWidget;

namespace platform {

// The scroll area holding `content`; it asks for the content's whole size while the screen has
// room for it, and otherwise for what the screen has less `reservedHeight` pixels (the rows the
// dialog puts under it, its frame and title bar).
QScrollArea* ScrollWithinScreen(QWidget* content, int reservedHeight);

}  // namespace platform
