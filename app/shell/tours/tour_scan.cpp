/*
 * Searches the tree of views for the targets of a tour step and works out the outline to draw
 * around each one. scanTourTargets walks the tree depth first, tests views against the targets not
 * yet settled with matchGuideTarget, and drops matches that lie off screen or behind another page.
 * For the primary target and the extras, frameForTarget then climbs from the matched view to the
 * button, row, group or list around it and picks rectangle, padding and radius. The results hold
 * raw pointers into the view tree, so they must not outlive those views.
 */
#include "shell/tours/tour_scan.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace nurv {
namespace {

constexpr int kAncestorLimit = 80;
constexpr int kRadiusAncestors = 40;
// Counts views taken from the breadth-first queue, not levels of depth, so a wide tree uses it up
// near the top.
constexpr int kRadiusDescendants = 80;
// Ancestors that are skipped for not holding the rectangle count towards this too.
constexpr int kButtonGrowthAncestors = 14;
constexpr double kDefaultRadius = 12;

// True when any bit of `kind` is set, so a mask such as kTourTapRow | kTourChip means "either of
// them".
bool has(const TourView& view, unsigned kind) { return (view.kinds() & kind) != 0; }

// The nearest view among `limit` ancestors (the view itself first when
// `self`) that `accept` takes; never the application view.
const TourView* nearest(const TourView& view, const TourView& application, int limit, bool self,
                        const std::function<bool(const TourView&)>& accept) {
    const TourView* at = self ? &view : view.parentView();
    for (int i = 0; at != nullptr && at != &application && i <= limit; ++i, at = at->parentView()) {
        if (accept(*at)) return at;
    }
    return nullptr;
}

bool contains(const QRectF& outer, const QRectF& inner, double tolerance) {
    return inner.left() >= outer.left() - tolerance && inner.top() >= outer.top() - tolerance &&
           inner.right() <= outer.right() + tolerance && inner.bottom() <= outer.bottom() + tolerance;
}

// The rectangle cut by every enclosing clipping box it overlaps.
QRectF clipped(QRectF rect, const TourView& view, const TourView& application) {
    for (const TourView* at = view.parentView(); at != nullptr && at != &application; at = at->parentView()) {
        if (!has(*at, kTourClip)) continue;
        const std::optional<QRectF> box = at->globalRect();
        if (!box) continue;
        const QRectF cut = rect.intersected(*box);
        // A box that misses the rectangle altogether, such as the viewport of a view scrolled out
        // of it, is ignored; taking the cut would leave an empty outline.
        if (!cut.isEmpty()) rect = cut;
    }
    return rect;
}

// Each further ancestor that holds the container and is at most 16 px larger
// on every side takes its place.
const TourView* grown(const TourView* container, const TourView& application) {
    for (const TourView* at = container->parentView(); at != nullptr && at != &application; at = at->parentView()) {
        // Read again in each round because `container` may have moved up: two nested boxes that
        // each add 10 px per side are both taken, although together they add 20.
        const std::optional<QRectF> inner = container->globalRect();
        const std::optional<QRectF> outer = at->globalRect();
        if (!inner || !outer || !contains(*outer, *inner, 0.5)) break;
        if (inner->left() - outer->left() > 16 || inner->top() - outer->top() > 16 ||
            outer->right() - inner->right() > 16 || outer->bottom() - inner->bottom() > 16) {
            break;
        }
        container = at;
    }
    return container;
}

std::optional<double> radiusOf(const TourView& view, const QRectF& outline) {
    const std::optional<QRectF> box = view.globalRect();
    const std::optional<double> radius = view.cornerRadius();
    if (!box || !radius) return std::nullopt;
    // The box may stick out of the outline by up to 1.5 px and lie inside it by up to 8 px on each
    // side. Without this test the corners of a whole page or of a small badge could be taken for
    // those of the outline.
    const bool fitsOutline = box->left() >= outline.left() - 1.5 && box->left() <= outline.left() + 8 &&
                             box->top() >= outline.top() - 1.5 && box->top() <= outline.top() + 8 &&
                             box->right() <= outline.right() + 1.5 && box->right() >= outline.right() - 8 &&
                             box->bottom() <= outline.bottom() + 1.5 && box->bottom() >= outline.bottom() - 8;
    if (!fitsOutline) return std::nullopt;
    // A radius beyond half the shorter side cannot be drawn: 100 on a box of 40 x 24 becomes 12.
    return std::min(*radius, std::min(box->width(), box->height()) / 2);
}

// The radius of the first rounded view around the outline: ancestors, the
// view itself, then descendants breadth first.
std::optional<double> decorationRadius(const TourView& view, const QRectF& outline) {
    int i = 0;
    for (const TourView* at = view.parentView(); at != nullptr && i < kRadiusAncestors; at = at->parentView(), ++i) {
        if (auto r = radiusOf(*at, outline)) return r;
    }
    if (auto r = radiusOf(view, outline)) return r;
    std::vector<const TourView*> queue = view.childViews();
    // Walks by index because the loop appends to `queue`, which may reallocate and would
    // invalidate iterators.
    for (std::size_t n = 0; n < queue.size() && n < static_cast<std::size_t>(kRadiusDescendants); ++n) {
        if (auto r = radiusOf(*queue[n], outline)) return r;
        for (const TourView* c : queue[n]->childViews()) queue.push_back(c);
    }
    return std::nullopt;
}

HighlightFrame decorated(const TourView& view, QRectF rect, double padding, double halo) {
    const std::optional<double> radius = decorationRadius(view, rect);
    // The padding is added to the radius so that the corners stay parallel to the decoration:
    // radius 8 with padding 2 gives 10. With no rounded view found, the rectangle is used unpadded
    // with the default radius.
    return HighlightFrame{rect, radius ? padding : 0, radius ? *radius + padding : kDefaultRadius, halo, false};
}

}  // namespace

