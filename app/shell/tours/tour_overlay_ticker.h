#pragma once
// The tour overlay's look at the live screen, four times a second while a
// tour runs or the first offer is pending: it finds the current step's
// targets and decides that the step is done, to be skipped, blocked,
// missing or disabled, or moves the tour back to an earlier step. It never
// presses anything.

#include "core/base/clock.h"
#include "shell/tours/tour_scan.h"

#include <functional>
#include <optional>
#include <set>

namespace nurv {

class GuidedTourController;

class TourOverlayTicker {
public:
    static constexpr Duration kPollInterval = std::chrono::milliseconds(250);
    static constexpr Duration kTapDelay = std::chrono::milliseconds(600);
    // A target scrolls into view over 200 ms, one step a frame.
    static constexpr Duration kRevealDuration = std::chrono::milliseconds(200);
    static constexpr Duration kFrame = std::chrono::milliseconds(16);

    // `application` gives the root view of every search, or none while the
    // application has no view; `shown` whether the overlay is still shown.
    TourOverlayTicker(GuidedTourController& controller, std::function<const TourView*()> application,
                      std::function<bool()> shown, Clock& clock);

    // Told whenever one of the six shown values changes.
    std::function<void()> onChanged;

    // True while the screen has to be watched.
    bool pollingNeeded() const;
    void tick();
    // A pointer press anywhere on the application, in global pixels.
    void pointerDown(QPointF global);

    const std::optional<HighlightFrame>& highlight() const { return highlight_; }
    const std::optional<HighlightFrame>& primaryFrame() const { return primary_; }
    const std::optional<QRectF>& bubbleAnchor() const { return anchor_; }
    bool missing() const { return missing_; }
    bool blocked() const { return blocked_; }
    bool disabled() const { return disabled_; }
    bool sideFirst() const { return sideFirst_; }
    bool tapped() const { return tapped_; }
    int misses() const { return misses_; }
    // True while a target is being scrolled into view.
    bool scrolling() const { return scrollFrame_.active(); }

private:
    void updateOverlayState(std::optional<HighlightFrame> highlight = std::nullopt,
                            std::optional<HighlightFrame> primary = std::nullopt,
                            std::optional<QRectF> anchor = std::nullopt, bool missing = false, bool blocked = false,
                            bool disabled = false);
    bool rewindTour(const TourView& application);
    void reveal(const TourView* view);
    void scrollFrame();

    GuidedTourController& controller_;
    std::function<const TourView*()> application_;
    std::function<bool()> shown_;
    Clock& clock_;

    std::optional<HighlightFrame> highlight_;
    std::optional<HighlightFrame> primary_;
    std::optional<QRectF> anchor_;
    bool missing_ = false;
    bool blocked_ = false;
    bool disabled_ = false;
    bool sideFirst_ = false;

    std::optional<int> revisionSeen_;
    bool doneWhenGoneSeen_ = false;
    bool tapped_ = false;
    int misses_ = 0;
    std::optional<int> lastRevealRevision_;
    int revealAttempts_ = 0;
    std::optional<QSizeF> lastRevealSize_;
    std::set<GuideTarget> revealed_;
    ScheduledCall tapTimer_;
    std::vector<TourScrollMove> scrollMoves_;
    Duration scrollStart_{};
    ScheduledCall scrollFrame_;
    ScheduledCall afterScroll_;
};

}  // namespace nurv
