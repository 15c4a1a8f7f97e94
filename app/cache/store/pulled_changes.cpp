/*
 * Applies a page of pulled changes to the local entity cache without overwriting rows that
 * unresolved local operations still depend on. The page passes through fixed stages: its cursor is
 * checked, its elements are normalised, protected entities are dropped, older revisions are
 * skipped, and the rest is written. Protection starts from the outbox events and widens through
 * the payloads of pending operations and the cached rows those lead to. Progress and the cash
 * drawer refresh marker live in app_meta, and the cursor is stored last, after the rows it stands
 * for.
 */
#include "cache/store/pulled_changes.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

// Size of one IN list. SQLite caps the bound parameters of a statement, so 1000 ids run as lists
// of 400, 400 and 200.
constexpr std::size_t kRevisionChunk = 400;
constexpr int kBulkSourceChanges = 16;

const Json& member(const Json& object, std::string_view key) {
    static const Json kNull;
    const Json* value = findMember(object, key);
    return value != nullptr ? *value : kNull;
}

std::string trimmedText(const Json& value) { return trimText(jsonTextForm(value)); }

// The NUL between the parts keeps pairs apart that would join to the same text, such as "ab" + "c"
// and "a" + "bc". It goes in through push_back because appending the literal "\0" as a C string
// would add nothing.
std::string revisionKey(const std::string& type, const std::string& id) {
    std::string key = type;
    key.push_back('\0');
    key += id;
    return key;
}

// A null payload reads as an empty object and keeps its row in play. Text that is not JSON, or is
// JSON of another shape, gives nothing, and the callers then leave the row or operation out.
std::optional<Json> decodeObject(const Json& stored) {
    const std::string text = stored.is_null() ? std::string("{}") : jsonTextForm(stored);
    std::optional<Json> decoded = tryParseJson(text);
    if (!decoded || !decoded->is_object()) return std::nullopt;
    return decoded;
}

// A cache row with its payload decoded and its type in canonical form. cachedRow fills it by
// position, so the order of the fields matters.
struct CachedRow {
    std::string id;
    Json payload;
    std::string type;
};

// Collects ids by entity type into a map the caller owns. It holds just a reference, so it must
// not outlive that map. The test for empty ids sits in `add`, which lets the rules below pass on
// whatever text a field gives.
class Protector {
public:
    explicit Protector(ProtectedEntityIds& ids) : ids_(ids) {}
    void add(const std::string& type, const std::string& id) {
        if (!id.empty()) ids_[type].insert(id);
    }
    // The trimmed text of `key` of every object in the list `listKey`.
    void addFromObjects(const std::string& type, const Json& d, std::string_view listKey, std::string_view key) {
        const Json& list = member(d, listKey);
        if (!list.is_array()) return;
        for (const Json& element : list) {
            if (element.is_object()) add(type, trimmedText(member(element, key)));
        }
    }

private:
    ProtectedEntityIds& ids_;
};

// What an operation protects by its own payload.
void protectByPayload(Protector& protect, const std::string& operationId, const Json& d) {
    const std::string kind = normalizedKey(jsonTextForm(member(d, "kind")));
    // The advance is protected under the operation's own id, with no separate field in the payload
    // read for it.
    if (kind == "payroll_advance") protect.add("payroll_advances", operationId);
    protect.add("rentals", trimmedText(member(d, "rental_id")));
    protect.add("repairs", trimmedText(member(d, "repair_id")));
    protect.add("clients", trimmedText(member(d, "client_id")));
    protect.add("clients", trimmedText(member(d, "requested_client_id")));
    // A shift_id in an operation of another kind does not hold back the shift.
    if (kind == "cash_shift_open" || kind == "cash_shift_close") {
        protect.add("cash_shifts", trimmedText(member(d, "shift_id")));
    }
    protect.addFromObjects("parts", d, "stock_lines", "part_id");
    // Unlike `stock_lines`, the list `lines` is read by kind, because the kind decides which
    // fields of a line name a part: part_id here, source_part_id and destination_part_id in a
    // transfer. A transfer from P1 to P2 protects both.
    if (kind == "stock_writeoff" || kind == "stock_receipt" || kind == "stock_correction") {
        protect.addFromObjects("parts", d, "lines", "part_id");
    }
    if (kind == "stock_transfer") {
        protect.addFromObjects("parts", d, "lines", "source_part_id");
        protect.addFromObjects("parts", d, "lines", "destination_part_id");
    }
    protect.addFromObjects("cash_operations", d, "cash_entries", "id");
    protect.addFromObjects("rental_items", d, "items", "item_id");
    protect.addFromObjects("bikes", d, "items", "bike_id");
    protect.addFromObjects("repair_services", d, "services", "line_id");
    protect.addFromObjects("repair_parts", d, "parts", "line_id");
    // This list holds bare ids and not objects, so addFromObjects does not fit it.
    if (const Json& returned = member(d, "returned_item_ids"); returned.is_array()) {
        for (const Json& id : returned) protect.add("rental_items", jsonTextForm(id));
    }
    if (const Json& sale = member(d, "inventory_sale"); sale.is_object()) {
        protect.add("bikes", jsonTextForm(member(sale, "bike_id")));
    }
}

