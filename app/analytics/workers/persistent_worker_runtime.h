#pragma once
// The worker side of a persistent background worker: a thread with its own
// event loop that shares no memory with the application. It reports
// "ready" with its command endpoint, runs one "run" request at a time with
// the task handler it was started with, answers "result", "cancelled" or
// "error", honours "cancel" at the task's checkpoints and ends on
// "shutdown". Its uncaught errors and its end reach the client's error and
// exit channels.

#include "analytics/workers/worker_ports.h"
#include "analytics/workers/worker_values.h"
#include "core/base/json.h"

#include <QCoroTask>
#include <QThread>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

using WorkerTaskHandler =
    std::function<QCoro::Task<WorkerValue>(std::string taskType, Json payload, CancellationToken token)>;

// What a new worker is started with.
struct PersistentWorkerStart {
    std::shared_ptr<WorkerPort> replyPort;
    WorkerTaskHandler taskHandler;
};

// The code a new worker runs first, on its own thread: it sets up what the
// worker keeps while it lives (returned) and reports ready.
using PersistentWorkerEntry = std::function<std::shared_ptr<void>(PersistentWorkerStart)>;

// The standard entry: a PersistentWorkerRuntime that reports ready at once.
std::shared_ptr<void> persistentWorkerMain(PersistentWorkerStart start);

// A failure that ends the worker instead of being answered: thrown by a task
// (or by the worker's own code), it reaches the client's error channel as
// its text (nothing when the text is empty) and the worker ends.
class WorkerUncaughtError : public std::exception {
public:
    explicit WorkerUncaughtError(std::string text, std::string stackTrace = {})
        : text_(std::move(text)), stackTrace_(std::move(stackTrace)) {}
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& stackTrace() const { return stackTrace_; }

private:
    std::string text_;
    std::string stackTrace_;
};

struct WorkerTaskRequest {
    std::int64_t id = 0;
    std::string taskType;
    Json payload;
    CancellationToken token;
};

class PersistentWorkerRuntime {
public:
    explicit PersistentWorkerRuntime(PersistentWorkerStart start);
    ~PersistentWorkerRuntime();
    PersistentWorkerRuntime(const PersistentWorkerRuntime&) = delete;
    PersistentWorkerRuntime& operator=(const PersistentWorkerRuntime&) = delete;

    // Listens on the command channel and sends "ready".
    void begin();

private:
    void handleCommand(WorkerMessage message);
    void startRequest(WorkerTaskRequest request);
    void finishRequest(std::int64_t id);
    void sendReply(Json reply);

    static QCoro::Task<void> runRequest(PersistentWorkerRuntime* runtime, std::shared_ptr<bool> alive,
                                        WorkerTaskRequest request);

    PersistentWorkerStart start_;
    WorkerReceiveChannel commands_;
    // The running request's id and token: what a cancel or a shutdown needs
    // of it (its payload, a task's whole input, is not copied).
    struct RunningRequest {
        std::int64_t id = 0;
        CancellationToken token;
    };
    std::optional<RunningRequest> current_;
    bool shutdownRequested_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One started worker: its thread runs the entry, then its event loop until
// the worker ends; then it reports the end on the exit port.
class PersistentWorkerThread final : public QThread {
public:
    PersistentWorkerThread(PersistentWorkerEntry entry, PersistentWorkerStart start,
                           std::shared_ptr<WorkerPort> errorPort, std::shared_ptr<WorkerPort> exitPort,
                           const std::string& debugName);
    ~PersistentWorkerThread() override;

    // Ends the worker now, from any thread: its loop stops at once and it
    // answers nothing more.
    void kill();

protected:
    void run() override;

private:
    friend void endCurrentWorker(std::exception_ptr failure);
    void reportUncaught(std::exception_ptr failure);

    PersistentWorkerEntry entry_;
    PersistentWorkerStart start_;
    std::shared_ptr<WorkerPort> errorPort_;
    std::shared_ptr<WorkerPort> exitPort_;
    bool ended_ = false;  // on the worker's thread
};

// Completes when the token is not cancelled, after one turn of the worker's
// event loop (so a waiting "cancel" is handled) and a second look; fails
// with WorkerTaskCancelled when it is, at either look.
QCoro::Task<void> checkWorkerCancellation(CancellationToken token);

// Ends the worker whose thread calls it; a failure given is reported as
// uncaught first. Does nothing outside a worker.
void endCurrentWorker(std::exception_ptr failure = nullptr);

}  // namespace nurv
