#pragma once
// The coded failure of the command pipeline's client runtime: a snake_case
// code, an English message and the error it wraps, with its text form.

#include <exception>
#include <string>

namespace nurv {

// Raised by every read of the pipeline's local projection.
inline constexpr const char* kPilotRuntimeReadUnavailable = "runtime_read_unavailable";
inline constexpr const char* kPilotLocalProjectionUnavailableMessage = "NURV v3 local projection is unavailable.";

class NurvV3ClientPilotMutationException : public std::exception {
public:
    NurvV3ClientPilotMutationException(std::string code, std::string message, std::exception_ptr cause = nullptr);

    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    // The wrapped error, or null; it takes no part in the text form.
    const std::exception_ptr& cause() const { return cause_; }

    // "NurvV3ClientPilotMutationException(" + code + "): " + message.
    const std::string& text() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string code_;
    std::string message_;
    std::exception_ptr cause_;
    std::string text_;
};

}  // namespace nurv
