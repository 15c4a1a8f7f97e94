/*
 * Answers the tour's questions about live widgets. The tree makes one view per widget on first
 * request and keeps it; views find their parents, children and hit chains through that same tree,
 * so view pointers can be compared and last as long as the tree does. A view holds only a guarded
 * pointer to its widget, and once that widget is destroyed its accessors fall back to empty or
 * neutral answers. Geometry is read at the moment of the call, so a rectangle or scroll move
 * describes the layout as it was then.
 */
#include "shell/tours/widget_tour_view.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {
namespace {

QString tourKind(const QWidget* w) { return w->property("tourKind").toString(); }

}  // namespace

const WidgetTourView* WidgetTourTree::view(QWidget* widget) const {
    // A repeated request returns the same pointer; the comparison with this in hitTest depends on
    // that.
    auto& slot = views_[widget];
    if (!slot) slot = std::make_unique<WidgetTourView>(*this, widget);
    return slot.get();
}

// The root counts as held by its own tree. A null widget, or a root already destroyed, gives
// false.
bool WidgetTourTree::holds(QWidget* widget) const {
    for (QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (at == root_) return true;
    }
    return false;
}

const TourView* WidgetTourView::parentView() const {
    // The root's view reports no parent even if its widget has one, so a walk upwards ends at the
    // scanned widget.
    if (!widget_ || widget_ == tree_.root()->widget()) return nullptr;
    QWidget* parent = widget_->parentWidget();
    return parent != nullptr && tree_.holds(parent) ? tree_.view(parent) : nullptr;
}

std::vector<const TourView*> WidgetTourView::childViews() const {
    std::vector<const TourView*> out;
    if (!widget_) return out;
    for (QObject* object : widget_->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Dialogs and popups can be Qt children of a widget without lying inside it, hence the
        // window test.
        if (child != nullptr && !child->isWindow() && child->isVisible()) out.push_back(tree_.view(child));
    }
    return out;
}

QString WidgetTourView::key() const { return widget_ ? widget_->objectName() : QString(); }

// The flags add up: a label whose tourKind is "chip" answers both text and chip.
unsigned WidgetTourView::kinds() const {
    if (!widget_) return 0;
    unsigned kinds = 0;
    QWidget* w = widget_;
    if (qobject_cast<QLabel*>(w) != nullptr) kinds |= kTourText;
    // QCheckBox is itself a QAbstractButton, so it has to be tested first. A checkbox therefore
    // gets neither the button flag nor the text flag, whatever its caption.
    if (qobject_cast<QCheckBox*>(w) != nullptr) {
        kinds |= kTourCheckbox;
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        kinds |= kTourButton;
        if (!button->text().isEmpty()) kinds |= kTourText;
    }
    if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr) kinds |= kTourField;
    if (!w->property("iconName").toString().isEmpty()) kinds |= kTourIcon;
    const QString kind = tourKind(w);
    if (kind == QStringLiteral("chip")) kinds |= kTourChip;
    if (kind == QStringLiteral("tapRow")) kinds |= kTourTapRow;
    if (kind == QStringLiteral("card")) kinds |= kTourCard;
    if (kind == QStringLiteral("routeStack")) kinds |= kTourRouteStack;
    if (qobject_cast<QVBoxLayout*>(w->layout()) != nullptr) kinds |= kTourColumn;
    // The viewport of a scroll area clips what it shows.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area != nullptr && area->viewport() == w) {
        kinds |= kTourClip;
    }
    return kinds;
}

QString WidgetTourView::text() const {
    if (auto* label = qobject_cast<QLabel*>(widget_.data())) {
        // Markup is reduced to what the user reads, so a label holding "<b>Save</b>" answers
        // "Save". AutoText labels are put to Qt's own guess about their content.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) return button->text();
    return {};
}

QString WidgetTourView::icon() const { return widget_ ? widget_->property("iconName").toString() : QString(); }

QString WidgetTourView::fieldLabel() const { return widget_ ? widget_->property("fieldLabel").toString() : QString(); }

QString WidgetTourView::fieldHint() const {
    if (auto* line = qobject_cast<QLineEdit*>(widget_.data())) return line->placeholderText();
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data())) return combo->placeholderText();
    return {};
}

