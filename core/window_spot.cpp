/*
 * Finds places for a window that must leave given rectangles uncovered. ClearSpot keeps the
 * frame's size and scores a limited set of candidate corners by covered area, then by distance;
 * ClearRoom instead lets the frame shrink and searches the free gaps between the rectangles.
 * Neither depends on the other or keeps any state. QRect's right() and bottom() are the last
 * pixels inside, which is why 1 is added wherever an end past the rectangle is needed.
 */
#include "core/window_spot.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace core {

namespace {

// Widened to 64 bits before multiplying; rectangles that do not meet intersect in an empty one,
// which counts as 0.
std::int64_t area(const QRect& r) {
  return r.isEmpty() ? 0 : std::int64_t{r.width()} * r.height();
}

// The edges a free spot can lean on along one axis: the screen's two ends, the preferred
// coordinate, and both sides of every rectangle to keep clear.
std::vector<int> leaningPositions(int low, int high, int size, int preferred,
                                  const std::vector<std::pair<int, int>>& spans) {
  // The last start at which the size still fits: on pixels 0 to 99 a size of 30 gives 70. A frame
  // larger than the screen gives low, which also keeps the range valid for the clamp below.
  const int last = std::max(low, high + 1 - size);
  std::vector<int> at{low, last, preferred};
  for (const auto& [first, end] : spans) {
    at.push_back(end + 1);
    at.push_back(first - size);
  }
  // Positions pushed off the screen fall on its ends, and the duplicates this makes are removed
  // after sorting.
  for (int& p : at) p = std::clamp(p, low, last);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  return at;
}

}  // namespace

WindowSpot ClearSpot(const QRect& screen, const QSize& frame, const std::vector<QRect>& keepClear,
                     const QPoint& preferred, const std::vector<QRect>& ratherClear) {
  const int w = std::max(frame.width(), 1);
  const int h = std::max(frame.height(), 1);
  std::vector<std::pair<int, int>> xs;
  std::vector<std::pair<int, int>> ys;
  for (const auto* rects : {&keepClear, &ratherClear}) {
    for (const QRect& r : *rects) {
      if (r.isEmpty()) continue;
      xs.emplace_back(r.left(), r.right());
      ys.emplace_back(r.top(), r.bottom());
    }
  }
  WindowSpot best{screen.topLeft(), false};
  std::int64_t bestCovered = std::numeric_limits<std::int64_t>::max();
  std::int64_t bestRather = std::numeric_limits<std::int64_t>::max();
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  for (int x : leaningPositions(screen.left(), screen.right(), w, preferred.x(), xs)) {
    for (int y : leaningPositions(screen.top(), screen.bottom(), h, preferred.y(), ys)) {
      const QRect spot(x, y, w, h);
      std::int64_t covered = 0;
      // Where rectangles overlap each other, their common area counts once for each of them.
      for (const QRect& r : keepClear) covered += area(spot.intersected(r));
      std::int64_t rather = 0;
      for (const QRect& r : ratherClear) rather += area(spot.intersected(r));
      const std::int64_t dx = x - preferred.x();
      const std::int64_t dy = y - preferred.y();
      const std::int64_t distance = dx * dx + dy * dy;
      // The three measures are compared strictly in this order, so no gain in distance outweighs a
      // covered pixel. On a full tie the earlier candidate stays, the one with the smaller x, then
      // the smaller y.
      if (covered < bestCovered ||
          (covered == bestCovered &&
           (rather < bestRather || (rather == bestRather && distance < bestDistance)))) {
        best = {QPoint(x, y), covered == 0 && rather == 0};
        bestCovered = covered;
        bestRather = rather;
        bestDistance = distance;
      }
    }
  }
  return best;
}

QRect ClearRoom(const QRect& screen, const QSize& wanted, const QSize& least,
                const std::vector<QRect>& keepClear, const QPoint& preferred) {
  // Every room free of them lies between two of these edges, and runs up and down to the
  // nearest rectangle that crosses that band (or to the screen's edge).
  std::vector<int> xs{screen.left(), screen.right() + 1};
  for (const QRect& r : keepClear) {
    if (r.isEmpty()) continue;
    xs.push_back(std::clamp(r.left(), screen.left(), screen.right() + 1));
    xs.push_back(std::clamp(r.right() + 1, screen.left(), screen.right() + 1));
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  QRect best;
  // Starting at 0 means that a room without area never replaces the empty result.
  std::int64_t bestKept = 0;
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < xs.size(); ++i) {
    for (std::size_t j = i + 1; j < xs.size(); ++j) {
      const int left = xs[i];
      const int width = xs[j] - left;
      if (width < least.width()) continue;
      std::vector<std::pair<int, int>> across;
      for (const QRect& r : keepClear)
        if (!r.isEmpty() && r.left() < xs[j] && r.right() >= left)
          across.emplace_back(r.top(), r.bottom() + 1);
      // Sorted by top edge so that one pass downwards meets the gaps in order.
      std::sort(across.begin(), across.end());
      int top = screen.top();
      // Weighs the gap from top up to, but not including, end: the frame is cut to the gap and
      // moved as near to the preferred point as the gap allows. Larger kept area wins, distance
      // only breaks ties.
      const auto take = [&](int end) {
        const int height = end - top;
        if (height < least.height()) return;
        const QSize size(std::min(width, wanted.width()), std::min(height, wanted.height()));
        const QPoint at(std::clamp(preferred.x(), left, left + width - size.width()),
                        std::clamp(preferred.y(), top, top + height - size.height()));
        const std::int64_t kept = std::int64_t{size.width()} * size.height();
        const std::int64_t dx = at.x() - preferred.x();
        const std::int64_t dy = at.y() - preferred.y();
        const std::int64_t distance = dx * dx + dy * dy;
        if (kept > bestKept || (kept == bestKept && distance < bestDistance)) {
          best = QRect(at, size);
          bestKept = kept;
          bestDistance = distance;
        }
      };
      for (const auto& [from, to] : across) {
        if (from > top) take(std::min(from, screen.bottom() + 1));
        // The maximum keeps a short rectangle beside a taller one from moving top back up. With
        // spans 20 to 40 and 30 to 50 on a screen of 100 rows, the gaps are 0 to 20 and 50 to 100.
        top = std::max(top, to);
      }
      if (top <= screen.bottom()) take(screen.bottom() + 1);
    }
  }
  return best;
}

}  // namespace core
