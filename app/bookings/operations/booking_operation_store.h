#pragma once
// The writer of bookings on the next backend: the entity-cache rows of a
// booking, its items, its bikes and its prepayment, each with its outbox
// event. Every operation is one transaction of the main database: a
// booking with its items and reserved bikes is created whole or not at all,
// and a cancellation, no-show or deletion releases the bikes in the same
// transaction that changes the booking, so no bike stays reserved for a
// booking that is gone.

#include "cache/records/booking_record.h"
#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class BusinessOperationStore;
class SqliteDatabase;

struct BookingCreateRequest {
    ClientRecord client;
    std::vector<InventoryItemRecord> bikes;
    std::optional<RentalPoint> point;
    Instant start;
    std::int64_t hours = 0;
    bool halfHour = false;
    std::int64_t days = 1;
    std::string tariffKind = "hourly";
    Money total;
    Money prepayment;
    std::string prepaymentMethod;
    std::string comment;
    // The responsible employee as the server knows it (its entity id), or
    // null.
    Json employeeId;
    // The prepayment's income cash row (buildCashOperationPayload), or none.
    std::optional<Json> prepaymentCash;
};

// The live item rows of a booking: entity id, payload and revision.
struct BookingItemRow {
    std::string entityId;
    Json payload = Json::object();
    std::int64_t revision = 1;
};

class BookingOperationStore {
public:
    explicit BookingOperationStore(BusinessOperationStore& store);

    // Checks, prices and writes a new booking; StateError before any write
    // on a refusal. Returns the booking's entity id.
    std::string createNextBooking(const BookingCreateRequest& request);
    // payment_method (null for a blank type) and the normalised payment
    // status.
    void updateBookingPayment(const BookingRecord& booking, const std::string& paymentType,
                              const std::string& paymentStatus);
    // The normalised status; "cancelled" and "no_show" set the booking's
    // bikes that are still reserved back to available in the same
    // transaction.
    void changeBookingStatus(const BookingRecord& booking, const std::string& status);
    // The booking and its items marked deleted and their still reserved
    // bikes available.
    void deleteBooking(const BookingRecord& booking);

    // The live items whose payload booking_id is the booking's id, on the
    // parent index.
    static std::vector<BookingItemRow> listBookingItems(SqliteDatabase& tx, const std::string& bookingId);

private:
    std::string nowText() const;
    // The bike's cached row with status, updated_at and revision + 1; the
    // event carries exactly {id, status, updated_at, revision}, never merged.
    // With |onlyFrom| a bike whose cached status is another word is left as
    // it is.
    void setBikeStatus(SqliteDatabase& tx, const std::string& bikeId, const std::string& status, const std::string& now,
                       const char* onlyFrom = nullptr);
    void releaseBookedBikes(SqliteDatabase& tx, const std::vector<BookingItemRow>& items, const std::string& now);

    BusinessOperationStore& store_;
};

// The booking's entity id (its trimmed local booking id); StateError
// "Booking does not have a new API entity id" when empty.
std::string requireBookingEntityId(const BookingRecord& booking);

}  // namespace nurv
