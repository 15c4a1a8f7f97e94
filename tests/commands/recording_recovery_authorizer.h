#pragma once
// A close recovery authorizer for the tests: answers every question with a
// fixed verdict and keeps the questions it was asked.

#include "commands/transport/v3_command_transport.h"

#include <utility>
#include <vector>

namespace nurv::testing {

class RecordingRecoveryAuthorizer final : public RentalCloseRecoveryAuthorizer {
public:
    explicit RecordingRecoveryAuthorizer(bool verdict) : verdict_(verdict) {}
    QCoro::Task<bool> hasRecoverableRentalClose(RentalCloseRecoveryQuestion question) override {
        questions.push_back(std::move(question));
        co_return verdict_;
    }
    std::vector<RentalCloseRecoveryQuestion> questions;

private:
    bool verdict_;
};

}  // namespace nurv::testing
