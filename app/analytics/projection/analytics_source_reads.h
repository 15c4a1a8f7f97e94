#pragma once
// The reads and writes of the analytics projection's incremental path on the
// main database: the current source rows of an entity type, the latest row
// of one entity, the rental items and cash operations of one rental, and the
// replacement of stored contributions, which collects the business dates to
// re-aggregate. None opens a transaction; database errors reach the caller.

#include "cache/records/values/analytics_source_rows.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nurv {

class SqliteDatabase;

// Business dates in the order they were first added, without repeats.
class AffectedBusinessDates {
public:
    void add(const std::string& date);
    const std::vector<std::string>& dates() const { return dates_; }

private:
    std::vector<std::string> dates_;
    std::unordered_set<std::string> known_;
};

// One next_entity_cache row as a source row: none when its payload is not a
// JSON object or its entity id is blank. analytics_parent_id, when the row
// has it, stands before parent_id.
std::optional<AnalyticsSourceRow> parseAnalyticsSourceRow(const Json& row);

// The current rows of an entity type and its alias, newest row per entity
// id, deleted entities left out, newest first.
std::vector<AnalyticsSourceRow> loadCurrentSourceRows(SqliteDatabase& db, std::string_view entityType);

// The newest row of one entity under any stored form of its type; none when
// that row is a delete or does not decode.
std::optional<AnalyticsSourceRow> readLatestSourceRow(SqliteDatabase& db, std::string_view entityType,
                                                      const std::string& entityId);

// The live rental_items rows of a rental (by parent_id or payload rental_id),
// newest first.
std::vector<AnalyticsSourceRow> loadRentalItems(SqliteDatabase& db, const std::string& rentalId);

// The cash operations recorded against a rental: the newest row of each,
// kept when it is live, decodes, is linked to rentals and names this rental.
std::vector<AnalyticsSourceRow> loadRentalCashOperations(SqliteDatabase& db, const std::string& rentalId);

// Replaces the stored contributions of one source (sourceType, sourceId) or
// of a whole source type; the dates of the deleted rows and of the inserted
// contributions go into `dates`.
void replaceSourceContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                const std::vector<AnalyticsContribution>& contributions, const std::string& sourceId,
                                const std::string& sourceType, const Clock& clock = Clock::system());
void replaceSourceTypeContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                    const std::vector<AnalyticsContribution>& contributions,
                                    const std::string& sourceType, const Clock& clock = Clock::system());

}  // namespace nurv
