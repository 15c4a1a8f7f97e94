/*
 * Suspends the caller on a Completion that a zero-delay timer fulfils from the event loop.
 */
#include "session/workspace/event_loop_turn.h"

#include "core/async/async_completion.h"

#include <QTimer>

namespace nurv {

QCoro::Task<void> nextEventLoopTurn() {
    Completion<void> turned;
    QTimer::singleShot(0, [turned]() mutable { turned.setValue(); });
    co_await turned;
}

}  // namespace nurv
