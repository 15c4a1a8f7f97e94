/*
 * Collects pending withdrawal requests across active partners, separates those not announced
 * before, and words the alert. Fetching first gathers the partners from all pages and then asks
 * for each one's requests in turn. The caller holds the set of announced ids:
 * announceNewWithdrawals takes it, changes nothing outside, and returns its replacement.
 */
#include "partners/model/partner_withdrawal_alerts.h"

#include "core/base/instant.h"
#include "core/json/loose_json.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/model/partner_text_formats.h"

namespace nurv {

namespace {

// Strings are taken as they are because dump would put quotes around them; a numeric id 17 becomes
// "17".
std::string alertText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

std::string twoDigitNumber(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

// The client is a raw pointer used again after each suspension, so it must outlive the whole task.
QCoro::Task<std::vector<PendingWithdrawalAlert>> fetchPendingPartnerWithdrawals(const PartnerRentalsApiClient* client) {
    std::vector<PartnerProfile> active;
    std::int64_t offset = 0;
    for (;;) {
        const PagedItems<PartnerProfile> page = co_await client->fetchPartnersPage(offset);
        for (const PartnerProfile& partner : page.items)
            if (partner.is_active) active.push_back(partner);
        if (page.isLastPage()) break;
        // The offset advances by the number of items received, inactive partners included, so it
        // follows the server's list and not the filtered one.
        offset += static_cast<std::int64_t>(page.items.size());
    }
    std::vector<PendingWithdrawalAlert> alerts;
    for (const PartnerProfile& partner : active) {
        const std::vector<Json> items = co_await client->fetchPartnerWithdrawalRequests(partner.id, 0);
        for (const Json& item : items) {
            // An absent field reads as null, which matches neither comparison, so an item without
            // a state or partner is skipped.
            if (item.value("state", Json()) != Json("pending") || item.value("partner_id", Json()) != Json(partner.id))
                continue;
            alerts.push_back(PendingWithdrawalAlert{alertText(item.value("id", Json())), partner.id, partner.name,
                                                    alertText(item.value("amount", Json())),
                                                    alertText(item.value("occurred_at", Json()))});
        }
    }
    co_return alerts;
}

WithdrawalAnnouncement announceNewWithdrawals(const std::vector<PendingWithdrawalAlert>& pending,
                                              const std::set<std::string>& announced) {
    WithdrawalAnnouncement result;
    for (const PendingWithdrawalAlert& alert : pending) {
        if (!announced.contains(alert.id)) result.fresh.push_back(alert);
        // The new set is built from the pending requests alone, so ids no longer pending drop out.
        // With 2 and 3 pending and 1 and 2 announced, fresh holds 3 and the new set holds 2 and 3.
        result.announced.insert(alert.id);
    }
    return result;
}

std::string withdrawalAlertItemText(const PendingWithdrawalAlert& alert) {
    // The amount is stored as text, so it is wrapped as a JSON string to go through the common
    // money reader.
    std::string text = alert.partner_name + " · " + formatMoneyValueExact(Json(alert.amount));
    if (const std::optional<Instant> at = Instant::parseIso8601(alert.occurred_at)) {
        const CalendarFields local = at->toLocal().fields();
        text += " · " + twoDigitNumber(local.day) + "." + twoDigitNumber(local.month) + " " +
                twoDigitNumber(local.hour) + ":" + twoDigitNumber(local.minute);
    }
    return text;
}

std::string withdrawalAlertTitle(std::size_t count) {
    if (count == 1) return "Новая заявка партнёра на выплату";
    return "Новые заявки партнёров на выплату · " + std::to_string(count);
}

}  // namespace nurv
