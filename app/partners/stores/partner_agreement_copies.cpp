/*
 * Fetches a signed partner agreement, proves it against the record the caller already holds, and
 * keeps one verified copy per contract in the app_meta table for reading without a connection. An
 * online read goes from fetch through verification to storage; an unreachable server or an offline
 * read ends in the saved copy, which passes the same verification again. Rows are keyed by a
 * digest of the store's scope (server address, actor, partner), so accounts sharing a database do
 * not see each other's copies. The login scope is taken at the start of a read and compared again
 * later, so a result is dropped when the account changes meanwhile.
 */
#include "partners/stores/partner_agreement_copies.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/database/main_database.h"
#include "core/errors/errors_http.h"
#include "core/json/canonical_json.h"
#include "core/sqlite/sqlite_database.h"
#include "partners/client/partner_rentals_api_client.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kAgreementType = "partner_agreement.v1";
constexpr const char* kUnverifiedAgreementText = "Не удалось подтвердить подпись и содержимое партнёрского договора.";

// Accepts hex digits in either case, but only in the 8-4-4-4-12 grouping; a value that is not a
// string is false rather than an error.
bool isAgreementUuid(const Json& value) {
    static const std::regex uuid("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
    return value.is_string() && std::regex_match(value.get<std::string>(), uuid);
}

// A missing key and a value of another type both come back as empty text, which the checks in
// readPartnerAgreementRecord then refuse for the ids and the digest.
std::string agreementText(const Json& object, const char* key) {
    const Json value = object.value(key, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Sorting the keys makes the text independent of the order in which they arrived: {"b":1,"a":2}
// and {"a":2,"b":1} give the same text. Both the document digest and the comparison of copies rely
// on this.
std::string sortedText(const Json& value) { return canonicalJsonText(value, CanonicalJsonRules::sortedKeys); }

void requireSameAgreementAccess(const PartnerAgreementCopyStore& store, const std::string& loginScope) {
    if (store.loginScope() != loginScope) throw StateError("Доступ изменился. Открой договор заново.");
}

std::string copyKeyOf(const PartnerAgreementCopyStore& store, const PartnerAgreementRecord& record) {
    return partnerAgreementCopyKeyPrefix(store) + record.contract_id;
}

// Keeps the verified copy once: an equal stored copy stays, a different one
// is refused.
void storeSignedAgreementCopy(const PartnerAgreementCopyStore& store, const PartnerAgreementRecord& record,
                              const Json& verified) {
    const std::string key = copyKeyOf(store, record);
    const std::shared_ptr<SqliteDatabase> db = store.storage->open();
    // The lookup and the write share one transaction, so the decision to write rests on the row as
    // it was read.
    db->transaction([&] {
        const std::optional<std::string> stored = readAppMetaValue(*store.storage, key);
        if (stored) {
            // The stored copy goes through the same verification, which reduces it to the same
            // fields as the new one. Extra fields in a server answer therefore never count as a
            // difference, while a changed receipt or expiry does.
            const Json storedCopy = verifySignedPartnerAgreement(record, Json::parse(*stored, nullptr, false));
            if (sortedText(storedCopy) != sortedText(verified))
                throw FormatError("Подписанная копия изменилась. Перезапись запрещена.");
            return;
        }
        // The kept map in its own key order: the copy shows and exports as read.
        writeAppMetaValue(*store.storage, key, verified.dump());
    });
}

void deleteAgreementCopy(const PartnerAgreementCopyStore& store, const PartnerAgreementRecord& record) {
    store.storage->open()->execute("DELETE FROM app_meta WHERE key = ?", {copyKeyOf(store, record)});
}

// The contract id is taken by value because the coroutine may outlive the caller's string while it
// waits for the answer.
QCoro::Task<Json> fetchAgreementOverClient(const PartnerRentalsApiClient* client, std::string contractId) {
    Json answer =
        co_await client->send("GET", "/api/partner-agreements/" + partnerPathSegment(contractId), std::nullopt);
    co_return answer;
}

// The key prefix's length and text, for the rows that begin with it.
SqlParams prefixParams(const PartnerAgreementCopyStore& store) {
    const std::string prefix = partnerAgreementCopyKeyPrefix(store);
    return {Json(static_cast<std::int64_t>(prefix.size())), Json(prefix)};
}

}  // namespace

// Does not check the state, since a record may describe an agreement that is not signed yet;
// verifySignedPartnerAgreement demands "signed" itself.
PartnerAgreementRecord readPartnerAgreementRecord(const Json& object) {
    const char* refused = "Некорректные реквизиты партнёрского договора.";
    if (!object.is_object() || object.value("contract_type", Json()) != Json(kAgreementType))
        throw FormatError(refused);
    const Json version = object.value("version", Json());
    PartnerAgreementRecord record;
    record.contract_id = agreementText(object, "contract_id");
    record.partner_id = agreementText(object, "partner_id");
    record.document_sha256 = agreementText(object, "document_sha256");
    record.state = agreementText(object, "state");
    // A version that is missing or not an integer becomes 0 and is refused by the check for a
    // positive version below.
    record.version = version.is_number_integer() ? version.get<std::int64_t>() : 0;
    static const std::regex digest("^[a-f0-9]{64}$");
    if (!isAgreementUuid(object.value("contract_id", Json())) || !isAgreementUuid(object.value("partner_id", Json())) ||
        record.version <= 0 || !std::regex_match(record.document_sha256, digest))
        throw FormatError(refused);
    return record;
}

// Ties three things together: the requested record, the answer's own fields and the receipt must
// name the same contract, partner, version and digest, and the digest must be that of the document
// actually received. Returns a reduced copy, not the answer itself.
Json verifySignedPartnerAgreement(const PartnerAgreementRecord& requested, const Json& answer) {
    const auto require = [](bool condition) {
        if (!condition) throw FormatError(kUnverifiedAgreementText);
    };
    // An answer that is no agreement record with a document and a receipt is
    // a malformed answer, not an unconfirmed signature.
    const char* malformed = "Некорректный ответ сервера";
    if (!answer.is_object()) throw FormatError(malformed);
    // Called only for its exception: it checks the type, ids, version and digest format before
    // they are compared.
    static_cast<void>(readPartnerAgreementRecord(answer));
    if (!answer.value("document", Json()).is_object() || !answer.value("receipt", Json()).is_object())
        throw FormatError(malformed);
    const Json version = answer.value("version", Json());
    require(answer.value("state", Json()) == Json("signed") &&
            answer.value("contract_id", Json()) == Json(requested.contract_id) &&
            answer.value("partner_id", Json()) == Json(requested.partner_id) && version.is_number_integer() &&
            version.get<std::int64_t>() == requested.version &&
            answer.value("document_sha256", Json()) == Json(requested.document_sha256));
    const Json document = answer.value("document", Json());
    require(document.is_object() && document.value("type", Json()) == Json(kAgreementType));
    const Json partner = document.value("partner", Json());
    require(partner.is_object() && partner.value("id", Json()) == Json(requested.partner_id));
    const Json text = document.value("text", Json());
    require(text.is_string() && !trimText(text.get<std::string>()).empty());
    try {
        // The digest is recomputed from the document, so altered text fails even when the answer
        // repeats the expected document_sha256. A FormatError raised while building the text is
        // reported with the same message as a mismatch.
        require(sha256HexOfText(sortedText(document)) == requested.document_sha256);
    } catch (const FormatError&) {
        throw FormatError(kUnverifiedAgreementText);
    }
    const Json receipt = answer.value("receipt", Json());
    require(receipt.is_object() && receipt.value("contract_id", Json()) == Json(requested.contract_id) &&
            receipt.value("partner_id", Json()) == Json(requested.partner_id) &&
            receipt.value("version", Json()) == version &&
            receipt.value("document_sha256", Json()) == Json(requested.document_sha256));
    require(isAgreementUuid(receipt.value("id", Json())) && isAgreementUuid(receipt.value("operation_id", Json())));
    require(receipt.value("method", Json()) == Json("qr_pin_explicit_confirmation"));
    const Json accepted = receipt.value("accepted_at", Json());
    require(accepted.is_string() && Instant::parseIso8601(accepted.get<std::string>()).has_value());
    // Only the listed fields are kept, and an absent one is stored as null. Verifying a stored
    // copy again thus yields the same content, which storeSignedAgreementCopy needs for its
    // comparison.
    Json verified = Json::object();
    for (const char* key : {"contract_type", "contract_id", "partner_id", "version", "state", "document_sha256",
                            "document", "issued_at", "expires_at"})
        verified[key] = answer.value(key, Json());
    Json kept = Json::object();
    for (const char* key :
         {"id", "operation_id", "contract_id", "partner_id", "version", "document_sha256", "accepted_at", "method"})
        kept[key] = receipt.value(key, Json());
    verified["receipt"] = kept;
    return verified;
}

// The store keeps the raw client pointer and the address of its storage, so the client must
// outlive it. A passed fetch replaces the request over the client.
std::shared_ptr<PartnerAgreementCopyStore> makePartnerAgreementCopyStore(const PartnerRentalsApiClient* client,
                                                                         std::string partnerId,
                                                                         PartnerAgreementCopyStore::Fetch fetch) {
    auto store = std::make_shared<PartnerAgreementCopyStore>();
    store->storage = &client->storage();
    const std::string actor = client->actorId();
    // Encoding the parts as a JSON array keeps their borders, so "a" with "bc" cannot collide with
    // "ab" and "c". It stays empty without an actor, and readPartnerAgreement refuses an empty
    // scope. It must be built before partnerId is moved away below.
    store->scope = actor.empty() ? std::string()
                                 : encodeJsonWithSortedKeys(Json::array({client->baseAddress(), actor, partnerId}));
    store->partnerId = std::move(partnerId);
    store->loginScope = [client] { return client->partnerAccountKey(); };
    store->fetch = fetch ? std::move(fetch) : [client](std::string contractId) {
        return fetchAgreementOverClient(client, std::move(contractId));
    };
    return store;
}

std::string partnerAgreementCopyKeyPrefix(const PartnerAgreementCopyStore& store) {
    return "partner.agreement.read.v1." + sha256HexOfText(store.scope) + ".";
}

PartnerAgreementReadResult readSavedPartnerAgreementCopy(const PartnerAgreementCopyStore& store,
                                                         const PartnerAgreementRecord& record,
                                                         const std::string& loginScope) {
    const std::optional<std::string> stored = readAppMetaValue(*store.storage, copyKeyOf(store, record));
    // Checked before the missing copy is reported, so a changed account gets the access error
    // whether or not a row exists.
    requireSameAgreementAccess(store, loginScope);
    if (!stored) throw StateError("Подписанная копия ещё не сохранена. Открой договор через интернет.");
    // Parsing without exceptions turns damaged text into a value that is no object, which
    // verification refuses as a malformed answer.
    Json document = verifySignedPartnerAgreement(record, Json::parse(*stored, nullptr, false));
    return PartnerAgreementReadResult{std::move(document), true, record};
}

// The store and the record are held by value, so both stay alive while the coroutine is suspended
// in the request.
QCoro::Task<PartnerAgreementReadResult> readPartnerAgreement(std::shared_ptr<PartnerAgreementCopyStore> store,
                                                             PartnerAgreementRecord record, bool online) {
    if (record.partner_id != store->partnerId) throw StateError("Договор другого партнёра.");
    const std::string loginScope = store->loginScope();
    if (loginScope.empty() || store->scope.empty()) throw StateError("Войди в свою учётную запись.");
    if (!online) co_return readSavedPartnerAgreementCopy(*store, record, loginScope);
    try {
        QCoro::Task<Json> fetch = store->fetch(record.contract_id);
        const Json answer = co_await withDeadline(store->clock, std::chrono::seconds(12), std::move(fetch));
        // The account may have changed during the wait of up to 12 seconds; checking here keeps an
        // answer for the former login from being stored.
        requireSameAgreementAccess(*store, loginScope);
        const Json verified = verifySignedPartnerAgreement(record, answer);
        storeSignedAgreementCopy(*store, record, verified);
        requireSameAgreementAccess(*store, loginScope);
        co_return PartnerAgreementReadResult{verified, false, record};
    } catch (const ApiHttpError& error) {
        // 401 says the session is gone, not the agreement: the copy, the only
        // offline proof of the signature, stays.
        if (error.status() == 403 || error.status() == 404) {
            deleteAgreementCopy(*store, record);
            throw StateError("Договор недоступен. Сохранённая копия удалена.");
        }
        // Other statuses below 500, such as 401 or 409, go to the caller. A 503 falls through to
        // the saved copy, as do a missed deadline and a lost connection.
        if (error.status() < 500) throw;
    } catch (const DeadlineExceededError&) {
    } catch (const HttpClientError&) {
    } catch (const ApiOfflineError&) {
    }
    // The server is out of reach: the saved copy.
    co_return readSavedPartnerAgreementCopy(*store, record, loginScope);
}

std::vector<PartnerAgreementRecord> listSavedPartnerAgreements(const PartnerAgreementCopyStore& store) {
    const std::string loginScope = store.loginScope();
    if (loginScope.empty()) throw StateError("Нет активной сессии.");
    // The prefix is 26 characters, a 64-digit digest and a dot, so the query compares the first 91
    // characters of each key. All are ASCII, so the byte length bound here equals the character
    // count substr uses.
    const std::vector<Json> rows =
        store.storage->open()->query("SELECT value FROM app_meta WHERE substr(key, 1, ?) = ?", prefixParams(store));
    std::vector<PartnerAgreementRecord> records;
    for (const Json& row : rows) {
        const Json value = Json::parse(row.value("value", std::string()), nullptr, false);
        if (!value.is_object()) throw FormatError("Некорректный ответ сервера");
        const PartnerAgreementRecord record = readPartnerAgreementRecord(value);
        // The returned copy is dropped; the call is there to verify it. One row that fails makes
        // the whole listing throw instead of being skipped.
        readSavedPartnerAgreementCopy(store, record, loginScope);
        records.push_back(record);
    }
    if (store.loginScope() != loginScope) throw StateError("Сессия изменилась.");
    // Newest version first: 1, 3, 2 becomes 3, 2, 1. Equal versions keep the order the query gave
    // them.
    std::stable_sort(
        records.begin(), records.end(),
        [](const PartnerAgreementRecord& a, const PartnerAgreementRecord& b) { return a.version > b.version; });
    return records;
}

// Needs no active login, since the prefix comes from the scope fixed when the store was made.
// Copies of other partners or actors have another digest and stay.
void deleteSavedPartnerAgreements(const PartnerAgreementCopyStore& store) {
    store.storage->open()->execute("DELETE FROM app_meta WHERE substr(key, 1, ?) = ?", prefixParams(store));
}

}  // namespace nurv
