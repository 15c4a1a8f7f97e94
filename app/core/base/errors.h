#pragma once
// The base of the application's exception hierarchy. Every error the
// application raises itself derives from AppError; what() is its text form,
// the text the status line, the debug log and diagnostics show.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace nurv {

class AppError : public std::runtime_error {
public:
    explicit AppError(const std::string& text) : std::runtime_error(text) {}
};

// A refusal meant for a person: the text is Russian and is shown as it is.
class StateError : public AppError {
public:
    using AppError::AppError;
};

// A caller passed a value that the operation does not accept (a programming
// fault or broken contract); English text.
class ArgumentError : public AppError {
public:
    using AppError::AppError;
};

// Data that does not have the expected form; English text unless a Part
// gives a Russian one.
class FormatError : public AppError {
public:
    using AppError::AppError;
};

// The format error of the strict JSON contract readers.
class ContractFormatError : public FormatError {
public:
    using FormatError::FormatError;
};

// The body an error keeps of a refused answer: the text itself, or nothing
// when its arrays and objects nest deeper than a server answer may
// (kMaxErrorBodyNesting), so that no reader of error bodies ever parses,
// copies or prints a value that deep.
inline constexpr int kMaxErrorBodyNesting = 256;
std::string boundedErrorBody(std::string body);

// A non-2xx answer of the server with its status and body (boundedErrorBody).
// Text form: "API " + status + ": " + body.
class ApiHttpError : public AppError {
public:
    ApiHttpError(int status, std::string body) : ApiHttpError(status, boundedErrorBody(std::move(body)), 0) {}
    int status() const { return status_; }
    const std::string& body() const { return body_; }

private:
    ApiHttpError(int status, std::string bounded, int)
        : AppError("API " + std::to_string(status) + ": " + bounded), status_(status), body_(std::move(bounded)) {}

    int status_;
    std::string body_;
};

// The server's HTTP 426 answer: this client build is too old for it.
class ClientUpdateRequiredError : public ApiHttpError {
public:
    explicit ClientUpdateRequiredError(std::string body) : ApiHttpError(426, std::move(body)) {}
};

// Raised at once while the offline window of the request layer is open.
class ApiOfflineError : public AppError {
public:
    ApiOfflineError()
        : AppError(
              "API временно недоступен. Операция сохранена локально; повторная проверка соединения "
              "выполняется автоматически.") {}
};

// A payload (a photo) larger than its limit; both sizes in bytes.
class PayloadTooLargeError : public FormatError {
public:
    PayloadTooLargeError(std::int64_t size, std::int64_t limit)
        : FormatError("Photo is too large: " + std::to_string(size) + " bytes, maximum is " + std::to_string(limit)),
          size_(size),
          limit_(limit) {}
    std::int64_t size() const { return size_; }
    std::int64_t limit() const { return limit_; }

private:
    std::int64_t size_;
    std::int64_t limit_;
};

// A problem with a stable snake_case code that callers compare, and a message.
class CodedProblem : public AppError {
public:
    CodedProblem(std::string code, std::string message, const std::string& text)
        : AppError(text), code_(std::move(code)), message_(std::move(message)) {}
    CodedProblem(std::string code, std::string message) : CodedProblem(code, message, code + ": " + message) {}
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    std::string code_;
    std::string message_;
};

// A failed call into the operating system: a fixed message and the
// system's error code. Text form: message + " (code " + code + ")".
class OperatingSystemError : public AppError {
public:
    OperatingSystemError(std::string message, int code)
        : AppError(message + " (code " + std::to_string(code) + ")"), message_(std::move(message)), code_(code) {}
    const std::string& message() const { return message_; }
    int code() const { return code_; }

private:
    std::string message_;
    int code_;
};

// The data protector's definite refusal of sealed bytes: they fail its
// authentication (changed, or sealed by another user or key). Any other
// OperatingSystemError of a protector (a key it cannot read now) says
// nothing about the bytes.
class DataProtectionRefusedError : public OperatingSystemError {
public:
    using OperatingSystemError::OperatingSystemError;
};

// A failed call of the local database: the engine's extended result code and
// its own English message (with the file or the statement), which belongs in
// the debug log; a person reads databaseFaultText of the code instead.
class DatabaseError : public AppError {
public:
    DatabaseError(int code, const std::string& message) : AppError(message), code_(code) {}
    int code() const { return code_; }  // extended result code
    int primaryCode() const { return code_ & 0xFF; }

private:
    int code_;
};

// An awaited operation that did not finish before its deadline.
class DeadlineExceededError : public AppError {
public:
    explicit DeadlineExceededError(const std::string& what = "Operation deadline exceeded.") : AppError(what) {}
};

}  // namespace nurv
