/*
 * Turns a report request's dates, point and consumer into a period of whole local days and a text
 * key, and checks by that key that a request is still the newest one. resolveReportPeriod has to
 * come first, because reportRequestKey writes the normalised start and end into the key, so that
 * two queries for the same days and point share it. ensureReportRequestCurrent then compares the
 * request's number with the one the service keeps under the key.
 */
#include "analytics/reports/report_request_keys.h"

#include "analytics/analytics_facts_service.h"
#include "cache/legacy/report_period.h"
#include "core/base/text.h"
#include "session/scope/point_scope.h"

#include <chrono>
#include <cstdio>
#include <utility>

namespace nurv {

std::string reportLocalIsoText(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second, f.microsecond / 1000);
    return buffer;
}

namespace {

Instant localDay(const Instant& moment) { return reportCalendarDate(moment.toLocal()); }

}  // namespace

std::string pointScopeKey(const RentalPoint& point) {
    const std::string external = trimText(point.external_id.value_or(""));
    if (!external.empty()) return "external:" + external;
    return "local:" + std::to_string(point.id) + ":" + toLowerText(trimText(point.name));
}

std::string reportDayLabel(const Instant& day, const Instant& today) {
    if (isSameCalendarDay(day.toLocal(), today.toLocal())) return "Сегодня";
    const CalendarFields f = day.toLocal().fields();
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", f.day, f.month, f.year);
    return buffer;
}

ReportPeriod resolveReportPeriod(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                 const Clock& clock) {
    const Instant today = localDay(clock.now());
    Instant start = from ? localDay(*from) : today;
    // A lone from means that one day. A lone to spans today and that day, and the swap below puts
    // them in order when it lies in the past.
    const std::optional<Instant> endValue = to ? to : from;
    Instant end = endValue ? localDay(*endValue) : today;
    if (start > end) std::swap(start, end);
    ReportPeriod period;
    period.start = start;
    period.end = end;
    period.endExclusive = end + std::chrono::hours(24);
    period.label = isSameCalendarDay(start, end) ? reportDayLabel(start, today) : "Период";
    return period;
}

std::string reportRequestKey(const std::optional<std::string>& consumerKey, const ReportPeriod& period,
                             const std::optional<RentalPoint>& point) {
    const std::string consumer = trimText(consumerKey.value_or(""));
    // The consumer's key replaces the point and the dates, so a consumer that changes its filters
    // keeps its key and its newer request supersedes the older one.
    if (!consumer.empty()) return "report-consumer:" + consumer;
    return "report-query:" + (point ? pointScopeKey(*point) : std::string("all")) + ":" +
           reportLocalIsoText(period.start) + ":" + reportLocalIsoText(period.end);
}

void ensureReportRequestCurrent(const AnalyticsFactsService& service, const std::string& key,
                                std::int64_t requestNumber) {
    if (service.latestReportRequest(key) != requestNumber) throw ReportRequestSuperseded(key);
}

bool isSamePointScope(const std::optional<RentalPoint>& a, const std::optional<RentalPoint>& b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    return pointMatchesSelection(*a, *b);
}

bool isInReportPeriod(const ReportPeriod& period, const std::optional<Instant>& time) {
    // Half-open, so a moment exactly at midnight belongs only to the day it begins.
    return time && *time >= period.start && *time < period.endExclusive;
}

}  // namespace nurv
