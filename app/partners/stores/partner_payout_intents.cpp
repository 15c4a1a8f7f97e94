/*
 * Carries a partner payout from a stored intent to a stored receipt, so that a repeat after a lost
 * answer sends the same operation again instead of a second payout. The intent row is written
 * before the request, and a null receipt_json marks it as unconfirmed. A matching receipt fills
 * that column, a definite rejection deletes the row, and an unclear outcome leaves it for a repeat
 * with the same body. While an unconfirmed row exists, the same actor cannot start another payout
 * to that partner.
 */
#include "partners/stores/partner_payout_intents.h"

#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_error.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/stores/partner_payout_cash_row.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "sync/outbox/queued_before_direct.h"

#include <map>
#include <regex>
#include <utility>

namespace nurv {

namespace {

// operation_id alone is the primary key, so an id used by one actor or partner cannot be stored
// again for another.
constexpr const char* kPayoutIntentsTable =
    "CREATE TABLE IF NOT EXISTS next_partner_payout_intents ("
    "operation_id TEXT PRIMARY KEY, actor_id TEXT NOT NULL, partner_id TEXT NOT NULL, body_json TEXT NOT NULL, "
    "receipt_json TEXT, occurred_at TEXT NOT NULL)";

// The store's methods open the database through here, so the table exists before their first
// statement.
std::shared_ptr<SqliteDatabase> payoutIntentsDatabase(MainDatabase& database) {
    std::shared_ptr<SqliteDatabase> db = database.open();
    db->execute(kPayoutIntentsTable);
    return db;
}

// Nothing is trimmed: a text of spaces passes as present.
std::string requiredPayoutText(const Json& body, const char* key) {
    const Json value = body.value(key, Json());
    if (!value.is_string() || value.get<std::string>().empty())
        throw FormatError(std::string("Отсутствует поле ") + key);
    return value.get<std::string>();
}

// Ids may come as numbers: 17 becomes "17", while null or a missing key becomes "" and fails the
// receipt check.
std::string payoutAnswerText(const Json& answer, const char* key) {
    const Json value = answer.value(key, Json());
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// The amount must equal the sent value as JSON, so for "100.00" neither "100.0" nor the number 100
// confirms it. The contains() test keeps a receipt without an amount from passing as null equal to
// null.
bool isPayoutReceipt(const Json& answer, const std::string& partnerId, const Json& body) {
    if (!answer.is_object()) return false;
    return answer.value("state", Json()) == Json("applied") && answer.value("partner_id", Json()) == Json(partnerId) &&
           answer.contains("amount") && answer.at("amount") == body.value("amount", Json()) &&
           !payoutAnswerText(answer, "cash_operation_id").empty() && !payoutAnswerText(answer, "id").empty();
}

// A code listed here does more than pick a text: with status 409 it turns an unclear answer into a
// rejection, and submitPartnerPayout then deletes the stored intent. Add only codes that mean the
// payout was not made.
const std::map<std::string, std::string>& payoutRejectionTexts() {
    static const std::map<std::string, std::string> texts{
        {"partner_payout_exceeds_outstanding",
         "Сумма больше остатка к выплате партнёру. Укажи сумму не больше сальдо."},
        {"partner_payout_reserved",
         "Часть остатка ждёт по заявкам партнёра на выплату. Сначала выплати или отклони эти заявки."},
        {"partner_settlement_unreconciled",
         "Есть прокаты партнёра, деньги по которым требуют сверки. Сначала сверка, потом выплата."},
        {"partner_withdrawal_mismatch", "Заявка партнёра уже обработана или её сумма другая. Обнови список заявок."},
        {"partner_payout_shift_required", "Для выплаты нужна открытая смена на этой точке."},
        {"partner_payout_stale",
         "Эта выплата датирована больше чем двое суток назад и не проведена. Проверь историю выплат партнёра и, если "
         "денег не было, оформи выплату заново сегодняшней датой."},
        {"partner_payout_cancelled", "Эта выплата отменена суперадминистратором и больше не повторяется."},
    };
    return texts;
}

}  // namespace

PartnerPayoutIntent readPayoutIntentRow(const Json& row) {
    PartnerPayoutIntent intent;
    intent.operation_id = row.value("operation_id", std::string());
    intent.actor_id = row.value("actor_id", std::string());
    intent.body = decodeServerJsonObject(Json::parse(row.value("body_json", std::string()), nullptr, false));
    const Json receipt = row.value("receipt_json", Json());
    // A NULL column leaves `receipt` unset, which the submit reads as not yet confirmed.
    if (receipt.is_string())
        intent.receipt = decodeServerJsonObject(Json::parse(receipt.get<std::string>(), nullptr, false));
    return intent;
}

std::vector<PartnerPayoutIntent> PartnerPayoutIntentStore::listUnconfirmedPayoutIntents(
    const std::string& actorId, const std::string& partnerId) const {
    const std::shared_ptr<SqliteDatabase> db = payoutIntentsDatabase(database_);
    std::vector<PartnerPayoutIntent> intents;
    for (const Json& row : db->query("SELECT * FROM next_partner_payout_intents WHERE actor_id = ? AND partner_id = ? "
                                     "AND receipt_json IS NULL ORDER BY occurred_at DESC",
                                     {actorId, partnerId})) {
        intents.push_back(readPayoutIntentRow(row));
    }
    return intents;
}

// Returns the intent to send, either new or found stored under the same operation id. A found one
// may already carry a receipt.
PartnerPayoutIntent PartnerPayoutIntentStore::storePayoutIntent(const std::string& actorId, const Json& body,
                                                                const std::string& partnerId) const {
    // Exactly two decimals are required: "100.00" passes, "100" and "100.5" do not.
    static const std::regex money("^-?\\d+\\.\\d{2}$");
    const std::string operationId = requiredPayoutText(body, "operation_id");
    requiredPayoutText(body, "point_id");
    const Json amount = body.value("amount", Json());
    if (!amount.is_string() || !std::regex_match(amount.get<std::string>(), money))
        throw FormatError("Некорректная денежная сумма сервера");
    const std::string sortedBody = encodeJsonWithSortedKeys(body);
    const std::shared_ptr<SqliteDatabase> db = payoutIntentsDatabase(database_);
    return db->transaction([&] {
        const std::optional<Json> stored =
            db->queryOne("SELECT * FROM next_partner_payout_intents WHERE operation_id = ?", {operationId});
        if (stored) {
            // A repeat must match in actor, partner and sorted body text. The same operation id
            // with other terms is refused, since the first request may already have reached the
            // server.
            if (stored->value("actor_id", std::string()) == actorId &&
                stored->value("partner_id", std::string()) == partnerId &&
                stored->value("body_json", std::string()) == sortedBody) {
                return readPayoutIntentRow(*stored);
            }
            throw StateError("Сохранённая выплата имеет другие условия. Повтор разрешён только без изменения заявки.");
        }
        // This comes after the lookup by operation id; in the other order a repeat of an
        // unconfirmed payout would be blocked by its own row.
        if (db->queryOne("SELECT 1 FROM next_partner_payout_intents WHERE actor_id = ? AND partner_id = ? AND "
                         "receipt_json IS NULL LIMIT 1",
                         {actorId, partnerId})) {
            throw StateError("Сначала проверь ранее отправленную выплату партнёру.");
        }
        const std::string occurredAt = requiredPayoutText(body, "occurred_at");
        db->execute(
            "INSERT INTO next_partner_payout_intents(operation_id, actor_id, partner_id, body_json, occurred_at) "
            "VALUES(?, ?, ?, ?, ?)",
            {operationId, actorId, partnerId, sortedBody, occurredAt});
        PartnerPayoutIntent intent;
        intent.operation_id = operationId;
        intent.actor_id = actorId;
        // The body is read back from the stored text, so encoding it again gives the body_json
        // that the later update and delete match on.
        intent.body = Json::parse(sortedBody);
        return intent;
    });
}

void PartnerPayoutIntentStore::storePayoutReceipt(const PartnerPayoutIntent& intent, const Json& receipt) const {
    // The row must still hold this actor and body; if none matches, the update changes nothing and
    // raises no error.
    payoutIntentsDatabase(database_)->execute(
        "UPDATE next_partner_payout_intents SET receipt_json = ? WHERE operation_id = ? AND actor_id = ? AND "
        "body_json = ?",
        {encodeJsonWithSortedKeys(receipt), intent.operation_id, intent.actor_id,
         encodeJsonWithSortedKeys(intent.body)});
}

void PartnerPayoutIntentStore::deleteUnconfirmedPayoutIntent(const PartnerPayoutIntent& intent) const {
    // The receipt condition keeps a payout that was confirmed in the meantime from being deleted.
    payoutIntentsDatabase(database_)->execute(
        "DELETE FROM next_partner_payout_intents WHERE operation_id = ? AND actor_id = ? AND body_json = ? AND "
        "receipt_json IS NULL",
        {intent.operation_id, intent.actor_id, encodeJsonWithSortedKeys(intent.body)});
}

// None means the answer does not prove that the payout was refused, and the caller keeps the
// intent. Status 500 gives none, as does 409 with an unlisted code; 409 with
// "partner_payout_reserved" gives its text, and 422 with an unlisted code gives the general one.
std::optional<PartnerPayoutRejection> payoutRejectionFor(int status, const std::string& body) {
    if (status != 403 && status != 404 && status != 409 && status != 422) return std::nullopt;
    const std::string code = partnerDetailCode(body);
    // These two codes leave the outcome open under any of the four statuses, so they are tested
    // before the texts chosen by status.
    if (code == "partner_payout_identity_reuse" || code == "partner_payout_projection_invalid") return std::nullopt;
    const auto& texts = payoutRejectionTexts();
    const auto known = texts.find(code);
    if (status == 409 && known == texts.end()) return std::nullopt;
    if (known != texts.end()) return PartnerPayoutRejection(known->second);
    if (status == 403) return PartnerPayoutRejection("Нет прав на выплату партнёру.");
    if (status == 404) return PartnerPayoutRejection("Точка или партнёр не найдены на сервере.");
    return PartnerPayoutRejection("Сервер не принял данные выплаты. Проверь сумму, время и основание.");
}

// The client is used again after the wait, so it must live until the task ends. The partner id and
// body are taken by value and stay valid across the suspension.
QCoro::Task<Json> submitPartnerPayout(const PartnerRentalsApiClient* client, std::string partnerId, Json body) {
    const std::string actor = client->actorId();
    if (actor.empty()) throw StateError("Нужен вход супер администратора.");
    const std::string path = "/api/partner-rentals/partners/" + partnerPathSegment(partnerId) + "/payouts";
    const PartnerPayoutIntentStore store(client->storage());
    // The payout lands in the shift the server holds open: it waits for the
    // desk's queued shift close, sales and expenses of its point.
    requireQueueDeliveredBeforeDirect(*client->storage().open(), jsonTextForm(body.value("point_id", Json())),
                                      DirectRequestKind::cash);
    PartnerPayoutIntent intent;
    try {
        intent = store.storePayoutIntent(actor, body, partnerId);
    } catch (const SqliteError&) {
        // Thrown before any request, so the server has not seen this attempt. The store's
        // StateError and FormatError pass through unchanged.
        throw PartnerPayoutNotStored();
    }
    if (client->actorId() != actor) throw StateError("Учётная запись изменилась.");
    // A payout confirmed earlier is answered from its stored receipt, with no second request.
    if (intent.receipt) co_return *intent.receipt;

    // A copy is sent because the intent's body is needed again for the receipt check and the row
    // updates.
    std::optional<Json> sent = intent.body;
    std::optional<PartnerPayoutRejection> rejection;
    Json answer;
    try {
        answer = co_await client->send("POST", path, std::move(sent));
    } catch (const ApiHttpError& error) {
        rejection = payoutRejectionFor(error.status(), error.body());
        // With no clear verdict the error passes on and the intent stays, so the same body can be
        // submitted again.
        if (!rejection) throw;
    }
    if (rejection) {
        // The row must go before the error is raised; left behind, it would block a corrected
        // payout to this partner.
        store.deleteUnconfirmedPayoutIntent(intent);
        throw *rejection;
    }
    // The answer is dropped but the intent stays unconfirmed under the first actor, who can repeat
    // it after signing in again.
    if (client->actorId() != actor) throw StateError("Учётная запись изменилась.");
    // An answer that does not match also keeps the intent, since the money may have been paid.
    if (!isPayoutReceipt(answer, partnerId, intent.body))
        throw FormatError("Выплата не подтверждена серверной квитанцией.");
    try {
        store.storePayoutReceipt(intent, answer);
    } catch (const SqliteError&) {
        // The server has confirmed the payout by now, but the local row still counts as
        // unconfirmed; a repeat sends the same operation id and body.
        throw PartnerPayoutReceiptNotStored();
    }
    // The till shows the money gone at once, as the desk's own cash rows;
    // a row not written here comes with the next pull, so its failure asks
    // nothing of the person.
    try {
        applyPartnerPayoutCashRow(client->storage(), intent.body, answer, actor, client->actorName());
    } catch (const SqliteError&) {
        // Left to the pull.
    }
    co_return answer;
}

}  // namespace nurv