// What an operation protects through the cached rows it touched.
void protectByRows(Protector& protect, const std::string& operationId, const Json& d,
                   const std::vector<CachedRow>& rows) {
    const std::string kind = normalizedKey(jsonTextForm(member(d, "kind")));
    const std::string rentalId = trimmedText(member(d, "rental_id"));
    const std::string repairId = trimmedText(member(d, "repair_id"));
    // The optimistic id is compared in normalised form on both sides, while the link of a cash
    // operation further down is compared with the id as given.
    const std::string operationKey = normalizedKey(operationId);
    const std::string occurredAt = trimmedText(member(d, "occurred_at"));
    for (const CachedRow& row : rows) {
        const Json& p = row.payload;
        if (normalizedKey(jsonTextForm(member(p, "optimistic_operation_id"))) == operationKey) {
            protect.add(row.type, row.id);
        }
        // An operation may name just its rental. The cached rental supplies the client, and the
        // cached items supply the bikes, so these are held back even when the payload does not
        // list them.
        if (!rentalId.empty() && row.type == "rentals" && row.id == rentalId) {
            protect.add("clients", jsonTextForm(member(p, "client_id")));
        }
        if (!rentalId.empty() && row.type == "rental_items" && trimmedText(member(p, "rental_id")) == rentalId) {
            protect.add("rental_items", row.id);
            protect.add("bikes", jsonTextForm(member(p, "bike_id")));
        }
        if (!repairId.empty() && row.type == "repair_services" && trimmedText(member(p, "repair_id")) == repairId) {
            protect.add("repair_services", row.id);
        }
        if (!repairId.empty() && row.type == "repair_parts" && trimmedText(member(p, "repair_id")) == repairId) {
            protect.add("repair_parts", row.id);
            protect.add("parts", jsonTextForm(member(p, "part_id")));
        }
        if (row.type == "cash_operations") {
            const bool linked = trimmedText(member(p, "entity_id")) == operationId;
            // The refund of a partial return carries the rental's id in entity_id, not the
            // operation's, so the `linked` test misses it. The matching time picks out the refund
            // of this return; without it, earlier refunds of the same rental would be protected
            // too. The times are compared as text, so the same moment written in two ways does not
            // match.
            const bool refund = kind == "partial_rental_return" &&
                                normalizedKey(jsonTextForm(member(p, "entity_type"))) == "rental_refund" &&
                                trimmedText(member(p, "entity_id")) == rentalId &&
                                trimmedText(member(p, "occurred_at")) == occurredAt;
            if (linked || refund) protect.add("cash_operations", row.id);
        }
    }
}

// A pending operation whose payload is known to be an object, since protectOutboxEntities leaves
// out those that do not decode.
struct PendingOperation {
    std::string id;
    Json payload;
};

