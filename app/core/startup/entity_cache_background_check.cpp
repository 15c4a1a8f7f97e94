#include "core/startup/entity_cache_background_check.h"

#include "core/database/main_database_open.h"

#include <QCoroFuture>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace nurv {

QFuture<std::exception_ptr> startEntityCacheCheck(std::filesystem::path file, Clock* clock) {
    return QtConcurrent::run([file = std::move(file), clock]() -> std::exception_ptr {
        QThread::currentThread()->setObjectName(QStringLiteral("entity-cache-check"));
        try {
            checkEntityCacheOfCurrentFile(file, *clock);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
}

QCoro::Task<void> finishEntityCacheCheck(QFuture<std::exception_ptr> check) {
    const std::exception_ptr failure = co_await check;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nurv
