/*
 * Walks one request body per key through pending, confirmed or refused, with app_meta rows as the
 * only state. A submit stores the sorted text, sends it, and deletes the row once the caller's
 * check accepts the answer. A refusal with a listed code leaves the pending row and copies the
 * body under the key plus ".rejected". A discard needs both rows to be equal before it moves the
 * body to an archive key. After other failures of the request the pending row stays, so the next
 * submit under that key must carry the same body.
 */
#include "partners/stores/partner_operation_store.h"

#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/database/main_database.h"
#include "core/json/loose_json.h"
#include "core/sqlite/sqlite_database.h"
#include "partners/client/partner_rentals_api_client.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <array>
#include <string_view>
#include <utility>

namespace nurv {

namespace {

// Keep the array size equal to the number of codes: a larger size would leave empty entries at the
// end, and an empty code would then count as a refusal.
constexpr std::array<std::string_view, 4> kPartnerOperationRejectionCodes{
    "partner_revision_conflict", "partner_requisites_required", "contract_identity_required", "contract_incomplete"};

// Reads through the caller's connection, so the read belongs to the transaction open on it. A
// value that is not a string counts as none.
std::optional<std::string> metaValueIn(SqliteDatabase& db, const std::string& key) {
    const Json value = db.queryValue("SELECT value FROM app_meta WHERE key = ?", {key});
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

}  // namespace

std::string partnerOperationKey(const PartnerRentalsApiClient& client, const std::string& partnerId,
                                const std::string& kind) {
    // Encoding an array keeps the parts apart: "a" and "bc" give another key than "ab" and "c",
    // which plain joining would not.
    const Json parts = Json::array({client.baseAddress(), client.actorId(), partnerId, kind});
    return "partner.online.v1." + sha256HexOfText(encodeJsonWithSortedKeys(parts));
}

bool isPartnerOperationRejectionCode(const std::string& code) {
    for (std::string_view known : kPartnerOperationRejectionCodes)
        if (code == known) return true;
    return false;
}

PartnerOperationStore::PartnerOperationStore(const PartnerRentalsApiClient& client, std::string partnerId)
    : client_(client), partnerId_(std::move(partnerId)) {}

std::optional<Json> PartnerOperationStore::readPendingPartnerOperation(const std::string& kind) const {
    const std::optional<std::string> stored =
        readAppMetaValue(client_.storage(), partnerOperationKey(client_, partnerId_, kind));
    if (!stored) return std::nullopt;
    // Parsing without exceptions turns broken text into a discarded value, so it is refused by the
    // same object check as other text that is not an object.
    return decodeServerJsonObject(Json::parse(*stored, nullptr, false));
}

void PartnerOperationStore::storePendingPartnerOperation(const std::string& key, const std::string& sortedBody) const {
    const std::shared_ptr<SqliteDatabase> db = client_.storage().open();
    db->transaction([&] {
        // Comparing and inserting in one transaction leaves no gap for another body. The
        // comparison is by text, which works because both sides have sorted keys; for an equal
        // body the insert below does nothing.
        const std::optional<std::string> stored = metaValueIn(*db, key);
        if (stored && *stored != sortedBody) throw StateError("Сначала проверь предыдущую сохранённую операцию.");
        db->execute("INSERT OR IGNORE INTO app_meta(key, value) VALUES(?, ?)", {key, sortedBody});
    });
}

QCoro::Task<Json> PartnerOperationStore::submitPartnerOperation(std::string kind, std::string method, std::string path,
                                                                Json body, Acceptance accept) const {
    // The login at the start is compared again before the send and after the answer. The task
    // reads this store and its client after the wait, so both must outlive it.
    const std::string scope = client_.partnerAccountKey();
    if (scope.empty()) throw StateError("Нужен вход в учётную запись.");
    const std::string key = partnerOperationKey(client_, partnerId_, kind);
    const std::string sortedBody = encodeJsonWithSortedKeys(body);
    // Stored before the request, so a lost answer or a closed program still leaves the body to
    // repeat.
    storePendingPartnerOperation(key, sortedBody);
    if (client_.partnerAccountKey() != scope) throw StateError("Учётная запись изменилась.");

    // The stored text goes on the wire: a repeat from a reopened dialog,
    // which reads the stored body back, sends the same bytes as the first.
    Json answer;
    std::optional<Json> sent = Json::parse(sortedBody);
    try {
        answer = co_await client_.send(std::move(method), std::move(path), std::move(sent));
    } catch (const ApiHttpError& error) {
        // A stated refusal of this very body, under the login that sent it.
        if (isPartnerOperationRejectionCode(partnerConflictCode(error)) && client_.partnerAccountKey() == scope)
            writeAppMetaValue(client_.storage(), key + ".rejected", sortedBody);
        throw;
    }
    if (client_.partnerAccountKey() != scope) throw StateError("Учётная запись изменилась.");
    // An empty `accept` confirms nothing: the body stays pending, as it does when the check fails.
    if (!accept || !accept(answer)) throw FormatError("Ответ сервера не подтверждает сохранённую операцию.");
    // Matching the value as well removes only the body that was sent.
    client_.storage().open()->execute("DELETE FROM app_meta WHERE key = ? AND value = ?", {key, sortedBody});
    co_return answer;
}

void PartnerOperationStore::archiveRejectedPartnerOperation(const std::string& key) const {
    const std::shared_ptr<SqliteDatabase> db = client_.storage().open();
    const std::string rejectedKey = key + ".rejected";
    db->transaction([&] {
        const std::optional<std::string> pending = metaValueIn(*db, key);
        const std::optional<std::string> rejected = metaValueIn(*db, rejectedKey);
        // The marker must hold the same text as the pending body; one left by an earlier,
        // different body proves nothing about this one.
        if (!pending || !rejected || *pending != *rejected)
            throw StateError("Нет подтверждённого отказа. Повтори проверку исходной операции.");
        const Json body = Json::parse(*pending, nullptr, false);
        // The operation id becomes part of the archive key, so a body without one is refused
        // before anything is written.
        const Json operationId = body.is_object() ? body.value("operation_id", Json()) : Json();
        if (!operationId.is_string() || operationId.get<std::string>().empty())
            throw StateError("Нет подтверждённого отказа. Повтори проверку исходной операции.");
        db->execute("INSERT OR IGNORE INTO app_meta(key, value) VALUES(?, ?)",
                    {key + ".archive." + operationId.get<std::string>(), *pending});
        // Both rows go in the same transaction that archives the body, which frees the key for a
        // new one.
        db->execute("DELETE FROM app_meta WHERE key IN (?, ?)", {key, rejectedKey});
    });
}

void PartnerOperationStore::discardRejectedPartnerOperation(const std::string& kind) const {
    archiveRejectedPartnerOperation(partnerOperationKey(client_, partnerId_, kind));
}

}  // namespace nurv
