#pragma once
// The report figures of the legacy backend, computed on the event loop from
// its read caches: counts and sums of inventory, parts, shifts, rentals and
// the outbox in SQL, and the income, expense, repair and rental figures as
// folds over the rows of the point and period.

#include "analytics/legacy/legacy_report_readers.h"
#include "cache/legacy/legacy_report_sql.h"
#include "cache/lists/report_snapshot.h"
#include "core/base/clock.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The payment type words of the legacy SQL sums, each with its Russian word
// also in its double-encoded form.
const std::vector<std::string>& legacyCashPaymentWords();
const std::vector<std::string>& legacyCardPaymentWords();
const std::vector<std::string>& legacyTransferPaymentWords();

// "(payment_type = ? OR ...)" with the words bound.
SqlCondition legacyPaymentTypeCondition(const std::vector<std::string>& words);

// "Все время", "Сегодня", one day, "from - to", "до day" or "с day".
std::string legacyPeriodTitle(const LegacyReportPeriod& period, const Clock& clock = Clock::system());

// The latest cached_at over the cache tables; empty without one.
std::string latestLegacyCacheTime(const CatalogEngineStore& store);

// Every figure of the point (empty for all points) and period; a database
// error fails the whole snapshot.
ReportSnapshot buildLegacyReportSnapshot(const CatalogEngineStore& store, std::optional<Instant> from,
                                         std::optional<Instant> to, std::string_view pointName,
                                         const Clock& clock = Clock::system());

}  // namespace nurv
