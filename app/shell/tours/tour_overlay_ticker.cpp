/*
 * Each tick scans the application's views once for the current step's targets and takes the first
 * outcome that fits, so the order of the checks in tick() is the order of precedence. State
 * gathered between ticks (misses, taps, targets already revealed) belongs to one controller
 * revision and is dropped when the revision changes. Presses arrive separately through
 * pointerDown() and are either confirmed by a delayed call or left for a later tick to judge.
 * Results reach the listener through updateOverlayState(), while scrolling runs on its own frame
 * timer and ends by asking for a fresh tick.
 */
#include "shell/tours/tour_overlay_ticker.h"

#include "core/startup/guided_tour_controller.h"

#include <QEasingCurve>

#include <algorithm>

namespace nurv {
namespace {

// Compared with misses_ * 250: 15 misses give 3750 and report nothing, 16 give 4000 and report the
// target as missing.
constexpr int kMissingAfterMs = 3998;
// Counted in misses, so at the 250 ms poll an earlier step is looked for about every 2 seconds, or
// every 10 seconds once the target was pressed and its result may still be on the way.
constexpr int kRewindEvery = 8;
constexpr int kRewindEveryTapped = 40;
constexpr int kRevealRetries = 3;

GuideTarget accountButton() {
    GuideTarget target;
    target.key = "nurv3-account";
    return target;
}

}  // namespace

// The controller and the clock are held by reference and must outlive the ticker. An empty `shown`
// counts as shown, an empty `application` as having no view.
TourOverlayTicker::TourOverlayTicker(GuidedTourController& controller, std::function<const TourView*()> application,
                                     std::function<bool()> shown, Clock& clock)
    : controller_(controller), application_(std::move(application)), shown_(std::move(shown)), clock_(clock) {}

bool TourOverlayTicker::pollingNeeded() const {
    return controller_.available() &&
           (controller_.currentStep() != nullptr || (controller_.enabled() && !controller_.greeted()));
}

void TourOverlayTicker::updateOverlayState(std::optional<HighlightFrame> highlight,
                                           std::optional<HighlightFrame> primary, std::optional<QRectF> anchor,
                                           bool missing, bool blocked, bool disabled) {
    // Callers that pass only a highlight get it as the pressable frame too, and its padded
    // rectangle as the anchor.
    if (!primary) primary = highlight;
    if (!anchor && highlight) anchor = highlight->paddedRect();
    // Most ticks find the same picture again; returning here keeps the listener from being called
    // for nothing.
    if (highlight_ == highlight && primary_ == primary && anchor_ == anchor && missing_ == missing &&
        blocked_ == blocked && disabled_ == disabled) {
        return;
    }
    highlight_ = highlight;
    primary_ = primary;
    anchor_ = anchor;
    missing_ = missing;
    blocked_ = blocked;
    disabled_ = disabled;
    if (onChanged) onChanged();
}

void TourOverlayTicker::reveal(const TourView* view) {
    if (view == nullptr) return;
    // A new reveal takes over from the one under way, from where it got to.
    scrollMoves_ = view->scrollMovesIntoView();
    scrollStart_ = clock_.monotonic();
    scrollFrame();
}

void TourOverlayTicker::scrollFrame() {
    static const QEasingCurve curve = [] {
        QEasingCurve ease(QEasingCurve::BezierSpline);
        ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
        return ease;
    }();
    // Progress follows the clock and not the number of frames: 100 ms into the 200 ms gives 0.5
    // however many frames ran. The clamp stops a late frame from scrolling past the end.
    const double t =
        std::clamp(std::chrono::duration<double>(clock_.monotonic() - scrollStart_) / kRevealDuration, 0.0, 1.0);
    const double eased = curve.valueForProgress(t);
    for (const TourScrollMove& move : scrollMoves_) move.apply(move.from + (move.to - move.from) * eased);
    if (t < 1.0) {
        scrollFrame_ = ScheduledCall(clock_, kFrame, [this] { scrollFrame(); });
        return;
    }
    scrollFrame_.cancel();
    scrollMoves_.clear();
    // The target's new place is read after the next frame.
    if (shown_ && !shown_()) return;
    afterScroll_ = ScheduledCall(clock_, kFrame, [this] { tick(); });
}

void TourOverlayTicker::tick() {
    if (shown_ && !shown_()) return;
    const TourView* application = application_ ? application_() : nullptr;
    // The first offer waits until the account button is found on the screen; until then every tick
    // ends here.
    if (controller_.enabled() && !controller_.greeted() && controller_.activeTour() == nullptr) {
        if (application != nullptr &&
            scanTourTargets(*application, {accountButton()}, std::nullopt, {}, false).found.count(accountButton())) {
            controller_.greetLearner();
        }
        return;
    }
    const GuidedTourStep* step = controller_.currentStep();
    if (step == nullptr) {
        if (highlight_) updateOverlayState();
        return;
    }
    // revisionSeen_ starts empty, so the first step seen also begins with a clean slate.
    if (revisionSeen_ != controller_.revision()) {
        revisionSeen_ = controller_.revision();
        doneWhenGoneSeen_ = tapped_ = missing_ = blocked_ = disabled_ = sideFirst_ = false;
        misses_ = 0;
        revealed_.clear();
    }
    if (application == nullptr) return;

    const bool tapStep = step->advance == NurvGuideAdvance::tap;
    std::vector<GuideTarget> targets;
    for (const auto* optional :
         {&step->blockTarget, &step->skipWhenPresent, &step->nextEvidence, &step->doneWhenGone}) {
        if (*optional) targets.push_back(**optional);
    }
    targets.push_back(step->target);
    std::vector<GuideTarget> extras = step->alsoHighlight;
    extras.insert(extras.end(), step->keepVisible.begin(), step->keepVisible.end());
    const TourScanResult scan = scanTourTargets(*application, targets, step->target, extras, tapStep);
    auto found = [&scan](const std::optional<GuideTarget>& t) { return t && scan.found.count(*t) > 0; };

    // Checked before anything that could advance the tour. Forgetting the press matters: otherwise
    // the target's absence after the block could pass for the result of that press.
    if (found(step->blockTarget)) {
        tapped_ = false;
        misses_ = 0;
        updateOverlayState(std::nullopt, std::nullopt, std::nullopt, false, true);
        return;
    }
    if (found(step->skipWhenPresent) || found(step->nextEvidence)) {
        // The return must follow at once, since `step` and the scan describe the step just left.
        controller_.nextStep();
        return;
    }
    if (step->doneWhenGone) {
        // The target must have been seen during this step before its absence counts, so one that
        // has not appeared yet does not finish the step. Steps that are not tap steps also wait
        // until their main target is found.
        if (found(step->doneWhenGone)) {
            doneWhenGoneSeen_ = true;
        } else if (doneWhenGoneSeen_ && (tapStep || found(step->target))) {
            controller_.nextStep();
            return;
        }
    }
    const int revision = controller_.revision();
    if (auto frame = scan.frames.find(step->target); frame != scan.frames.end()) {
        misses_ = 0;
        if (auto container = scan.containers.find(step->target); container != scan.containers.end()) {
            const std::optional<QRectF> box = container->second->globalRect();
            const std::optional<QSizeF> size = box ? std::optional<QSizeF>(box->size()) : std::nullopt;
            // Scrolling changes a container's position but not its size, so the learner can scroll
            // it freely afterwards; only a new revision or a resize reveals it again.
            if (lastRevealRevision_ != revision || lastRevealSize_ != size) {
                lastRevealRevision_ = revision;
                lastRevealSize_ = size;
                revealAttempts_ = 0;
                reveal(container->second);
            }
        }
        HighlightFrame highlight = frame->second;
        for (const GuideTarget& also : step->alsoHighlight) {
            if (auto f = scan.frames.find(also); f != scan.frames.end()) highlight = mergeFrames(highlight, f->second);
            const auto hidden = scan.toReveal.find(also);
            const auto larger = scan.containers.find(also);
            // The insert comes last so that a target is marked only when there is something to
            // reveal, and is then revealed at most once per revision.
            if ((hidden != scan.toReveal.end() || larger != scan.containers.end()) && revealed_.insert(also).second) {
                reveal(hidden != scan.toReveal.end() ? hidden->second : larger->second);
            }
        }
        std::optional<QRectF> anchor;
        for (const GuideTarget& keep : step->keepVisible) {
            if (auto f = scan.frames.find(keep); f != scan.frames.end()) {
                // The anchor grows from the padded highlight to take in each kept target that is
                // visible. With none visible it stays empty and updateOverlayState() falls back to
                // the highlight.
                anchor = anchor.value_or(highlight.paddedRect()).united(f->second.rect);
            }
        }
        // The primary frame is the target's own, not the merged one, so pressing an extra
        // highlighted control does not count as a tap.
        updateOverlayState(highlight, frame->second, anchor);
        return;
    }
    if (auto hidden = scan.toReveal.find(step->target); hidden != scan.toReveal.end()) {
        misses_ = 0;
        // After a reveal the counter is 0: the next three ticks that still find the target hidden
        // only count, and the fourth (4 > 3) scrolls again.
        const bool retry = ++revealAttempts_ > kRevealRetries;
        if (lastRevealRevision_ != revision || retry) {
            const std::optional<QRectF> box = hidden->second->globalRect();
            lastRevealRevision_ = revision;
            lastRevealSize_ = box ? std::optional<QSizeF>(box->size()) : std::nullopt;
            revealAttempts_ = 0;
            reveal(hidden->second);
        }
        updateOverlayState();
        return;
    }
    if (auto grey = scan.disabled.find(step->target); grey != scan.disabled.end()) {
        misses_ = 0;
        // Set before the update so that a listener called from it already reads the new value.
        sideFirst_ = true;
        updateOverlayState(grey->second, std::nullopt, std::nullopt, false, false, true);
        return;
    }
    // The target is not there.
    if (step->optional) {
        // Reached only when the target is neither visible, hidden nor disabled; a single such tick
        // is enough to pass an optional step.
        controller_.nextStep();
        return;
    }
    if (tapStep && tapped_ && !step->nextEvidence && !step->doneWhenGone) {
        controller_.nextStep();  // the pressed control went away
        return;
    }
    ++misses_;
    if (misses_ % (tapped_ ? kRewindEveryTapped : kRewindEvery) == 0 && rewindTour(*application)) return;
    updateOverlayState(std::nullopt, std::nullopt, std::nullopt, tapStep && misses_ * 250 > kMissingAfterMs);
}

bool TourOverlayTicker::rewindTour(const TourView& application) {
    const GuidedTour* tour = controller_.activeTour();
    if (tour == nullptr) return false;
    // Walks back from the nearest step: at index 3 it tries 2, 1, 0. Steps without evidence are
    // passed over, as nothing on the screen tells whether they are undone.
    for (int n = controller_.stepIndex() - 1; n >= 0; --n) {
        const GuidedTourStep& step = tour->steps[static_cast<std::size_t>(n)];
        if (!step.nextEvidence) continue;
        const TourScanResult scan =
            scanTourTargets(application, {step.target, *step.nextEvidence}, step.target, {}, true);
        // A visible target without its evidence means that the step's result is gone and it can be
        // done again.
        if (scan.frames.count(step.target) > 0 && scan.found.count(*step.nextEvidence) == 0) {
            controller_.setStepIndex(n);
            return true;
        }
    }
    return false;
}

void TourOverlayTicker::pointerDown(QPointF global) {
    const GuidedTourStep* step = controller_.currentStep();
    if (step == nullptr || step->advance != NurvGuideAdvance::tap || !primary_ || disabled_) return;
    // Allows 2 pixels of slack on each side: a target spanning x 100 to 140 accepts presses from
    // 98 to 142.
    if (!primary_->rect.adjusted(-2, -2, 2, 2).contains(global)) return;
    tapped_ = true;
    if (step->nextEvidence || step->doneWhenGone) return;  // the tick decides
    // A tick may advance the tour during the delay; comparing revisions then keeps one press from
    // skipping two steps.
    const int revision = controller_.revision();
    tapTimer_ = ScheduledCall(clock_, kTapDelay, [this, revision] {
        if ((shown_ && !shown_()) || controller_.revision() != revision) return;
        controller_.nextStep();
    });
}

}  // namespace nurv
