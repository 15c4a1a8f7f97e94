#include "ui/screen_state/screen_input_rules.h"

#include "core/base/text.h"

#include <QString>

#include <map>

namespace nurv {

namespace {

void clearSearchAndDates(RentalListFilters& filters) {
    filters.search.clear();
    filters.dateFrom.clear();
    filters.dateTo.clear();
}

}  // namespace

bool applyRentalListRequests(RentalListFilters& filters, const RentalListRequests& before,
                             const RentalListRequests& after) {
    if (after.lateCounter != before.lateCounter && after.lateCounter > 0) {
        clearSearchAndDates(filters);
        filters.statusKey = after.lateStatusKey.empty() ? "rental_late" : after.lateStatusKey;
    }
    if (after.activeCounter != before.activeCounter && after.activeCounter > 0) {
        filters.switchedToActiveByShell = true;
        clearSearchAndDates(filters);
        filters.statusKey = "rental_active";
        return true;
    }
    return false;
}

void saveRentalListFilters(UiPreferenceStore& store, const RentalListFilters& filters) {
    store.saveUserViewPreferences({
        {"rental.view", filters.viewMode},
        {"rental.search", filters.search},
        {"rental.status", filters.statusKey},
        {"rental.sort.key", filters.sortKey},
        {"rental.sort.asc", filters.sortAscending ? "true" : "false"},
        {"rental.schedule.zoom", QString::number(filters.scheduleZoom, 'f', 2).toStdString()},
    });
    store.persistListFilterValue("rental.date.from", filters.dateFrom);
    store.persistListFilterValue("rental.date.to", filters.dateTo);
}

std::optional<std::string> clientPickerTextAfterChange(const std::optional<std::string>& oldLabel,
                                                       const std::optional<std::string>& newLabel,
                                                       const std::string& currentText) {
    if (newLabel) return *newLabel;
    if (oldLabel && trimText(currentText) == trimText(*oldLabel)) return std::string();
    return std::nullopt;
}

}  // namespace nurv
