#pragma once
// The rentals whose cash deposit can be handed back with their close: running
// at the point, fully paid, holding a cash deposit above zero, with 1 to 100
// items still out; each with what the close needs (revision, items, prices,
// bike revisions) and what the dialog shows.

#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr int kDepositReturnMaxItems = 100;

struct DepositReturnItem {
    std::string itemId;
    std::string bikeId;
    std::string title;
    Money price;
    std::optional<std::int64_t> bikeRevision;
};

struct DepositReturnCandidate {
    std::string rentalId;
    std::int64_t revision = 0;
    std::optional<std::string> startTime;
    std::string clientName;
    Money total;
    Money deposit;
    std::vector<DepositReturnItem> items;
};

// The rental's qualifying state, read from its payload (items aside).
bool rentalHoldsReturnableCashDeposit(const Json& rental);

// The point's candidates (by the point's server id), newest start first.
std::vector<DepositReturnCandidate> listDepositReturnCandidates(EntityCacheStore& store, const RentalPoint& point);

// "Прокат №" + the last six characters of the rental id.
std::string depositRentalNumber(const std::string& rentalId);

}  // namespace nurv