double WidgetTourView::paintedTextWidth() const {
    // A layout can stretch a label far beyond its words, so a label on one line is measured by its
    // font. Wrapped labels and other widgets answer with their full width.
    if (auto* label = qobject_cast<QLabel*>(widget_.data()); label != nullptr && !label->wordWrap()) {
        return label->fontMetrics().horizontalAdvance(text());
    }
    return widget_ ? widget_->width() : 0;
}

Qt::Alignment WidgetTourView::textAlignment() const {
    if (auto* label = qobject_cast<QLabel*>(widget_.data())) return label->alignment();
    return Qt::AlignHCenter;
}

bool WidgetTourView::enabled() const { return widget_ && widget_->isEnabled(); }

std::optional<QRectF> WidgetTourView::globalRect() const {
    // Visible in Qt's sense only: a widget scrolled out of its viewport still gets a rectangle,
    // which may lie outside what is on screen.
    if (!widget_ || !widget_->isVisible()) return std::nullopt;
    return QRectF(widget_->mapToGlobal(QPoint(0, 0)), widget_->size());
}

std::optional<double> WidgetTourView::cornerRadius() const {
    if (!widget_) return std::nullopt;
    const QVariant radius = widget_->property("cornerRadius");
    // An unset property gives no value, which keeps it apart from a radius set to 0.
    return radius.isValid() ? std::optional<double>(radius.toDouble()) : std::nullopt;
}

std::vector<const TourView*> WidgetTourView::hitTest(QPointF global) const {
    std::vector<const TourView*> out;
    if (!widget_) return out;
    // A window of its own above ours (a modal dialog) takes the point.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal != nullptr && !tree_.holds(modal) && modal->frameGeometry().contains(global.toPoint())) {
        return out;
    }
    QWidget* hit = widget_->childAt(widget_->mapFromGlobal(global.toPoint()));
    // The chain runs from the deepest widget outwards and climbs to the tree's root, not just to
    // this view. A point on no child leaves it empty, and this view alone is returned.
    for (QWidget* at = hit; at != nullptr && tree_.holds(at); at = at->parentWidget()) out.push_back(tree_.view(at));
    if (out.empty() || out.back() != this) out.push_back(this);
    return out;
}

// Works out the moves without scrolling anything; each move carries its start, its end and the
// function that applies an offset. Inner areas come before outer ones, and vertical before
// horizontal.
std::vector<TourScrollMove> WidgetTourView::scrollMovesIntoView() const {
    std::vector<TourScrollMove> moves;
    if (!widget_) return moves;
    // What the inner scrollables will move shifts the view inside the outer ones.
    QPoint shift;
    for (QWidget* at = widget_->parentWidget(); at != nullptr; at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        if (area == nullptr || area->widget() == nullptr) continue;
        // The mapping uses the present scroll positions. If an inner area is going to move by 100,
        // the widget will sit 100 higher in the outer content, so that shift is taken off.
        const QPoint centre =
            widget_->mapTo(area->widget(), QPoint(widget_->width() / 2, widget_->height() / 2)) - shift;
        const QSize viewport = area->viewport()->size();
        for (const bool vertical : {true, false}) {
            QScrollBar* bar = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
            const int wanted = (vertical ? centre.y() - viewport.height() / 2 : centre.x() - viewport.width() / 2);
            // Aims at the middle of the viewport as far as the bar allows: centre 900 in a
            // viewport of 400 wants 700, but a maximum of 500 gives 500.
            const int to = std::clamp(wanted, bar->minimum(), bar->maximum());
            const int from = bar->value();
            if (to == from) continue;
            (vertical ? shift.ry() : shift.rx()) += to - from;
            // The move may be applied after the scroll area is gone, so it holds a guarded pointer
            // and then does nothing.
            QPointer<QScrollBar> target(bar);
            moves.push_back({static_cast<double>(from), static_cast<double>(to), [target](double offset) {
                                 if (target) target->setValue(static_cast<int>(std::lround(offset)));
                             }});
        }
    }
    return moves;
}

}  // namespace nurv
