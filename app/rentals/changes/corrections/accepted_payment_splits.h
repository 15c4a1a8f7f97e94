#pragma once
// How money already accepted for a rental or a repair was paid, worked out
// from local records only: the newest confirmed correction at the record's
// revision, else the ledger's payment and replacement transactions (less
// the reversed ones) by their split metadata, else by their debit postings,
// else the stored method as one line. None when it cannot be confirmed, so
// that no caller guesses where the money is.

#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct AcceptedPaymentSources {
    std::string correctionKind;     // "rental_admin_correction"
    std::string idKey;              // "rental_id"
    std::string paymentKind;        // command_kind of a payment: "rental_payment"
    std::string paymentSourceType;  // its source_type: "rental"
    std::vector<std::string> replacementSourceTypes;
    std::string idLabel;    // "rental"
    std::string paidLabel;  // "rental paid amount"
};

// The id must be a server UUID and the paid amount not negative; nothing
// paid gives the empty list. A candidate payload that
// is not a JSON object raises "Invalid entity payload".
std::optional<std::vector<PaymentMethodAmount>> loadConfirmedRentalPaymentSplits(
    SqliteDatabase& db, const AcceptedPaymentSources& sources, std::int64_t revision, const std::string& paymentMethod,
    const std::string& id, Money paidAmount);

}  // namespace nurv
