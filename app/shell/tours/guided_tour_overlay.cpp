/*
 * Stacks the running tour's layers over the application and keeps them in step with the controller
 * and the live screen. A controller change or a change found by the ticker leads to a rebuild,
 * which reads both afresh and sets up the highlight, the step card and the corner card. Separate
 * one-shot calls drive the polling of the screen and the pulse of the outline, each arming the
 * next. The highlight and the anchor come in global coordinates and are shifted into the overlay's
 * own before use.
 */
#include "shell/tours/guided_tour_overlay.h"

#include "core/startup/guided_tour_controller.h"
#include "shell/tours/tour_cards.h"
#include "shell/tours/widget_tour_view.h"
#include "ui/painters/tour_spotlight_painter.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace nurv {

// The full-screen layer that outlines the highlight; it never takes the
// pointer.
class TourHighlightLayer : public QWidget {
public:
    explicit TourHighlightLayer(GuidedTourOverlay& overlay) : QWidget(&overlay), overlay_(overlay) {
        setObjectName(QStringLiteral("nurv-guide-light"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // Gathers what one paint needs from the ticker and the current colours; without a highlight
    // the painter keeps its defaults.
    TourSpotlightPainter painter() const {
        TourSpotlightPainter p;
        const auto& highlight = overlay_.ticker_->highlight();
        if (!highlight) return p;
        const AppColors& c = currentAppColors();
        const bool disabled = overlay_.ticker_->disabled();
        // The highlight is in global coordinates. With this layer's corner at (100, 50), a target
        // at (340, 90) is drawn at (240, 40).
        const QPointF origin = mapToGlobal(QPointF(0, 0));
        p.target = highlight->paddedRect().translated(-origin);
        p.cornerRadius = highlight->cornerRadius;
        p.pulseSpread = highlight->halo;
        p.inPlace = highlight->inset;
        p.phase = overlay_.phase_;
        // A disabled target gets a fainter outline in the text colour and does not pulse.
        QColor outline = disabled ? c.text : c.primary;
        if (disabled) outline.setAlphaF(0.45f);
        QColor glow = c.surface;
        glow.setAlphaF(disabled ? 0.5f : 0.9f);
        p.frameColor = outline;
        p.ringColor = glow;
        p.pulse = !disabled;
        return p;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!overlay_.ticker_->highlight()) return;
        QPainter painter(this);
        this->painter().paint(painter, size());
    }

private:
    GuidedTourOverlay& overlay_;
};

GuidedTourOverlay::GuidedTourOverlay(GuidedTourController& controller, QWidget* content, QWidget* parent, Clock& clock)
    : QWidget(parent), controller_(controller), clock_(clock) {
    setObjectName(QStringLiteral("guided-tour-overlay"));
    // The application sits in a host of its own: the root of every search,
    // with the tour's layers beside it, never inside.
    host_ = new QWidget(this);
    host_->setObjectName(QStringLiteral("guided-tour-application"));
    content_ = content;
    // Moving the content under the host keeps the tour's own cards out of the searched tree, so a
    // step cannot find its target in them.
    content_->setParent(host_);
    content_->setProperty("tourKind", QStringLiteral("routeStack"));
    tree_ = std::make_unique<WidgetTourTree>(host_);
    ticker_ = std::make_unique<TourOverlayTicker>(
        controller_,
        [this]() -> const TourView* {
            // The tree is built anew for each look, as widgets may have come or gone. The returned
            // root belongs to `tree_` and is replaced at the next look.
            tree_ = std::make_unique<WidgetTourTree>(host_);
            return tree_->root();
        },
        [this] { return isVisible(); }, clock_);
    ticker_->onChanged = [this] { rebuild(); };
    light_ = new TourHighlightLayer(*this);
    bubble_ = new TourBubbleLayout(this);
    // The filter sits on the application because presses go to the content's widgets, not to this
    // overlay.
    qApp->installEventFilter(this);
    listener_ = controller_.addListener([this] { controllerChanged(); });
    setUpPolling();
    rebuild();
}

// Both registrations call back into this object, so they are undone before its members are
// destroyed.
GuidedTourOverlay::~GuidedTourOverlay() {
    qApp->removeEventFilter(this);
    controller_.removeListener(listener_);
}

void GuidedTourOverlay::tick() {
    ticker_->tick();
    setUpPolling();
}

void GuidedTourOverlay::controllerChanged() {
    setUpPolling();
    // A drag does not carry over a controller change: the card goes back to its computed place.
    drag_ = QPointF();
    rebuild();
    // The look at the screen is left to a zero-delay call, so it runs after the controller's
    // notification has returned.
    afterFrame_ = ScheduledCall(clock_, Duration::zero(), [this] { tick(); });
}

// Can be called at any time: a running poll or pulse is left as it is, so frequent calls do not
// push the next one back.
void GuidedTourOverlay::setUpPolling() {
    if (!ticker_->pollingNeeded()) {
        poll_.cancel();
    } else if (!poll_.active()) {
        schedulePoll();
    }
    const bool pulsing = controller_.currentStep() != nullptr && controller_.available();
    if (pulsing && !pulse_.active()) {
        pulseFrame();
    } else if (!pulsing) {
        pulse_.cancel();
    }
}

void GuidedTourOverlay::schedulePoll() {
    poll_ = ScheduledCall(clock_, TourOverlayTicker::kPollInterval, [this] {
        tick();
        // The tick above already goes through `setUpPolling`, which may have armed the next poll;
        // the check keeps a second one from replacing it.
        if (ticker_->pollingNeeded() && !poll_.active()) schedulePoll();
    });
}

void GuidedTourOverlay::pulseFrame() {
    const double period = std::chrono::duration<double>(kPulsePeriod).count();
    const double now = std::chrono::duration<double>(clock_.monotonic()).count();
    // The phase comes from the clock, not from a count of frames, so late frames do not slow the
    // pulse. With the 1.4 s period, a clock at 3.5 s leaves 0.7 s, a phase of 0.5.
    phase_ = std::fmod(now, period) / period;
    if (ticker_->highlight() && isVisible()) light_->update();
    pulse_ = ScheduledCall(clock_, std::chrono::milliseconds(16), [this] { pulseFrame(); });
}

// Bottom right, 24 px from the side and 72 px from the bottom: a 360 by 200 card in a 1000 by 700
// overlay lands at (616, 428).
void GuidedTourOverlay::placeCorner(QWidget* card) {
    const QSizeF size = TourBubbleLayout::cardSizeWithin(card, width(), height());
    card->setGeometry(
        QRect(QPoint(static_cast<int>(width() - size.width() - 24), static_cast<int>(height() - size.height() - 72)),
              size.toSize()));
}

void GuidedTourOverlay::rebuild() {
    if (cornerCard_ != nullptr) {
        cornerCard_->hide();
        // Deletion is deferred because a click on this very card can lead here through the
        // controller, with its button still on the call stack.
        cornerCard_->deleteLater();
        cornerCard_ = nullptr;
    }
    const GuidedTour* tour = controller_.activeTour();
    const GuidedTourStep* step = controller_.currentStep();
    const bool available = controller_.available();
    light_->setVisible(available && step != nullptr && ticker_->highlight().has_value());
    if (available && tour != nullptr && step != nullptr) {
        TourStepCardData data;
        data.tour = tour;
        data.stepIndex = controller_.stepIndex();
        data.step = step;
        data.missing = ticker_->missing();
        data.blocked = ticker_->blocked();
        data.disabled = ticker_->disabled();
        // Once the target has been tapped the step's own hint is left out, and the card shows the
        // general text for a disabled target.
        if (!ticker_->tapped()) data.disabledHint = step->disabledHint;
        // A drag moves the existing card without a rebuild, which would replace the handle under
        // the pointer.
        data.drag = [this](QPointF delta) {
            drag_ += delta;
            bubble_->setDragOffset(drag_);
        };
        data.next = [this] { controller_.nextStep(); };
        data.toList = [this] { controller_.stopTour(true); };
        data.turnOff = [this] { controller_.turnOffTraining(); };
        data.turnOffLabel = controller_.turnOffLabel();
        bubble_->setCard(makeTourStepCard(std::move(data)));
        std::optional<QRectF> anchor;
        // Without a highlight or an anchor the optional stays empty, and the bubble layout puts
        // the card in the bottom-right corner.
        if (ticker_->highlight() && ticker_->bubbleAnchor()) {
            anchor = ticker_->bubbleAnchor()->translated(-mapToGlobal(QPointF(0, 0)));
        }
        bubble_->setAnchor(anchor);
        bubble_->setSideFirst(step->advance == NurvGuideAdvance::manual || ticker_->sideFirst());
        bubble_->setDragOffset(drag_);
        bubble_->show();
    } else {
        bubble_->setCard(nullptr);
        bubble_->hide();
    }
    // The completion card comes before the list: with a finished tour the list is not shown even
    // if it is open.
    if (available && tour != nullptr && controller_.finished()) {
        cornerCard_ = makeTourDoneCard(
            *tour, controller_.nextUnfinishedTour(), [this](const std::string& id) { controller_.startTour(id); },
            [this] { controller_.stopTour(true); }, [this] { controller_.stopTour(false); }, this);
    } else if (available && controller_.pickerOpen()) {
        cornerCard_ = makeTourPickerCard(controller_, this);
    }
    if (cornerCard_ != nullptr) {
        placeCorner(cornerCard_);
        cornerCard_->show();
        cornerCard_->raise();
    }
    // The stacking is set again each time: the outline above the application, the step card above
    // the outline, the corner card on top.
    light_->raise();
    bubble_->raise();
    if (cornerCard_ != nullptr) cornerCard_->raise();
    // Only the card takes the pointer; the rest of the layer lets it through.
    if (bubble_->card() != nullptr) bubble_->setMask(QRegion(bubble_->card()->geometry()));
    light_->update();
}

void GuidedTourOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect all(QPoint(0, 0), event->size());
    // No layout manager sizes these children, so each gets the full area by hand, and the mask and
    // the corner card follow.
    host_->setGeometry(all);
    content_->setGeometry(all);
    light_->setGeometry(all);
    bubble_->setGeometry(all);
    if (bubble_->card() != nullptr) bubble_->setMask(QRegion(bubble_->card()->geometry()));
    if (cornerCard_ != nullptr) placeCorner(cornerCard_);
}

bool GuidedTourOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // The application-wide filter also sees events sent to objects that are not widgets; the
        // cast drops those, and `holds` drops presses on the tour's own cards.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && tree_->holds(widget)) {
            ticker_->pointerDown(static_cast<QMouseEvent*>(event)->globalPosition());
        }
    }
    return false;  // every event goes on to the application
}

}  // namespace nurv
