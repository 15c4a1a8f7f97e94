/*
 * Builds and writes the item and bike rows of a rental, along with its signed contract summary.
 * writeActiveRentalItem looks up the live bike and stores a copy of its partner terms in the item,
 * so later changes to the bike's cached payload leave that copy as it was. The two bike functions
 * differ in how they obtain the payload, then meet in writeBikeStatus, which sets the status and
 * raises the revision.
 */
#include "rentals/operations/bodies/rental_rows.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <utility>

namespace nurv {

Json signedRentalContract(const RentalContractOffer& offer) {
    Json contract = contractSummaryOfOffer(offer);
    contract["state"] = "signed";
    const Json receipt = offer.receipt.value_or(Json::object());
    // An offer without a receipt, or with a receipt that lacks accepted_at, still gets the signed
    // state, with signed_at null.
    contract["signed_at"] = receipt.is_object() ? receipt.value("accepted_at", Json()) : Json();
    return contract;
}

Json partnerTermsOfBike(const Json& bike) {
    // A partner_id that is missing or only spaces means no partner; the nullptr becomes a JSON
    // null, which writeActiveRentalItem tells apart with is_object.
    if (!bike.is_object() || trimText(jsonTextForm(bike.value("partner_id", Json()))).empty()) return nullptr;
    Json terms = Json::object();
    for (const char* key :
         {"partner_id", "partner_name", "partner_share_bps", "partner_terms_version", "minimum_duration_hours"}) {
        // Terms the bike lacks are left out, not stored as null, so a reader can count only on
        // partner_id being there.
        if (bike.contains(key)) terms[key] = bike.at(key);
    }
    return terms;
}

void writeActiveRentalItem(EntityCacheStore& cache, SqliteDatabase& tx, const Json& item, const std::string& rentalId,
                           const RentalPaymentSummary& payment, const std::string& at, const std::string& pointId) {
    const std::string itemId = jsonTextForm(item.at("item_id"));
    Json row = Json::object();
    row["id"] = itemId;
    row["rental_id"] = rentalId;
    row["bike_id"] = jsonTextForm(item.at("bike_id"));
    row["price"] = item.at("price");
    if (item.contains("pricing_snapshot") && !item.at("pricing_snapshot").is_null()) {
        row["pricing_snapshot"] = item.at("pricing_snapshot");
    }
    // The item keeps the terms its partner's bike was issued under: its
    // close asks for the return reading and settles by them.
    if (const std::optional<Json> bikeRow = findLiveEntityCacheRow(tx, "bikes", jsonTextForm(item.at("bike_id")))) {
        // Without partner terms the item gets no partner_terms key at all. The same happens when
        // no live bike row is found, which does not stop the item from being written.
        if (Json terms = partnerTermsOfBike(decodeEntityPayload(*bikeRow)); terms.is_object())
            row["partner_terms"] = std::move(terms);
    }
    row["status"] = "active";
    row["payment_method"] = payment.payment_method ? Json(*payment.payment_method) : Json(nullptr);
    row["payment_status"] = payment.payment_status;
    row["created_at"] = at;
    row["updated_at"] = at;
    row["revision"] = 1;
    upsertProjectedEntityRow(cache, tx, itemId, "rental_items", at, row, pointId, 1);
}

namespace {

void writeBikeStatus(EntityCacheStore& cache, SqliteDatabase& tx, const Json& bikeRow, Json bike,
                     const std::string& bikeId, const std::string& status, const std::string& at,
                     const std::string& pointId) {
    // The next number is taken over both the cached row and its payload, and the same value goes
    // into the new payload and the upsert, which keeps the two in step.
    const std::int64_t revision = maxRevision(bikeRow, bike) + 1;
    bike["id"] = bikeId;
    bike["status"] = status;
    bike["updated_at"] = at;
    bike["revision"] = revision;
    upsertProjectedEntityRow(cache, tx, bikeId, "bikes", at, bike, pointId, revision);
}

}  // namespace

// Takes a payload the caller has already decoded, whereas projectBikeStatus decodes the row
// itself.
void markBikeRented(EntityCacheStore& cache, SqliteDatabase& tx, const Json& bikeRow, Json bike,
                    const std::string& bikeId, const std::string& at, const std::string& pointId) {
    writeBikeStatus(cache, tx, bikeRow, std::move(bike), bikeId, "rented", at, pointId);
}

void projectBikeStatus(EntityCacheStore& cache, SqliteDatabase& tx, const Json& bikeRow, const std::string& bikeId,
                       const std::string& status, const std::string& pointId, const std::string& at) {
    Json bike = decodeEntityPayload(bikeRow);
    // Checked before the write, so a bike of another point is not given the new status.
    requireSamePoint(bike, pointId, "bike " + bikeId);
    writeBikeStatus(cache, tx, bikeRow, std::move(bike), bikeId, status, at, pointId);
}

}  // namespace nurv
