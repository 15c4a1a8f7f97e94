/*
 * Folds the free-text referral sources of clients into labels and counts clients per label. Each
 * client passes the point test, then the day test if a bound is set, and only then is its source
 * normalised and counted.
 */
#include "analytics/screens/values/acquisition_sources.h"

#include "cache/legacy/report_period.h"
#include "core/base/text.h"

#include <algorithm>
#include <map>

namespace nurv {

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string normaliseAcquisitionSource(const std::optional<std::string>& text) {
    const std::string trimmed = trimText(text.value_or(""));
    if (trimmed.empty()) return "Не указано";
    // Matching runs on lower-cased text with ё folded, so the patterns below are written in that
    // form. They are tried in order and the first hit wins: a text naming both Яндекс and Авито
    // counts as "Яндекс".
    const std::string key = foldYo(toLowerText(trimmed));
    if (key == "2gis" || has(key, "2гис")) return "2ГИС";
    if (has(key, "яндекс") || key == "yandex") return "Яндекс";
    if (has(key, "сарафан") || has(key, "знаком")) return "Сарафанка";
    if (has(key, "авито") || key == "avito") return "Авито";
    if (has(key, "мимо") || has(key, "вывеск")) return "Мимо проходили";
    return trimmed;
}

bool clientBelongsToPoint(const ClientRecord& client, const std::optional<RentalPoint>& point) {
    if (!point) return true;
    const std::string id = normalizedKey(client.registration_point_id.value_or(""));
    // An id that matches neither form does not rule the client out; the name below still decides.
    if (!id.empty()) {
        if (point->external_id && id == normalizedKey(*point->external_id)) return true;
        if (id == std::to_string(point->id)) return true;
    }
    const std::string name = normalizedKey(client.registration_point_name.value_or(""));
    return !name.empty() && name == normalizedKey(point->name);
}

AcquisitionCounts countClientsByAcquisitionSource(const std::vector<ClientRecord>& clients,
                                                  const std::optional<RentalPoint>& point,
                                                  const std::optional<Instant>& from,
                                                  const std::optional<Instant>& to) {
    // Bounds and creation times are cut to calendar days, so both end days count whole: with a
    // last day of the 7th, a client created at 23:50 local time on the 7th is kept.
    const std::optional<Instant> first = from ? std::optional(reportCalendarDate(*from)) : std::nullopt;
    const std::optional<Instant> last = to ? std::optional(reportCalendarDate(*to)) : std::nullopt;
    std::map<std::string, long long> counts;
    for (const ClientRecord& client : clients) {
        if (!clientBelongsToPoint(client, point)) continue;
        if (first || last) {
            const std::optional<Instant> created = Instant::parseIso8601(trimText(client.created_at.value_or("")));
            if (!created) continue;
            const Instant day = reportCalendarDate(created->toLocal());
            if ((first && day < *first) || (last && *last < day)) continue;
        }
        ++counts[normaliseAcquisitionSource(client.referral_source)];
    }
    AcquisitionCounts ordered(counts.begin(), counts.end());
    // The map hands the labels over in byte order, and the stable sort keeps that order where
    // count and lower-cased label are both equal, so the result is repeatable. Counts Авито 3,
    // 2ГИС 5, Друг 3 become 2ГИС, Авито, Друг.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return compareUtf16(toLowerText(a.first), toLowerText(b.first)) < 0;
    });
    return ordered;
}

}  // namespace nurv
