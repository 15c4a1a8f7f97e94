#pragma once
// Pauses of a long pass on the UI thread until the event loop has turned
// once, so that input, painting and timers run between its slices: a turn
// is a zero-interval timer, which waits behind what the loop has pending
// and the timers due before it. No time needs to pass. The turns belong to their owner: no
// pending turn resumes after the owner is gone, and stopping them (the
// owner's teardown) resumes every pending one at once with false, so that a
// pass can end there without touching what it served and leaves no
// suspended frame behind.

#include <QCoroTask>

#include <cstddef>
#include <memory>

class QObject;

namespace nurv {

class EventLoopTurns {
public:
    EventLoopTurns();
    ~EventLoopTurns();
    EventLoopTurns(const EventLoopTurns&) = delete;
    EventLoopTurns& operator=(const EventLoopTurns&) = delete;

    // True on a later turn of the loop; false when the turns are stopped
    // meanwhile (at once when they already are).
    QCoro::Task<bool> next();
    // Resumes every pending turn with false; every later one gives false
    // at once. Destroying the turns stops them too.
    void stop();
    bool stopped() const;
    // Turns asked and not yet resumed.
    std::size_t pendingCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    // The timers' receiver: a timer still queued goes with it.
    std::unique_ptr<QObject> receiver_;
};

}  // namespace nurv
