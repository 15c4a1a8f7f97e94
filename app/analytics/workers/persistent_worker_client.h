#pragma once
// The application's side of a persistent background worker. It starts the
// worker on first use and waits for its "ready" (at most readyTimeout on its
// clock), queues requests by key, sends one at a time, lets a newer request
// with the same key supersede an older one (which then ends `stale`), and
// starts a new worker for the next request after one ended. Runs on the
// application's event loop; nothing but messages crosses to the worker.

#include "analytics/workers/persistent_worker_runtime.h"
#include "analytics/workers/worker_ports.h"
#include "analytics/workers/worker_values.h"
#include "core/async/async_completion.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/enums/enums_business.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

struct PersistentWorkerOutcome {
    PersistentWorkerOutcomeStatus status = PersistentWorkerOutcomeStatus::completed;
    std::optional<Json> value;  // only when completed
};

struct PersistentWorkerRequest {
    std::int64_t id = 0;
    std::string key;
    std::string taskType;
    Json payload;
    Completion<PersistentWorkerOutcome> outcome;
    bool superseded = false;
    bool sent = false;
    std::optional<std::int64_t> sentToInstance;
};

struct PersistentWorkerInstance {
    std::int64_t number = 0;
    std::unique_ptr<WorkerReceiveChannel> messageChannel;
    std::unique_ptr<WorkerReceiveChannel> errorChannel;
    std::unique_ptr<WorkerReceiveChannel> exitChannel;
    Completion<std::shared_ptr<WorkerPort>> ready;
    std::unique_ptr<PersistentWorkerThread> handle;
    std::string lastErrorText;
    bool exitHandled = false;
    bool closed = false;
};

class PersistentWorkerClient {
public:
    PersistentWorkerClient(std::string name, WorkerTaskHandler taskHandler, Clock& clock = Clock::system(),
                           PersistentWorkerEntry entry = persistentWorkerMain);
    ~PersistentWorkerClient();
    PersistentWorkerClient(const PersistentWorkerClient&) = delete;
    PersistentWorkerClient& operator=(const PersistentWorkerClient&) = delete;

    // Queues the request under its trimmed key. An empty key or task type
    // fails at once with ArgumentError ("must not be empty").
    QCoro::Task<PersistentWorkerOutcome> runWorkerTask(std::string key, PrimitivePayload payload, std::string taskType);

    const std::string& name() const { return name_; }
    static constexpr std::chrono::seconds readyTimeout{10};
    // The debug name of the current worker (name, "-", its number); empty
    // while none runs.
    std::string currentWorkerName() const;
    // Workers started so far.
    std::int64_t startedWorkers() const { return instanceCounter_; }
    // Tasks of every client of the process queued or running and not yet
    // settled (a test's clock stands while one works, as for a request).
    static int tasksInFlightInProcess();

private:
    void pumpQueue();
    void failActive(std::shared_ptr<PersistentWorkerRequest> request, std::exception_ptr failure);
    void closeInstance(PersistentWorkerInstance& instance, bool kill);
    void reapFinishedWorkers();
    void onMessage(const std::shared_ptr<PersistentWorkerInstance>& instance, WorkerMessage message);
    void onUncaughtError(const std::shared_ptr<PersistentWorkerInstance>& instance, const Json& report);
    void onExit(const std::shared_ptr<PersistentWorkerInstance>& instance);

    static QCoro::Task<void> sendActive(PersistentWorkerClient* client, std::shared_ptr<bool> alive,
                                        std::shared_ptr<PersistentWorkerRequest> request);
    static QCoro::Task<void> ensureStarted(PersistentWorkerClient* client, std::shared_ptr<bool> alive);
    static QCoro::Task<void> startAndForget(PersistentWorkerClient* client, std::shared_ptr<bool> alive,
                                            Completion<void> start);
    static QCoro::Task<void> startWorker(PersistentWorkerClient* client, std::shared_ptr<bool> alive);

    WorkerTaskHandler taskHandler_;
    std::string name_;
    Clock* clock_;
    PersistentWorkerEntry entry_;
    std::vector<std::pair<std::string, std::shared_ptr<PersistentWorkerRequest>>> pending_;
    std::shared_ptr<PersistentWorkerRequest> active_;
    std::shared_ptr<PersistentWorkerInstance> instance_;
    std::shared_ptr<WorkerPort> commandEndpoint_;
    std::optional<Completion<void>> startInProgress_;
    std::int64_t requestCounter_ = 0;
    std::int64_t instanceCounter_ = 0;
    std::vector<std::unique_ptr<PersistentWorkerThread>> retired_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The text of an uncaught error report: the first element of a list, and
// after a line break its second when that is not empty; else the report's
// text.
std::string formatUncaughtWorkerError(const Json& report);

}  // namespace nurv
