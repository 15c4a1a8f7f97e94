/*
 * Validates a blacklist change and stages it for the server. The input checks come first and throw
 * before the database is prepared; the checks of the cached row run inside the transaction that
 * also writes. That transaction rewrites the cached clients row one revision higher and stages a
 * command naming the revision it started from, and both carry the same reason and time.
 */
#include "clients/blacklist/client_blacklist_change.h"

#include "clients/records/client_phone_rules.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/store/business_operation_store.h"

#include <optional>

namespace nurv {

bool isAcceptableBlacklistReason(std::string_view reason) {
    // Counts code points after trimming, not bytes: "дом" has 3 and passes, though it takes 6
    // bytes in UTF-8.
    const std::size_t length = codePointCount(trimText(reason));
    return length >= kClientBlacklistReasonMinLength && length <= kClientBlacklistReasonMaxLength;
}

ClientBlacklistChangeResult stageClientBlacklistChange(BusinessOperationStore& store, bool blacklisted,
                                                       const ClientRecord& client, const std::string& pointId,
                                                       const std::string& reason) {
    const std::optional<std::string> clientId = clientEntityIdOf(&client);
    if (!clientId) throw StateError("Client does not have a new API entity id");
    const std::string point = trimText(pointId);
    if (point.empty()) throw StateError("Выберите точку для изменения чёрного списка.");
    // A reason is required for taking a client off the list as well as for putting one on.
    const std::string text = trimText(reason);
    if (codePointCount(text) < kClientBlacklistReasonMinLength)
        throw StateError("Причина для чёрного списка должна быть не короче 3 символов.");
    if (codePointCount(text) > kClientBlacklistReasonMaxLength)
        throw StateError("Причина для чёрного списка должна быть не длиннее 500 символов.");

    const std::string operationId = newBusinessOperationUuid();
    const std::string now = store.clock().now().toUtc().toIso8601();
    store.openPreparedDatabase();
    return store.entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        // The row is read inside the transaction, so the new revision follows the stored row and
        // not the client record the caller holds.
        const std::optional<CachedEntityRecord> row = store.entityCache().findCachedEntityById("clients", *clientId);
        if (!row || row->operation == "delete") throw StateError("Client is not available for blacklist change");
        if (row->revision < 1) throw StateError("Client revision is not available for blacklist change");
        // With a cached revision of 4 the row is written as 5, while the command sends
        // expected_revision 4.
        const std::int64_t revision = row->revision + 1;
        // Starting from the stored payload keeps the client's other fields; a payload that is not
        // an object is replaced by an empty one.
        Json payload = row->payload.is_object() ? row->payload : Json::object();
        payload["id"] = *clientId;
        payload["is_blacklisted"] = blacklisted;
        payload["blacklist_reason"] = text;
        payload["blacklist_updated_at"] = now;
        // Null overwrites a user id left by an earlier change.
        payload["blacklist_updated_by_user_id"] = nullptr;
        payload["local_state"] = "pending_blacklist_change";
        payload["revision"] = revision;

        Json command = Json::object();
        command["id"] = operationId;
        command["kind"] = "client_blacklist_change";
        command["contract_version"] = "client_blacklist_change.v1";
        command["client_id"] = *clientId;
        command["expected_revision"] = row->revision;
        command["point_id"] = point;
        command["blacklisted"] = blacklisted;
        command["reason"] = text;
        command["occurred_at"] = now;

        store.entityCache().upsertEntityCacheRow(tx, now, *clientId, "clients", payload, revision);
        // The same id is the command's own id and is returned to the caller, so the result can be
        // matched to the staged operation.
        store.stageBusinessOperation(tx, operationId, now, operationId, command, point);
        return ClientBlacklistChangeResult{operationId, *clientId, revision};
    });
}

std::string clientBlacklistChangeNotice(bool blacklisted) {
    return blacklisted ? "Клиент внесён в чёрный список локально; отправка на сервер ожидает синхронизации"
                       : "Клиент удалён из чёрного списка локально; отправка на сервер ожидает синхронизации";
}

}  // namespace nurv
