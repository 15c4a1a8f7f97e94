#pragma once
// The start-up check of the entity cache off the UI thread. The full check
// of a season's cache takes seconds, so the window shows first and the check
// runs on its own connection; the workspace, which reads the cache, waits for
// it. A new file or one whose schema must change is checked by the open
// itself instead, before its schema pass: exactly one of the two checks a
// given start.

#include "core/base/clock.h"

#include <QCoroTask>
#include <QFuture>

#include <exception>
#include <filesystem>

namespace nurv {

// Starts the check (and where allowed the repair) of the entity cache of the
// database file on a worker thread, with a connection of its own. It does
// nothing when the file does not exist yet or is not at this build's schema
// version (the open then checks it). The result holds the check's refusal (a
// StateError), or nothing. Dropping it leaves the check to finish. The clock
// must outlive the check and be safe to read from another thread.
QFuture<std::exception_ptr> startEntityCacheCheck(std::filesystem::path file, Clock* clock);

// Waits for a started check; ends with its refusal when it refused.
// Coroutine: takes everything by value.
QCoro::Task<void> finishEntityCacheCheck(QFuture<std::exception_ptr> check);

}  // namespace nurv
