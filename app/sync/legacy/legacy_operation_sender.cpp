#include "sync/legacy/legacy_operation_sender.h"

#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/value_coercion.h"
#include "core/net/legacy_api_client.h"
#include "core/platform/data_protector.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/redaction.h"
#include "core/text/russian_phone.h"
#include "sync/legacy/legacy_operation_secrets.h"
#include "sync/outbox/outbox_time.h"
#include "sync/pull/failure_text.h"

#include <QString>

#include <exception>
#include <map>
#include <utility>

namespace nurv {

namespace {

std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

Json legacyOperationJson(const OutboxJournalEntry& operation) {
    Json payload;
    try {
        payload = Json::parse(operation.payload_json);
    } catch (const Json::exception&) {
        payload = Json();
    }
    return Json{{"operation_id", operation.id},
                {"type", operation.operation_type},
                {"table", operation.table_name},
                {"row_id", operation.row_id ? Json(*operation.row_id) : Json()},
                {"payload", std::move(payload)}};
}

}  // namespace

std::string legacySendMessage(int applied, int refused, int unconfirmed) {
    if (refused > 0) return "Часть операций отклонена";
    if (unconfirmed > 0 && applied == 0) return "Сервер не подтвердил операции, они будут отправлены снова";
    if (unconfirmed > 0) return "Сервер подтвердил не все операции, остальные будут отправлены снова";
    return "Синхронизация применена";
}

std::optional<std::string> validateLegacyOperation(const OutboxJournalEntry& operation) {
    if (normalizedKey(operation.operation_type) != "client.upsert" &&
        normalizedKey(operation.table_name) != "clients") {
        return std::nullopt;
    }
    Json payload;
    try {
        payload = Json::parse(operation.payload_json);
    } catch (const Json::exception&) {
        return std::string("Некорректные данные операции");
    }
    if (!payload.is_object()) return std::string("Некорректные данные клиента");
    std::string phone;
    if (payload.contains("phone_normalized") && !payload["phone_normalized"].is_null()) {
        phone = textOf(payload["phone_normalized"]);
    } else if (payload.contains("phone")) {
        phone = textOf(payload["phone"]);
    }
    if (!isValidRussianPhone(phone)) return std::string("Некорректный телефон клиента");
    return std::nullopt;
}

std::vector<OutboxJournalEntry> listPendingLegacyOperations(MainDatabase& database) {
    std::vector<OutboxJournalEntry> operations;
    for (const Json& row : database.open()->query(
             "SELECT * FROM outbox_operations WHERE status = ? ORDER BY created_at ASC, rowid ASC LIMIT ?",
             {"Pending", kLegacyOperationBatch})) {
        operations.push_back(readLegacyOperationRow(row));
    }
    return operations;
}

std::vector<OutboxJournalEntry> claimPendingLegacyOperations(MainDatabase& database) {
    SqliteDatabase& db = *database.open();
    std::vector<OutboxJournalEntry> claimed;
    db.transaction([&] {
        // Rows a send left claimed when it never finished go back first, as
        // sent: they may have reached the server.
        db.execute(
            "UPDATE outbox_operations SET status = 'Pending', attempt_count = attempt_count + 1 WHERE status = "
            "'Sending'");
        claimed = listPendingLegacyOperations(database);
        for (const OutboxJournalEntry& operation : claimed) {
            db.execute("UPDATE outbox_operations SET status = 'Sending' WHERE id = ? AND status = 'Pending'",
                       {operation.id});
        }
    });
    return claimed;
}

void releaseClaimedLegacyOperation(MainDatabase& database, const Clock& clock, const std::string& id) {
    database.open()->execute(
        "UPDATE outbox_operations SET status = 'Pending', updated_at = ?, attempt_count = attempt_count + 1, "
        "last_error = ? WHERE id = ? AND status = 'Sending'",
        {outboxTimeText(clock.now()), kLegacyResultMissingText, id});
}

void markLegacyOperationApplied(MainDatabase& database, const Clock& clock, const std::string& id,
                                const Json& response) {
    dropLegacyOperationSecrets(*database.open(), id);
    database.open()->execute(
        "UPDATE outbox_operations SET status = 'Applied', updated_at = ?, attempt_count = attempt_count + 1, "
        "last_error = NULL, server_response_json = ? WHERE id = ?",
        {outboxTimeText(clock.now()), response.dump(), id});
}

void markLegacyOperationFailed(MainDatabase& database, const Clock& clock, const std::string& id,
                               const std::string& text, bool final, const std::optional<Json>& response) {
    // A refused operation is never sent again: its secrets go with it.
    if (final) dropLegacyOperationSecrets(*database.open(), id);
    database.open()->execute(
        "UPDATE outbox_operations SET status = ?, updated_at = ?, attempt_count = attempt_count + 1, "
        "last_error = ?, server_response_json = COALESCE(?, server_response_json) WHERE id = ?",
        {final ? "Failed" : "Pending", outboxTimeText(clock.now()), text, response ? Json(response->dump()) : Json(),
         id});
}

LegacyOperationSender::LegacyOperationSender(MainDatabase& database, LegacyApiClient& api,
                                             DropPendingRentalGroup dropGroup, Clock& clock)
    : database_(database), api_(api), dropGroup_(std::move(dropGroup)), clock_(clock) {}

QCoro::Task<LegacySyncResult> LegacyOperationSender::sendLegacyOperations(std::string deviceId) {
    auto start = [this, deviceId]() { return send(deviceId); };
    co_return co_await inFlight_.run(start);
}

QCoro::Task<LegacySyncResult> LegacyOperationSender::send(std::string deviceId) {
    if (trimText(api_.config().apiKey()).empty()) {
        co_return LegacySyncResult{0, 0, "API-ключ не задан, очередь остается локально", false};
    }
    const std::vector<OutboxJournalEntry> pending = claimPendingLegacyOperations(database_);
    if (pending.empty()) co_return LegacySyncResult{0, 0, "Очередь пуста", false};

    LegacySyncResult result;
    std::vector<OutboxJournalEntry> batch;
    for (const OutboxJournalEntry& operation : pending) {
        if (const std::optional<std::string> refusal = validateLegacyOperation(operation)) {
            markLegacyOperationFailed(database_, clock_, operation.id, *refusal, true, std::nullopt);
            ++result.failed;
        } else {
            batch.push_back(operation);
        }
    }
    if (batch.empty()) co_return LegacySyncResult{0, result.failed, "Очередь отклонена локальной проверкой", false};

    Json wire = Json::array();
    std::vector<OutboxJournalEntry> sent;
    for (const OutboxJournalEntry& operation : batch) {
        Json entry = legacyOperationJson(operation);
        if (hasLegacyOperationSecrets(*database_.open(), operation.id) &&
            !joinLegacyOperationSecrets(*database_.open(), protector(), operation.id, entry["payload"])) {
            markLegacyOperationFailed(database_, clock_, operation.id, kLegacySecretUnreadableText, true, std::nullopt);
            ++result.failed;
            continue;
        }
        wire.push_back(std::move(entry));
        sent.push_back(operation);
    }
    batch = std::move(sent);
    if (batch.empty()) co_return LegacySyncResult{0, result.failed, "Очередь отклонена локальной проверкой", false};
    Json answer;
    std::exception_ptr failure;
    try {
        answer = co_await api_.pushLegacyOperations(deviceId, std::move(wire));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // what-for-code: the operation row's last error, redacted
        const std::string text = redactSecretText(failureText(failure));
        for (const OutboxJournalEntry& operation : batch) {
            markLegacyOperationFailed(database_, clock_, operation.id, text, false, std::nullopt);
        }
        co_return LegacySyncResult{0, result.failed, text, false};
    }

    // Only an operation of this batch takes a result, and only its first.
    std::map<std::string, const OutboxJournalEntry*> byId;
    for (const OutboxJournalEntry& operation : batch) byId[operation.id] = &operation;
    const Json results = answer.contains("results") ? answer["results"] : Json();
    if (results.is_array()) {
        for (const Json& entry : results) {
            if (!entry.is_object() || !entry.contains("operation_id")) continue;
            const std::string id = textOf(entry["operation_id"]);
            const auto found = byId.find(id);
            if (found == byId.end()) continue;
            const OutboxJournalEntry& operation = *found->second;
            byId.erase(found);
            if (entry.contains("status") && entry["status"] == "ok") {
                markLegacyOperationApplied(database_, clock_, id, entry);
                ++result.applied;
                result.changed = true;
                continue;
            }
            const std::string error = trimText(entry.contains("error") ? textOf(entry["error"]) : std::string());
            std::string text = error;
            if (error == kInventoryBusyError) text = kInventoryBusyText;
            if (error.empty()) text = kServerRejectedOperationText;
            markLegacyOperationFailed(database_, clock_, id, text, true, entry);
            if (error == kInventoryBusyError) {
                result.changed = true;
                dropRejectedPendingRentalGroup(operation);
            }
            ++result.failed;
        }
    }
    // An operation the answer left out is sent again, as sent: its later
    // edits go as operations of their own.
    for (const auto& [id, operation] : byId) releaseClaimedLegacyOperation(database_, clock_, id);
    result.message = legacySendMessage(result.applied, result.failed, static_cast<int>(byId.size()));
    co_return result;
}

DataProtector& LegacyOperationSender::protector() {
    if (!protector_) protector_ = systemDataProtector();
    return *protector_;
}

void LegacyOperationSender::dropRejectedPendingRentalGroup(const OutboxJournalEntry& operation) {
    if (normalizedKey(operation.operation_type) != "rental.create" || !dropGroup_) return;
    Json payload;
    try {
        payload = Json::parse(operation.payload_json);
    } catch (const Json::exception&) {
        return;
    }
    if (!payload.is_object()) return;
    const std::string groupId = trimText(payload.contains("group_id") ? textOf(payload["group_id"]) : std::string());
    const std::int64_t bikeId =
        payload.contains("inventory_id") ? tryCoerceToInteger(payload["inventory_id"]).value_or(0) : 0;
    dropGroup_(groupId, bikeId);
}

}  // namespace nurv
