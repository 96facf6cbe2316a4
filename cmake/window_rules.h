#pragma once
// Read first by every source of a library of windows (fluxora_subsystem). Qt deletes a window
// closed with its delete-on-close attribute at a later turn of its event loop, which can come
// inside a handler that runs events while the window system still delivers an event to the
// window, and the program ends: platform::DeleteWhenClosed is the one way a window deletes itself,
// and its own source the one that names the attribute.

#include <QtCore/qnamespace.h>

#ifndef FLUXORA_DELETES_CLOSED_WINDOWS
#pragma GCC poison WA_DeleteOnClose
#endif
