#pragma once
// A service field of the shell that is set exactly once during
// initialisation: setting it again, or reading it before it is set, is a
// programming error that names the field.

#include "core/base/errors.h"

#include <memory>
#include <string>
#include <utility>

namespace nurv {

class LateInitializationError : public AppError {
public:
    explicit LateInitializationError(const std::string& message) : AppError(message) {}
};

template <typename T>
class ServiceSlot {
public:
    explicit ServiceSlot(const char* name) : name_(name) {}
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    T& set(std::unique_ptr<T> service) {
        if (service_) throw LateInitializationError(std::string("Field '") + name_ + "' has already been initialized.");
        service_ = std::move(service);
        return *service_;
    }
    T& get() const {
        if (!service_) throw LateInitializationError(std::string("Field '") + name_ + "' has not been initialized.");
        return *service_;
    }
    bool isSet() const { return service_ != nullptr; }
    void reset() { service_.reset(); }

private:
    const char* name_;
    std::unique_ptr<T> service_;
};

}  // namespace nurv
