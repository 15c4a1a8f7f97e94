/*
 * Keeps a partner's withdrawal request in the local database from before it is sent until the
 * server's answer echoes it, so that an interrupted attempt can be repeated with the same body.
 * submitWithdrawalRequest drives the path: it checks the login and the queue, stores the intent,
 * sends it, then either records a stated refusal or checks the answer and deletes the intent. The
 * three tables share one scope text, and the serialized body is compared as well before an intent
 * is deleted or archived. A refused intent stays in place until archiveRejectedWithdrawal moves it
 * away, which frees the scope for a different request.
 */
#include "partners/stores/partner_withdrawal_intents.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "partners/client/partner_rentals_api_client.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <utility>

namespace nurv {

namespace {

// The scope is the primary key, so a server, user and partner together can have one unconfirmed
// request at a time.
constexpr const char* kWithdrawalIntentsTable =
    "CREATE TABLE IF NOT EXISTS partner_withdrawal_intents (scope TEXT PRIMARY KEY, body TEXT NOT NULL)";
constexpr const char* kWithdrawalRejectionsTable =
    "CREATE TABLE IF NOT EXISTS partner_withdrawal_rejections (scope TEXT PRIMARY KEY, body TEXT NOT NULL, code TEXT "
    "NOT NULL)";
// Keyed by scope and body together, so one scope can collect many refused requests over time.
constexpr const char* kWithdrawalArchivesTable =
    "CREATE TABLE IF NOT EXISTS partner_withdrawal_archives (scope TEXT NOT NULL, body TEXT NOT NULL, code TEXT NOT "
    "NULL, archived_at TEXT NOT NULL, PRIMARY KEY(scope, body))";

bool isWithdrawalRejectionCode(const std::string& code) {
    return code == "partner_requisites_required" || code == "partner_agreement_required" ||
           code == "partner_withdrawal_unavailable";
}

// The answer must name a known state and repeat the operation id, partner and amount of the stored
// body. Amounts are compared as JSON values: a body with the text "500.00" is not confirmed by the
// number 500. The contains checks make an answer without an id or amount a plain false, where at()
// would throw.
bool confirmsWithdrawal(const Json& answer, const Json& body, const std::string& partnerId) {
    if (!answer.is_object()) return false;
    const Json state = answer.value("state", Json());
    const bool knownState = state == Json("pending") || state == Json("paid") || state == Json("rejected");
    return knownState && answer.contains("id") && answer.at("id") == body.value("operation_id", Json()) &&
           answer.value("partner_id", Json()) == Json(partnerId) && answer.contains("amount") &&
           answer.at("amount") == body.value("amount", Json());
}

}  // namespace

// The table is created on demand, so a first read on a fresh database gives none. Stored text that
// does not parse to an object raises FormatError instead of none, because none would tell the
// caller that nothing is pending.
std::optional<Json> PartnerWithdrawalIntentStore::readWithdrawalIntentBody(const std::string& scope) const {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    db->execute(kWithdrawalIntentsTable);
    const Json stored = db->queryValue("SELECT body FROM partner_withdrawal_intents WHERE scope = ?", {scope});
    if (!stored.is_string()) return std::nullopt;
    const Json body = Json::parse(stored.get<std::string>(), nullptr, false);
    if (!body.is_object()) throw FormatError("Некорректный ответ сервера");
    return body;
}

// The lookup and the insert share one transaction so that no other writer can add an intent
// between them. Bodies are compared by their dumped text: repeating the identical request finds
// its own row and writes nothing, while a request for another amount under the same scope throws
// and leaves the stored one untouched.
Json PartnerWithdrawalIntentStore::storeWithdrawalIntent(const std::string& scope, const Json& body) const {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    const std::string text = body.dump();
    db->transaction([&] {
        db->execute(kWithdrawalIntentsTable);
        const Json stored = db->queryValue("SELECT body FROM partner_withdrawal_intents WHERE scope = ?", {scope});
        if (stored.is_string()) {
            if (stored.get<std::string>() != text)
                throw StateError("Есть неподтверждённая заявка. Сначала повтори её отправку.");
            return;
        }
        db->execute("INSERT INTO partner_withdrawal_intents(scope, body) VALUES(?, ?)", {scope, text});
    });
    return body;
}

// Matching on the body as well as the scope means a different intent stored meanwhile survives.
// When no row matches, nothing is deleted and no error is raised.
void PartnerWithdrawalIntentStore::deleteWithdrawalIntent(const std::string& scope, const Json& body) const {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    db->execute(kWithdrawalIntentsTable);
    db->execute("DELETE FROM partner_withdrawal_intents WHERE scope = ? AND body = ?", {scope, body.dump()});
}

// A second refusal in the same scope replaces the first. The intent itself is left alone, since
// archiving needs to find both.
void PartnerWithdrawalIntentStore::recordWithdrawalRejection(const std::string& scope, const Json& body,
                                                             const std::string& code) const {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    db->execute(kWithdrawalRejectionsTable);
    db->execute("INSERT OR REPLACE INTO partner_withdrawal_rejections(scope, body, code) VALUES(?, ?, ?)",
                {scope, body.dump(), code});
}

// The checks, the archive insert and both deletions run in one transaction, so a refused request
// is not lost between leaving one table and reaching the other.
void PartnerWithdrawalIntentStore::archiveRejectedWithdrawal(const std::string& scope,
                                                             const std::string& archivedAt) const {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    db->transaction([&] {
        db->execute(kWithdrawalIntentsTable);
        db->execute(kWithdrawalRejectionsTable);
        const std::optional<Json> rejection =
            db->queryOne("SELECT body, code FROM partner_withdrawal_rejections WHERE scope = ?", {scope});
        if (!rejection) throw StateError("Нет подтверждённого отказа сервера. Повтори исходную заявку.");
        const std::string body = rejection->value("body", std::string());
        // The refusal must belong to the body now pending; a refusal of an earlier body must not
        // archive a newer request whose outcome is unknown.
        if (!db->queryOne("SELECT 1 FROM partner_withdrawal_intents WHERE scope = ? AND body = ?", {scope, body}))
            throw StateError("Заявка изменилась. Обнови список.");
        db->execute(kWithdrawalArchivesTable);
        // If this scope and body were archived before, the earlier row and its time are kept, and
        // the deletions below still run.
        db->execute(
            "INSERT OR IGNORE INTO partner_withdrawal_archives(scope, body, code, archived_at) "
            "VALUES(?, ?, ?, ?)",
            {scope, body, rejection->value("code", std::string()), archivedAt});
        db->execute("DELETE FROM partner_withdrawal_intents WHERE scope = ? AND body = ?", {scope, body});
        db->execute("DELETE FROM partner_withdrawal_rejections WHERE scope = ?", {scope});
    });
}

// Every intent is looked up by this exact text, so a change to its parts or their order would
// leave requests already stored out of reach.
std::string withdrawalIntentScope(const PartnerWithdrawalService& service) {
    return encodeJsonWithSortedKeys(
        Json::array({service.client->baseAddress(), service.client->actorId(), service.partnerId}));
}

std::optional<Json> readPendingWithdrawalIntent(const PartnerWithdrawalService& service) {
    return PartnerWithdrawalIntentStore(service.client->storage())
        .readWithdrawalIntentBody(withdrawalIntentScope(service));
}

// The service and body are taken by value because the coroutine is suspended during the send and
// must not depend on the caller's objects.
QCoro::Task<Json> submitWithdrawalRequest(PartnerWithdrawalService service, Json body) {
    const PartnerRentalsApiClient* client = service.client;
    const std::string loginScope = client->partnerAccountKey();
    const std::string scope = withdrawalIntentScope(service);
    if (loginScope.empty()) throw StateError("Нужен вход партнёра.");
    const PartnerWithdrawalIntentStore store(client->storage());
    // The available balance counts the desk's queued rentals: the request
    // waits for all of them (it belongs to no point).
    requireQueueDeliveredBeforeDirect(*client->storage().open(), std::string(), DirectRequestKind::record);
    // The intent is stored after the login and queue checks, so a failure there leaves nothing
    // pending, and before the send, so a lost answer still leaves a body to repeat.
    const Json stored = store.storeWithdrawalIntent(scope, body);
    if (client->partnerAccountKey() != loginScope) throw StateError("Учётная запись изменилась.");

    // The send consumes this copy; the stored body is needed afterwards to record a refusal,
    // compare the answer and delete the intent.
    std::optional<Json> sent = stored;
    Json answer;
    try {
        answer = co_await client->send("POST", "/api/partner-rentals/withdrawal-requests", std::move(sent));
    } catch (const ApiHttpError& error) {
        const std::string code = partnerConflictCode(error);
        // Other errors, such as a server failure, say nothing final about the request, so the
        // intent simply stays for a repeat. A refusal that arrives after the login changed is not
        // recorded either.
        if (isWithdrawalRejectionCode(code) && client->partnerAccountKey() == loginScope)
            store.recordWithdrawalRejection(scope, stored, code);
        throw;
    }
    // The login may have changed during the wait. Throwing here, or on an unconfirmed answer
    // below, happens before the deletion, so the intent stays pending.
    if (client->partnerAccountKey() != loginScope) throw StateError("Учётная запись изменилась.");
    if (!confirmsWithdrawal(answer, stored, service.partnerId))
        throw FormatError("Сервер не подтвердил исходную заявку.");
    store.deleteWithdrawalIntent(scope, stored);
    co_return answer;
}

// A null pointer is turned away first because rethrowing it is undefined. Any other exception, or
// a conflict with an unlisted code, ends as none. The codes here match those of
// isWithdrawalRejectionCode and need to change together with them.
std::optional<std::string> withdrawalRejectionMessage(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        const std::string code = partnerConflictCode(error);
        if (code == "partner_requisites_required")
            return "Сервер отклонил заявку: не заполнены реквизиты для выплаты. Попроси администратора заполнить их в "
                   "условиях партнёра.";
        if (code == "partner_agreement_required")
            return "Сервер отклонил заявку: договор о партнёрском прокате не подписан. Подпиши договор и отправь "
                   "заявку заново.";
        if (code == "partner_withdrawal_unavailable")
            return "Сервер отклонил заявку: сумма больше доступного остатка с учётом других заявок.";
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace nurv
