#pragma once
// The one client of the server's partner rentals endpoints: the request
// function of the signed-in user, the main database that the partner stores
// open, the acting user's id, the server base address and the login scope
// by which a screen notices that the account changed under it. Also the
// records its reads return and their readers.

#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "inventory/fleet/bike_owner_assignment.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

class MainDatabase;

// One page of a server list; the last page holds fewer items than its limit
// (or none).
template <typename T>
struct PagedItems {
    std::vector<T> items;
    std::int64_t limit = 100;

    bool isLastPage() const { return items.empty() || static_cast<std::int64_t>(items.size()) < limit; }
};

// "items" a list of objects, each through `reader`; "limit" a number or
// absent (100); "offset" a number or absent. FormatError "Некорректный ответ
// сервера" otherwise.
void requirePagedAnswerShape(const Json& answer);
std::int64_t pagedAnswerLimit(const Json& answer);
template <typename T, typename Reader>
PagedItems<T> readPagedItems(const Json& answer, Reader reader) {
    requirePagedAnswerShape(answer);
    PagedItems<T> page;
    page.limit = pagedAnswerLimit(answer);
    for (const Json& item : answer.at("items")) page.items.push_back(reader(item));
    return page;
}

struct PartnerBikeRef {
    std::string name;
    std::optional<std::string> inventory_number;
    bool operator==(const PartnerBikeRef&) const = default;
};

// Payout and withdrawal readiness of one partner.
struct PayoutReadiness {
    bool requisites_filled = false;
    std::string agreement_state = "none";
    std::optional<std::int64_t> agreement_version;
    std::optional<Instant> agreement_signed_at;
    std::optional<Instant> agreement_expires_at;
    std::vector<PartnerBikeRef> agreement_bikes;
    std::optional<std::int64_t> awaiting_version;
    std::optional<Instant> awaiting_expires_at;
    std::vector<PartnerBikeRef> current_bikes;
    std::vector<PartnerBikeRef> missing_bikes;
    std::vector<PartnerBikeRef> returned_bikes;
    bool can_request_withdrawal = false;
    std::vector<std::string> blockers;
    bool operator==(const PayoutReadiness&) const = default;
};

// The readiness as the payout requests and the cabinet name it.
using PartnerPayoutReadiness = PayoutReadiness;

// Settlement totals of a period and one page of its operations.
struct PartnerSettlementPage {
    std::string paid_rent_net;
    std::string accrued;
    std::string paid_out;
    std::string outstanding;
    std::string opening_outstanding;
    std::string closing_outstanding;
    std::int64_t unreconciled_count = 0;
    bool complete = false;
    std::optional<std::int64_t> total;
    std::vector<Json> items;
    bool operator==(const PartnerSettlementPage&) const = default;
};

// Payout totals and one page of payouts.
struct PartnerPayoutPage {
    std::string paid_total;
    std::int64_t total = 0;
    std::int64_t applied_count = 0;
    std::vector<Json> items;
};

PayoutReadiness readPayoutReadiness(const Json& object);
PartnerSettlementPage readPartnerSettlementPage(const Json& object);
PartnerPayoutPage readPartnerPayoutPage(const Json& object);
// The money text of `key`: ^-?\d+\.\d{2}$, else FormatError "Некорректная
// денежная сумма сервера".
std::string requirePartnerMoneyText(const Json& object, const std::string& key);

// The path followed by "?" and the ordered pairs, each key and value
// percent-encoded; the bare path without pairs.
std::string partnerRequestPath(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pairs);

// A partner or request id as one percent-encoded path segment; an empty id,
// or one with "/", "\", a control character, or "." or ".." alone, is
// refused with an ArgumentError before anything is sent.
std::string partnerPathSegment(const std::string& id);

// The `code` inside the `detail` object of an error body; empty when the
// body is not JSON or has no such object.
std::string partnerDetailCode(const std::string& body);
// The detail code of a 409 answer; empty for any other status.
std::string partnerConflictCode(const ApiHttpError& error);

// A capability is present only when its value is the number 1.
bool partnerCapabilityPresent(const Json& capabilities, const std::string& key);

struct PartnerSettlementsQuery {
    std::optional<Instant> from;
    std::optional<Instant> to;
    std::int64_t offset = 0;
    std::int64_t limit = 100;
};

class PartnerRentalsApiClient {
public:
    using Request = std::function<QCoro::Task<Json>(std::string method, std::string path, std::optional<Json> body)>;

    PartnerRentalsApiClient(Request request, MainDatabase* storage, std::function<std::string()> actorId,
                            std::string baseAddress, std::function<std::string()> partnerAccountKey,
                            std::function<std::string()> actorName = {});

    // The request function, unchanged: failures pass to the caller.
    QCoro::Task<Json> send(std::string method, std::string path, std::optional<Json> body) const;
    MainDatabase& storage() const { return *storage_; }
    // The signed-in user's id, "" when nobody is signed in.
    std::string actorId() const;
    const std::string& baseAddress() const { return baseAddress_; }
    // "<user id>:<login generation>", "" when nobody is signed in.
    std::string partnerAccountKey() const;
    // The signed-in user's name as the desk's cash rows carry it (the full
    // name, else the login); "" when nobody is signed in.
    std::string actorName() const;

    QCoro::Task<PagedItems<PartnerProfile>> fetchPartnersPage(std::int64_t offset) const;
    QCoro::Task<PartnerProfile> fetchMyPartnerProfile() const;
    // Without a partner id the signed-in partner's own readiness (bare path).
    QCoro::Task<PayoutReadiness> fetchPayoutReadiness(std::optional<std::string> partnerId) const;
    QCoro::Task<PartnerSettlementPage> fetchPartnerSettlements(std::optional<std::string> partnerId,
                                                               PartnerSettlementsQuery query = {}) const;
    // Kinds "bikes" and "rentals" only; any other is refused unsent.
    QCoro::Task<PagedItems<Json>> fetchPartnerFleetPage(std::string kind, std::optional<std::string> partnerId,
                                                        std::int64_t offset = 0) const;
    QCoro::Task<PartnerPayoutPage> fetchPartnerPayoutsPage(std::int64_t offset,
                                                           std::optional<std::string> partnerId) const;
    // The answer's "items", each a JSON object.
    QCoro::Task<std::vector<Json>> fetchPartnerWithdrawalRequests(std::string partnerId, std::int64_t offset) const;
    QCoro::Task<Json> fetchPartnerCapabilities() const;
    // The statistics dashboard of a period (each bound only when given, as
    // UTC text) for the partner (none: the signed-in partner's own); the
    // bare path without any of them.
    QCoro::Task<Json> fetchPartnerDashboard(std::optional<Instant> from, std::optional<std::string> partnerId,
                                            std::optional<Instant> to) const;
    QCoro::Task<Json> fetchPartnerSettings() const;
    QCoro::Task<PartnerProfile> updatePartnerRecord(std::string partnerId, Json body) const;
    QCoro::Task<PartnerProfile> createPartnerRecord(Json body) const;

private:
    Request request_;
    MainDatabase* storage_;
    std::function<std::string()> actorId_;
    std::string baseAddress_;
    std::function<std::string()> partnerAccountKey_;
    std::function<std::string()> actorName_;
};

// The partner service as the partner screens name it.
using PartnerRentalsApi = PartnerRentalsApiClient;

}  // namespace nurv
