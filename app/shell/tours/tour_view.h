#pragma once
// What the guided tour asks of every view on screen: one interface that the
// live widgets answer (WidgetTourView) and that tests build by hand.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace nurv {

// What a view is; a view can be several of these at once (a button with
// its own text is a button and a text view).
enum TourViewKind : unsigned {
    kTourText = 1u << 0,
    kTourButton = 1u << 1,  // a button or an icon button
    kTourChip = 1u << 2,
    kTourCheckbox = 1u << 3,
    kTourField = 1u << 4,       // an input with a label or hint text
    kTourTapRow = 1u << 5,      // a tappable row or tile
    kTourColumn = 1u << 6,      // a vertical group of views
    kTourCard = 1u << 7,        // a decorated box with a border
    kTourClip = 1u << 8,        // clips its children (a clip or a scroll viewport)
    kTourRouteStack = 1u << 9,  // holds the pages and dialogs, one child each
    kTourIcon = 1u << 10,
};

// One scrollable's way from its current offset to the one that centres a
// view; `apply` sets an offset on the way (doing nothing once the scrollable
// is gone).
struct TourScrollMove {
    double from = 0;
    double to = 0;
    std::function<void(double offset)> apply;
};

class TourView {
public:
    virtual ~TourView() = default;

    virtual const TourView* parentView() const = 0;
    virtual std::vector<const TourView*> childViews() const = 0;
    // The identifying key (the object name).
    virtual QString key() const = 0;
    virtual unsigned kinds() const = 0;
    // A text view's plain text; an icon's name; an input's label and hint.
    virtual QString text() const = 0;
    virtual QString icon() const = 0;
    virtual QString fieldLabel() const = 0;
    virtual QString fieldHint() const = 0;
    // The width the text takes when painted and where it sits in the box.
    virtual double paintedTextWidth() const = 0;
    virtual Qt::Alignment textAlignment() const = 0;
    // A control that can be pressed now (has an action and is switched on).
    virtual bool enabled() const = 0;
    // The box in global logical pixels; none while not laid out.
    virtual std::optional<QRectF> globalRect() const = 0;
    // The top-left radius of a rounded shape, clip or decoration, if any.
    virtual std::optional<double> cornerRadius() const = 0;
    // The views under a global point, the top-most and deepest first, up to
    // this view; asked of the application's root view.
    virtual std::vector<const TourView*> hitTest(QPointF global) const = 0;
    // The moves of the enclosing scrollables that bring this view to their
    // middle; none when nothing has to scroll.
    virtual std::vector<TourScrollMove> scrollMovesIntoView() const = 0;
};

}  // namespace nurv
