#pragma once
// The view placed around the whole content of the main window: it shows
// the application unchanged and, above it, the tour's layers (the outlined
// target, the step card beside it, the completion card and the tour list),
// and watches the live screen while a tour runs.

#include "core/base/clock.h"
#include "shell/tours/tour_bubble_layout.h"
#include "shell/tours/tour_overlay_ticker.h"

#include <QWidget>

#include <memory>

namespace nurv {

class GuidedTourController;
class WidgetTourTree;

class GuidedTourOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration kPulsePeriod = std::chrono::milliseconds(1400);

    GuidedTourOverlay(GuidedTourController& controller, QWidget* content, QWidget* parent = nullptr,
                      Clock& clock = Clock::system());
    ~GuidedTourOverlay() override;

    QWidget* content() const { return content_; }
    TourOverlayTicker& ticker() { return *ticker_; }
    QPointF dragOffset() const { return drag_; }
    // One look at the screen now.
    void tick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void controllerChanged();
    void setUpPolling();
    void schedulePoll();
    void rebuild();
    void placeCorner(QWidget* card);
    void pulseFrame();

    GuidedTourController& controller_;
    Clock& clock_;
    int listener_ = 0;
    QWidget* host_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* light_ = nullptr;
    TourBubbleLayout* bubble_ = nullptr;
    QWidget* cornerCard_ = nullptr;
    std::unique_ptr<WidgetTourTree> tree_;
    std::unique_ptr<TourOverlayTicker> ticker_;
    ScheduledCall poll_;
    ScheduledCall afterFrame_;
    ScheduledCall pulse_;
    QPointF drag_;
    double phase_ = 0;
    friend class TourHighlightLayer;
};

}  // namespace nurv
