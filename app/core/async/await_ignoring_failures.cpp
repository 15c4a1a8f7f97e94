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

}  // namespace nurv
