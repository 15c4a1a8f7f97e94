#pragma once
// An argument error that names the refused argument and carries the value
// that was passed, so that callers and logs can tell which input was wrong.

#include "core/base/errors.h"

#include <string>

namespace nurv {

class NamedArgumentError : public ArgumentError {
public:
    NamedArgumentError(std::string name, std::string message, std::string value = {})
        : ArgumentError(name + ": " + message + (value.empty() ? std::string() : " (" + value + ")")),
          name_(std::move(name)),
          message_(std::move(message)),
          value_(std::move(value)) {}
    const std::string& name() const { return name_; }
    const std::string& message() const { return message_; }
    const std::string& value() const { return value_; }

private:
    std::string name_;
    std::string message_;
    std::string value_;
};

}  // namespace nurv
