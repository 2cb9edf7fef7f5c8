#pragma once

#include <QIcon>
#include <QPixmap>

namespace sortiva {

// The program's own pictures, drawn as vectors so that they stay crisp at any
// screen density: each icon carries renderings for 1x, 2x and 3x.
namespace Pictures {

// The six pictures of the image list, by their index.
enum ListPicture : int {
    RootNode = 0,
    GroupNode = 1,
    NotGrouped = 2,
    Stop = 3,
    Group = 4,
    Build = 5
};

QIcon ListIcon(int index);
// A group node's diskette with a warning sign: rows moved in by the user made
// the group's total larger than the group size.
QIcon OverfilledGroupIcon();
QIcon FlushIcon();
QIcon CancelIcon();
QIcon QuitIcon();
QIcon OkIcon();
QIcon AppIcon();

// The word "Reset" written upward, for the tall narrow reset button.
QPixmap ResetWord(QSize size, qreal dpr);
// C with n below and p above: the number of combinations of p among n.
QPixmap CombinationSymbol(qreal dpr);
// C(n,1) + C(n,2) + C(n,3) + ... + C(n,n) = sum for p = 1 to n of C(n,p) = 2^n - 1
QPixmap CombinationTotal(qreal dpr);

} // namespace Pictures

} // namespace sortiva
