#pragma once
// The rows every rental-creating operation writes the same way: the signed
// contract summary of the rental, an active rental item, and its bike
// marked rented.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/contracts/rental_contract_offer.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"

#include <string>

namespace nurv {

// The offer's contract summary with state "signed" and signed_at from its
// receipt's accepted_at.
Json signedRentalContract(const RentalContractOffer& offer);
// The partner terms a rental item keeps from its bike: the bike's partner_id,
// partner_name, partner_share_bps, partner_terms_version and
// minimum_duration_hours; null for a bike without a partner.
Json partnerTermsOfBike(const Json& bike);
// The rental_items row of one item map of the payload (revision 1), with the
// partner terms of its bike.
void writeActiveRentalItem(EntityCacheStore& cache, SqliteDatabase& tx, const Json& item, const std::string& rentalId,
                           const RentalPaymentSummary& payment, const std::string& at, const std::string& pointId);
// The bike's cached payload with status "rented" and the next revision.
void markBikeRented(EntityCacheStore& cache, SqliteDatabase& tx, const Json& bikeRow, Json bike,
                    const std::string& bikeId, const std::string& at, const std::string& pointId);

// The bike's cached payload, which must be at the point, with the status word
// and the next revision.
void projectBikeStatus(EntityCacheStore& cache, SqliteDatabase& tx, const Json& bikeRow, const std::string& bikeId,
                       const std::string& status, const std::string& pointId, const std::string& at);

}  // namespace nurv
