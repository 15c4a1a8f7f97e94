#pragma once
// What the shell hands the rentals section on every rebuild: the lists it
// shows and the operations its toolbars, rows and row menus start. The lists
// are shared so that the section can tell a new list from the one it has
// already grouped or indexed. An absent callback hides its control.

#include "cache/lists/rental_list_change.h"
#include "cache/lists/rental_record_list.h"
#include "cache/records/booking_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "rentals/screens/list/rental_schedule_slots.h"
#include "session/access/section_access.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

using RentalRecordsAction = std::function<void(const std::vector<RentalRecord>&)>;

struct RentalsScreenConfig {
    std::shared_ptr<const RentalRecordList> rentals;
    // How `rentals` came from an earlier list, when it did: the list then
    // groups only the changed rentals again.
    std::shared_ptr<const RentalListChange> rentalsChange;
    std::shared_ptr<const std::vector<BookingRecord>> bookings;
    std::vector<InventoryItemRecord> bikes;
    std::vector<InventoryItemRecord> busyBikes;
    // The cash rows linked to the listed rentals: their surcharge and
    // payment methods texts.
    std::shared_ptr<const std::vector<CashOperationRecord>> cashEntries;
    std::optional<RentalRecord> selectedRental;
    bool hasMoreClosedRentals = false;
    bool loadingClosedRentals = false;
    std::function<void()> loadMoreClosedRentals;
    std::function<void()> openUnfinishedContracts;
    std::function<void(const RentalRecord&)> openContract;
    bool busy = false;
    // The bike of a board slot, or none for the toolbar's button.
    std::function<void(const std::optional<InventoryItemRecord>&)> newRental;
    std::function<void(const RentalRecord&)> selectRental;
    // The schedule board's free periods; an absent one is not offered.
    std::function<void(const NewRentalSlot&)> newRentalFromSlot;
    std::function<void(const NewBookingSlot&)> newBookingFromSlot;
    std::function<void(const BookingRecord&)> selectBooking;
    // The bike's edit dialog from its cell on the board.
    std::function<void(const InventoryItemRecord&)> openBike;

    // The row menu's operations and flags.
    RentalRecordsAction closeRental;
    RentalRecordsAction partialCloseRental;
    RentalRecordsAction reopenRental;
    bool mayReopen = false;
    bool mayChangeFinishedPayment = false;
    bool isSuperAdmin = false;
    // Offers "Распределить оплату…" in the payment submenu.
    bool isAdministrator = false;
    std::function<void(const std::vector<RentalRecord>&, const std::string& methodLabel)> setPaymentMethod;
    RentalRecordsAction openRental;
    RentalRecordsAction toggleClubCard;
    RentalRecordsAction deleteRental;
    RentalRecordsAction annulRental;
    RentalRecordsAction refundViaRegister;
    std::function<bool(const RentalRecord&)> pointHasRegister;
    RentalRecordsAction reprintReceipt;
    RentalRecordsAction extendRental;
    std::function<AccessDecision(const std::vector<RentalRecord>&)> deletionAccess;
    std::function<void()> refreshFromServer;

    // A short notice for the status line (the "Занятость" result).
    std::function<void(const std::string& text, int seconds)> showNotice;
};

}  // namespace nurv
