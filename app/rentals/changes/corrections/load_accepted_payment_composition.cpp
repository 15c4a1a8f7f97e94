/*
 * Lets the correction code learn how the money already accepted for a rental was split by payment
 * method. One function holds the fixed description of where such records are found, the other
 * opens the prepared database and runs the shared split loader with that description.
 */
#include "rentals/changes/corrections/load_accepted_payment_composition.h"

namespace nurv {

// The static local is built once, on the first call, and lives until the program ends, so callers
// may keep the reference.
const AcceptedPaymentSources& rentalAcceptedPaymentSources() {
    static const AcceptedPaymentSources sources{"rental_admin_correction",
                                                "rental_id",
                                                "rental_payment",
                                                "rental",
                                                {"rental_admin_correction", "rental_item_correction",
                                                 "rental_club_card_correction", "rental_payment_method_correction"},
                                                "rental",
                                                "rental paid amount"};
    return sources;
}

std::optional<std::vector<PaymentMethodAmount>> loadAcceptedPaymentComposition(BusinessOperationStore& store,
                                                                               std::int64_t revision,
                                                                               const std::string& paymentMethod,
                                                                               const std::string& rentalId,
                                                                               Money paidAmount) {
    // The local pointer keeps the database object alive while the loader works on a plain
    // reference to it.
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    return loadConfirmedRentalPaymentSplits(*db, rentalAcceptedPaymentSources(), revision, paymentMethod, rentalId,
                                            paidAmount);
}

}  // namespace nurv
