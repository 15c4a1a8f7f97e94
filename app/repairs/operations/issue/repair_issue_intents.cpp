/*
 * Lists the intent rows kept in app_meta and deletes one on acknowledgement. A listing reads the
 * rows by key prefix, turns each into a record with fallbacks for missing values, filters by
 * repair, adds a title from the cached repair and sorts. Listing writes nothing; only the
 * acknowledgement opens a transaction.
 */
#include "repairs/operations/issue/repair_issue_intents.h"

#include "cache/records/repair_shown_title.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/app_meta_intent_rows.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "repairs/operations/store/repair_rows.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

namespace nurv {

namespace {

RepairIssueIntentRecord readIntent(const std::string& key, const Json& value) {
    RepairIssueIntentRecord record;
    record.repairId = toLowerText(trimText(payloadMemberText(value, "repair_id")));
    std::string operationId = trimText(payloadMemberText(value, "operation_id"));
    // The key carries the id as well, so a value without one still yields a usable record:
    // "repair_issue_intent:AB12" loses its 20-character prefix and becomes "ab12" below. The key
    // must start with the prefix, as substr throws on a shorter one.
    if (operationId.empty()) operationId = trimText(key.substr(std::string_view(kRepairIssueIntentPrefix).size()));
    record.operationId = toLowerText(operationId);
    record.expectedRevision = toIntLenient(payloadMember(value, "expected_revision"));
    record.summary = value.contains("summary") && !value.at("summary").is_null() ? payloadMemberText(value, "summary")
                                                                                 : "Предыдущая выдача ремонта";
    record.fingerprint = payloadMemberText(value, "fingerprint");
    // A time that does not parse leaves savedAt unset, and the record is still listed.
    if (const std::optional<Instant> saved = Instant::parseIso8601(payloadMemberText(value, "created_at"))) {
        record.savedAt = saved->toLocal();
    }
    return record;
}

// A missing, deleted or undecodable row leaves the payload an empty object, so one bad cache entry
// cannot stop the listing. The lookup sits outside the try, so a failure of the query itself still
// reaches the caller.
std::string cachedRepairTitle(SqliteDatabase& db, const std::string& repairId) {
    const std::optional<Json> row = findEntityCacheRow(db, "repairs", repairId);
    Json payload = Json::object();
    try {
        if (row && !isDeletedEntityRow(*row)) payload = decodeEntityPayload(*row);
    } catch (const std::exception&) {
        // A broken cached payload names the repair by the plain word.
    }
    return repairShownTitle(payload, repairId);
}

}  // namespace

std::string repairIssueIntentKey(const std::string& operationId) { return kRepairIssueIntentPrefix + operationId; }

std::vector<RepairIssueIntentRecord> listRepairIssueIntents(SqliteDatabase& db, const std::string& repairId) {
    // Normalised the same way as repairId in readIntent; the comparison below relies on both.
    const std::string filter = toLowerText(trimText(repairId));
    std::vector<RepairIssueIntentRecord> records;
    for (const auto& [key, value] : readAppMetaIntentRows(db, kRepairIssueIntentPrefix)) {
        RepairIssueIntentRecord record = readIntent(key, value);
        if (!filter.empty() && record.repairId != filter) continue;
        // Placed after the filter so that the cache is read only for records that are kept.
        record.repairTitle = cachedRepairTitle(db, record.repairId);
        records.push_back(std::move(record));
    }
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        // A record without a saved time counts as 0, the epoch, and so sorts ahead of any later
        // date.
        const std::int64_t at = a.savedAt ? a.savedAt->microsSinceEpoch() : 0;
        const std::int64_t bt = b.savedAt ? b.savedAt->microsSinceEpoch() : 0;
        if (at != bt) return at < bt;
        return compareUtf16(a.operationId, b.operationId) < 0;
    });
    return records;
}

std::vector<RepairIssueIntentRecord> listRepairIssueIntents(BusinessOperationStore& store,
                                                            const std::string& repairId) {
    // The shared pointer returned here lives until the full expression ends, which keeps the
    // database open for the whole listing.
    return listRepairIssueIntents(*store.openPreparedDatabase(), repairId);
}

void acknowledgeRepairIssueIntent(BusinessOperationStore& store, const std::string& operationId) {
    const std::string id = requireServerUuid(std::optional<std::string>(operationId), "repair issue operation id");
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    const std::string key = repairIssueIntentKey(id);
    db->transaction([&] {
        // Check and delete share one transaction, and the throw leaves it before anything is
        // deleted. A second acknowledgement of the same operation therefore fails rather than
        // passing silently.
        if (!db->queryOne("SELECT key FROM app_meta WHERE key = ? LIMIT 1", {key})) {
            throw StateError("Repair issue acknowledgement receipt was not found.");
        }
        db->execute("DELETE FROM app_meta WHERE key = ?", {key});
    });
}

}  // namespace nurv