bool matchGuideTarget(const GuideTarget& target, const TourView& view) {
    // The first selector that is set decides alone, in the order key, icon, checkbox, field label,
    // text. A target with a key therefore ignores its text and its buttonOnly flag.
    if (!target.key.empty()) return view.key() == QString::fromStdString(target.key);
    if (!target.icon.empty()) return has(view, kTourIcon) && view.icon() == QString::fromStdString(target.icon);
    if (target.anyCheckbox) return has(view, kTourCheckbox);
    if (!target.fieldLabel.empty()) {
        return has(view, kTourField) && (view.fieldLabel() == QString::fromStdString(target.fieldLabel) ||
                                         view.fieldHint() == QString::fromStdString(target.fieldLabel));
    }
    if (!has(view, kTourText)) return false;
    // Just the view's text is trimmed. A wanted prefix that ends in a space thus needs something
    // after it: "Total: " matches "Total: 5" but not a bare "Total: ".
    const QString text = view.text().trimmed();
    const QString wanted = QString::fromStdString(target.text);
    const bool textMatches = target.prefix   ? text.startsWith(wanted)
                             : target.suffix ? text.endsWith(wanted)
                                             : text == wanted;
    if (!textMatches) return false;
    if (!target.buttonOnly) return true;
    int level = 0;
    // Starts at the view itself, since a button with its own text is both kinds at once; otherwise
    // the label's button is some levels above it.
    for (const TourView* at = &view; at != nullptr && level <= kAncestorLimit; at = at->parentView(), ++level) {
        if (has(*at, kTourButton)) return true;
    }
    return false;
}

