#pragma once
// The decisions a screen that keeps state of its own takes when the shell
// rebuilds it with new inputs. Each function is one rule; the screen calls
// it in its update step and applies the answer.

#include "core/database/ui_preference_store.h"

#include <optional>
#include <string>

namespace nurv {

// The rental list's filters that the shell's requests touch.
struct RentalListFilters {
    std::string viewMode;
    std::string search;
    std::string statusKey;
    std::string dateFrom;
    std::string dateTo;
    std::string sortKey;
    bool sortAscending = true;
    double scheduleZoom = 1;
    bool switchedToActiveByShell = false;
};

struct RentalListRequests {
    long long lateCounter = 0;
    long long activeCounter = 0;
    std::string lateStatusKey;
};

// Applies the late-rentals request, then the active-rentals one, each when
// its counter changed and is above 0. True when the filters are to be
// saved (the active request saves them; the late one does not).
bool applyRentalListRequests(RentalListFilters& filters, const RentalListRequests& before,
                             const RentalListRequests& after);

// The six per-user values and, in memory only, the two date fields.
void saveRentalListFilters(UiPreferenceStore& store, const RentalListFilters& filters);

// The picker's text after the selected client changed: the new client's
// label; with no client any more, empty only when the text still shows the
// old client's label; none when the text stays.
std::optional<std::string> clientPickerTextAfterChange(const std::optional<std::string>& oldLabel,
                                                       const std::optional<std::string>& newLabel,
                                                       const std::string& currentText);

}  // namespace nurv
