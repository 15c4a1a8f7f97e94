#pragma once
// The pool that runs heavy pure computations (photo decoding and resizing,
// exports) away from the event loop, one job at a time. Interactive jobs go
// first, but never more than three in a row while a background job waits;
// requests for a job key already queued or running share that job.
//
// A job is a plain function from a JSON payload to a JSON result (bytes as
// JSON binary values): the worker gets a copy of the payload and gives back
// a copy of the result, so it shares no memory with the event loop.

#include "core/async/async_completion.h"
#include "core/base/json.h"
#include "core/enums/enums_core.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

using WorkerJobFunction = Json (*)(const Json& payload);

// At most this many interactive jobs are taken in a row while a background
// job waits.
inline constexpr int kInteractiveJobsInARow = 3;

// kind + ":" + the trimmed key; without a key (or a blank one) kind +
// ":auto:" + a number that never repeats within the run.
std::string workerJobKey(std::string_view kind, const std::optional<std::string>& key);

struct WorkerPoolState;

class BackgroundWorkerPool {
public:
    BackgroundWorkerPool();
    ~BackgroundWorkerPool();
    BackgroundWorkerPool(const BackgroundWorkerPool&) = delete;
    BackgroundWorkerPool& operator=(const BackgroundWorkerPool&) = delete;

    // The pool of the application, made on first use.
    static BackgroundWorkerPool& shared();

    // Queues the job, or joins the job of the same (trimmed) key that is
    // still queued or running. A blank key raises ArgumentError. Must be
    // called on the event loop's thread. The worker reads the payload in
    // place, never a copy, and frees it on its own thread once the job ran.
    Completion<Json> submitKeyedWorkerJob(WorkerJobFunction job, BackgroundComputePriority mode, Json payload,
                                          std::string key, std::string workerDebugName);

    // Jobs queued or running.
    std::size_t inFlightCount() const;

private:
    std::shared_ptr<WorkerPoolState> state_;
};

// Submits to the shared pool.
Completion<Json> submitKeyedWorkerJob(WorkerJobFunction job, BackgroundComputePriority mode, Json payload,
                                      std::string key, std::string workerDebugName);

}  // namespace nurv
