#pragma once
// A pause of a long pass on the UI thread until the event loop has turned
// once: what is queued (input, painting, timers) runs before the pass goes
// on. Not a clock timer: it does not wait for any time to pass.

#include <QCoroTask>

namespace nurv {

QCoro::Task<void> nextEventLoopTurn();

}  // namespace nurv
