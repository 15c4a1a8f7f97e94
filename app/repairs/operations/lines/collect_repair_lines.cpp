/*
 * Builds the service and part lines of a repair save and finds the server id of its client.
 * Services and parts each have their own flag that picks the editor's selection or the cached rows
 * as the source, so one kind can come from the editor while the other is carried over. The cached
 * rows are read in both cases, because a selection takes its line ids from them. The client lookup
 * stands apart: it trusts the client's own id first and falls back to comparing phones with the
 * cached clients.
 */
#include "repairs/operations/lines/collect_repair_lines.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/russian_phone.h"
#include "core/words/word_key.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "repairs/operations/store/repair_rows.h"

#include <set>

namespace nurv {

namespace {

// Reusing the cached id makes an edit address the existing line. A service or part that is not
// cached yet gets a random UUID, so collecting twice before it is cached gives it two different
// ids.
std::string lineIdFor(const std::map<std::string, std::string>& existing, const std::string& key) {
    const auto found = existing.find(key);
    return found == existing.end() ? generateUuidV4() : found->second;
}

// Adds both the normalized and the trimmed spelling, so a number that normalizes to nothing can
// still match by its raw text. Blank spellings stay out, otherwise two clients without a phone
// would share a key.
void addPhoneKeys(std::set<std::string>& keys, const std::string& phone) {
    const std::string normalized = trimText(normalizeRussianPhone(phone));
    if (!normalized.empty()) keys.insert(normalized);
    const std::string trimmed = trimText(phone);
    if (!trimmed.empty()) keys.insert(trimmed);
}

}  // namespace

RepairLineSet collectRepairLinesForSave(SqliteDatabase& db, const RepairLineSelection& selection) {
    const std::string repairId = requireServerUuid(std::optional<std::string>(selection.repairId), "repair");
    const std::vector<Json> serviceRows = listRepairLineRows(db, "repair_services", repairId, false);
    const std::vector<Json> partRows = listRepairLineRows(db, "repair_parts", repairId, false);
    // Service id to line id. Rows without a service id are left out, and of two rows with the same
    // service the later one supplies the id.
    std::map<std::string, std::string> serviceLineIds;
    for (const Json& row : serviceRows) {
        const std::string service = normalizedKey(payloadMemberText(decodeEntityPayload(row), "service_id"));
        if (!service.empty()) serviceLineIds[service] = normalizedKey(jsonTextForm(row.at("entity_id")));
    }
    std::map<std::string, std::string> partLineIds;
    for (const Json& row : partRows) {
        const std::string part = normalizedKey(payloadMemberText(decodeEntityPayload(row), "part_id"));
        if (!part.empty()) partLineIds[part] = normalizedKey(jsonTextForm(row.at("entity_id")));
    }
    // Only catalogue entries with an id can stand in for a missing one. The pointers lead into
    // selection.catalog, and of two equal word keys the later entry stays.
    std::map<std::string, const ServiceRecord*> byName;
    for (const ServiceRecord& record : selection.catalog) {
        if (!trimText(record.local_ref.value_or(std::string())).empty())
            byName[normaliseWordKey(record.name)] = &record;
    }

    RepairLineSet lines;
    if (selection.servicesFromSelection) {
        // The map sorts by id, so the order of first picks is kept separately. Picks A, B, A give
        // order A, B with counts 2 and 1, hence two lines of quantity 2 and 1.
        std::vector<std::string> order;
        std::map<std::string, std::pair<const ServiceRecord*, int>> counted;
        for (const ServiceRecord& record : selection.selectedServices) {
            const std::string id = requireServerUuid(record.local_ref, "repair service");
            // A repeated pick leaves the stored record alone, so name and price come from the
            // first pick. The count starts at 0 because the increment below runs for the first
            // pick too.
            auto [it, added] = counted.try_emplace(id, &record, 0);
            if (added) order.push_back(id);
            ++it->second.second;
        }
        for (const std::string& id : order) {
            const auto& [record, count] = counted.at(id);
            const std::string lineId =
                requireServerUuid(std::optional<std::string>(lineIdFor(serviceLineIds, id)), "repair service line");
            lines.services.push_back(
                RepairServiceLine{lineId, id, trimText(record->name), static_cast<double>(count),
                                  requireNonNegativeMoneyAmount(moneyJsonReal(record->price), "service price")});
        }
    } else {
        // Carried-over lines keep the quantity and price of their cached row; the catalogue is
        // consulted for a missing service id and never for a price.
        for (const Json& row : serviceRows) {
            const Json payload = decodeEntityPayload(row);
            std::string name = trimText(payloadMemberText(payload, "service_name"));
            if (name.empty()) name = trimText(payloadMemberText(payload, "name"));
            std::string service = trimText(payloadMemberText(payload, "service_id"));
            // A row without a service id is matched by its name. If that fails too, the text stays
            // empty and goes to requireServerUuid below.
            if (service.empty()) {
                const auto found = byName.find(normaliseWordKey(name));
                if (found != byName.end()) service = trimText(found->second->local_ref.value_or(std::string()));
            }
            const std::string lineId = requireServerUuid(row.at("entity_id"), "repair service line");
            const std::string serviceId = requireServerUuid(std::optional<std::string>(service), "repair service");
            lines.services.push_back(RepairServiceLine{
                lineId, serviceId, name, requirePositiveQuantity(payload.value("qty", Json()), "service quantity"),
                requireNonNegativeMoneyAmount(payload.value("price", Json()), "service price")});
        }
    }
    if (selection.partsFromSelection) {
        for (const PartStockRecord& part : selection.offeredParts) {
            // The offered parts drive the loop and set the line order: a quantity chosen for a
            // part that is not offered yields no line, and neither does a quantity of zero or
            // less.
            const auto chosen = selection.partQuantities.find(part.id);
            if (chosen == selection.partQuantities.end() || chosen->second <= 0) continue;
            const std::string partId = requireServerUuid(part.local_ref, "repair part");
            const std::string lineId =
                requireServerUuid(std::optional<std::string>(lineIdFor(partLineIds, partId)), "repair part line");
            lines.parts.push_back(
                RepairPartLine{lineId, partId, static_cast<double>(chosen->second),
                               requireNonNegativeMoneyAmount(moneyJsonReal(part.selling_price), "part price")});
        }
    } else {
        // Unlike services, a cached part line has no lookup by name; its part_id must be in the
        // payload.
        for (const Json& row : partRows) {
            const Json payload = decodeEntityPayload(row);
            lines.parts.push_back(
                RepairPartLine{requireServerUuid(row.at("entity_id"), "repair part line"),
                               requireServerUuid(payload.value("part_id", Json()), "repair part"),
                               requirePositiveQuantity(payload.value("qty", Json()), "part quantity"),
                               requireNonNegativeMoneyAmount(payload.value("price", Json()), "part price")});
        }
    }
    return lines;
}

RepairLineSet collectRepairLinesForSave(BusinessOperationStore& store, const RepairLineSelection& selection) {
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    return collectRepairLinesForSave(*db, selection);
}

std::string resolveRepairClientServerId(EntityCacheStore& cache, const std::optional<ClientRecord>& client) {
    if (!client) return {};
    const std::string own = trimText(client->local_client_id.value_or(std::string()));
    if (!own.empty()) return own;
    std::set<std::string> keys;
    addPhoneKeys(keys, client->phone_normalized);
    addPhoneKeys(keys, client->phone);
    // With no key nothing could match, so the cached clients are not read.
    if (keys.empty()) return {};
    for (const CachedEntityRecord& row : cache.queryEntityCacheRows("clients")) {
        std::set<std::string> rowKeys;
        addPhoneKeys(rowKeys, payloadMemberText(row.payload, "phone_normalized"));
        addPhoneKeys(rowKeys, payloadMemberText(row.payload, "phone"));
        // Any shared key is enough, whichever field it came from: the client's raw phone may equal
        // a row's normalized one. The first such row wins.
        for (const std::string& key : rowKeys) {
            if (keys.contains(key)) return row.entity_id;
        }
    }
    return {};
}

}  // namespace nurv
