#pragma once
// The live widgets answering the tour's view interface. A tree is built
// for one scan and dropped after it; widgets carry what Qt does not say by
// itself in dynamic properties: "iconName", "fieldLabel", "cornerRadius" and
// "tourKind" ("chip", "tapRow", "card" or "routeStack").

#include "shell/tours/tour_view.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

namespace nurv {

class WidgetTourTree;

class WidgetTourView : public TourView {
public:
    WidgetTourView(const WidgetTourTree& tree, QWidget* widget) : tree_(tree), widget_(widget) {}

    QWidget* widget() const { return widget_; }

    const TourView* parentView() const override;
    std::vector<const TourView*> childViews() const override;
    QString key() const override;
    unsigned kinds() const override;
    QString text() const override;
    QString icon() const override;
    QString fieldLabel() const override;
    QString fieldHint() const override;
    double paintedTextWidth() const override;
    Qt::Alignment textAlignment() const override;
    bool enabled() const override;
    std::optional<QRectF> globalRect() const override;
    std::optional<double> cornerRadius() const override;
    std::vector<const TourView*> hitTest(QPointF global) const override;
    std::vector<TourScrollMove> scrollMovesIntoView() const override;

private:
    const WidgetTourTree& tree_;
    QPointer<QWidget> widget_;
};

// The views of one widget and everything shown under it.
class WidgetTourTree {
public:
    explicit WidgetTourTree(QWidget* root) : root_(root) {}
    const WidgetTourView* root() const { return root_ ? view(root_) : nullptr; }
    const WidgetTourView* view(QWidget* widget) const;
    bool holds(QWidget* widget) const;

private:
    QPointer<QWidget> root_;
    mutable std::map<QWidget*, std::unique_ptr<WidgetTourView>> views_;
};

}  // namespace nurv
