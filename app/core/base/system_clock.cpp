/*
 * Keeps each pending delayed call as a single-shot QTimer in a map by id. The entry leaves the map
 * when the timer fires or is cancelled, so an id found there is still pending. ScheduledCall wraps
 * one such call and shares a flag with its callback to know whether it has fired.
 */
#include "core/base/system_clock.h"

#include <QElapsedTimer>
#include <QThreadStorage>
#include <QTimer>

#include <chrono>

namespace nurv {

SystemClock::SystemClock() = default;

SystemClock::~SystemClock() {
    for (auto& [id, timer] : timers_) delete timer;
}

Instant SystemClock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Instant::fromMicrosSinceEpoch(std::chrono::duration_cast<std::chrono::microseconds>(since).count(), true);
}

Duration SystemClock::monotonic() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

TimerId SystemClock::callAfter(Duration delay, std::function<void()> callback) {
    const TimerId id = nextId_++;
    auto* timer = new QTimer(&context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Rounded up so that a call never comes early: 1.2 ms waits 2 ms. A negative delay becomes 0.
    const auto millis = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    timer->setInterval(static_cast<int>(std::max<std::int64_t>(0, millis)));
    QObject::connect(timer, &QTimer::timeout, &context_, [this, id, callback = std::move(callback)]() {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        // The timer is still emitting its signal here, so its deletion waits for the event loop.
        // The entry goes before the callback runs, so a callback that cancels its own id finds
        // nothing.
        it->second->deleteLater();
        timers_.erase(it);
        callback();
    });
    timers_.emplace(id, timer);
    timer->start();
    return id;
}

void SystemClock::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

Clock& Clock::system() {
    // One real clock per thread, since its timers belong to the thread's loop.
    static QThreadStorage<SystemClock*> clocks;
    if (!clocks.hasLocalData()) clocks.setLocalData(new SystemClock());
    return *clocks.localData();
}

ScheduledCall::ScheduledCall(Clock& clock, Duration delay, std::function<void()> callback)
    : clock_(&clock), fired_(std::make_shared<bool>(false)) {
    // The lambda shares the flag rather than pointing at the handle, which may be moved or
    // destroyed first.
    id_ = clock.callAfter(delay, [fired = fired_, callback = std::move(callback)]() {
        *fired = true;
        callback();
    });
}

ScheduledCall::ScheduledCall(ScheduledCall&& other) noexcept
    : clock_(other.clock_), id_(other.id_), fired_(std::move(other.fired_)) {
    // An emptied handle cancels nothing, which leaves the call to its new owner.
    other.clock_ = nullptr;
}

ScheduledCall& ScheduledCall::operator=(ScheduledCall&& other) noexcept {
    if (this != &other) {
        cancel();
        clock_ = other.clock_;
        id_ = other.id_;
        fired_ = std::move(other.fired_);
        other.clock_ = nullptr;
    }
    return *this;
}

void ScheduledCall::cancel() {
    if (clock_ != nullptr && fired_ && !*fired_) clock_->cancel(id_);
    clock_ = nullptr;
}

}  // namespace nurv