// Protects the entity of every unresolved outbox event and returns the
// pending business operations among them.
std::vector<PendingOperation> protectOutboxEntities(SqliteDatabase& db, Protector& protect) {
    std::vector<PendingOperation> operations;
    db.forEachRow(
        "SELECT entity_type, entity_id, payload_json FROM next_outbox_events WHERE status IN ('Pending', 'Sending', "
        "'Failed', 'DeadLetter', 'ReceiptProbeInFlight', 'ReceiptVerifiedAbsent', 'ReceiptIdentityMismatch')",
        {}, [&](const Json& row) {
            const std::string type = canonicalEntityType(jsonTextForm(row["entity_type"]));
            const std::string id = trimmedText(row["entity_id"]);
            // Runs before the payload is looked at, so an event with an unreadable payload still
            // protects its own entity. It merely adds nothing through links.
            protect.add(type, id);
            if (type == "business_operations" && !id.empty()) {
                if (std::optional<Json> payload = decodeObject(row["payload_json"])) {
                    operations.push_back({id, std::move(*payload)});
                }
            }
        });
    return operations;
}

// The cached row as the protection reads it; nothing when its payload is
// not an object.
std::optional<CachedRow> cachedRow(const Json& row) {
    std::optional<Json> payload = decodeObject(row["payload_json"]);
    if (!payload) return std::nullopt;
    return CachedRow{trimmedText(row["entity_id"]), std::move(*payload),
                     canonicalEntityType(jsonTextForm(row["entity_type"]))};
}

// Every cached row of the types that can protect an entity.
std::vector<CachedRow> protectingRows(SqliteDatabase& db) {
    std::vector<CachedRow> rows;
    // Reads and decodes every row of these types, whatever the page holds. The list has to name
    // the same types as kProtectingRowTypes, which plays this part in the page-sized lookup.
    db.forEachRow(
        "SELECT entity_type, entity_id, payload_json FROM next_entity_cache WHERE entity_type IN ('rentals', "
        "'rental_items', 'repair_services', 'repair_parts', 'cash_operations', 'parts', 'bikes', 'clients')",
        {}, [&](const Json& row) {
            if (std::optional<CachedRow> cached = cachedRow(row)) rows.push_back(std::move(*cached));
        });
    return rows;
}

// The types whose cached rows can protect an entity.
constexpr std::array<std::string_view, 8> kProtectingRowTypes = {
    "rentals", "rental_items", "repair_services", "repair_parts", "cash_operations", "parts", "bikes", "clients"};

// Gives "?,?,?" for 3.
std::string pulledChangesPlaceholders(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ",?";
    return list;
}

// Runs `sql` (which ends in an IN list to be completed) for `values` in
// chunks, with `leading` bound before each chunk.
template <typename RowFn>
void forEachRowIn(SqliteDatabase& db, const std::string& sql, const SqlParams& leading,
                  const std::vector<std::string>& values, RowFn onRow) {
    // An empty `values` runs no query at all, so the IN list has at least one entry whenever the
    // statement is executed.
    for (std::size_t start = 0; start < values.size(); start += kRevisionChunk) {
        const std::size_t end = std::min(values.size(), start + kRevisionChunk);
        // Parameters bind by position, so each chunk starts again from `leading`, and the
        // placeholders for those must stand before the IN list in `sql`.
        SqlParams params = leading;
        params.insert(params.end(), values.begin() + static_cast<std::ptrdiff_t>(start),
                      values.begin() + static_cast<std::ptrdiff_t>(end));
        db.forEachRow(sql + pulledChangesPlaceholders(end - start) + ")", params, onRow);
    }
}

