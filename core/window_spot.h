#pragma once
// Where a window that stays above the others goes so that it covers no control the user needs.
// Without a window manager such a window cannot be moved, lowered or closed from a frame: the
// program has to choose a spot that leaves the menus, toolbars and run buttons uncovered.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace core {

struct WindowSpot {
  QPoint topLeft;      // of the window's frame
  bool clear = false;  // it covers none of the rectangles to keep clear
};

// The spot for a frame of `frame` inside `screen` that covers none of `keepClear` nor of
// `ratherClear`, the nearest such spot to `preferred`; when every spot covers something, the one
// covering the least area of `keepClear`, and of those the least of `ratherClear` (still within
// the screen). `ratherClear` is what may be covered before any of `keepClear` is: a window that
// stays above this one hides part of this one, never the other way round. A frame larger than the
// screen is placed at its top-left.
WindowSpot ClearSpot(const QRect& screen, const QSize& frame, const std::vector<QRect>& keepClear,
                     const QPoint& preferred, const std::vector<QRect>& ratherClear = {});

// Where no spot of `screen` leaves `keepClear` uncovered at the frame's size `wanted`: the frame,
// shrunk to the room between them, at least `least`, that keeps most of `wanted`, nearest
// `preferred`. Empty when no room is that large.
QRect ClearRoom(const QRect& screen, const QSize& wanted, const QSize& least,
                const std::vector<QRect>& keepClear, const QPoint& preferred);

}  // namespace core
