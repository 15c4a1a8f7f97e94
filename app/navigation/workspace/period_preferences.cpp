/*
 * Writes the two bounds of a period into the preference store, with one shared helper serving both
 * the analytics and the report keys.
 */
#include "navigation/workspace/period_preferences.h"

#include "core/database/ui_preference_store.h"
#include "navigation/workspace/period_preference_date.h"

namespace nurv {

namespace {

void persistPeriodBounds(UiPreferenceStore* store, const char* fromKey, const char* toKey,
                         const std::optional<QDate>& from, const std::optional<QDate>& to) {
    if (store == nullptr) return;
    // Both keys are written on every call, open bounds included: a cleared bound must overwrite
    // the date kept before, or the old one would come back.
    store->persistListFilterValue(fromKey, formatPeriodPreferenceDate(from));
    store->persistListFilterValue(toKey, formatPeriodPreferenceDate(to));
}

}  // namespace

void persistAnalyticsPeriod(UiPreferenceStore* store, const std::optional<QDate>& from,
                            const std::optional<QDate>& to) {
    persistPeriodBounds(store, kAnalyticsDateFromKey, kAnalyticsDateToKey, from, to);
}

void persistReportPeriod(UiPreferenceStore* store, const std::optional<QDate>& from, const std::optional<QDate>& to) {
    persistPeriodBounds(store, kReportsDateFromKey, kReportsDateToKey, from, to);
}

}  // namespace nurv
