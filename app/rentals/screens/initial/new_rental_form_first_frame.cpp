#include "rentals/screens/initial/new_rental_form_first_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace nurv {

namespace {

// Waits for the widget's first paint, then hands the step to the event loop
// so that it runs after the frame is complete, and removes itself.
class FirstFrameWatcher : public QObject {
public:
    FirstFrameWatcher(QWidget* widget, std::function<void()> step)
        : QObject(widget), widget_(widget), step_(std::move(step)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint && step_) {
            widget_->removeEventFilter(this);
            QPointer<QWidget> widget = widget_;
            QTimer::singleShot(0, widget_, [widget, step = std::move(step_)] {
                if (widget && widget->isVisible()) step();
            });
            step_ = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> step_;
};

}  // namespace

void runAfterFirstFrame(QWidget* widget, std::function<void()> step) {
    if (widget == nullptr || !step) return;
    new FirstFrameWatcher(widget, std::move(step));
}

void scheduleNewRentalFormFollowUp(QWidget* form, bool clientGiven, NewRentalFormFollowUps followUps) {
    std::function<void()> step =
        clientGiven ? std::move(followUps.clientFollowUp) : std::move(followUps.equipmentPrompt);
    runAfterFirstFrame(form, std::move(step));
}

}  // namespace nurv
