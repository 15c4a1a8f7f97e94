/*
 * Picks the side of a field on which its menu opens and works out the panel's box there, in
 * overlay coordinates. Both public functions measure the room below and above the field, less the
 * edge margin, and hand it to the one rule in opensBelow.
 */
#include "ui/fields/select_menu_placement.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

bool opensBelow(double spaceBelow, double spaceAbove) {
    return spaceBelow >= kSelectMenuBelowSpace || spaceBelow >= spaceAbove;
}

}  // namespace

bool selectMenuOpensBelow(QSizeF overlay, QRectF anchor) {
    if (overlay.width() <= 0 || overlay.height() <= 0) return true;
    const double below = std::max(0.0, overlay.height() - anchor.bottom() - kSelectMenuEdgeMargin);
    const double above = std::max(0.0, anchor.top() - kSelectMenuEdgeMargin);
    return opensBelow(below, above);
}

SelectMenuPlacement placeSelectMenu(QSizeF overlay, QRectF anchor, double minimumWidth, double borderWidth) {
    const double w = overlay.width();
    const double h = overlay.height();
    SelectMenuPlacement p;
    p.width = std::min(std::max(anchor.width(), minimumWidth), w - 2 * kSelectMenuEdgeMargin);
    p.width = std::max(0.0, p.width);
    // std::clamp needs an upper bound no less than the lower one, so in a narrow overlay maxLeft
    // falls back to the margin.
    const double maxLeft = std::max(kSelectMenuEdgeMargin, w - p.width - kSelectMenuEdgeMargin);
    p.left = std::clamp(anchor.left(), kSelectMenuEdgeMargin, maxLeft);
    const double spaceBelow = std::max(0.0, h - anchor.bottom() - kSelectMenuEdgeMargin);
    const double spaceAbove = std::max(0.0, anchor.top() - kSelectMenuEdgeMargin);
    p.below = opensBelow(spaceBelow, spaceAbove);
    p.sameWidth = std::abs(p.width - anchor.width()) < 1.0;
    p.gap = p.sameWidth ? -borderWidth : kSelectMenuDetachedGap;
    const double space = p.below ? spaceBelow : spaceAbove;
    // A negative gap takes no room. With 40 px of space and a 4 px gap the limit is 48, not 36.
    p.maxHeight = std::max(kSelectMenuMinimumHeight, space - std::max(0.0, p.gap));
    p.top = anchor.bottom() + p.gap;
    p.bottomDistance = h - anchor.top() + p.gap;
    return p;
}

}  // namespace nurv
