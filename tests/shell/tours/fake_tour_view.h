/*
 * Provides an in-memory TourView tree whose geometry, kinds and texts are set by hand. A test
 * builds it from a root with add, which returns the new child so that the with... setters can be
 * chained on it, and then hands the root to the code that scans views. Parents own their children,
 * and the pointers given out by childViews, hitTest and parentView own nothing, so they are valid
 * only while the tree keeps those views.
 */
#pragma once
// A hand-built tree of views answering the tour's view interface, for
// driving the tour's screen scans without widgets.

#include "shell/tours/tour_view.h"

#include <memory>
#include <utility>
#include <vector>

namespace nurv::testing {

class FakeTourView : public TourView {
public:
    explicit FakeTourView(QRectF rect, unsigned kinds = 0, QString text = {})
        : rect_(rect), kinds_(kinds), text_(text) {}

    // Children are held by unique_ptr, so the returned reference stays valid when the vector
    // grows; it ends when the child is removed or the tree is destroyed.
    FakeTourView& add(QRectF rect, unsigned kinds = 0, QString text = {}) {
        children_.push_back(std::make_unique<FakeTourView>(rect, kinds, text));
        children_.back()->parent_ = this;
        return *children_.back();
    }
    // Matches by address among direct children only and destroys the child with its whole subtree,
    // so the reference passed in is dead afterwards.
    void remove(const FakeTourView& child) {
        std::erase_if(children_, [&](const auto& c) { return c.get() == &child; });
    }
    FakeTourView& withKey(QString key) {
        key_ = key;
        return *this;
    }
    // Also sets the icon kind, so that kinds() and icon() agree without the caller passing the
    // flag; withLabel does the same for fields.
    FakeTourView& withIcon(QString icon) {
        icon_ = icon;
        kinds_ |= kTourIcon;
        return *this;
    }
    FakeTourView& withLabel(QString label) {
        label_ = label;
        kinds_ |= kTourField;
        return *this;
    }
    FakeTourView& withRadius(double radius) {
        radius_ = radius;
        return *this;
    }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Without a rectangle the view is never hit through its parent and reports a painted width of
    // 0.
    void setRect(std::optional<QRectF> rect) { rect_ = rect; }

    const TourView* parentView() const override { return parent_; }
    std::vector<const TourView*> childViews() const override {
        std::vector<const TourView*> out;
        for (const auto& c : children_) out.push_back(c.get());
        return out;
    }
    QString key() const override { return key_; }
    unsigned kinds() const override { return kinds_; }
    QString text() const override { return text_; }
    QString icon() const override { return icon_; }
    QString fieldLabel() const override { return label_; }
    QString fieldHint() const override { return {}; }
    double paintedTextWidth() const override { return rect_ ? rect_->width() : 0; }
    Qt::Alignment textAlignment() const override { return Qt::AlignLeft; }
    bool enabled() const override { return enabled_; }
    std::optional<QRectF> globalRect() const override { return rect_; }
    std::optional<double> cornerRadius() const override { return radius_; }
    // The deepest view under the point, later siblings lying on top.
    std::vector<const TourView*> hitTest(QPointF global) const override {
        // Walks from the last child to the first: where two siblings overlap, the later one wins
        // and the result is {later, parent}. A child is entered only if its own rectangle holds
        // the point, so a grandchild sticking out of its parent is not found there.
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            const auto& child = *it;
            if (child->rect_ && child->rect_->contains(global)) {
                std::vector<const TourView*> chain = child->hitTest(global);
                // Added after the child's chain, so the result runs from the deepest view up to
                // the one that was asked.
                chain.push_back(this);
                return chain;
            }
        }
        // This view's own rectangle is not checked, so the view asked first answers for a point
        // outside it too.
        return {this};
    }
    // One scrollable that moves this view from `from` to `to`; once the last
    // offset is set the view stands at `scrolled`.
    void setScrollMove(double from, double to, QRectF scrolled) {
        move_ = {from, to};
        scrolledRect_ = scrolled;
    }
    const std::vector<double>& offsets() const { return offsets_; }
    std::vector<TourScrollMove> scrollMovesIntoView() const override {
        if (!move_) return {};
        // The interface method is const, but the callback has to record offsets and move this
        // view. It keeps a plain pointer, so it may be called only while the view exists.
        auto* self = const_cast<FakeTourView*>(this);
        return {{move_->first, move_->second, [self](double offset) {
                     self->offsets_.push_back(offset);
                     // The comparison is exact. With a move from 0 to 120, the offsets 40 and 80
                     // are only recorded, and 120 puts the view at its scrolled rectangle.
                     if (offset == self->move_->second) self->rect_ = self->scrolledRect_;
                 }}};
    }

private:
    FakeTourView* parent_ = nullptr;
    std::vector<std::unique_ptr<FakeTourView>> children_;
    std::optional<QRectF> rect_;
    unsigned kinds_;
    QString text_;
    QString key_;
    QString icon_;
    QString label_;
    std::optional<double> radius_;
    bool enabled_ = true;
    std::optional<std::pair<double, double>> move_;
    std::optional<QRectF> scrolledRect_;
    std::vector<double> offsets_;
};

}  // namespace nurv::testing
