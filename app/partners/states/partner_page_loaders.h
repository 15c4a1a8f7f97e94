#pragma once
// The loading of two small pages of a partner's card: the change history of
// the partner record and the payout history, each read page by page and
// keeping what it shows when a further page fails.

#include "core/base/json.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "partners/client/partner_rentals_api_client.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PartnerHistoryState {
    const PartnerRentalsApiClient* client = nullptr;
    PartnerProfile partner;
    std::string loginScope;
    std::vector<Json> entries;
    bool loading = true;
    bool hasMore = false;
    std::optional<std::string> message;
    bool mounted = true;
};

std::shared_ptr<PartnerHistoryState> makePartnerHistoryState(const PartnerRentalsApiClient* client,
                                                             PartnerProfile partner);
// Runs when the history opens and when it asks for more.
QCoro::Task<void> loadPartnerHistory(std::shared_ptr<PartnerHistoryState> state);

struct PartnerPayoutHistoryState {
    using Loader = std::function<QCoro::Task<PartnerPayoutPage>(std::int64_t offset)>;

    std::string title;
    bool ownView = false;
    Loader loader;
    std::vector<Json> payouts;
    std::optional<PartnerPayoutPage> firstPage;
    std::optional<std::int64_t> total;
    bool loading = false;
    std::optional<std::string> message;
    bool mounted = true;
};

// The loader of a partner's payouts through the client (none: the signed-in
// partner's own).
PartnerPayoutHistoryState::Loader partnerPayoutsLoader(const PartnerRentalsApiClient* client,
                                                       std::optional<std::string> partnerId);
// Runs when the payout history opens and when it asks for more.
QCoro::Task<void> loadMorePartnerPayouts(std::shared_ptr<PartnerPayoutHistoryState> state);

}  // namespace nurv
