#include "analytics/workers/persistent_worker_runtime.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/errors/errors_compute.h"
#include "core/errors/person_error_text.h"

namespace nurv {

namespace {

thread_local PersistentWorkerThread* currentWorkerThread = nullptr;

Json workerRequestIdOrMinusOne(const Json& body) {
    const auto it = body.find("request_id");
    if (it != body.end() && it->is_number_integer()) return *it;
    return -1;
}

}  // namespace

QCoro::Task<void> checkWorkerCancellation(CancellationToken token) {
    if (token.cancelled()) throw WorkerTaskCancelled();
    co_await sleepFor(&Clock::system(), Duration::zero());
    if (token.cancelled()) throw WorkerTaskCancelled();
}

std::shared_ptr<void> persistentWorkerMain(PersistentWorkerStart start) {
    auto runtime = std::make_shared<PersistentWorkerRuntime>(std::move(start));
    runtime->begin();
    return runtime;
}

PersistentWorkerRuntime::PersistentWorkerRuntime(PersistentWorkerStart start)
    : start_(std::move(start)), commands_("worker-commands") {}

PersistentWorkerRuntime::~PersistentWorkerRuntime() {
    *alive_ = false;
    commands_.close();
}

void PersistentWorkerRuntime::begin() {
    PersistentWorkerRuntime* self = this;
    commands_.listen([self](WorkerMessage message) { self->handleCommand(std::move(message)); });
    WorkerMessage ready;
    ready.body = Json::object();
    ready.body["type"] = "ready";
    ready.body["command_port"] = "worker-commands";
    ready.port = commands_.sendPort();
    start_.replyPort->post(std::move(ready));
}

void PersistentWorkerRuntime::handleCommand(WorkerMessage message) {
    const Json& body = message.body;
    if (!body.is_object()) return;
    const auto typeIt = body.find("type");
    const std::string type = typeIt != body.end() && typeIt->is_string() ? typeIt->get<std::string>() : "";
    if (type == "run") {
        const auto id = body.find("request_id");
        const auto taskType = body.find("task_type");
        if (id != body.end() && id->is_number_integer() && taskType != body.end() && taskType->is_string() &&
            !current_) {
            WorkerTaskRequest request;
            request.id = id->get<std::int64_t>();
            request.taskType = taskType->get<std::string>();
            const auto payload = message.body.find("payload");
            if (payload != message.body.end()) request.payload = std::move(*payload);
            startRequest(std::move(request));
            return;
        }
        Json reply = Json::object();
        reply["type"] = "error";
        reply["request_id"] = workerRequestIdOrMinusOne(body);
        reply["error"] = "Invalid or concurrent persistent worker request";
        reply["stack_trace"] = "";
        sendReply(std::move(reply));
    } else if (type == "cancel") {
        const auto id = body.find("request_id");
        if (current_ && id != body.end() && id->is_number_integer() && id->get<std::int64_t>() == current_->id)
            cancelOperationToken(current_->token);
    } else if (type == "shutdown") {
        shutdownRequested_ = true;
        if (current_)
            cancelOperationToken(current_->token);
        else
            endCurrentWorker();
    }
}

void PersistentWorkerRuntime::startRequest(WorkerTaskRequest request) {
    current_ = RunningRequest{request.id, request.token};
    runRequest(this, alive_, std::move(request));
}

void PersistentWorkerRuntime::finishRequest(std::int64_t id) {
    if (current_ && current_->id == id) current_.reset();
    if (shutdownRequested_) endCurrentWorker();
}

void PersistentWorkerRuntime::sendReply(Json reply) {
    WorkerMessage message;
    message.body = std::move(reply);
    start_.replyPort->post(std::move(message));
}

QCoro::Task<void> PersistentWorkerRuntime::runRequest(PersistentWorkerRuntime* runtime, std::shared_ptr<bool> alive,
                                                      WorkerTaskRequest request) {
    std::exception_ptr failure;
    const WorkerTaskHandler handler = runtime->start_.taskHandler;
    try {
        QCoro::Task<WorkerValue> task = handler(request.taskType, std::move(request.payload), request.token);
        WorkerValue result = co_await std::move(task);
        if (!*alive) co_return;
        if (request.token.cancelled()) throw WorkerTaskCancelled();
        Json reply = Json::object();
        reply["type"] = "result";
        reply["request_id"] = request.id;
        reply["value"] = requireSendablePayload(std::move(result));
        runtime->sendReply(std::move(reply));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (!failure) {
        runtime->finishRequest(request.id);
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const WorkerUncaughtError&) {
        runtime->finishRequest(request.id);
        endCurrentWorker(failure);
        co_return;
    } catch (...) {
    }
    Json reply = Json::object();
    bool cancelled = false;
    try {
        std::rethrow_exception(failure);
    } catch (const WorkerTaskCancelled&) {
        cancelled = true;
    } catch (...) {
    }
    if (cancelled) {
        reply["type"] = "cancelled";
        reply["request_id"] = request.id;
    } else {
        reply["type"] = "error";
        reply["request_id"] = request.id;
        reply["error"] = personErrorText(failure);
        reply["stack_trace"] = "";
    }
    std::exception_ptr sendFailure;
    try {
        runtime->sendReply(std::move(reply));
    } catch (...) {
        sendFailure = std::current_exception();
    }
    runtime->finishRequest(request.id);
    if (sendFailure) endCurrentWorker(sendFailure);
}

PersistentWorkerThread::PersistentWorkerThread(PersistentWorkerEntry entry, PersistentWorkerStart start,
                                               std::shared_ptr<WorkerPort> errorPort,
                                               std::shared_ptr<WorkerPort> exitPort, const std::string& debugName)
    : entry_(std::move(entry)),
      start_(std::move(start)),
      errorPort_(std::move(errorPort)),
      exitPort_(std::move(exitPort)) {
    setObjectName(QString::fromStdString(debugName));
}

PersistentWorkerThread::~PersistentWorkerThread() {
    quit();
    wait();
}

void PersistentWorkerThread::kill() { quit(); }

void PersistentWorkerThread::run() {
    currentWorkerThread = this;
    std::shared_ptr<void> kept;
    try {
        kept = entry_(start_);
    } catch (...) {
        reportUncaught(std::current_exception());
    }
    if (!ended_) exec();
    kept.reset();
    start_ = PersistentWorkerStart();
    currentWorkerThread = nullptr;
    try {
        exitPort_->post(WorkerMessage{});
    } catch (...) {
        // The client has let this worker go already.
    }
}

void PersistentWorkerThread::reportUncaught(std::exception_ptr failure) {
    ended_ = true;
    quit();
    if (!failure) return;
    // what-for-log: the worker's failure goes to the debug log
    std::string text = exceptionText(failure);
    std::string stack;
    try {
        std::rethrow_exception(failure);
    } catch (const WorkerUncaughtError& uncaught) {
        // what-for-log: the worker's failure goes to the debug log
        text = uncaught.what();
        stack = uncaught.stackTrace();
    } catch (...) {
    }
    if (text.empty() && stack.empty()) return;
    WorkerMessage report;
    report.body = Json::array({text, stack});
    try {
        errorPort_->post(std::move(report));
    } catch (...) {
        // The client has let this worker go already.
    }
}

void endCurrentWorker(std::exception_ptr failure) {
    if (currentWorkerThread == nullptr) return;
    currentWorkerThread->reportUncaught(std::move(failure));
}

}  // namespace nurv
