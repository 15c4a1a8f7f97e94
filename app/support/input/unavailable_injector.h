#pragma once
// The injector that could not be created: it carries the reason and
// refuses every command with it.

#include "support/remote_session_interfaces.h"

#include <string>

namespace nurv {

class UnavailableInjector final : public RemoteInputInjector {
public:
    explicit UnavailableInjector(std::string reason) : reason_(std::move(reason)) {}
    bool isAvailable() const override { return false; }
    InjectionResult inject(const RemoteInputCommand&) override { return {false, reason_}; }
    void releaseHeldInput() override {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

}  // namespace nurv