HighlightFrame frameForTarget(const GuideTarget& target, const TourView& view, const TourView& application,
                              const TourView** container) {
    const QRectF box = view.globalRect().value_or(QRectF());
    const TourView* outlined = &view;
    HighlightFrame frame;
    switch (target.frame) {
        case NurvGuideFrame::button: {
            if (const TourView* chip = nearest(view, application, kAncestorLimit, true,
                                               [](const TourView& v) { return has(v, kTourChip); })) {
                outlined = chip;
                // A chip is outlined inside its own edge: a box of 100 x 32 gives a frame of 92 x
                // 28, with no padding or halo.
                frame = {chip->globalRect().value_or(box).adjusted(4, 2, -4, -2), 0, 6, 0, true};
                break;
            }
            // The largest enclosing box that is not much larger than the target.
            QRectF rect = box;
            // The limits come from the target's own box and stay fixed while the rectangle grows.
            // For a label of 60 x 20 they are 380 x 64, so a button of 300 x 48 is taken and a
            // toolbar 700 wide ends the climb.
            const double maxWidth = std::max(box.width() + 150, 380.0);
            const double maxHeight = std::max(box.height() + 40, 64.0);
            int i = 0;
            for (const TourView* at = view.parentView();
                 at != nullptr && at != &application && i < kButtonGrowthAncestors; at = at->parentView(), ++i) {
                const std::optional<QRectF> outer = at->globalRect();
                if (!outer || !contains(*outer, rect, 0.5)) continue;
                if (outer->width() > maxWidth || outer->height() > maxHeight) break;
                rect = *outer;
                outlined = at;
            }
            // No larger box was found, so the target is bare text; it is framed by its painted
            // width, since the box may span a whole column.
            const bool grew = rect != box;
            if (has(view, kTourText) && !grew && !target.buttonOnly) {
                const double width = view.paintedTextWidth();
                QRectF textRect = box;
                if (width > 0 && width < box.width() - 8) {
                    const Qt::Alignment align = view.textAlignment();
                    // Puts the painted width where the alignment draws it: text 80 wide, centred
                    // in a box from 0 to 200, starts at 60, and the frame then runs from 56 to
                    // 144.
                    const double left = (align & Qt::AlignHCenter) ? box.left() + (box.width() - width) / 2
                                        : (align & (Qt::AlignRight | Qt::AlignTrailing)) ? box.right() - width
                                                                                         : box.left();
                    textRect = QRectF(left, box.top(), width, box.height());
                }
                frame = {textRect.adjusted(-4, 0, 4, 0), 0, 8, 3, false};
                break;
            }
            const std::optional<double> radius = decorationRadius(*outlined, rect);
            frame = {rect, 6, radius ? *radius + 6 : kDefaultRadius, 10, false};
            break;
        }
        case NurvGuideFrame::field:
            frame = {clipped(box, view, application), 4, 12, 3, false};
            break;
        case NurvGuideFrame::row:
        case NurvGuideFrame::group:
        case NurvGuideFrame::card: {
            const unsigned wanted = target.frame == NurvGuideFrame::row    ? (kTourTapRow | kTourChip)
                                    : target.frame == NurvGuideFrame::card ? kTourCard
                                                                           : kTourColumn;
            const TourView* found = nearest(view, application, kAncestorLimit, true, [wanted](const TourView& v) {
                if (!has(v, wanted)) return false;
                // A column with a single child groups nothing, so the search goes on to one that
                // holds the label together with its content.
                return wanted != kTourColumn || v.childViews().size() >= 2;
            });
            outlined = found != nullptr ? found : &view;
            if (target.frame != NurvGuideFrame::card) outlined = grown(outlined, application);
            const double padding = target.frame == NurvGuideFrame::group ? 4 : 2;
            frame =
                decorated(*outlined, clipped(outlined->globalRect().value_or(box), *outlined, application), padding, 3);
            break;
        }
        case NurvGuideFrame::list: {
            // The search starts above the view, so a target that clips its own children still gets
            // the list around it.
            const TourView* clip =
                nearest(view, application, kAncestorLimit, false, [](const TourView& v) { return has(v, kTourClip); });
            outlined = clip != nullptr ? clip : &view;
            frame = {clipped(outlined->globalRect().value_or(box), *outlined, application), 2, 12, 3, false};
            break;
        }
    }
    if (container != nullptr) *container = outlined;
    return frame;
}

HighlightFrame mergeFrames(const HighlightFrame& a, const HighlightFrame& b) {
    const QRectF ga = a.paddedRect();
    const QRectF gb = b.paddedRect();
    const QRectF all = ga.united(gb);
    // When one frame already covers the other, its corners stay right for the union; otherwise
    // neither radius fits and the default is used. The padding is already part of the rectangle,
    // hence 0 in the result.
    const double radius = all == ga ? a.cornerRadius : all == gb ? b.cornerRadius : kDefaultRadius;
    return HighlightFrame{all, 0, radius, std::min(a.halo, b.halo), false};
}

