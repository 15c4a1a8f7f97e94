#pragma once
// What the rental edit dialog holds when it opens: tariff kind, times,
// payment, client, point, deposit and its own list of items, derived from
// the lines of one rental and what the stored rental says.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalEditDialogInputs {
    std::vector<RentalRecord> lines;  // the first is the lead line; never empty
    std::vector<InventoryItemRecord> inventoryItems;
    std::vector<ClientRecord> clients;
    std::vector<RentalPoint> points;
    std::optional<Money> storedPaidAmount;
    std::vector<PaymentMethodAmount> storedComposition;
    std::optional<std::string> storedComment;
    std::optional<RentalDepositState> storedDeposit;
};

struct RentalEditDialogInitialState {
    std::string tariffKind;
    Instant start;
    std::int64_t durationMinutes = 0;
    Instant end;
    std::optional<Instant> storedEnd;  // the rental's finish to the minute, when it reads
    std::string paymentMethod;
    std::string paymentStatus;
    std::optional<std::int64_t> employeeId;
    std::optional<RentalPoint> point;
    ClientRecord client;
    bool clubCardApplied = false;
    Money rentalTotal;
    std::string paidAmountText;
    std::vector<PaymentMethodAmount> composition;
    std::string commentText;
    std::string depositStatus;
    std::string depositAmountText;
    std::string depositReceiveMethod;
    std::string depositSettlementMethod;
    std::optional<Instant> depositReceivedAt;
    std::optional<Instant> depositResolvedAt;
    std::vector<InventoryItemRecord> items;
};

// The snapped minutes between start and planned end when both read and the
// end is later; else the line's days, half hour and hours under the kind.
std::int64_t editDurationMinutes(const RentalRecord& line, const std::string& kind);
// The client with the line's id, else the first whose phone and the line's
// share their last ten digits (both having ten or more), else a substitute
// built from the line.
ClientRecord resolveRentalClient(const RentalRecord& line, const std::vector<ClientRecord>& clients);
InventoryItemRecord itemForRentalLine(const RentalRecord& line, const std::vector<InventoryItemRecord>& items);
// One item per line, a repeated key ("id:" and the id, else the lower-cased
// name) dropped.
std::vector<InventoryItemRecord> editDialogItems(const std::vector<RentalRecord>& lines,
                                                 const std::vector<InventoryItemRecord>& items);

RentalEditDialogInitialState rentalEditDialogInitialState(const RentalEditDialogInputs& inputs,
                                                          const Clock& clock = Clock::system());

}  // namespace nurv
