#pragma once
// The authoritative entities that command receipts carry, and the cash
// payout adjudication reference some of them hold. Refusals are
// ContractFormatError.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kCashPayoutAdjudicationRefsEntityType = "rental_cash_payout_adjudication_refs_v1";
inline constexpr const char* kCashPayoutAdjudicationRefFormat = "nurv.rental_cash_payout_adjudication_ref.v1";
inline constexpr const char* kCashPayoutAdjudicationRefInvalid = "cash_payout_adjudication_ref_invalid";

struct AuthoritativeEntity {
    std::string entityType;
    std::string entityId;
    std::int64_t revision = 0;
    // A normalised payload object, or null.
    Json payload;
};

AuthoritativeEntity parseAuthoritativeEntity(const Json& value);

// {"entity_type", "entity_id", "revision", "payload"} in this order.
Json authoritativeEntityToJson(const AuthoritativeEntity& entity);

// A checked adjudication reference; it hands out copies of its object.
class CashPayoutAdjudicationRef {
public:
    explicit CashPayoutAdjudicationRef(Json object) : object_(std::move(object)) {}
    Json object() const { return object_; }
    std::string id() const { return object_.at("id").get<std::string>(); }
    std::string organizationId() const { return object_.at("organization_id").get<std::string>(); }
    std::string pointId() const { return object_.at("point_id").get<std::string>(); }
    std::string rentalId() const { return object_.at("rental_id").get<std::string>(); }
    std::string requestHash() const { return object_.at("request_hash").get<std::string>(); }

private:
    Json object_;
};

// Checks the payload of a reference entity against its identifier and
// revision, and against each expectation that is given.
CashPayoutAdjudicationRef readCashPayoutAdjudicationRef(
    const Json& payload, std::string_view entityId, std::int64_t revision,
    const std::optional<std::string>& expectedId = std::nullopt,
    const std::optional<std::string>& expectedOrganization = std::nullopt,
    const std::optional<std::string>& expectedPoint = std::nullopt);

}  // namespace nurv
