/*
 * Computes where a tour's card goes beside its anchor and applies the result to the card widget.
 * The placing code is plain geometry: it tries the sides in order, asks the card for its size
 * through a callback, and falls back to a narrower card, a shortened one and last the corner. The
 * widget holds the card, anchor, side preference and drag, and computes the place again when one
 * of them or its own size changes. Laying out can alter the card, so the last size asked for has
 * to be the one used.
 */
#include "shell/tours/tour_bubble_layout.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nurv {
namespace {

constexpr double kMargin = 12;
constexpr double kTourBubbleLayoutGap = 16;
constexpr double kCardWidthLimit = 360;
constexpr double kNarrowSideMinimum = 280;
// Half a pixel of slack, so that rounding in fractional coordinates does not reject a side that
// fits.
constexpr double kFitTolerance = 0.5;

// `std::clamp` needs its upper bound not to be below the lower one, which happens when the card is
// larger than the region. The lower bound then wins: limits 12 and 5 give 12.
double clampTo(double v, double lo, double hi) { return std::clamp(v, lo, std::max(lo, hi)); }

bool fits(const BubbleEdges& region, QSizeF card) {
    return region.width() >= card.width() - kFitTolerance && region.height() >= card.height() - kFitTolerance;
}

struct Placer {
    BubbleEdges safe;
    BubbleEdges anchor;
    double widthLimit;
    // Borrowed, so a placer must not outlive the call that made it.
    const BubbleCardLayout& layoutCard;

    std::optional<BubblePosition> at(BubblePlacement p, const BubbleEdges& region, QSizeF size) const {
        return BubblePosition{QRectF(bubbleOffset(p, region, anchor, size), size), p};
    }

    // Tries the sides with a card narrowed to the space there. With a natural width of 360 and 300
    // free, the card is laid out at 300 and taken if its new height fits; under 280 the side is
    // skipped.
    std::optional<BubblePosition> tryNarrowSide(QSizeF natural) const {
        for (BubblePlacement p : {BubblePlacement::right, BubblePlacement::left}) {
            const BubbleEdges region = bubbleRegion(safe, anchor, p);
            if (region.width() < kNarrowSideMinimum) continue;
            const QSizeF size = layoutCard(std::min(natural.width(), region.width()), std::max(safe.height(), 0.0));
            if (fits(region, size)) return at(p, region, size);
        }
        return std::nullopt;
    }

    // Full-size sides come first, then a narrowed card at the right or left, then the side that
    // shows most of the card, then the corner.
    BubblePosition place(bool sideFirst, QSizeF overlay) const {
        const QSizeF natural = layoutCard(widthLimit, std::max(safe.height(), 0.0));
        const std::vector<BubblePlacement> order =
            sideFirst ? std::vector<BubblePlacement>{BubblePlacement::right, BubblePlacement::left,
                                                     BubblePlacement::over, BubblePlacement::under}
                      : std::vector<BubblePlacement>{BubblePlacement::under,     BubblePlacement::overLeft,
                                                     BubblePlacement::overRight, BubblePlacement::over,
                                                     BubblePlacement::right,     BubblePlacement::left};
        for (BubblePlacement p : order) {
            // When sides are preferred, a narrowed card at the right or left is tried before the
            // card goes over or under the anchor.
            if (sideFirst && p == BubblePlacement::over) {
                if (auto narrow = tryNarrowSide(natural)) return *narrow;
            }
            const BubbleEdges region = bubbleRegion(safe, anchor, p);
            if (fits(region, natural)) {
                // A narrower try may have left the card laid out narrow.
                const QSizeF size = layoutCard(widthLimit, std::max(safe.height(), 0.0));
                return *at(p, region, size);
            }
        }
        if (!sideFirst) {
            if (auto narrow = tryNarrowSide(natural)) return *narrow;
        }
        // The card fits nowhere whole, so a side is chosen by how much of the card it can show,
        // first among those of at least 220 by 110, then 200 by 44. For a 360 by 300 card, a 400
        // by 150 region scores 360 * 150 = 54000 and a 230 by 600 one 230 * 300 = 69000, so the
        // second wins. On a tie the earlier side in the order stays.
        for (QSizeF minimum : {QSizeF(220, 110), QSizeF(200, 44)}) {
            std::optional<BubblePlacement> best;
            double bestScore = -1;
            for (BubblePlacement p : order) {
                const BubbleEdges region = bubbleRegion(safe, anchor, p);
                if (!fits(region, minimum)) continue;
                const double score =
                    std::min(region.width(), natural.width()) * std::min(region.height(), natural.height());
                if (score > bestScore) {
                    bestScore = score;
                    best = p;
                }
            }
            if (!best) continue;
            const BubbleEdges region = bubbleRegion(safe, anchor, *best);
            // Here the region's own height is the limit, so the card can adapt its content to it.
            const QSizeF size =
                layoutCard(std::max(std::min(natural.width(), region.width()), 0.0), std::max(region.height(), 0.0));
            return *at(*best, region, size);
        }
        // No side is usable: the card goes to the corner and may cover the anchor; the empty
        // placement tells that.
        const QSizeF size = layoutCard(widthLimit, std::max(overlay.height() - 2 * kMargin, 0.0));
        return {QRectF(QPointF(overlay.width() - size.width() - 24, overlay.height() - size.height() - 24), size),
                std::nullopt};
    }
};

}  // namespace

