#pragma once
// What the operation benchmarks share: numbered server ids and running an
// operation that finishes without suspending to its result.

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace nurv::bench {

// "<head>-0000-4000-8000-<n as 12 digits>".
inline std::string numberedId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

// Every operation benchmarked this way finishes without suspending (no
// refresh hook), so the task is done when it returns.
template <typename T>
T finished(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    auto run = [](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* failure) -> QCoro::Task<void> {
        try {
            *out = co_await std::move(t);
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    auto driver = run(std::move(task), &value, &error);
    while (!value && !error) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (error) std::rethrow_exception(error);
    return *value;
}

}  // namespace nurv::bench
