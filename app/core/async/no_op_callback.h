#pragma once
// The asynchronous callback that has nothing to do: it completes at once.

#include <QCoroTask>

namespace nurv {

QCoro::Task<void> noOpAsyncCallback();

}  // namespace nurv