// The result can have a negative size when the anchor is near an edge, and `fits` then rejects it.
// With the safe area ending at 988 and the anchor at 980, the region at the right starts at 996
// and is -8 wide.
BubbleEdges bubbleRegion(const BubbleEdges& s, const BubbleEdges& a, BubblePlacement placement) {
    switch (placement) {
        case BubblePlacement::under:
            return {s.left, a.bottom + kTourBubbleLayoutGap, s.right, s.bottom};
        case BubblePlacement::overLeft:
            return {s.left, s.top, a.left - kTourBubbleLayoutGap, a.top - kTourBubbleLayoutGap};
        case BubblePlacement::overRight:
            return {a.right + kTourBubbleLayoutGap, s.top, s.right, a.top - kTourBubbleLayoutGap};
        case BubblePlacement::over:
            return {s.left, s.top, s.right, a.top - kTourBubbleLayoutGap};
        case BubblePlacement::right:
            return {a.right + kTourBubbleLayoutGap, s.top, s.right, s.bottom};
        case BubblePlacement::left:
            return {s.left, s.top, a.left - kTourBubbleLayoutGap, s.bottom};
    }
    return s;
}

// The card touches the region's edge nearest the anchor and lines up with the anchor's left or top
// as far as the region allows. Under an anchor at 800, in a region from 12 to 988, a 360 wide card
// starts at 988 - 360 = 628.
QPointF bubbleOffset(BubblePlacement placement, const BubbleEdges& r, const BubbleEdges& a, QSizeF card) {
    const double w = card.width();
    const double h = card.height();
    switch (placement) {
        case BubblePlacement::under:
            return {clampTo(a.left, r.left, r.right - w), r.top};
        case BubblePlacement::overLeft:
            return {r.right - w, r.bottom - h};
        case BubblePlacement::overRight:
            return {r.left, r.bottom - h};
        case BubblePlacement::over:
            return {clampTo(a.left, r.left, r.right - w), r.bottom - h};
        case BubblePlacement::right:
            return {r.left, clampTo(a.top, r.top, r.bottom - h)};
        case BubblePlacement::left:
            return {r.right - w, clampTo(a.top, r.top, r.bottom - h)};
    }
    return {r.left, r.top};
}

