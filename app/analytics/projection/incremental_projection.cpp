#include "analytics/projection/incremental_projection.h"

#include "analytics/projection/contribution_rules.h"
#include "cache/records/cash_row_tests.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/database/analytics_projection_state.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_statement.h"
#include "core/words/cash_payload_words.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nurv {

namespace {

std::string linkedText(const Json* payload, const char* key) {
    if (!payload || !payload->is_object()) return std::string();
    const auto found = payload->find(key);
    return found == payload->end() ? std::string() : trimText(jsonTextForm(*found));
}

// Whether a stored repair names the client by its id, as the repair rows
// read it (trimmed). The text search only finds the candidates: "cl-7" is
// also found in "cl-70", whose repairs do not change with it.
bool anyRepairNamesClient(SqliteDatabase& db, const std::string& id) {
    for (const Json& row : db.query("SELECT payload_json FROM next_entity_cache WHERE entity_type = 'repairs' AND "
                                    "instr(payload_json, ?) > 0",
                                    {id})) {
        if (row["payload_json"].is_null()) continue;
        try {
            const Json payload = Json::parse(jsonTextForm(row["payload_json"]));
            if (linkedText(&payload, "client_id") == id) return true;
        } catch (...) {
            // A payload that does not decode names no client.
        }
    }
    return false;
}

// A client group larger than this is recomputed with the whole type.
constexpr std::size_t kClientGroupLimit = 500;

// The phone of a client row as text, from SQLite's JSON form of the field;
// none when only a decode of the whole payload can tell.
std::optional<std::string> clientPhoneText(const SqliteStatement& statement) {
    if (statement.columnIsNull(2)) return jsonTextForm(Json());
    if (statement.columnInt64(6) == 0) return std::nullopt;
    if (statement.columnIsNull(7)) return jsonTextForm(Json());
    const std::string_view field = statement.columnText(7);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"' &&
        field.find('\\') == std::string_view::npos) {
        return std::string(field.substr(1, field.size() - 2));
    }
    try {
        return jsonTextForm(Json::parse(field));
    } catch (...) {
        return std::nullopt;
    }
}

// The current client rows whose dedup key is one of `keys`, in the order and
// with the rules of loadCurrentSourceRows. SQLite reads each row's phone;
// only the rows of the groups are decoded whole.
std::vector<AnalyticsSourceRow> loadClientGroupRows(SqliteDatabase& db, const std::set<std::string>& keys) {
    std::vector<AnalyticsSourceRow> members;
    std::unordered_set<std::string> seen;
    db.forEachStatementRow(
        "SELECT entity_id, operation, payload_json, revision, changed_at, parent_id, json_valid(payload_json), CASE "
        "WHEN json_valid(payload_json) THEN payload_json -> '$.phone' END FROM next_entity_cache WHERE entity_type = "
        "'clients' ORDER BY changed_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC",
        {}, [&](const SqliteStatement& statement) {
            std::string id = trimText(statement.columnText(0));
            if (id.empty() || !seen.insert(id).second) return;
            if (toLowerText(trimText(statement.columnText(1))) == "delete") return;
            const std::optional<std::string> phone = clientPhoneText(statement);
            if (phone && !keys.contains(clientDedupKeyOfPhone(*phone, id))) return;
            std::optional<AnalyticsSourceRow> row = sourceRowOfStatement(std::move(id), statement);
            if (row && (phone || keys.contains(clientDedupKey(*row)))) members.push_back(std::move(*row));
        });
    return members;
}

// Whether an id can be looked for in stored payloads as it is: printable
// ASCII that JSON writes without escapes.
bool plainJsonText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
}

