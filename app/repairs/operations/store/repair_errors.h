#pragma once
// The refusals of the repair store transactions that are not revision
// conflicts or operation-id reuse (those are in core/errors).

#include "core/base/errors.h"

#include <string>

namespace nurv {

// Numeric input that cannot be used; the Russian text is shown unchanged.
class RepairInputRejected : public StateError {
public:
    explicit RepairInputRejected(const std::string& message) : StateError(message) {}
};

// The cached repair's state forbids the change; one of the fixed texts.
class RepairProjectionRejected : public StateError {
public:
    explicit RepairProjectionRejected(const std::string& message) : StateError(message) {}
};

// A refusal of a repair issue or prepayment whose message is shown as it is.
class RepairIssueRejected : public StateError {
public:
    explicit RepairIssueRejected(const std::string& message) : StateError(message) {}
};

}  // namespace nurv
