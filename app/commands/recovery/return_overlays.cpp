#include "commands/recovery/return_overlays.h"

#include "commands/database/pilot_return_feed.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/fields/pilot_problem.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_timestamps.h"

#include <array>
#include <exception>
#include <optional>

namespace nurv {

namespace {

constexpr std::array<const char*, 12> kOverlayDocumentMembers = {
    "format",    "organization_id", "device_id",         "operation_id",  "rental_id",     "entity_kind",
    "entity_id", "rental_item_id",  "expected_revision", "actual_end_at", "pending_state", "bike_id"};

// The row columns the document repeats.
constexpr std::array<const char*, 10> kOverlayRepeatedColumns = {
    "organization_id", "device_id", "operation_id",      "rental_id",      "entity_kind",
    "entity_id",       "bike_id",   "expected_revision", "rental_item_id", "actual_end_at"};

[[noreturn]] void overlayMismatch(const char* what) { throw FormatError(what); }

const std::string& overlayText(const Json& object, const char* member) {
    const Json* value = findMember(object, member);
    if (!value || !value->is_string()) overlayMismatch("overlay text missing");
    return value->get_ref<const std::string&>();
}

const Json& overlayItemOf(const Json& payload, const std::string& rentalItemId, const std::string& bikeId) {
    const Json* items = findMember(payload, "returned_items");
    if (items && items->is_array()) {
        for (const Json& item : *items) {
            const Json* itemId = findMember(item, "rental_item_id");
            const Json* bike = findMember(item, "bike_id");
            if (itemId && bike && *itemId == rentalItemId && *bike == bikeId) return item;
        }
    }
    overlayMismatch("overlay has no returned item");
}

// envelopeSha256 is commandEnvelopeSha256(envelope), worked out once for
// all overlays of the close.
ReturnOverlay readOverlayChecked(const Json& row, const CommandEnvelope& envelope, const std::string& envelopeSha256) {
    const std::string& text = overlayText(row, "payload_json");
    if (sha256HexOfText(text) != overlayText(row, "payload_sha256")) overlayMismatch("overlay digest");
    const Json document = decodeStoredCanonicalJsonObject(text);
    if (document.size() != kOverlayDocumentMembers.size()) overlayMismatch("overlay members");
    for (const char* member : kOverlayDocumentMembers)
        if (!findMember(document, member)) overlayMismatch("overlay members");
    if (encodePilotCanonicalJson(document) != text) overlayMismatch("overlay not canonical");
    if (overlayText(row, "organization_id") != envelope.organizationId() ||
        overlayText(row, "device_id") != envelope.deviceId() ||
        overlayText(row, "operation_id") != envelope.operationId() ||
        overlayText(row, "envelope_sha256") != envelopeSha256)
        overlayMismatch("overlay command identity");
    if (overlayText(document, "format") != kReturnOverlayFormat) overlayMismatch("overlay format");
    for (const char* column : kOverlayRepeatedColumns) {
        const Json* stored = findMember(row, column);
        if (!stored || stored->is_null() || *stored != document.at(column)) overlayMismatch("overlay column");
    }
    if (overlayText(document, "pending_state") != "return_pending") overlayMismatch("overlay state");
    const std::string& rentalItemId = overlayText(row, "rental_item_id");
    const std::string& bikeId = overlayText(row, "bike_id");
    const Json& item = overlayItemOf(envelope.payload(), rentalItemId, bikeId);
    const std::string& kind = overlayText(row, "entity_kind");
    const std::string& entityId = overlayText(row, "entity_id");
    ReturnOverlay overlay;
    if (kind == "rental_item" && entityId == rentalItemId) {
        overlay.subject = NurvV3RentalCloseReturnOverlayKind::rentalItem;
    } else if (kind == "bike" && entityId == bikeId) {
        overlay.subject = NurvV3RentalCloseReturnOverlayKind::bike;
    } else {
        overlayMismatch("overlay subject");
    }
    const Json& revision = row.at("expected_revision");
    if (!revision.is_number_integer()) overlayMismatch("overlay revision");
    if (overlay.subject == NurvV3RentalCloseReturnOverlayKind::rentalItem) {
        const Json* itemRevision = findMember(item, "expected_revision");
        if (!itemRevision || *itemRevision != revision) overlayMismatch("overlay item revision");
    }
    const Json* itemEnd = findMember(item, "actual_end_at");
    if (!itemEnd || *itemEnd != row.at("actual_end_at")) overlayMismatch("overlay end");
    static_cast<void>(readUtcTimestampField(row.at("actual_end_at"), "actual_end_at"));
    static_cast<void>(
        readUtcTimestampField(findMember(row, "created_at") ? row.at("created_at") : Json(), "created_at"));
    overlay.rentalItemId = rentalItemId;
    overlay.bikeId = bikeId;
    overlay.envelopeSha256 = overlayText(row, "envelope_sha256");
    return overlay;
}

ReturnOverlay readOverlay(const Json& row, const CommandEnvelope& envelope, const std::string& envelopeSha256) {
    try {
        return readOverlayChecked(row, envelope, envelopeSha256);
    } catch (const std::exception&) {
        raisePilotProblem("rental_close_overlay_invalid", "Return overlay failed immutable identity verification.");
    }
}

// Every column of `row` holds the same value in `known`.
bool sameColumns(const Json& row, const Json& known) {
    for (const auto& [column, value] : row.items()) {
        const Json* other = findMember(known, column);
        if (!other || *other != value) return false;
    }
    return true;
}

}  // namespace

ReturnOverlay readReturnOverlay(const Json& row, const CommandEnvelope& envelope) {
    return readOverlay(row, envelope, commandEnvelopeSha256(envelope));
}

std::vector<ReturnOverlay> loadReturnOverlays(SqliteDatabase& transaction, const std::string& deviceId,
                                              const std::string& operationId, const std::string& organizationId,
                                              const std::string& pointId, const VerifiedCloseCommand* verified) {
    const std::vector<Json> commands = transaction.query(
        "SELECT * FROM nurv_v3_commands WHERE operation_id = ? AND organization_id = ? AND device_id = ?",
        {operationId, organizationId, deviceId});
    if (commands.size() != 1)
        raisePilotProblem("rental_close_overlay_command_missing", "Return overlay has no exact local command.");
    // The verification reads the row alone: a row equal to one verified
    // already gives that envelope again.
    std::optional<CommandEnvelope> reread;
    const CommandEnvelope* envelope = nullptr;
    const bool known = verified && sameColumns(commands.front(), verified->row);
    if (known) {
        envelope = &verified->envelope;
    } else {
        reread = readStoredCloseCommand(commands.front());
        if (reread) envelope = &*reread;
    }
    if (!envelope || envelope->operationId() != operationId || envelope->pointId() != pointId)
        raisePilotProblem("rental_close_overlay_command_invalid", "Return overlay command identity is invalid.");
    // A verified row's text is the envelope's sorted-key form and its digest
    // that text's; the contract form of an envelope that form could write is
    // the same text, so the row's digest is commandEnvelopeSha256.
    const std::string envelopeSha256 =
        known ? verified->row.at("envelope_sha256").get<std::string>() : commandEnvelopeSha256(*envelope);
    std::vector<ReturnOverlay> overlays;
    transaction.forEachRow(
        "SELECT * FROM nurv_v3_rental_close_return_overlays WHERE organization_id = ? AND operation_id = ? "
        "ORDER BY entity_kind, entity_id",
        {organizationId, operationId}, [&overlays, envelope, &envelopeSha256](const Json& row) {
            overlays.push_back(readOverlay(row, *envelope, envelopeSha256));
        });
    return overlays;
}

}  // namespace nurv
