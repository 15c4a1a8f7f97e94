#include "core/async/event_loop_turns.h"

#include "core/async/async_completion.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace nurv {

struct EventLoopTurns::State {
    bool stopped = false;
    std::vector<Completion<bool>> pending;
};

EventLoopTurns::EventLoopTurns() : state_(std::make_shared<State>()), receiver_(std::make_unique<QObject>()) {}

EventLoopTurns::~EventLoopTurns() { stop(); }

QCoro::Task<bool> EventLoopTurns::next() {
    if (state_->stopped) co_return false;
    Completion<bool> turned;
    state_->pending.push_back(turned);
    const std::weak_ptr<State> weak = state_;
    // A timer of its own, not a queued call: the loop gives a queued call
    // precedence over timers, so a pass turning the loop again and again
    // would hold back every timer that falls due meanwhile.
    auto* timer = new QTimer(receiver_.get());
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [weak, turned, timer]() mutable {
        timer->deleteLater();
        if (const std::shared_ptr<State> state = weak.lock())
            std::erase_if(state->pending, [&turned](const Completion<bool>& turn) { return turn.sameAs(turned); });
        turned.setValue(true);
    });
    timer->start();
    co_return co_await turned;
}

void EventLoopTurns::stop() {
    state_->stopped = true;
    // Resuming a turn may ask for another one, which now ends at once.
    std::vector<Completion<bool>> pending = std::exchange(state_->pending, {});
    for (Completion<bool>& turn : pending) turn.setValue(false);
}

bool EventLoopTurns::stopped() const { return state_->stopped; }

std::size_t EventLoopTurns::pendingCount() const { return state_->pending.size(); }

}  // namespace nurv
