// Rentals and bookings at the stand-in: issue, change, close, partial close
// and return, reopen, the administrative and club-card corrections and the
// issue of a booking as a rental.

#include "core/base/text.h"
#include "standin_operation_support.h"

#include <set>

namespace nurv::standin {

namespace {

// The members of a rental that a change may carry.
Json rentalFieldsOf(const Json& payload) {
    return operationFields(
        payload, {"client_id", "tariff_type", "start_time", "planned_end_time", "club_card_applied", "total_amount",
                  "paid_amount", "paid_hours", "payment_method", "payment_status", "comment", "promotion",
                  "rental_contract", "deposit_status", "deposit_amount", "deposit_method", "annulment"});
}

StoredEntity requireRental(const OperationRun& run) {
    return requireLiveEntity(run.state, "rentals", operationText(run.payload, "rental_id"), "rental_not_found",
                             "Прокат не найден на сервере.");
}

bool isActiveRental(const StoredEntity& rental) {
    const std::string status = toLowerText(operationText(rental.payload, "status"));
    return status == "active" || status == "overdue";
}

StoredEntity requireActiveRental(const OperationRun& run, const std::string& staleCode) {
    const StoredEntity rental = requireRental(run);
    requireCurrentRevision(rental, run.payload, "expected_revision", staleCode);
    if (!isActiveRental(rental)) {
        throw StandinRefusal("rental_not_active", "Прокат уже закрыт на сервере: обновите данные.");
    }
    return rental;
}

// The items a change carries, merged into the stored ones; a bike of an item
// that stays in the rental is rented, of a finished item free again.
void writeRentalItems(OperationRun& run, const std::string& rentalId, const Json& items) {
    if (!items.is_array()) return;
    for (const Json& item : items) {
        std::string itemId = operationText(item, "item_id");
        if (itemId.empty()) itemId = operationText(item, "id");
        if (itemId.empty()) continue;
        Json row = item;
        row.erase("item_id");
        row["rental_id"] = rentalId;
        if (operationText(row, "status").empty() && !liveEntity(run.state, "rental_items", itemId))
            row["status"] = "active";
        const StoredEntity written = mergeEntity(run, "rental_items", itemId, row);
        const std::string bikeId = operationText(written.payload, "bike_id");
        setBikeStatus(run, bikeId, isFinishedStatus(operationText(written.payload, "status")) ? "available" : "rented");
    }
}

// Finishes the given items of a rental (all its open ones when `only` is
// empty) and frees their bikes. Gives how many stay open.
int finishRentalItems(OperationRun& run, const std::string& rentalId, const std::set<std::string>& only) {
    int open = 0;
    for (const StoredEntity& item : childrenOf(run.state, "rental_items", "rental_id", rentalId)) {
        if (isFinishedStatus(operationText(item.payload, "status"))) continue;
        if (!only.empty() && !only.contains(item.id)) {
            ++open;
            continue;
        }
        mergeEntity(run, "rental_items", item.id,
                    Json{{"status", "completed"}, {"returned_at", operationText(run.payload, "occurred_at")}});
        setBikeStatus(run, operationText(item.payload, "bike_id"), "available");
    }
    return open;
}

std::set<std::string> idSet(const Json& list) {
    std::set<std::string> ids;
    if (!list.is_array()) return ids;
    for (const Json& id : list) {
        const std::string text = id.is_string() ? trimText(id.get<std::string>()) : std::string();
        if (!text.empty()) ids.insert(text);
    }
    return ids;
}

Json rentalResult(const StoredEntity& rental) {
    return Json{{"rental_id", rental.id},
                {"rental_revision", rental.revision},
                {"status", rental.payload.value("status", Json())}};
}

// A new rental from an issue: the rental, its items (their bikes rented)
// and its cash lines.
StoredEntity createRental(OperationRun& run, const std::string& rentalId, const Json& extra = Json::object()) {
    const Json items = operationMember(run.payload, "items", Json::array());
    if (rentalId.empty() || !items.is_array() || items.empty()) {
        throw StandinRefusal("payload_validation_error", "Операция выдачи без проката или без позиций.");
    }
    if (liveEntity(run.state, "rentals", rentalId)) {
        throw StandinRefusal("operation_refused", "Прокат " + rentalId + " уже есть на сервере.");
    }
    requireNamedShiftOpen(run);
    Json rental = rentalFieldsOf(run.payload);
    for (const char* key : {"point_id", "employee_id", "shift_id"}) rental[key] = operationMember(run.payload, key);
    const Json deposit = operationMember(run.payload, "deposit");
    rental["status"] = "active";
    rental["actual_end_time"] = nullptr;
    rental["deposit_status"] = deposit.is_object() ? "held" : "none";
    rental["deposit_amount"] = deposit.is_object() ? operationMember(deposit, "amount", 0.0) : Json(0.0);
    rental["created_at"] = operationMember(run.payload, "occurred_at");
    // An issue that names no start (a booking's, outside a contract) starts
    // when it took place, as the sender's own row does.
    if (operationText(rental, "start_time").empty()) rental["start_time"] = operationMember(run.payload, "occurred_at");
    for (const auto& [key, value] : extra.items()) rental[key] = value;
    // One write of the rental per operation: the sender counts its revision
    // the same way.
    const StoredEntity written = mergeEntity(run, "rentals", rentalId, rental);
    writeRentalItems(run, rentalId, items);
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return written;
}

Json rentalCreate(OperationRun& run) {
    const StoredEntity rental = createRental(run, operationText(run.payload, "rental_id"));
    return Json{{"rental_id", rental.id}, {"rental_revision", rental.revision}};
}

Json rentalUpdate(OperationRun& run) {
    const StoredEntity stored = requireActiveRental(run, "rental_revision_conflict");
    requireNamedShiftOpen(run);
    writeRentalItems(run, stored.id, operationMember(run.payload, "items"));
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return rentalResult(mergeEntity(run, "rentals", stored.id, rentalFieldsOf(run.payload)));
}

Json rentalClose(OperationRun& run) {
    const StoredEntity stored = requireActiveRental(run, "rental_revision_conflict");
    requireNamedShiftOpen(run);
    writeRentalItems(run, stored.id, operationMember(run.payload, "items"));
    finishRentalItems(run, stored.id, {});
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    Json patch = rentalFieldsOf(run.payload);
    patch["status"] = "completed";
    patch["actual_end_time"] = operationMember(run.payload, "occurred_at");
    if (const Json resolution = operationMember(run.payload, "deposit_resolution"); resolution.is_object()) {
        patch["deposit_status"] = operationText(resolution, "action") == "return" ? "returned" : "forfeited";
        patch["deposit_resolved_at"] = operationMember(run.payload, "occurred_at");
    }
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

// The items named by `key` end; the rental ends with its last open item.
Json finishNamedItems(OperationRun& run, const StoredEntity& rental, const char* key) {
    const std::set<std::string> chosen = idSet(operationMember(run.payload, key));
    if (chosen.empty()) throw StandinRefusal("payload_validation_error", "Не выбраны позиции для возврата.");
    for (const std::string& id : chosen) {
        const std::optional<StoredEntity> item = liveEntity(run.state, "rental_items", id);
        if (!item || operationText(item->payload, "rental_id") != rental.id ||
            isFinishedStatus(operationText(item->payload, "status"))) {
            throw StandinRefusal("rental_partial_close_item_not_active",
                                 "Позиция уже возвращена или не из этого проката.");
        }
    }
    const int open = finishRentalItems(run, rental.id, chosen);
    Json patch = Json::object();
    if (open == 0) {
        patch["status"] = "completed";
        patch["actual_end_time"] = operationMember(run.payload, "occurred_at");
    }
    return patch;
}

Json rentalPartialClose(OperationRun& run) {
    const StoredEntity stored = requireActiveRental(run, "rental_partial_close_revision_conflict");
    requireNamedShiftOpen(run);
    Json patch = finishNamedItems(run, stored, "item_ids");
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

// A return of some items with money back: the refund is a cash expense of
// the shift.
// The refund's cash row under the id the desk gave its own row of it, so
// that the pulled row replaces that one instead of standing beside it; an
// operation id that is no UUID (no desk sends one) keeps a plain suffix.
std::string refundRowId(const OperationRun& run) {
    try {
        return derivedCashRowId(run, "partial_rental_return:refund");
    } catch (const StandinRefusal&) {
        return run.operationId + "-refund";
    }
}

Json partialRentalReturn(OperationRun& run) {
    const StoredEntity stored = requireActiveRental(run, "rental_revision_conflict");
    requireNamedShiftOpen(run);
    const double refund = operationAmount(run.payload, "refund_amount");
    if (refund > 0.0 && operationText(run.payload, "shift_id").empty() &&
        !openShiftOf(run.state, operationText(run.payload, "point_id"))) {
        throw StandinRefusal("active_shift_required", "Для возврата денег нужна открытая смена.");
    }
    Json patch = finishNamedItems(run, stored, "returned_item_ids");
    if (refund > 0.0) {
        const std::string at = operationText(run.payload, "occurred_at");
        Json line{{"id", refundRowId(run)},
                  {"type", "expense"},
                  {"category", "Возврат за прокат"},
                  {"amount", refund},
                  {"payment_method", operationMember(run.payload, "refund_method", "cash")},
                  {"entity_type", "rental_refund"},
                  {"entity_id", stored.id},
                  {"occurred_at", at},
                  {"comment", operationMember(run.payload, "audit_reason")}};
        writeCashLines(run, Json::array({line}));
        patch["paid_amount"] = std::max(0.0, operationAmount(stored.payload, "paid_amount") - refund);
        patch["refunded_amount"] = operationAmount(stored.payload, "refunded_amount") + refund;
    }
    if (const Json resolution = operationMember(run.payload, "deposit_resolution"); resolution.is_object()) {
        patch["deposit_status"] = operationText(resolution, "action") == "return" ? "returned" : "forfeited";
    }
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

Json rentalReopen(OperationRun& run) {
    const StoredEntity stored = requireRental(run);
    requireCurrentRevision(stored, run.payload, "expected_revision", "rental_revision_conflict");
    if (isActiveRental(stored)) throw StandinRefusal("rental_not_closed", "Прокат не закрыт: открывать нечего.");
    requireRole(run, {"admin", "super_admin"}, "rental_reopen_forbidden",
                "Вернуть закрытый прокат в работу может только администратор.");
    writeRentalItems(run, stored.id, operationMember(run.payload, "items"));
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return rentalResult(
        mergeEntity(run, "rentals", stored.id, Json{{"status", "active"}, {"actual_end_time", nullptr}}));
}

// A correction of a rental of any status by an administrator.
Json rentalAdminCorrection(OperationRun& run) {
    requireRole(run, {"admin", "super_admin"}, "rental_admin_correction_superadmin_required",
                "Исправлять прокат может только администратор.");
    const StoredEntity stored = requireRental(run);
    requireCurrentRevision(stored, run.payload, "expected_revision", "rental_admin_correction_stale_revision");
    const Json target = operationMember(run.payload, "rental", run.payload);
    writeRentalItems(run, stored.id, operationMember(target, "items", operationMember(run.payload, "items")));
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    Json patch = rentalFieldsOf(target);
    for (const char* key : {"status", "actual_end_time", "employee_id"}) {
        if (const Json* value = findMember(target, key); value != nullptr && target != run.payload) patch[key] = *value;
    }
    return rentalResult(mergeEntity(run, "rentals", stored.id, patch));
}

Json rentalClubCardCorrection(OperationRun& run) {
    const StoredEntity stored = requireRental(run);
    requireCurrentRevision(stored, run.payload, "expected_revision", "rental_revision_conflict");
    writeRentalItems(run, stored.id, operationMember(run.payload, "items"));
    writeCashLines(run, operationMember(run.payload, "cash_entries"));
    return rentalResult(mergeEntity(run, "rentals", stored.id, rentalFieldsOf(run.payload)));
}

// A booking issued as a rental: the rental as an issue makes it, the chosen
// booking items linked to it and the booking activated once none is left.
Json bookingActivate(OperationRun& run) {
    const StoredEntity booking = requireLiveEntity(run.state, "bookings", operationText(run.payload, "booking_id"),
                                                   "booking_not_found", "Бронь не найдена на сервере.");
    const std::string status = toLowerText(operationText(booking.payload, "status"));
    if (status != "reserved" && status != "confirmed" && status != "new" && status != "pending") {
        throw StandinRefusal("booking_not_activatable", "Бронь уже выдана или отменена.");
    }
    const std::string rentalId = operationText(run.payload, "rental_id");
    const StoredEntity rental = createRental(run, rentalId, Json{{"booking_id", booking.id}});
    const std::set<std::string> chosen = idSet(operationMember(run.payload, "selected_booking_item_ids"));
    bool left = false;
    for (const StoredEntity& item : childrenOf(run.state, "booking_items", "booking_id", booking.id)) {
        if (chosen.empty() || chosen.contains(item.id)) {
            mergeEntity(run, "booking_items", item.id, Json{{"status", "activated"}, {"rental_id", rentalId}});
        } else if (operationText(item.payload, "status") != "activated") {
            left = true;
        }
    }
    const StoredEntity written = mergeEntity(
        run, "bookings", booking.id, Json{{"status", left ? "reserved" : "activated"}, {"rental_id", rentalId}});
    return Json{{"rental_id", rental.id},
                {"rental_revision", rental.revision},
                {"booking_id", booking.id},
                {"booking_revision", written.revision}};
}

}  // namespace

const std::vector<OperationKindEntry>& rentalOperationKinds() {
    static const std::vector<OperationKindEntry> kinds = {
        {"rental_create", rentalCreate},
        {"rental_update", rentalUpdate},
        {"rental_close", rentalClose},
        {"rental_partial_close", rentalPartialClose},
        {"partial_rental_return", partialRentalReturn},
        {"rental_reopen", rentalReopen},
        {"rental_admin_correction", rentalAdminCorrection},
        {"rental_club_card_correction", rentalClubCardCorrection},
        {"rental_payment_method_correction", rentalClubCardCorrection},
        {"booking_activate", bookingActivate},
    };
    return kinds;
}

}  // namespace nurv::standin
