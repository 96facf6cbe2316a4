#pragma once
// The pictures of the about box, drawn at run time.

#include <QPixmap>

namespace app {

// The product banner: the name over a rising kinetic trace, on black.
QPixmap DrawBanner(int width, int height);
// Two syringes pushing into a mixing cell.
QPixmap DrawMixerPicture(int side);
// A decaying absorbance trace with its measured points.
QPixmap DrawTracePicture(int side);

}  // namespace app