// The cached rows that can protect an entity of the page, found through the
// primary key and the parent index instead of a scan of the cache:
// - the page's own rows (an optimistic row of an operation, an item or line
//   of a pending rental or repair, a cash operation linked to one), decoded
//   only when the stored text names an optimistic operation, when the parent
//   is a pending rental, repair or operation, or when the derived columns
//   are not yet projected;
// - the pending rentals when the page holds clients (their client);
// - the items of the pending rentals when it holds bikes and the part lines
//   of the pending repairs when it holds parts (their bike or part); the
//   tombstones among those children are outside the parent index and are
//   read from the rows of that type.
std::vector<CachedRow> rowsProtectingPage(SqliteDatabase& db, const std::vector<PulledEntityChange>& changes,
                                          const std::vector<PendingOperation>& operations) {
    std::set<std::string> rentalIds;
    std::set<std::string> repairIds;
    std::set<std::string> parents;
    for (const PendingOperation& operation : operations) {
        const std::string rentalId = trimmedText(member(operation.payload, "rental_id"));
        const std::string repairId = trimmedText(member(operation.payload, "repair_id"));
        if (!rentalId.empty()) rentalIds.insert(rentalId);
        if (!repairId.empty()) repairIds.insert(repairId);
        // The operation's own id counts as a parent as well, for the cash operations linked to it
        // rather than to a rental or repair.
        parents.insert(operation.id);
    }
    parents.insert(rentalIds.begin(), rentalIds.end());
    parents.insert(repairIds.begin(), repairIds.end());

    std::vector<CachedRow> rows;
    // A row may be kept twice, once as a row of the page and once as a child. That is harmless,
    // because protecting the same id again does not change the later membership test.
    auto keep = [&](const Json& row) {
        if (std::optional<CachedRow> cached = cachedRow(row)) rows.push_back(std::move(*cached));
    };
    std::map<std::string, std::vector<std::string>> pageIds;
    for (const PulledEntityChange& change : changes) {
        // Rows of other types have no rule in rowsProtectingPage to be fetched by. An entity such
        // as a cash shift is protected by its own outbox event or by the payload of an operation.
        if (std::find(kProtectingRowTypes.begin(), kProtectingRowTypes.end(), change.entity_type) ==
            kProtectingRowTypes.end()) {
            continue;
        }
        pageIds[change.entity_type].push_back(change.entity_id);
    }
    for (const auto& [pageType, ids] : pageIds) {
        const std::string& type = pageType;  // a named reference the lambda can capture
        forEachRowIn(db,
                     "SELECT entity_type, entity_id, payload_json, parent_id, timeline_projection_version FROM "
                     "next_entity_cache WHERE entity_type = ? AND entity_id IN (",
                     {type}, ids, [&](const Json& row) {
                         const Json& text = row["payload_json"];
                         // A plain text search spares parsing most payloads. It may hit where the
                         // words stand in some other place, but that costs one decode, since
                         // protectByRows then compares the field itself.
                         const bool optimistic =
                             text.is_string() &&
                             text.get_ref<const std::string&>().find("optimistic_operation_id") != std::string::npos;
                         const bool child =
                             row["parent_id"].is_string() && parents.count(trimmedText(row["parent_id"])) > 0;
                         const bool rental = type == "rentals" && rentalIds.count(trimmedText(row["entity_id"])) > 0;
                         // Below version 1 the parent_id column cannot be relied on, so the row is
                         // decoded and judged by the ids in its payload.
                         const bool stale = toIntLenient(row["timeline_projection_version"], 0) < 1;
                         if (optimistic || child || rental || stale || !text.is_string()) keep(row);
                     });
    }

    const auto pageHas = [&](const char* type) { return pageIds.count(type) > 0; };
    const std::vector<std::string> rentals(rentalIds.begin(), rentalIds.end());
    const std::vector<std::string> repairs(repairIds.begin(), repairIds.end());
    // The link runs from the rental to the client, so the rental has to be fetched even when the
    // page lacks it. If a pending operation names just rental R7 and the page brings client C3,
    // the cached payload of R7 is what shows that C3 must wait.
    if (pageHas("clients")) {
        forEachRowIn(db,
                     "SELECT entity_type, entity_id, payload_json FROM next_entity_cache WHERE entity_type = "
                     "'rentals' AND entity_id IN (",
                     {}, rentals, keep);
    }
    const auto readChildren = [&](const std::string& type, const std::vector<std::string>& parentIds) {
        // Needed for more than speed of the first two reads, which do nothing without parents: the
        // third does not filter by parent and would decode unprojected rows for no use.
        if (parentIds.empty()) return;
        const std::string select = "SELECT entity_type, entity_id, payload_json FROM next_entity_cache WHERE ";
        // Live children and tombstones are read apart so that this query can use the parent index,
        // which leaves tombstones out.
        forEachRowIn(db, select + "entity_type = ? AND operation <> 'delete' AND parent_id IN (", {type}, parentIds,
                     keep);
        forEachRowIn(db, select + "entity_type = ? AND operation = 'delete' AND parent_id IN (", {type}, parentIds,
                     keep);
        // Rows not yet projected may lack their parent_id, so they are all taken. Those of other
        // parents drop out in protectByRows, which compares the rental_id or repair_id inside the
        // payload.
        db.forEachRow(select + "entity_type = ? AND timeline_projection_version < 1", {type}, keep);
    };
    if (pageHas("bikes")) readChildren("rental_items", rentals);
    if (pageHas("parts")) readChildren("repair_parts", repairs);
    return rows;
}