// A client change moves only the dedup groups of the client's keys before
// and after the write (a group's kept row and its contribution), and the
// repairs only when a repair names the client. The same end state as a
// recompute of all clients and all repairs, without reading every payload.
void projectClientChange(SqliteDatabase& db, AffectedBusinessDates& dates, const AnalyticsEntityChange& change,
                         const Clock& clock) {
    const std::string id = trimText(change.entityId);
    const auto recomputeAll = [&] {
        std::vector<AnalyticsSourceRow> clients = loadCurrentSourceRows(db, "clients");
        recomputeClientContributions(db, dates, clock, &clients);
        recomputeRepairContributions(db, dates, clock, std::move(clients));
    };
    if (id.empty() || !plainJsonText(id)) {
        recomputeAll();
        return;
    }
    std::set<std::string> keys;
    const auto addKey = [&](const Json& payload) {
        if (!payload.is_object()) return;
        const auto phone = payload.find("phone");
        keys.insert(clientDedupKeyOfPhone(jsonTextForm(phone == payload.end() ? Json() : *phone), id));
    };
    if (change.previousPayload) addKey(*change.previousPayload);
    addKey(change.payload);
    // Every stored row of this id, the one written and any it shadows or
    // that shadows it under a padded id.
    for (const Json& row : db.query("SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = "
                                    "'clients' AND instr(entity_id, ?) > 0",
                                    {id})) {
        if (trimText(jsonTextForm(row["entity_id"])) != id || row["payload_json"].is_null()) continue;
        try {
            addKey(Json::parse(jsonTextForm(row["payload_json"])));
        } catch (...) {
            // A payload that does not decode belongs to no group.
        }
    }
    std::vector<AnalyticsSourceRow> members = loadClientGroupRows(db, keys);
    if (members.size() > kClientGroupLimit) {
        recomputeAll();
        return;
    }
    std::vector<std::string> sourceIds{id};
    for (const AnalyticsSourceRow& row : members) {
        if (row.entityId != id) sourceIds.push_back(row.entityId);
    }
    replaceSourceSetContributions(db, dates, clientContributions(members), sourceIds, "client", clock);
    if (anyRepairNamesClient(db, id)) recomputeRepairContributions(db, dates, clock);
}

void replaceRentalContributions(SqliteDatabase& db, AffectedBusinessDates& dates, const std::string& rentalId,
                                const Clock& clock) {
    replaceSourceContributions(db, dates, rentalContributions(&db, rentalId), rentalId, "rental", clock);
}

// Steps of one change of an own source; throws on any failure.
void projectOwnSourceChange(SqliteDatabase& db, const AnalyticsEntityChange& change, const std::string& type,
                            std::int64_t generation, const Clock& clock) {
    AffectedBusinessDates dates;
    const Json* previous = change.previousPayload ? &*change.previousPayload : nullptr;
    const Json* current = &change.payload;
    if (type == "clients") {
        projectClientChange(db, dates, change, clock);
    } else if (type == "rentals") {
        const std::string id = trimText(change.entityId);
        if (!id.empty()) replaceRentalContributions(db, dates, id, clock);
    } else if (type == "rental_items") {
        std::vector<std::string> rentals;
        for (const Json* payload : {previous, current}) {
            const std::string id = linkedText(payload, "rental_id");
            if (!id.empty() && std::find(rentals.begin(), rentals.end(), id) == rentals.end()) rentals.push_back(id);
        }
        for (const std::string& id : rentals) replaceRentalContributions(db, dates, id, clock);
    } else if (type == "repairs" || type == "repair_services" || type == "repair_parts") {
        recomputeRepairContributions(db, dates, clock);
    } else if (type == "cash_operations") {
        replaceSourceContributions(db, dates, computeCashOperationContributions(db, change.entityId), change.entityId,
                                   "cash_operation", clock);
        std::vector<std::pair<std::string, std::string>> linked;
        for (const Json* payload : {previous, current}) {
            std::pair<std::string, std::string> link{linkedText(payload, "entity_id"),
                                                     canonicalEntityType(linkedText(payload, "entity_type"))};
            if (std::find(linked.begin(), linked.end(), link) == linked.end()) linked.push_back(std::move(link));
        }
        // A repair's prepayment or refund counts while its repair is not paid;
        // a paid repair's own incomes share out its payment types.
        bool repairLinked = (previous != nullptr && isRepairCashPayload(*previous)) || isRepairCashPayload(*current);
        for (const auto& [id, linkedType] : linked) {
            if (id.empty()) continue;
            if (isRentalMoneyEntityType(linkedType)) replaceRentalContributions(db, dates, id, clock);
            // A booking's prepayment is taken out of the rental it was issued as.
            if (isBookingPrepaymentEntityType(linkedType))
                for (const std::string& rental : loadRentalsOfBooking(db, id))
                    replaceRentalContributions(db, dates, rental, clock);
            if (linkedType == "repairs") repairLinked = true;
        }
        if (repairLinked) recomputeRepairContributions(db, dates, clock);
    } else {
        return;
    }
    applyAnalyticsDailyDeltas(db, dates, clock);
    markAnalyticsProjectionCurrent(db, clock.now().toUtc().toIso8601(), generation);
}

}  // namespace

