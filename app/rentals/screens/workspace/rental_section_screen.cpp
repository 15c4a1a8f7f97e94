#include "rentals/screens/workspace/rental_section_screen.h"

#include "cache/lists/cached_rental_lists.h"
#include "navigation/frame/section_screen_switch.h"
#include "rentals/screens/list/rentals_list_view.h"
#include "shell/state/app_shell_runtime.h"

#include <QPointer>

#include <memory>

namespace nurv {

RentalsScreenConfig rentalsScreenConfigOf(AppShellRuntime& runtime) {
    AppShellState* shell = &runtime.state;
    RentalsScreenConfig config;
    const EntityCacheListReader& reader = runtime.services.listReader.get();
    EntityQueryMemo memo = reader.newMemo();
    config.rentals = std::make_shared<const std::vector<RentalRecord>>(
        listCachedRentalsWithItems(reader, shell->selectedPoint, &memo));
    config.bookings = std::make_shared<const std::vector<BookingRecord>>(shell->bookings);
    config.cashEntries = std::make_shared<const std::vector<CashOperationRecord>>();
    config.bikes = reader.listCachedBikes(shell->selectedPoint, &memo);
    config.selectedRental = shell->selectedRental;
    config.busy = shell->busy;
    config.selectRental = [shell](const RentalRecord& rental) {
        shell->applyChange([shell, &rental] { shell->selectedRental = rental; });
    };
    AppShellRuntime* owner = &runtime;
    config.refreshFromServer = [owner] { owner->startManualSync(); };
    config.showNotice = [shell](const std::string& text, int) {
        shell->applyChange([shell, &text] { shell->postStatus(text); });
    };
    return config;
}

std::map<AppSection, SectionScreenBuilder> rentalSectionScreens(AppShellRuntime& runtime) {
    std::map<AppSection, SectionScreenBuilder> screens;
    AppShellRuntime* owner = &runtime;
    screens[AppSection::rental] = [owner](const WindowsSectionFrame&) -> QWidget* {
        UiPreferenceStore* preferences = owner->session.preferences;
        if (preferences == nullptr || !owner->services.listReader.isSet()) return nullptr;
        auto* view = new RentalsListView(*preferences, owner->state.clock());
        view->setObjectName(QStringLiteral("rentals_list_screen"));
        view->setConfig(rentalsScreenConfigOf(*owner));
        // After a refresh of the workspace lists the same view takes the
        // cache's rentals again, keeping its filters, search and scroll.
        QPointer<RentalsListView> shown(view);
        setSectionScreenRefresh(view, [owner, shown] {
            if (!shown.isNull()) shown->setConfig(rentalsScreenConfigOf(*owner));
        });
        return view;
    };
    return screens;
}

}  // namespace nurv
