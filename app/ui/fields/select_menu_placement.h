#pragma once
// Where a select menu hangs at its field: below or above, its width, left
// edge, gap and height limit inside the root overlay. Pure functions, so
// that placements are checked without a window.

#include <QRectF>
#include <QSizeF>

namespace nurv {

inline constexpr double kSelectMenuEdgeMargin = 8;
inline constexpr double kSelectMenuBelowSpace = 120;
inline constexpr double kSelectMenuDetachedGap = 4;
inline constexpr double kSelectMenuMinimumHeight = 48;

struct SelectMenuPlacement {
    bool below = true;
    bool sameWidth = false;  // the panel continues the field's border
    double left = 0;
    double width = 0;
    double gap = 0;  // distance from the field's edge; negative overlaps the border
    double maxHeight = 0;
    double top = 0;             // below: the panel's top edge
    double bottomDistance = 0;  // above: the panel's bottom edge from the overlay bottom
};

// True when the menu of a field at `anchor` (overlay coordinates) opens
// below: 120 px or more below, or at least as much below as above. An
// overlay without a size yet answers below.
bool selectMenuOpensBelow(QSizeF overlay, QRectF anchor);

SelectMenuPlacement placeSelectMenu(QSizeF overlay, QRectF anchor, double minimumWidth, double borderWidth);

}  // namespace nurv