TourScanResult scanTourTargets(const TourView& application, const std::vector<GuideTarget>& targets,
                               const std::optional<GuideTarget>& primary, const std::vector<GuideTarget>& extras,
                               bool tapStep) {
    TourScanResult result;
    // Sets merge a target named twice. `primary` is compared but not inserted, so it is looked for
    // only if `targets` or `extras` hold it as well.
    std::set<GuideTarget> wanted(targets.begin(), targets.end());
    wanted.insert(extras.begin(), extras.end());
    const std::optional<QRectF> screen = application.globalRect();
    if (wanted.empty() || !screen || screen->isEmpty()) return result;
    const std::set<GuideTarget> extraSet(extras.begin(), extras.end());

    // The route layer root: the first view, depth first, holding the pages.
    const TourView* routeRoot = nullptr;
    std::function<void(const TourView&)> findRoutes = [&](const TourView& view) {
        for (const TourView* child : view.childViews()) {
            if (routeRoot != nullptr) return;
            if (has(*child, kTourRouteStack)) {
                routeRoot = child;
                return;
            }
            findRoutes(*child);
        }
    };
    findRoutes(application);

    auto routeOf = [&](const TourView* view) -> const TourView* {
        for (const TourView* at = view; at != nullptr; at = at->parentView()) {
            // The route is the direct child of routeRoot on the way up, or null for a view outside
            // the stack. Callers check routeRoot first: with a null one, the topmost view would
            // match here.
            if (at->parentView() == routeRoot) return at;
        }
        return nullptr;
    };

    // A primary or extra target stays open until it has a frame. A clipped or disabled match does
    // not end its search, so a later view can still supply the frame, and one target may then
    // appear in `frames` and also in `toReveal` or `disabled`.
    auto settled = [&](const GuideTarget& target) {
        const bool framed = (primary && target == *primary) || extraSet.count(target) > 0;
        return framed ? result.frames.count(target) > 0 : result.found.count(target) > 0;
    };

    auto tryView = [&](const TourView& view) {
        for (const GuideTarget& target : wanted) {
            if (settled(target) || !matchGuideTarget(target, view)) continue;
            const std::optional<QRectF> rect = view.globalRect();
            if (!rect || rect->isEmpty()) continue;
            // Without a clipping ancestor, frameForTarget would fall back to the matched view
            // itself, which is not a list.
            if (target.frame == NurvGuideFrame::list &&
                nearest(view, application, kAncestorLimit, false,
                        [](const TourView& v) { return has(v, kTourClip); }) == nullptr) {
                continue;
            }
            bool isClipped = false;
            QPointF point = rect->center();
            for (const TourView* at = view.parentView(); at != nullptr && at != routeRoot && at != &application;
                 at = at->parentView()) {
                if (!has(*at, kTourClip)) continue;
                const std::optional<QRectF> box = at->globalRect();
                // The centre decides: a row half scrolled out still counts as visible while its
                // centre is inside. Once clipped, the centre of the clipping box is tested
                // instead, to learn whether the scroll area itself is on screen and on top.
                if (box && !box->contains(rect->center())) {
                    isClipped = true;
                    point = box->center();
                    break;
                }
            }
            if (point.x() < screen->left() || point.y() < screen->top() || point.x() >= screen->right() ||
                point.y() >= screen->bottom()) {
                continue;
            }
            if (routeRoot != nullptr) {
                if (const TourView* route = routeOf(&view)) {
                    const TourView* topRoute = nullptr;
                    // Hits outside the route stack have no route and are passed over, so a layer
                    // drawn above the pages does not hide the target.
                    for (const TourView* hit : application.hitTest(point)) {
                        if ((topRoute = routeOf(hit)) != nullptr) break;
                    }
                    if (topRoute != route) continue;  // behind a dialog or another page
                }
            }
            // `found` means present on the top page, so it also takes in clipped and disabled
            // targets.
            result.found.insert(target);
            const bool isPrimary = primary && target == *primary;
            if (!isPrimary && extraSet.count(target) == 0) continue;
            const TourView* container = nullptr;
            const HighlightFrame frame = frameForTarget(target, view, application, &container);
            if (isClipped) {
                result.toReveal[target] = container != nullptr ? container : &view;
                continue;
            }
            if (isPrimary && tapStep) {
                const TourView* control = nearest(view, application, kAncestorLimit, true, [](const TourView& v) {
                    return has(v, kTourButton) || has(v, kTourChip);
                });
                if (control != nullptr && !control->enabled()) {
                    result.disabled[target] = frame;
                    continue;
                }
            }
            result.frames[target] = frame;
            if (container != nullptr) {
                const QRectF outline = container->globalRect().value_or(frame.rect);
                // Compares with the bare rectangle, without padding. The 1 px slack ignores
                // rounding; a chip counts as larger because its frame was inset.
                if (outline.height() > frame.rect.height() + 1 || outline.width() > frame.rect.width() + 1) {
                    result.containers[target] = container;
                }
            }
        }
    };

    std::function<void(const TourView&)> walk = [&](const TourView& view) {
        for (const TourView* child : view.childViews()) {
            // The tour's own cards are never searched.
            if (child->key().startsWith(QStringLiteral("nurv-guide-"))) continue;
            tryView(*child);
            walk(*child);
        }
    };
    walk(application);
    return result;
}

}  // namespace nurv
