/*
 * Derives the columns that cached entity rows are sorted and filtered by, working from the JSON
 * payload and falling back to the row's own times. Entity types are first brought to their
 * canonical name, and the type then picks which payload members are tried and in what order. The
 * timeline projection normalizes the status before it derives the lifecycle, since that rests on
 * the status word when no close time settles it. Nothing here touches the database or keeps state
 * between calls.
 */
#include "cache/store/entity_row_projection.h"

#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/words/entity_types.h"
#include "core/words/record_status_words.h"
#include "core/words/status_word_sets.h"

#include <vector>

namespace nurv {

namespace {

// Stands in when no candidate gives a date; as text it sorts before later dates of the same form,
// so undated cash rows count as the oldest.
constexpr const char* kNoBusinessDate = "0001-01-01";

// A JSON null counts as absent, like a missing member.
const Json* entityRowProjectionPresentMember(const Json& payload, std::string_view key) {
    const Json* member = findMember(payload, key);
    return member != nullptr && !member->is_null() ? member : nullptr;
}

std::optional<Json> optionalText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return Json(*text);
}

bool isLedgerEntityType(std::string_view type) {
    return type == "business_operations" || type == "financial_transactions" || type == "financial_postings";
}

// A missing or null member gives nothing, which lets a caller go on to another key.
std::optional<std::string> ledgerParentText(const Json& object, std::string_view key) {
    std::optional<std::string> text = firstNonEmptyTrimmedOrNull({entityRowProjectionPresentMember(object, key)});
    if (text) *text = toLowerText(*text);
    return text;
}

// A business operation row keeps its command in "payload_json" (an object or
// its JSON text) when it has one, else in its own members.
std::optional<std::string> businessOperationParent(const Json& payload) {
    // Stays null, and so leaves the payload itself in charge, when payload_json is missing, blank
    // text, or neither text nor object. Text that does not decode to an object ends the search
    // with no parent, even if the payload has a rental_id of its own.
    Json embedded;
    if (const Json* command = entityRowProjectionPresentMember(payload, "payload_json")) {
        if (command->is_object()) {
            embedded = *command;
        } else if (command->is_string() && !isBlank(command->get_ref<const std::string&>())) {
            std::optional<Json> decoded = tryParseJson(command->get_ref<const std::string&>());
            if (!decoded || !decoded->is_object()) return std::nullopt;
            embedded = std::move(*decoded);
        }
    }
    const Json& command = embedded.is_object() ? embedded : payload;
    if (std::optional<std::string> rental = ledgerParentText(command, "rental_id")) return rental;
    return ledgerParentText(command, "repair_id");
}

std::optional<std::string> ledgerParent(std::string_view type, const Json& payload) {
    if (type == "business_operations") return businessOperationParent(payload);
    if (type == "financial_postings") return ledgerParentText(payload, "transaction_id");
    // Read through the same helper for its lower-casing, so "Financial_Correction_Reversal"
    // matches too; a missing kind compares unequal and takes source_id.
    const std::optional<std::string> kind = ledgerParentText(payload, "command_kind");
    return ledgerParentText(payload, kind == "financial_correction_reversal" ? "reversal_of" : "source_id");
}

}  // namespace

CashRowBusinessKey cashRowBusinessKey(const std::optional<std::string>& cachedAt,
                                      const std::optional<std::string>& changedAt, std::string_view entityType,
                                      const Json& payload) {
    const std::string type = canonicalEntityType(entityType);
    CashRowBusinessKey key;
    if (type != "cash_operations" && type != "cash_shifts") return key;
    const bool isOperation = type == "cash_operations";

    // These locals hold the Json that the candidate list points to, so they must live until the
    // loop below is done.
    const std::optional<Json> changed = optionalText(changedAt);
    const std::optional<Json> cached = optionalText(cachedAt);
    const std::vector<const Json*> candidates = {
        entityRowProjectionPresentMember(payload, "date"),
        entityRowProjectionPresentMember(payload, isOperation ? "occurred_at" : "opened_at"),
        entityRowProjectionPresentMember(payload, "created_at"),
        entityRowProjectionPresentMember(payload, "updated_at"),
        changed ? &*changed : nullptr,
        cached ? &*cached : nullptr,
    };
    for (const Json* candidate : candidates) {
        if (candidate == nullptr) continue;
        // A candidate that is present but gives no date is passed over, and the next one is tried.
        if (auto date = businessDateTextOrNull(*candidate)) {
            key.business_date = std::move(date);
            break;
        }
    }
    if (!key.business_date) key.business_date = kNoBusinessDate;

    const Json* shift = isOperation ? entityRowProjectionPresentMember(payload, "shift_id")
                                    : entityRowProjectionPresentMember(payload, "id");
    // A shift row is its own cash shift, so its id comes first and shift_id is the fallback; an
    // operation has shift_id alone.
    if (!isOperation && shift == nullptr) shift = entityRowProjectionPresentMember(payload, "shift_id");
    if (shift != nullptr) {
        std::string text = trimText(jsonTextForm(*shift));
        if (!text.empty()) key.cash_shift_id = std::move(text);
    }
    key.cache_projection_version = kCashProjectionVersion;
    return key;
}

