#pragma once
// Places the step card of a running tour next to the highlighted area
// without covering it, inside a 12 px margin from the screen edges, and
// moves it by the user's drag. Lengths are logical pixels.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace nurv {

enum class BubblePlacement { under, overLeft, overRight, over, right, left };

// A rectangle by its edges; its width or height may be negative.
struct BubbleEdges {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const BubbleEdges&) const = default;
};

// Lays the card out within a width and a height limit and gives its size.
using BubbleCardLayout = std::function<QSizeF(double maxWidth, double maxHeight)>;

struct BubblePosition {
    QRectF card;                               // the card's final box
    std::optional<BubblePlacement> placement;  // none: the bottom-right corner
};

// The free rectangle on one side of the anchor, 16 px away from it.
BubbleEdges bubbleRegion(const BubbleEdges& safe, const BubbleEdges& anchor, BubblePlacement placement);
// The card's top-left corner in that region.
QPointF bubbleOffset(BubblePlacement placement, const BubbleEdges& region, const BubbleEdges& anchor, QSizeF card);

// The card's box in an overlay of `overlay` size.
BubblePosition placeBubbleBeside(QSizeF overlay, const std::optional<BubbleEdges>& anchor, bool sideFirst,
                                 QPointF dragOffset, const BubbleCardLayout& layoutCard);

// A card that answers its own size under limits (its content may depend on
// the height offered).
class BubbleCardSizing {
public:
    virtual ~BubbleCardSizing() = default;
    virtual QSizeF sizeWithin(double maxWidth, double maxHeight) = 0;
};

// A full-overlay layer holding one card, placed by placeBubbleBeside; the
// anchor is in the layer's own coordinates.
class TourBubbleLayout : public QWidget {
    Q_OBJECT
public:
    explicit TourBubbleLayout(QWidget* parent = nullptr);

    void setCard(QWidget* card);
    QWidget* card() const { return card_; }
    void setAnchor(const std::optional<QRectF>& anchor);
    void setSideFirst(bool sideFirst);
    void setDragOffset(QPointF offset);
    const BubblePosition& position() const { return position_; }

    // The card's size within the limits, as the card answers it.
    static QSizeF cardSizeWithin(QWidget* card, double maxWidth, double maxHeight);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QWidget* card_ = nullptr;
    std::optional<QRectF> anchor_;
    bool sideFirst_ = false;
    QPointF drag_;
    BubblePosition position_;
};

}  // namespace nurv
