#include "settings/control_centre/activity_journal_rules.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <QString>

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace nurv {
namespace activity_journal_parts {

// The column's text of an entry, trimmed and lower-cased once per sort.
QString sortKeyOf(const ActivityJournalEntry& entry, const std::string& column) {
    const std::string* text = nullptr;
    std::string description;
    if (column == "employee") {
        text = &entry.actorName;
    } else if (column == "point") {
        text = &entry.pointName;
    } else if (column == "result") {
        text = &entry.result;
    } else {
        description = activityJournalDescription(entry);
        text = &description;
    }
    return toQString(trimText(*text)).toLower();
}

int compareTimes(const std::optional<Instant>& a, const std::optional<Instant>& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

bool isTextColumn(const std::string& column) {
    return column == "employee" || column == "point" || column == "description" || column == "result";
}

}  // namespace activity_journal_parts

using namespace activity_journal_parts;

QueryParameters activityJournalQuery(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                     const std::string& search, const std::string& pointId,
                                     const std::string& actorUserId, int offset) {
    QueryParameters query;
    if (from) query.emplace_back("from_date", from->toUtc().toIso8601());
    if (to) query.emplace_back("to_date", to->toUtc().toIso8601());
    for (const auto& [key, value] :
         {std::pair{"search", &search}, std::pair{"point_id", &pointId}, std::pair{"actor_user_id", &actorUserId}}) {
        std::string trimmed = trimText(*value);
        if (!trimmed.empty()) query.emplace_back(key, std::move(trimmed));
    }
    query.emplace_back("include_filters", offset == 0 ? "true" : "false");
    query.emplace_back("limit", std::to_string(kActivityJournalPageSize));
    query.emplace_back("offset", std::to_string(offset));
    return query;
}

Instant journalDayBound(const Instant& moment, bool endOfDay) {
    CalendarFields fields = moment.toLocal().fields();
    fields.hour = endOfDay ? 23 : 0;
    fields.minute = endOfDay ? 59 : 0;
    fields.second = endOfDay ? 59 : 0;
    fields.microsecond = 0;
    const std::optional<Instant> bound = Instant::fromLocalFields(fields);
    return bound ? *bound : moment.toLocal();
}

Instant storedJournalDay(const std::optional<std::string>& stored, const Instant& now, bool endOfDay) {
    std::optional<Instant> day;
    if (stored) day = readIsoMoment(trimText(*stored));
    return journalDayBound(day ? *day : now, endOfDay);
}

ActivityJournalRange applyPickedJournalDate(ActivityJournalRange range, const Instant& picked, bool isFrom) {
    if (isFrom) {
        range.from = journalDayBound(picked, false);
        if (range.from > range.to) range.to = journalDayBound(picked, true);
    } else {
        range.to = journalDayBound(picked, true);
        if (range.to < range.from) range.from = journalDayBound(picked, false);
    }
    return range;
}

ActivityJournalPage mergeActivityJournalPage(const std::optional<ActivityJournalPage>& current,
                                             ActivityJournalPage answer, bool append) {
    if (!append || !current) return answer;
    ActivityJournalPage merged = *current;
    std::unordered_set<std::int64_t> seen;
    for (const ActivityJournalEntry& entry : merged.entries) seen.insert(entry.id);
    for (ActivityJournalEntry& entry : answer.entries)
        if (seen.insert(entry.id).second) merged.entries.push_back(std::move(entry));
    merged.total = answer.total;
    merged.limit = answer.limit;
    if (!answer.pointOptions.empty()) merged.pointOptions = std::move(answer.pointOptions);
    if (!answer.employeeOptions.empty()) merged.employeeOptions = std::move(answer.employeeOptions);
    return merged;
}

ActivityJournalSort setActivityJournalSort(ActivityJournalSort sort, const std::string& column) {
    if (sort.column == column) {
        sort.ascending = !sort.ascending;
        return sort;
    }
    return ActivityJournalSort{column, column != "date"};
}

std::vector<ActivityJournalEntry> sortActivityJournalRows(const std::vector<ActivityJournalEntry>& entries,
                                                          const ActivityJournalSort& sort) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool byText = isTextColumn(sort.column);
    std::vector<QString> keys;
    if (byText) {
        keys.reserve(entries.size());
        for (const ActivityJournalEntry& entry : entries) keys.push_back(sortKeyOf(entry, sort.column));
    }
    const auto compare = [&](std::size_t a, std::size_t b) {
        int result = byText ? QString::compare(keys[a], keys[b]) : 0;
        if (result == 0) result = compareTimes(entries[a].occurredAt, entries[b].occurredAt);
        return sort.ascending ? result < 0 : result > 0;
    };
    std::stable_sort(order.begin(), order.end(), compare);
    std::vector<ActivityJournalEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t index : order) sorted.push_back(entries[index]);
    return sorted;
}

int activityJournalFilterWidth(int availableWidth) {
    if (availableWidth >= 1050) return (availableWidth - 40) / 5;
    if (availableWidth >= 760) return (availableWidth - 20) / 3;
    if (availableWidth >= 500) return (availableWidth - 10) / 2;
    return availableWidth;
}

bool activityJournalNextPageDue(int distanceToEnd, bool loading, const std::optional<ActivityJournalPage>& page) {
    return distanceToEnd < 240 && !loading && page && static_cast<std::int64_t>(page->entries.size()) < page->total;
}

bool isActivityJournalSuccess(const std::string& result) {
    const std::string word = toLowerText(trimText(result));
    return word == "success" || word == "ok" || word == "выполнено" || word == "успешно";
}

bool canOpenActivityJournalEntry(const ActivityJournalEntry& entry, bool hasOpenAction) {
    if (!hasOpenAction || trimText(entry.entityId).empty()) return false;
    const std::string type = toLowerText(trimText(entry.entityType));
    for (const char* kind : {"rentals", "rental_items", "repairs", "parts", "bikes", "inventory"})
        if (type == kind) return true;
    return false;
}

std::string describeLateServerReceipt(const std::optional<Instant>& occurred, const std::optional<Instant>& received) {
    if (!occurred || !received) return {};
    const std::int64_t micros = std::llabs((*received - *occurred).count());
    const std::int64_t totalMinutes = micros / 60'000'000;
    if (totalMinutes < 1) return {};
    const std::int64_t totalHours = totalMinutes / 60;
    const std::int64_t days = totalHours / 24;
    const std::int64_t hours = totalHours - 24 * days;
    const std::int64_t minutes = totalMinutes - 60 * totalHours;
    std::vector<std::string> parts;
    if (days > 0) parts.push_back(std::to_string(days) + " дн.");
    if (hours > 0) parts.push_back(std::to_string(hours) + " ч.");
    if (minutes > 0 && days == 0) parts.push_back(std::to_string(minutes) + " мин.");
    return "Действие выполнено в указанное время. Сервер получил запись позже: " + joinTexts(parts, " ");
}

}  // namespace nurv
