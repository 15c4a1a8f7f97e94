#pragma once
// Recovery from a server that no longer recognises the sync device: the
// refusal is told apart from other failures, the device is registered again
// and the call repeated once.

#include <QCoroTask>

#include <exception>
#include <functional>

namespace nurv {

// An ApiHttpError of status 401 or 403 whose body, lower-cased, mentions
// "device".
bool isDeviceRejection(const std::exception& error);
bool isDeviceRejection(const std::exception_ptr& error);

// Runs `call`; after a device rejection awaits `reRegister` and runs `call`
// once more, whose failure is passed on as it is. Other failures pass
// unchanged.
template <typename T>
QCoro::Task<T> runWithDeviceRecovery(std::function<QCoro::Task<void>()> reRegister,
                                     std::function<QCoro::Task<T>()> call) {
    bool rejected = false;
    try {
        co_return co_await call();
    } catch (...) {
        if (!reRegister || !isDeviceRejection(std::current_exception())) throw;
        rejected = true;
    }
    if (rejected) co_await reRegister();
    co_return co_await call();
}

}  // namespace nurv
