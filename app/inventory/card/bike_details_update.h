#pragma once
// The edit of a bike already known to the server: the bike details business
// operation (bike_details_update.v1), applied to the cached bike and staged
// with its one outbox event in the same transaction. A retry with the same
// operation id and the same command writes nothing more.

#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "core/errors/errors_operation_reuse.h"
#include "core/errors/errors_revision.h"
#include "rentals/operations/store/business_operation_store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kBikeDetailsUpdateKind = "bike_details_update";
inline constexpr const char* kBikeDetailsUpdateContract = "bike_details_update.v1";
inline constexpr const char* kBikeNameLengthText = "Bike name must contain 1..180 characters.";
inline constexpr const char* kBikeSizeLengthText = "Bike size must not exceed 80 characters.";
inline constexpr const char* kBikeDescriptionLengthText = "Bike description must not exceed 1500 characters.";
struct BikeDetailsUpdateInputs {
    std::string operationId;  // a new one per save; a retry reuses it
    // The bike's server id is its local_ref.
    std::optional<std::string> bikeLocalRef;
    RentalPoint point;
    std::string name;
    std::string category;  // a category id, a kind word or free text
    std::string size;
    bool hasChildSeat = false;
    std::string description;
};

// The command of the operation, written with its keys in this order;
// `inventory_category_schema_version` 1 only with `withCategorySchema`.
struct BikeDetailsUpdateCommand {
    std::string id;
    bool withCategorySchema = false;
    std::string bikeId;
    std::int64_t expectedRevision = 0;
    std::string pointId;
    std::string name;
    std::string category;
    std::string size;
    bool hasChildSeat = false;
    std::string description;
    std::string occurredAt;

    Json toJson() const;
};

struct BikeDetailsUpdateResult {
    std::string operationId;
    bool replayed = false;
};

// The category a command carries: a category id as it is, else the kind of
// "<category> <name>".
std::string bikeDetailsCategory(const std::string& category, const std::string& name);

// Checks the ids and texts (StateErrors, in that order), then in one
// transaction: the live cached bike (BikeRevisionConflict 1/0 without one),
// the replay test, the bike row at the next revision and the staged command.
BikeDetailsUpdateResult recordBikeDetailsUpdate(BusinessOperationStore& store, const BikeDetailsUpdateInputs& inputs);

}  // namespace nurv