// With reopened_at 2024-05-02T10:00:00Z, a closed_at of 2024-05-01T18:00:00Z is passed over and an
// issued_at of 2024-05-03T09:00:00Z is returned. The order of the keys decides, not the latest
// time.
std::optional<std::string> lastEffectiveCloseTime(const Json& payload, std::initializer_list<std::string_view> keys) {
    std::optional<Instant> reopenedAt;
    if (const Json* reopened = entityRowProjectionPresentMember(payload, "reopened_at")) {
        reopenedAt = Instant::parseIso8601(trimText(jsonTextForm(*reopened)));
    }
    for (std::string_view name : keys) {
        const Json* value = entityRowProjectionPresentMember(payload, name);
        if (value == nullptr) continue;
        std::string text = trimText(jsonTextForm(*value));
        if (text.empty()) continue;
        if (!reopenedAt) return text;
        const std::optional<Instant> closedAt = Instant::parseIso8601(text);
        // A close time equal to the reopening counts as part of the earlier closing. One that does
        // not parse cannot be compared, so it is taken as effective.
        if (!closedAt || *closedAt > *reopenedAt) return text;
    }
    return std::nullopt;
}

std::string lifecycleKeyOf(std::string_view canonicalType, const Json& payload, std::string_view statusKey) {
    if (canonicalType == "cash_shifts") {
        // Here a non-blank closed_at is enough by itself; reopened_at is not consulted as it is
        // for rentals and repairs.
        const Json* closed = entityRowProjectionPresentMember(payload, "closed_at");
        if (closed != nullptr && !isBlank(jsonTextForm(*closed))) return "terminal";
        return isStatusWordIn(closedShiftStatuses, statusKey) ? "terminal" : "open";
    }
    if (canonicalType == "rentals") {
        // An annulled rental runs no more, whatever its status word says.
        const Json* annulment = entityRowProjectionPresentMember(payload, "annulment");
        if (annulment != nullptr && isAnnulmentInEffect(*annulment)) return "terminal";
        // An effective close time overrides the status word, so a rental with an issued_at is
        // terminal even while its status still reads as open. When the close times all precede the
        // reopening, the status word decides.
        if (lastEffectiveCloseTime(payload, {"closed_at", "issued_at", "completed_at", "actual_end_time"})) {
            return "terminal";
        }
        return isStatusWordIn(finishedRentalStatuses, statusKey) ? "terminal" : "open";
    }
    if (canonicalType == "repairs") {
        if (lastEffectiveCloseTime(payload, {"closed_at", "issued_at", "completed_at"})) return "terminal";
        return isStatusWordIn(closedRepairStatuses, statusKey) ? "terminal" : "open";
    }
    // Other types have no lifecycle and get an empty key.
    return {};
}

int timelineProjectionVersionOf(std::string_view entityType) {
    return isLedgerEntityType(canonicalEntityType(entityType)) ? kLedgerTimelineProjectionVersion
                                                               : kTimelineProjectionVersion;
}

EntityTimelineProjection businessTimestampCandidates(const std::optional<std::string>& cachedAt,
                                                     const std::optional<std::string>& changedAt,
                                                     std::string_view entityType, const Json& payload) {
    const std::string type = canonicalEntityType(entityType);
    std::vector<std::string_view> keys;
    // The order is the priority: the first non-blank member becomes the sort time. A shift opened
    // at 09:00 and closed at 18:00 sorts at 18:00, one not yet closed at 09:00.
    if (type == "cash_operations") {
        keys = {"occurred_at", "created_at", "date", "updated_at"};
    } else if (type == "cash_shifts") {
        keys = {"closed_at", "opened_at", "date", "updated_at", "created_at"};
    } else if (type == "rentals") {
        keys = {"actual_end_time", "planned_end_time", "start_time", "created_at", "updated_at"};
    } else if (type == "repairs") {
        keys = {"updated_at", "closed_at", "issued_at", "completed_at", "created_at"};
    } else if (type == "rental_items") {
        keys = {"actual_end_time", "updated_at", "created_at"};
    } else {
        keys = {"updated_at", "created_at"};
    }

    EntityTimelineProjection projection;
    for (std::string_view name : keys) {
        if (const Json* value = entityRowProjectionPresentMember(payload, name)) {
            std::string text = trimText(jsonTextForm(*value));
            if (!text.empty()) {
                projection.timeline_at = std::move(text);
                break;
            }
        }
    }
    if (!projection.timeline_at) {
        for (const std::optional<std::string>* time : {&changedAt, &cachedAt}) {
            if (!*time) continue;
            std::string text = trimText(**time);
            if (!text.empty()) {
                projection.timeline_at = std::move(text);
                break;
            }
        }
    }
    // Reached when both row times are missing or blank, so timeline_at ends up as the cached time
    // exactly as given.
    if (!projection.timeline_at) projection.timeline_at = cachedAt;

    std::string_view parentKey;
    if (type == "cash_operations") {
        parentKey = "entity_id";
    } else if (type == "rental_items") {
        parentKey = "rental_id";
    } else if (type == "repair_services" || type == "repair_parts") {
        parentKey = "repair_id";
    } else if (type == "booking_items") {
        parentKey = "booking_id";
    }
    if (!parentKey.empty())
        projection.parent_id = firstNonEmptyTrimmedOrNull({entityRowProjectionPresentMember(payload, parentKey)});
    // Ledger types have no key in the chain above, as their parent depends on the content of the
    // row and not on the type alone.
    if (isLedgerEntityType(type)) projection.parent_id = ledgerParent(type, payload);
    projection.timeline_projection_version = timelineProjectionVersionOf(type);

    if (const Json* status = entityRowProjectionPresentMember(payload, "status"))
        projection.status_key = normalizedKey(jsonTextForm(*status));
    // Must follow status_key, which it reads in normalized form.
    projection.lifecycle_key = lifecycleKeyOf(type, payload, projection.status_key);
    return projection;
}

}  // namespace nurv
