/*
 * Finds the rentals of one point whose cash deposit can be paid back and builds a row for each
 * from the entity cache. A rental must first pass the checks on its own payload; then its
 * unfinished items are loaded, each with its bike's title and revision. Rentals with no such item
 * or too many are dropped, and the rest are sorted by start time, latest first.
 */
#include "cash/shifts/deposits/deposit_return_candidates.h"

#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/update/require_active_rental_at_revision.h"

#include <algorithm>

namespace nurv {

namespace {

std::string textOf(const Json& payload, const char* key) { return trimText(jsonTextForm(payload.value(key, Json()))); }

// A bike's shown title: its name, else its number, else its id.
std::string bikeTitle(EntityCacheStore& store, const std::string& bikeId) {
    const std::optional<CachedEntityRecord> bike = store.findCachedEntityById("bikes", bikeId);
    if (!bike) return bikeId;
    // The first non-empty field wins, so a bike without a name is shown by its model before its
    // number.
    for (const char* key : {"name", "model", "number"}) {
        const std::string value = textOf(bike->payload, key);
        if (!value.empty()) return value;
    }
    return bikeId;
}

// Takes the higher of the record's revision and the one inside the payload: 3 and 5 give 5. A bike
// missing from the cache has none, which differs from revision 0.
std::optional<std::int64_t> bikeRevision(EntityCacheStore& store, const std::string& bikeId) {
    const std::optional<CachedEntityRecord> bike = store.findCachedEntityById("bikes", bikeId);
    if (!bike) return std::nullopt;
    return std::max(bike->revision, toIntLenient(bike->payload.value("revision", Json())));
}

std::string clientName(EntityCacheStore& store, const std::string& clientId) {
    if (clientId.empty()) return {};
    const std::optional<CachedEntityRecord> client = store.findCachedEntityById("clients", clientId);
    if (!client) return {};
    const std::string full = textOf(client->payload, "full_name");
    return full.empty() ? textOf(client->payload, "name") : full;
}

}  // namespace

bool rentalHoldsReturnableCashDeposit(const Json& rental) {
    const std::string status = normalizedKey(jsonTextForm(rental.value("status", Json())));
    if (status != "active" && status != "open") return false;
    if (normalizedKey(jsonTextForm(rental.value("payment_status", Json()))) != "paid") return false;
    // Fully paid: nothing of the total is left open.
    const Json total = rental.value("total_amount", Json());
    const Json paid = rental.value("paid_amount", Json());
    // Compared only when both amounts are present: 900 paid of 1000 is refused, while a missing
    // amount leaves the decision to payment_status alone.
    if (!total.is_null() && !paid.is_null() && lenientMoneyOf(paid) < lenientMoneyOf(total)) return false;
    if (normalizedKey(jsonTextForm(rental.value("deposit_status", Json()))) != "held") return false;
    if (normalizedKey(jsonTextForm(rental.value("deposit_method", Json()))) != "cash") return false;
    return lenientMoneyOf(rental.value("deposit_amount", Json())).isPositive();
}

std::vector<DepositReturnCandidate> listDepositReturnCandidates(EntityCacheStore& store, const RentalPoint& point) {
    const std::string pointId = normalizedKey(point.external_id.value_or(""));
    std::vector<DepositReturnCandidate> candidates;
    // A point without an external id gets an empty list, before any query is made.
    if (pointId.empty()) return candidates;
    EntityCacheQuery query;
    query.pointId = pointId;
    for (const CachedEntityRecord& row : store.queryEntityCacheRows("rentals", query)) {
        const Json& rental = row.payload;
        // The payload's own point must match too, whatever rows the query returned. Checking the
        // deposit here also avoids loading items for rentals that cannot qualify.
        if (normalizedKey(textOf(rental, "point_id")) != pointId || !rentalHoldsReturnableCashDeposit(rental)) continue;
        DepositReturnCandidate candidate;
        candidate.rentalId = normalizedKey(row.entity_id);
        candidate.revision = std::max(row.revision, toIntLenient(rental.value("revision", Json())));
        const std::string start = textOf(rental, "start_time");
        // Left unset when blank, which the sort below treats as the earliest start.
        if (!start.empty()) candidate.startTime = start;
        candidate.clientName = clientName(store, normalizedKey(textOf(rental, "client_id")));
        candidate.total = lenientMoneyOf(rental.value("total_amount", Json()));
        candidate.deposit = lenientMoneyOf(rental.value("deposit_amount", Json()));
        const std::vector<Json> itemRows = store.runEntityCacheTransaction(
            [&](SqliteDatabase& db) { return loadLiveRentalItemRows(db, candidate.rentalId); });
        for (const Json& item : rentalItemPayloadsWithIds(itemRows)) {
            // Finished items are skipped before counting, so a rental with three items, one of
            // them finished, counts as two.
            if (isFinishedRentalStatus(item.value("status", Json()))) continue;
            DepositReturnItem line;
            line.itemId = normalizedKey(jsonTextForm(item.value("id", Json())));
            line.bikeId = normalizedKey(textOf(item, "bike_id"));
            line.price = lenientMoneyOf(item.value("price", Json()));
            line.title = bikeTitle(store, line.bikeId);
            line.bikeRevision = bikeRevision(store, line.bikeId);
            candidate.items.push_back(std::move(line));
        }
        const int count = static_cast<int>(candidate.items.size());
        // The whole rental is left out rather than its item list being cut short; exactly
        // kDepositReturnMaxItems is still accepted.
        if (count < 1 || count > kDepositReturnMaxItems) continue;
        candidates.push_back(std::move(candidate));
    }
    // Start times are compared as text, so the order is right only for times written in one
    // fixed-width, year-first form. Rentals without a start go last, and equal starts keep the
    // order in which the cache returned them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.startTime.value_or("") > b.startTime.value_or(""); });
    return candidates;
}

std::string depositRentalNumber(const std::string& rentalId) {
    // Keeps the last six bytes of a longer id: abc12345 becomes c12345, while an id of six or
    // fewer is shown whole.
    return "Прокат №" + (rentalId.size() > 6 ? rentalId.substr(rentalId.size() - 6) : rentalId);
}

}  // namespace nurv
