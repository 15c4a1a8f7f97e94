#pragma once
// Errors of the persistent background workers and of report and analytics
// computation.

#include "core/base/errors.h"

#include <cstdint>
#include <string>
#include <utility>

namespace nurv {

class WorkerTaskCancelled : public AppError {
public:
    WorkerTaskCancelled() : AppError("Persistent compute request was cancelled") {}
};

class WorkerInstanceDisposed : public AppError {
public:
    WorkerInstanceDisposed() : AppError("Persistent compute worker has been disposed") {}
};

// The worker ended during a request; the reason may be empty.
class WorkerExitedError : public AppError {
public:
    explicit WorkerExitedError(std::string reason)
        : AppError(reason.empty() ? std::string("Persistent compute worker exited unexpectedly")
                                  : "Persistent compute worker exited unexpectedly: " + reason),
          reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

class WorkerTaskFailedError : public AppError {
public:
    explicit WorkerTaskFailedError(std::string message)
        : AppError("Persistent compute task failed: " + message), message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// A newer aggregation request took over this one's key.
class ReportRequestSuperseded : public AppError {
public:
    explicit ReportRequestSuperseded(std::string reason)
        : AppError("Aggregation request was superseded: " + reason), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// The report's source data kept changing over every capture attempt.
class ReportSourceUnstable : public AppError {
public:
    ReportSourceUnstable(std::string detail, int attempts)
        : AppError("Report source changed during " + std::to_string(attempts) + " capture attempts: " + detail),
          detail_(std::move(detail)),
          attempts_(attempts) {}
    const std::string& detail() const { return detail_; }
    int attempts() const { return attempts_; }

private:
    std::string detail_;
    int attempts_;
};

class AnalyticsCashChangedError : public StateError {
public:
    AnalyticsCashChangedError()
        : StateError("Денежные операции изменились во время построения аналитики. Повторите обновление.") {}
};

}  // namespace nurv
