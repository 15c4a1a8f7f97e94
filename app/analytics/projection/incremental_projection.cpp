#include "analytics/projection/incremental_projection.h"

#include "analytics/projection/contribution_rules.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/database/analytics_projection_state.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace nurv {

namespace {

std::string linkedText(const Json* payload, const char* key) {
    if (!payload || !payload->is_object()) return std::string();
    const auto found = payload->find(key);
    return found == payload->end() ? std::string() : trimText(jsonTextForm(*found));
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
        // One read of the clients serves both rules.
        std::vector<AnalyticsSourceRow> clients = loadCurrentSourceRows(db, "clients");
        replaceSourceTypeContributions(db, dates, clientContributions(clients), "client", clock);
        recomputeRepairContributions(db, dates, clock, std::move(clients));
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
        bool repairLinked = false;
        for (const auto& [id, linkedType] : linked) {
            if (id.empty()) continue;
            if (linkedType == "rentals") replaceRentalContributions(db, dates, id, clock);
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
    return cashOperationContributions(*row, loadCashContributionContext(db));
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
    // Without repairs the rule gives nothing: the other six types are not read.
    if (sources.repairs.empty()) return {};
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

void recomputeClientContributions(SqliteDatabase& db, AffectedBusinessDates& dates, const Clock& clock) {
    replaceSourceTypeContributions(db, dates, loadClientSources(db), "client", clock);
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
    if (failure) markAnalyticsProjectionDirty(db, "incremental_error", exceptionText(failure));
}

AnalyticsProjectionHook analyticsProjectionHook(const Clock& clock) {
    const Clock* source = &clock;
    return [source](SqliteDatabase& db, const AnalyticsEntityChange& change) {
        projectAnalyticsEntityChange(db, change, *source);
    };
}

}  // namespace nurv
