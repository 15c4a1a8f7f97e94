#pragma once
// The return overlays of a stored close (one per returned rental item and
// one per returned bike, nurv_v3_rental_close_return_overlays), re-verified
// row by row against the immutable close command before they are trusted.

#include "commands/envelope/command_envelope.h"
#include "core/base/json.h"
#include "core/enums/enums_rentals.h"
#include "core/sqlite/sqlite_database.h"

#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kReturnOverlayFormat = "nurv.rental_close_return_overlay.v1";

struct ReturnOverlay {
    NurvV3RentalCloseReturnOverlayKind subject = NurvV3RentalCloseReturnOverlayKind::rentalItem;
    std::string rentalItemId;
    std::string bikeId;
    std::string envelopeSha256;
};

// One overlay row of the close `envelope`; any deviation of its stored
// document, its columns or its returned item is
// "rental_close_overlay_invalid".
ReturnOverlay readReturnOverlay(const Json& row, const CommandEnvelope& envelope);

// A close command row that readStoredCloseCommand verified, and the
// envelope it gave.
struct VerifiedCloseCommand {
    const Json& row;
    const CommandEnvelope& envelope;
};

// The overlays of one close, ordered by entity kind then entity id, after
// the close command itself is re-verified: "rental_close_overlay_command_missing"
// without exactly one command row, "rental_close_overlay_command_invalid"
// when it is no close of that operation and point. A command row read with
// the same columns as `verified` takes its envelope without a second
// verification.
std::vector<ReturnOverlay> loadReturnOverlays(SqliteDatabase& transaction, const std::string& deviceId,
                                              const std::string& operationId, const std::string& organizationId,
                                              const std::string& pointId,
                                              const VerifiedCloseCommand* verified = nullptr);

}  // namespace nurv
