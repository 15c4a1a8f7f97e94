#include "core/async/await_ignoring_failures.h"

namespace nurv {

QCoro::Task<void> awaitIgnoringFailures(QCoro::Task<void> first, QCoro::Task<void> second) {
    try {
        co_await std::move(first);
    } catch (...) {
    }
    try {
        co_await std::move(second);
    } catch (...) {
    }
}

QCoro::Task<void> runDetached(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

}  // namespace nurv
