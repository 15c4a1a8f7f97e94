#pragma once
// Work that runs on by itself, waited for or not, whose failure never
// surfaces anywhere.

#include <QCoroTask>

namespace nurv {

// Completes once `first` and then `second` have ended, whatever their outcome.
QCoro::Task<void> awaitIgnoringFailures(QCoro::Task<void> first, QCoro::Task<void> second);

// Lets a started task run on with nobody waiting for it; its failure is
// dropped.
QCoro::Task<void> runDetached(QCoro::Task<void> task);

}  // namespace nurv
