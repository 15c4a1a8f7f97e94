#pragma once
// An animation driver whose time moves only when the test says so, so that
// view animations run to their end without real time passing.

#include <QAnimationDriver>
#include <QCoreApplication>

namespace nurv::testing {

class SteppedAnimationDriver final : public QAnimationDriver {
public:
    SteppedAnimationDriver() { install(); }
    ~SteppedAnimationDriver() override { uninstall(); }

    qint64 elapsed() const override { return elapsed_; }

    // Moves animation time forward in 16 ms frames, then lets deferred
    // deletions and updates run.
    void advanceMs(int ms) {
        // Animations start the driver through a queued call.
        QCoreApplication::processEvents();
        while (ms > 0) {
            const int step = ms < 16 ? ms : 16;
            elapsed_ += step;
            ms -= step;
            if (isRunning()) advance();
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

protected:
    void start() override { QAnimationDriver::start(); }
    void stop() override { QAnimationDriver::stop(); }

private:
    qint64 elapsed_ = 0;
};

}  // namespace nurv::testing