std::vector<AnalyticsContribution> computeCashOperationContributions(SqliteDatabase& db, const std::string& entityId) {
    const std::optional<AnalyticsSourceRow> row = readLatestSourceRow(db, "cash_operations", entityId);
    if (!row) return {};
    // Only a payroll advance reads the employees and shifts.
    std::optional<EmployeeShiftDirectory> directory;
    return cashOperationContributionsWithDirectorySource(*row, [&]() -> const EmployeeShiftDirectory& {
        if (!directory) directory = loadCashContributionContext(db);
        return *directory;
    });
}

EmployeeShiftDirectory loadCashContributionContext(SqliteDatabase& db) {
    const std::vector<AnalyticsSourceRow> employees = loadCurrentSourceRows(db, "employees");
    const std::vector<AnalyticsSourceRow> shifts = loadCurrentSourceRows(db, "cash_shifts");
    return buildEmployeeShiftDirectory(employees, shifts);
}

std::vector<AnalyticsContribution> loadRepairSources(SqliteDatabase& db,
                                                     std::optional<std::vector<AnalyticsSourceRow>> clients) {
    RepairContributionSources sources;
    sources.repairs = loadCurrentSourceRows(db, "repairs");
    sources.repairMoneyRows = loadCurrentRepairMoneyRows(db);
    // Without repairs the rule gives only the held money: the other six
    // types are not read.
    if (sources.repairs.empty()) return repairContributions(sources);
    sources.repairServices = loadCurrentSourceRows(db, "repair_services");
    sources.repairParts = loadCurrentSourceRows(db, "repair_parts");
    sources.rentalPoints = loadCurrentSourceRows(db, "rental_points");
    sources.clients = clients ? std::move(*clients) : loadCurrentSourceRows(db, "clients");
    sources.parts = loadCurrentSourceRows(db, "parts");
    sources.services = loadCurrentSourceRows(db, "services");
    return repairContributions(sources);
}

std::vector<AnalyticsContribution> loadClientSources(SqliteDatabase& db) {
    return clientContributions(loadCurrentSourceRows(db, "clients"));
}

void recomputeRepairContributions(SqliteDatabase& db, AffectedBusinessDates& dates, const Clock& clock,
                                  std::optional<std::vector<AnalyticsSourceRow>> clients) {
    replaceSourceTypeContributions(db, dates, loadRepairSources(db, std::move(clients)), "repair", clock);
}

void recomputeClientContributions(SqliteDatabase& db, AffectedBusinessDates& dates, const Clock& clock,
                                  const std::vector<AnalyticsSourceRow>* clients) {
    replaceSourceTypeContributions(db, dates, clients ? clientContributions(*clients) : loadClientSources(db), "client",
                                   clock);
}

void projectAnalyticsEntityChange(SqliteDatabase& db, const AnalyticsEntityChange& change, const Clock& clock) {
    const std::optional<std::int64_t> generation = analyticsChangeProjectableGeneration(db, change);
    if (!generation) return;
    const std::string type = canonicalEntityType(change.entityType);
    std::exception_ptr failure;
    try {
        // A savepoint inside the writer's transaction: a failure part-way
        // leaves no half-replaced contributions behind.
        db.transaction([&] { projectOwnSourceChange(db, change, type, *generation, clock); });
    } catch (...) {
        failure = std::current_exception();
    }
    // what-for-code: the projection state's last error, for diagnostics
    if (failure) markAnalyticsProjectionDirty(db, "incremental_error", exceptionText(failure));
}

AnalyticsProjectionHook analyticsProjectionHook(const Clock& clock) {
    const Clock* source = &clock;
    return [source](SqliteDatabase& db, const AnalyticsEntityChange& change) {
        projectAnalyticsEntityChange(db, change, *source);
    };
}

}  // namespace nurv
