#pragma once
// The screens of the rentals section for the shell's workspace: the rentals
// list over the rentals and bikes of the local data at the workspace's point,
// its row selection and notices bound to the shell.

#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"
#include "navigation/frame/windows_section_frame.h"
#include "rentals/changes/actions/rental_change_actions.h"
#include "rentals/screens/list/rental_schedule_slots.h"
#include "rentals/screens/list/rentals_screen_config.h"
#include "shell/frame/section_screen_registry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

class AppShellRuntime;
class KeptPointRentals;
class KeptRentalCash;

// The cache's rentals of one point, or of every point for none.
using CachedRentalsRead = std::function<std::vector<RentalRecord>(const std::optional<RentalPoint>& point)>;

// The list's data and callbacks over the shell's state now. The rentals are
// the shell's rental list, paged by its history, when a reload read it for
// the shown point; else every rental of the point, read from the cache (by
// readCachedRentals when given, else through `kept` when given: read again
// only after a cache row changed). The cash entries are the cash rows
// linked to the listed rentals, kept in `cash` when given, else read.
RentalsScreenConfig rentalsScreenConfigOf(AppShellRuntime& runtime, const CachedRentalsRead& readCachedRentals = {},
                                          KeptPointRentals* kept = nullptr, KeptRentalCash* cash = nullptr);

// The rental change flows of a runtime; an absent flow hides its entries of
// the row menu.
using RentalChangeFlowsOf = std::function<RentalChangeFlows(AppShellRuntime& runtime)>;

// Hands the list the audited callbacks of the present flows: close, partial
// close, open and edit, reopen, club card, payment method and deletion (with
// its access rule); and, unaudited, the annulment and the register's
// receipt reprint and refund.
void bindRentalChangeCallbacks(RentalsScreenConfig& config, AppShellRuntime& runtime, const RentalChangeFlows& flows);

// The new booking of a free schedule board slot over the board's window.
using BookingSlotRoad = std::function<void(const NewBookingSlot& slot, QPointer<QWidget> context)>;

// The bookings section binds its road for each runtime it serves; the
// rentals board offers "Новая бронь" on a slot only where one is bound.
class BookingSlotRoads {
public:
    void bind(const AppShellRuntime& runtime, BookingSlotRoad road) { roads_[&runtime] = std::move(road); }
    BookingSlotRoad roadOf(const AppShellRuntime& runtime) const {
        const auto found = roads_.find(&runtime);
        return found == roads_.end() ? BookingSlotRoad() : found->second;
    }

private:
    std::map<const AppShellRuntime*, BookingSlotRoad> roads_;
};

// Adds the rental section's entry: its builder (without the sign-in's
// preference store it builds nothing, so the section keeps its placeholder)
// and the new-rental quick action of the runtime. With `bookingSlots` the
// board's free slots also start a new booking, for a user who may open the
// bookings section.
void registerRentalSectionScreens(SectionScreenRegistry& registry, RentalChangeFlowsOf changeFlows = {},
                                  std::shared_ptr<const BookingSlotRoads> bookingSlots = {});

}  // namespace nurv
