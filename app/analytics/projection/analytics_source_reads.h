#pragma once
// The reads and writes of the analytics projection's incremental path on the
// main database: the current source rows of an entity type, the latest row
// of one entity, the rental items and cash operations of one rental, and the
// replacement of stored contributions, which collects the business dates to
// re-aggregate. None opens a transaction; database errors reach the caller.

#include "cache/records/values/analytics_source_rows.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nurv {

class SqliteDatabase;
class SqliteStatement;

using AnalyticsFactRow = std::array<std::int64_t, 29>;

// The business dates a change touched, in the order they were first added,
// without repeats, and what the change added to and took from each (date,
// point) pair's daily sums.
class AffectedBusinessDates {
public:
    void add(const std::string& date);
    const std::vector<std::string>& dates() const { return dates_; }

    void addFacts(const std::string& date, const std::string& point, const AnalyticsFactRow& facts, int sign);
    const std::map<std::pair<std::string, std::string>, AnalyticsFactRow>& dailyDeltas() const { return deltas_; }

private:
    std::vector<std::string> dates_;
    std::unordered_set<std::string> known_;
    std::map<std::pair<std::string, std::string>, AnalyticsFactRow> deltas_;
};

// Brings the daily rows of every pair the change touched up to the sums of
// their contributions by the change's deltas: a pair left without
// contributions loses its row, any other gets its row with the deltas added.
// The same rows a re-aggregation of the dates gives, when the daily rows
// were current before the change, without summing the whole days again.
void applyAnalyticsDailyDeltas(SqliteDatabase& db, const AffectedBusinessDates& dates,
                               const Clock& clock = Clock::system());

// One next_entity_cache row as a source row: none when its payload is not a
// JSON object or its entity id is blank. analytics_parent_id, when the row
// has it, stands before parent_id.
std::optional<AnalyticsSourceRow> parseAnalyticsSourceRow(const Json& row);

// The source row of a statement whose columns 2 to 5 are payload_json,
// revision, changed_at and parent_id; none when the payload is no JSON
// object.
std::optional<AnalyticsSourceRow> sourceRowOfStatement(std::string entityId, const SqliteStatement& statement);

// The current rows of an entity type and its alias, newest row per entity
// id, deleted entities left out, newest first; with `idCondition` (a SELECT
// of entity ids) only the ids it gives.
std::vector<AnalyticsSourceRow> loadCurrentSourceRows(SqliteDatabase& db, std::string_view entityType,
                                                      const std::string& idCondition = {});
// The current cash rows of a repair's prepayments and refunds.
std::vector<AnalyticsSourceRow> loadCurrentRepairMoneyRows(SqliteDatabase& db);

// The newest row of one entity under any stored form of its type; none when
// that row is a delete or does not decode.
std::optional<AnalyticsSourceRow> readLatestSourceRow(SqliteDatabase& db, std::string_view entityType,
                                                      const std::string& entityId);

// The rental_items rows of a rental that are no delete rows: by parent_id,
// or by payload rental_id for older rows without a parent; in no particular
// order (the rental rule orders them by entity id).
std::vector<AnalyticsSourceRow> loadRentalItems(SqliteDatabase& db, const std::string& rentalId);

// The cash operations recorded against a rental: the newest row of each,
// kept when it is live, decodes, is linked to rentals and names this rental.
std::vector<AnalyticsSourceRow> loadRentalCashOperations(SqliteDatabase& db, const std::string& rentalId);
// The same of a booking's prepayments (entity type "booking_prepayment").
std::vector<AnalyticsSourceRow> loadBookingPrepaymentRows(SqliteDatabase& db, const std::string& bookingId);
// The ids of the live rentals issued from the booking (their "booking_id",
// or the desk's own "source_booking_id").
std::vector<std::string> loadRentalsOfBooking(SqliteDatabase& db, const std::string& bookingId);

// Replaces the stored contributions of one source (sourceType, sourceId) or
// of a whole source type; the dates of the deleted rows and of the inserted
// contributions go into `dates`, with the facts they took away and added.
// A stored row equal to its new contribution is left as it is (keeping its
// updated_at), so that a whole-type recompute writes only what changed.
void replaceSourceContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                const std::vector<AnalyticsContribution>& contributions, const std::string& sourceId,
                                const std::string& sourceType, const Clock& clock = Clock::system());
void replaceSourceTypeContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                    const std::vector<AnalyticsContribution>& contributions,
                                    const std::string& sourceType, const Clock& clock = Clock::system());
// The same for the sources of one type named in `sourceIds` (every
// contribution given must belong to one of them).
void replaceSourceSetContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                   const std::vector<AnalyticsContribution>& contributions,
                                   const std::vector<std::string>& sourceIds, const std::string& sourceType,
                                   const Clock& clock = Clock::system());

}  // namespace nurv
