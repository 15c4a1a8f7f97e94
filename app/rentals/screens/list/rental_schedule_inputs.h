#pragma once
// What the rentals section gives the schedule board on every build, and the
// operations of the section that the board calls. An absent operation
// leaves its control out (or makes its gesture do nothing).

#include "cache/lists/rental_record_list.h"
#include "cache/records/booking_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"
#include "rentals/screens/list/rental_board_hand_over.h"
#include "rentals/screens/list/rental_schedule_rules.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

struct RentalScheduleBoardInputs {
    std::shared_ptr<const RentalBoardHandOver> handOver;
    // The workspace's whole rental list and its bookings: a new period is
    // checked against these, not only the shown ones.
    std::shared_ptr<const RentalRecordList> rentals;
    std::shared_ptr<const std::vector<BookingRecord>> bookings;
    bool busy = false;
    double zoom = 1.0;
    Instant boardDay;
    Instant now;
    std::string searchText;
    std::string statusFilter;
};

struct RentalScheduleBoardActions {
    // "Новый прокат" of the toolbar: the form without a slot.
    std::function<void()> newRental;
    std::function<void(const NewRentalSlot&)> newRentalFromSlot;
    std::function<void(const NewBookingSlot&)> newBookingFromSlot;
    std::function<void(const RentalRecord&)> selectRental;
    std::function<void(const BookingRecord&)> selectBooking;
    // The row action menu of the rental's group at a global position.
    std::function<void(const RentalRecord&, QPoint)> openRowMenu;
    // The open action of the rental's group.
    std::function<void(const RentalRecord&)> openRental;
    std::function<void(const InventoryItemRecord&)> openBike;
    std::function<void(const std::string&)> showNotice;
    // Each stores the preferences where the board's rules say so.
    std::function<void(double)> setZoom;
    std::function<void(const Instant&)> setBoardDay;
    std::function<void(const std::string&)> setView;
    std::function<void(const std::string&)> setSearch;
    std::function<void(const std::string&)> setStatusFilter;
};

}  // namespace nurv