// An element without a type or an id cannot be addressed in the cache and is dropped, while the
// rest of the page goes on.
std::optional<PulledEntityChange> normaliseChange(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    PulledEntityChange change;
    change.entity_type = canonicalEntityType(jsonTextForm(member(element, "entity_type")));
    change.entity_id = trimmedText(member(element, "entity_id"));
    if (change.entity_type.empty() || change.entity_id.empty()) return std::nullopt;
    const Json& payload = member(element, "payload");
    // A change without an object as payload, which a deletion may well be, still gets one that
    // names the entity: {"id": "R7"}.
    change.payload = payload.is_object() ? payload : Json{{"id", change.entity_id}};
    change.revision = toIntLenient(member(element, "revision"), 1);
    // An absent operation or time leaves the default of the struct in place instead of overwriting
    // it with the text of a null.
    if (const Json& operation = member(element, "operation"); !operation.is_null()) {
        change.operation = jsonTextForm(operation);
    }
    if (const Json& changedAt = member(element, "changed_at"); !changedAt.is_null()) {
        change.changed_at = jsonTextForm(changedAt);
    }
    return change;
}

// Decides whether the writes of a page go without their analytics update. Among the analytics
// source types, one row of a catalog type is enough, so are two rows of the wide types together,
// and otherwise it takes more than 16 rows: 16 still update one by one, 17 do not.
bool isBulkPage(const std::vector<PulledEntityChange>& changes) {
    static constexpr std::array<std::string_view, 4> kWide = {"clients", "repairs", "repair_services", "repair_parts"};
    static constexpr std::array<std::string_view, 6> kCatalog = {"parts",     "bikes",    "rental_points",
                                                                 "employees", "services", "cash_shifts"};
    int sources = 0;
    int wide = 0;
    bool catalog = false;
    for (const PulledEntityChange& change : changes) {
        // Stands before both list checks, so a type named in kWide or kCatalog counts just when
        // this test accepts it.
        if (!isAnalyticsSourceEntityType(change.entity_type)) continue;
        ++sources;
        if (std::find(kWide.begin(), kWide.end(), change.entity_type) != kWide.end()) ++wide;
        if (std::find(kCatalog.begin(), kCatalog.end(), change.entity_type) != kCatalog.end()) catalog = true;
    }
    return sources > kBulkSourceChanges || wide > 1 || catalog;
}

// Refuses a page that would move the stored cursor back (or has none).
std::int64_t checkedCursor(SqliteDatabase& db, const std::optional<std::int64_t>& cursor) {
    // Throws before anything is written. With 120 stored, a cursor of 119 is refused and 120
    // passes, so the same page can be applied again. When nothing is stored yet the limit is 0.
    if (!cursor) throw FormatError("Pulled page has no cursor.");
    const std::optional<Json> stored =
        db.queryOne("SELECT value FROM app_meta WHERE key = ? LIMIT 1", {kSyncCursorKey});
    const std::int64_t current = stored ? toIntLenient((*stored)["value"], 0) : 0;
    if (*cursor < current) {
        throw FormatError("Pulled page cursor " + std::to_string(*cursor) + " is lower than the stored cursor " +
                          std::to_string(current) + ".");
    }
    return *cursor;
}

}  // namespace

std::optional<std::int64_t> readPulledPageCursor(const Json& page) {
    const Json& cursor = member(page, "cursor");
    if (cursor.is_null() || cursor.is_boolean() || cursor.is_object() || cursor.is_array()) return std::nullopt;
    // toIntLenient hands back its fallback for text it cannot read. With 0 as the fallback, a
    // broken cursor would look like a real cursor of 0; this value keeps the two apart, at the
    // price of being unusable as a cursor itself.
    constexpr std::int64_t kUnreadable = INT64_MIN;
    const std::int64_t value = toIntLenient(cursor, kUnreadable);
    if (value == kUnreadable) return std::nullopt;
    return value;
}

