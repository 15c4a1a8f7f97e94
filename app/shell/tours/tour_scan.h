#pragma once
// Finding the targets of a tour step on screen and the outline drawn
// around each one found.

#include "core/startup/guided_tour.h"
#include "shell/tours/tour_view.h"

#include <QRectF>

#include <map>
#include <set>
#include <vector>

namespace nurv {

struct HighlightFrame {
    QRectF rect;  // global logical pixels
    double padding = 0;
    double cornerRadius = 12;
    double halo = 0;
    bool inset = false;

    QRectF paddedRect() const { return rect.adjusted(-padding, -padding, padding, padding); }
    bool operator==(const HighlightFrame&) const = default;
};

struct TourScanResult {
    std::set<GuideTarget> found;
    std::map<GuideTarget, HighlightFrame> frames;
    std::map<GuideTarget, const TourView*> toReveal;    // clipped: scroll it into view
    std::map<GuideTarget, const TourView*> containers;  // outline larger than the frame
    std::map<GuideTarget, HighlightFrame> disabled;     // a grey control of a tap step
};

bool matchGuideTarget(const GuideTarget& target, const TourView& view);
// The outline of a found view and the view it outlines.
HighlightFrame frameForTarget(const GuideTarget& target, const TourView& view, const TourView& application,
                              const TourView** container = nullptr);
HighlightFrame mergeFrames(const HighlightFrame& a, const HighlightFrame& b);

TourScanResult scanTourTargets(const TourView& application, const std::vector<GuideTarget>& targets,
                               const std::optional<GuideTarget>& primary, const std::vector<GuideTarget>& extras,
                               bool tapStep);

}  // namespace nurv