BubblePosition placeBubbleBeside(QSizeF overlay, const std::optional<BubbleEdges>& anchor, bool sideFirst,
                                 QPointF dragOffset, const BubbleCardLayout& layoutCard) {
    const double W = overlay.width();
    const double H = overlay.height();
    const BubbleEdges safe{kMargin, kMargin, W - kMargin, H - kMargin};
    // At most 360 px wide, less in a narrow overlay, and zero rather than negative before the
    // overlay has a size.
    const double widthLimit = std::clamp(W - 2 * kMargin, 0.0, kCardWidthLimit);
    BubblePosition position;
    if (!anchor) {
        const QSizeF size = layoutCard(widthLimit, std::max(H - 2 * kMargin, 0.0));
        position.card = QRectF(QPointF(W - size.width() - 24, H - size.height() - 24), size);
    } else {
        position = Placer{safe, *anchor, widthLimit, layoutCard}.place(sideFirst, overlay);
    }
    QRectF& card = position.card;
    // The drag is held to the overlay, not to the 12 px margin: in a 1000 px overlay a 360 px card
    // can go from 0 to 640. A card larger than the overlay stays at 0.
    const double x = std::clamp(card.left() + dragOffset.x(), 0.0, std::max(W - card.width(), 0.0));
    const double y = std::clamp(card.top() + dragOffset.y(), 0.0, std::max(H - card.height(), 0.0));
    card.moveTopLeft(QPointF(x, y));
    return position;
}

TourBubbleLayout::TourBubbleLayout(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("nurv-guide-bubble"));
}

// Takes over the card: it becomes a child of this layer, and the one it replaces is deleted later,
// since the call may come from that card's own button. Null leaves the layer empty, with the last
// position unchanged.
void TourBubbleLayout::setCard(QWidget* card) {
    if (card_ != nullptr && card_ != card) {
        card_->hide();
        card_->deleteLater();
    }
    card_ = card;
    if (card_ != nullptr) {
        card_->setParent(this);
        card_->show();
    }
    relayout();
}

void TourBubbleLayout::setAnchor(const std::optional<QRectF>& anchor) {
    // Equal values return early, here and in the next two setters, so a rebuild can set everything
    // again without laying the card out each time.
    if (anchor_ == anchor) return;
    anchor_ = anchor;
    relayout();
}

void TourBubbleLayout::setSideFirst(bool sideFirst) {
    if (sideFirst_ == sideFirst) return;
    sideFirst_ = sideFirst;
    relayout();
}

void TourBubbleLayout::setDragOffset(QPointF offset) {
    if (drag_ == offset) return;
    drag_ = offset;
    relayout();
}

QSizeF TourBubbleLayout::cardSizeWithin(QWidget* card, double maxWidth, double maxHeight) {
    // A card that can answer for itself is asked first; the rest handles an ordinary widget by its
    // size hint. With a hint of 400 and a limit of 360 the width is 360, and the height is then
    // asked for that width if the card supports it.
    if (auto* sizing = dynamic_cast<BubbleCardSizing*>(card)) return sizing->sizeWithin(maxWidth, maxHeight);
    const QSize hint = card->sizeHint().expandedTo(card->minimumSize());
    const int width = std::max(0, std::min({static_cast<int>(maxWidth), hint.width(), card->maximumWidth()}));
    const int natural = card->hasHeightForWidth() ? card->heightForWidth(width) : hint.height();
    const int height = std::max(0, std::min(natural, static_cast<int>(maxHeight)));
    return QSizeF(width, height);
}

void TourBubbleLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void TourBubbleLayout::relayout() {
    if (card_ == nullptr) return;
    std::optional<BubbleEdges> anchor;
    if (anchor_) anchor = BubbleEdges{anchor_->left(), anchor_->top(), anchor_->right(), anchor_->bottom()};
    QWidget* card = card_;
    position_ = placeBubbleBeside(size(), anchor, sideFirst_, drag_,
                                  [card](double w, double h) { return cardSizeWithin(card, w, h); });
    // The place may be fractional; rounding outwards keeps the card's edge from being cut. A card
    // from 100.5 to 460.5 gets the pixels from 100 to 461.
    card_->setGeometry(position_.card.toAlignedRect());
}

}  // namespace nurv