// The full form of the protection, not tied to a page. Without an outbox table there is no pending
// work, so the result is empty.
ProtectedEntityIds loadProtectedEntityIds(SqliteDatabase& db, bool outboxTableExists) {
    ProtectedEntityIds ids;
    if (!outboxTableExists) return ids;
    Protector protect(ids);
    const std::vector<PendingOperation> operations = protectOutboxEntities(db, protect);
    // The ids of the unresolved events are already collected at this point. What is skipped is the
    // costly read of the cache, which serves business operations alone.
    if (operations.empty()) return ids;

    const std::vector<CachedRow> rows = protectingRows(db);
    for (const PendingOperation& operation : operations) {
        protectByPayload(protect, operation.id, operation.payload);
        protectByRows(protect, operation.id, operation.payload, rows);
    }
    return ids;
}

// Applies the same rules to one given operation without asking whether it is still in the outbox.
// The operation's own business_operations id is not added here, unlike in the pass over the
// outbox.
ProtectedEntityIds loadEntitiesOfOperation(SqliteDatabase& db, const std::string& operationId, const Json& payload) {
    ProtectedEntityIds ids;
    Protector protect(ids);
    protectByPayload(protect, operationId, payload);
    const std::vector<CachedRow> rows = protectingRows(db);
    protectByRows(protect, operationId, payload, rows);
    return ids;
}

// Follows the rules of loadProtectedEntityIds but fetches just the rows that matter to `changes`.
// The result therefore answers for entities of that page; for others an id may be missing, so it
// must not be kept for the next page.
ProtectedEntityIds loadProtectedEntityIdsForChanges(SqliteDatabase& db, bool outboxTableExists,
                                                    const std::vector<PulledEntityChange>& changes) {
    ProtectedEntityIds ids;
    if (!outboxTableExists) return ids;
    Protector protect(ids);
    const std::vector<PendingOperation> operations = protectOutboxEntities(db, protect);
    if (operations.empty()) return ids;
    const std::vector<CachedRow> rows = rowsProtectingPage(db, changes, operations);
    for (const PendingOperation& operation : operations) {
        protectByPayload(protect, operation.id, operation.payload);
        protectByRows(protect, operation.id, operation.payload, rows);
    }
    return ids;
}

// Maps revisionKey(type, id) to the cached revision. An entity with no entry is not in the cache
// yet, which the caller takes as free to write.
std::unordered_map<std::string, std::int64_t> loadCachedRevisions(SqliteDatabase& db,
                                                                  const std::vector<PulledEntityChange>& changes) {
    std::vector<std::pair<std::string, std::vector<std::string>>> byType;
    for (const PulledEntityChange& change : changes) {
        auto group = std::find_if(byType.begin(), byType.end(),
                                  [&](const auto& entry) { return entry.first == change.entity_type; });
        if (group == byType.end()) group = byType.insert(byType.end(), {change.entity_type, {}});
        // A page may name an entity more than once; asking for it once is enough and keeps the IN
        // lists short.
        if (std::find(group->second.begin(), group->second.end(), change.entity_id) == group->second.end()) {
            group->second.push_back(change.entity_id);
        }
    }
    std::unordered_map<std::string, std::int64_t> revisions;
    for (const auto& [type, ids] : byType) {
        forEachRowIn(db,
                     "SELECT entity_type, entity_id, revision FROM next_entity_cache WHERE entity_type = ? AND "
                     "entity_id IN (",
                     {type}, ids, [&](const Json& row) {
                         const std::string rowType = trimmedText(row["entity_type"]);
                         const std::string rowId = trimmedText(row["entity_id"]);
                         if (rowType.empty() || rowId.empty()) return;
                         revisions[revisionKey(rowType, rowId)] = toIntLenient(row["revision"], 0);
                     });
    }
    return revisions;
}

// A blank scope and "?" share the unscoped v1 key. A scope of "5" gives
// "next_cash_drawer_refresh_pending_v2:5", so points do not clear each other's markers.
std::string cashDrawerRefreshMarkerKey(std::string_view pointScope) {
    std::string scope = trimText(pointScope);
    if (scope.empty()) scope = "?";
    if (scope == "?") return "next_cash_drawer_refresh_pending_v1";
    return "next_cash_drawer_refresh_pending_v2:" + scope;
}

// There is one marker per scope, and a later mark replaces the value of an earlier one.
// clearCashDrawerRefreshMarker relies on that change of value.
void markCashDrawerRefreshPending(SqliteDatabase& db, std::string_view pointScope, const std::string& value) {
    db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
               {cashDrawerRefreshMarkerKey(pointScope), value});
}

