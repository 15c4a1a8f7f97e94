#pragma once
// The members of one payload a rule reads, by key: over a decoded payload,
// or over members read from the payload's text alone (the analytics
// rebuild's listed reads), so that one rule serves both.

#include "core/base/json.h"

#include <string_view>

namespace nurv {

// The members a rule reads of one payload, by key; a member the payload
// lacks reads as null.
class PayloadMembers {
public:
    virtual ~PayloadMembers() = default;
    virtual const Json& member(std::string_view key) const = 0;
};

// The members of a decoded payload (nothing of a payload that is no object).
class DecodedPayloadMembers final : public PayloadMembers {
public:
    explicit DecodedPayloadMembers(const Json& payload) : payload_(payload) {}
    const Json& member(std::string_view key) const override;

private:
    const Json& payload_;
};

}  // namespace nurv
