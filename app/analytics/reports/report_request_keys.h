#pragma once
// The shared pieces that keep report requests apart and drop stale answers:
// the key of a point scope, the normalised period of a request with its
// label, the key a request runs under, and the check that raises
// ReportRequestSuperseded in a request that a newer one with the same key
// took over.

#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/errors/errors_compute.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class AnalyticsFactsService;

// Whole local days: start and end at local midnight, endExclusive the end
// plus 24 hours.
struct ReportPeriod {
    Instant start;
    Instant end;
    Instant endExclusive;
    std::string label;  // "Сегодня", a day as dd.MM.yyyy, or "Период"
};

// A local time without a zone suffix, with milliseconds:
// 2025-03-05T00:00:00.000.
std::string reportLocalIsoText(const Instant& moment);

// "external:" and the trimmed external id; without one "local:", the integer
// id, ":" and the name trimmed and lower-cased.
std::string pointScopeKey(const RentalPoint& point);

// The calendar days of from and to (today when absent; to defaults to
// from), in order; labelled by reportDayLabel when it is one day, else
// "Период".
ReportPeriod resolveReportPeriod(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                 const Clock& clock = Clock::system());

// "Сегодня" for today's calendar day, else dd.MM.yyyy.
std::string reportDayLabel(const Instant& day, const Instant& today);

// "report-consumer:" and the trimmed consumer key when it is not blank;
// else "report-query:", the point's scope key or "all", ":", the start and
// ":", the end, both as local ISO-8601 texts with milliseconds.
std::string reportRequestKey(const std::optional<std::string>& consumerKey, const ReportPeriod& period,
                             const std::optional<RentalPoint>& point);

// Throws ReportRequestSuperseded (its reason is the key) unless the number stored under
// the key is the request's own.
void ensureReportRequestCurrent(const AnalyticsFactsService& service, const std::string& key,
                                std::int64_t requestNumber);

// Both absent, or both present and the same point (same trimmed external id,
// same integer id or same normalised name).
bool isSamePointScope(const std::optional<RentalPoint>& a, const std::optional<RentalPoint>& b);

// The time is present, not before the period's start and before its
// exclusive end.
bool isInReportPeriod(const ReportPeriod& period, const std::optional<Instant>& time);

}  // namespace nurv