// Removes the marker only while it still holds the value the caller saw. If a refresh began at a
// marker ending in "|pull|10" and another page has since written "|pull|11", the delete finds no
// row, the result is false and the newer request stays pending.
bool clearCashDrawerRefreshMarker(EntityCacheStore& store, const std::string& value, std::string_view pointScope) {
    const std::string expected = trimText(value);
    if (expected.empty()) return false;
    const std::string key = cashDrawerRefreshMarkerKey(pointScope);
    return store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        return db.execute("DELETE FROM app_meta WHERE key = ? AND value = ?", {key, expected}) > 0;
    });
}

// Runs on the connection it is given and begins no transaction in its own body, so whether rows,
// marker and cursor commit together is up to the caller.
PulledPageResult applyPulledChangesToEntityCache(EntityCacheStore& store, SqliteDatabase& db,
                                                 const PulledPageContext& page) {
    const std::int64_t cursor = checkedCursor(db, page.cursor);
    std::vector<PulledEntityChange> normalised;
    if (page.changes.is_array()) {
        for (const Json& element : page.changes) {
            if (std::optional<PulledEntityChange> change = normaliseChange(element)) {
                normalised.push_back(std::move(*change));
            }
        }
    }
    // Worked out from the whole normalised page before the first write, so that the cached rows it
    // reads are still those from before the pull.
    const ProtectedEntityIds protectedIds = loadProtectedEntityIdsForChanges(db, page.outboxTableExists, normalised);
    std::vector<PulledEntityChange> kept;
    for (PulledEntityChange& change : normalised) {
        const auto found = protectedIds.find(change.entity_type);
        // A protected change is left out and not counted as written, yet it does not stop the
        // page: the cursor moves on all the same.
        if (found != protectedIds.end() && found->second.count(change.entity_id) > 0) continue;
        kept.push_back(std::move(change));
    }
    std::unordered_map<std::string, std::int64_t> revisions = loadCachedRevisions(db, kept);
    const bool bulk = isBulkPage(kept);

    PulledPageResult result;
    for (const PulledEntityChange& change : kept) {
        const std::string key = revisionKey(change.entity_type, change.entity_id);
        const auto stored = revisions.find(key);
        // Skips a lower revision and nothing else: with 7 stored, 6 is passed over, while 7 is
        // written again and 8 replaces it.
        if (stored != revisions.end() && change.revision < stored->second) continue;
        EntityCacheWriteOptions options;
        options.revision = change.revision;
        options.changedAt = change.changed_at;
        options.analyticsUpdate = !bulk;
        store.writeEntityCacheRecord(db, page.cachedAt, change.entity_id, change.entity_type, change.operation,
                                     change.payload, options);
        // Keeps the map in step with the writes, so a repeat within the page is judged against the
        // row just written. Revision 5 followed by 3 for one entity leaves 5 in the cache.
        revisions[key] = change.revision;
        ++result.written;
        if (std::find(result.writtenTypes.begin(), result.writtenTypes.end(), change.entity_type) ==
            result.writtenTypes.end()) {
            result.writtenTypes.push_back(change.entity_type);
        }
    }

    static constexpr std::array<std::string_view, 4> kCashDrawerTypes = {"cash_operations", "cash_shifts",
                                                                         "global_settings", "business_operations"};
    // Looks at the types written and not at those received, so a page whose cash rows were all
    // protected or outdated asks for no refresh.
    const bool cashChanged = std::any_of(result.writtenTypes.begin(), result.writtenTypes.end(), [](const auto& t) {
        return std::find(kCashDrawerTypes.begin(), kCashDrawerTypes.end(), t) != kCashDrawerTypes.end();
    });
    if (cashChanged) {
        markCashDrawerRefreshPending(db, page.pointScope, page.cachedAt + "|pull|" + std::to_string(cursor));
    }
    // Stored even when no change was kept, or a page of skipped changes would hold the cursor in
    // place. An exception in an earlier write never gets here, so this call then leaves the old
    // cursor as it was.
    db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {kSyncCursorKey, std::to_string(cursor)});
    return result;
}

}  // namespace nurv
