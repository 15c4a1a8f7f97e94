#pragma once
// Waits for two pieces of work that run on by themselves, one after the
// other, so that a failure of either never surfaces anywhere.

#include <QCoroTask>

namespace nurv {

// Completes once `first` and then `second` have ended, whatever their outcome.
QCoro::Task<void> awaitIgnoringFailures(QCoro::Task<void> first, QCoro::Task<void> second);

}  // namespace nurv
