#include "FrameFit.h"

#include <algorithm>
#include <cstdint>

namespace sortiva {

namespace {

// Overlap of [a, a + n) and [b, b + m), in 64 bits: stored values near the
// integer limits must not wrap.
std::int64_t Overlap(std::int64_t a, std::int64_t n, std::int64_t b, std::int64_t m)
{
    return std::max<std::int64_t>(0, std::min(a + n, b + m) - std::max(a, b));
}

// The start of a span of `length` moved the least into [low, low + room).
int Clamp(std::int64_t start, int length, int low, int room)
{
    if (length >= room)
        return low;
    return static_cast<int>(
        std::clamp<std::int64_t>(start, low, std::int64_t(low) + room - length));
}

} // namespace

QRect FitFrame(int left, int top, int width, int height, const QList<QRect>& screens,
               const QSize& minimum)
{
    if (screens.isEmpty())
        return QRect(left, top, std::max(width, minimum.width()),
                     std::max(height, minimum.height()));
    QRect screen = screens.front();
    std::int64_t best = 0;
    for (const QRect& s : screens) {
        const std::int64_t area = Overlap(left, std::max(width, 0), s.x(), s.width()) *
                                  Overlap(top, std::max(height, 0), s.y(), s.height());
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    const int w = std::max(std::min(width, screen.width()), minimum.width());
    const int h = std::max(std::min(height, screen.height()), minimum.height());
    return QRect(Clamp(left, w, screen.x(), screen.width()),
                 Clamp(top, h, screen.y(), screen.height()), w, h);
}

} // namespace sortiva
