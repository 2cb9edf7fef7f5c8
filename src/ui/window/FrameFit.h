#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace sortiva {

// The frame a window is given on the screens present, from a stored place
// and size that may be anything a 32-bit integer holds: no larger than the
// available area of the screen it overlaps most (the first of `screens`,
// the primary one, when it overlaps none) and no smaller than `minimum`,
// then moved the least distance that puts it wholly on that screen. When
// the minimum is larger than the screen, the minimum wins and the frame
// starts at the screen's top left.
[[nodiscard]] QRect FitFrame(int left, int top, int width, int height, const QList<QRect>& screens,
                             const QSize& minimum);

} // namespace sortiva
