/*
 * Loads the signed contract of one rental, from the server or from a protected copy on the device,
 * and returns it only after checking it against the rental's own reference. The reference in the
 * cached rental row names the contract's id, version and document digest. Online, the answer is
 * reduced to known fields, verified and saved; offline, the saved copy passes the same
 * verification. User, login, point and rental are captured at the start and compared again after
 * the request or the read, so a change meanwhile ends in a refusal. Refusals are thrown as
 * RentalContractLoadError; a rental without a contract gives an empty result.
 */
#include "rentals/screens/contracts/rental_contract_loader.h"

#include "cache/records/values/payload_values.h"
#include "core/async/async_time.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_http.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <QUuid>

#include <regex>

namespace nurv {

namespace {

const char* const kContractUnverified = "Не удалось подтвердить сохранённый договор. Обнови данные через интернет.";
const char* const kContractAccessChanged = "Доступ к договору изменился. Закрой окно и войди заново.";
const char* const kContractRentalChanged = "Прокат изменился. Открой его договор заново.";

// The transient flag travels with the error. Refusals made through this function leave it false;
// timeouts, lost connections and 5xx answers set it in onlineLoadError.
[[noreturn]] void refuseContract(const std::string& message, bool transient = false) {
    throw RentalContractLoadError(message, transient);
}

// Missing, null and non-object input all give an empty string, and a value that is not a string
// gives its JSON text, so the number 12 reads as "12".
std::string memberText(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    return found->is_string() ? found->get<std::string>() : found->dump();
}

bool isAnnulled(const Json& object, const char* key) {
    if (!object.is_object()) return false;
    const auto found = object.find(key);
    return found != object.end() && found->is_object() && memberText(*found, "status") == "annulled";
}

// regex_match has to cover the whole text, so 63 digits, a trailing space or an upper-case letter
// are refused. Digests are later compared as plain strings, which needs this one spelling.
bool isLowerHexDigest(const std::string& text) {
    static const std::regex digest("[0-9a-f]{64}");
    return std::regex_match(text, digest);
}

// The raw JSON is kept beside the parsed fields so that a later check can notice a change in any
// member of the reference, not just in these three.
struct ContractReference {
    std::string id;
    std::int64_t version = 0;
    std::string sha256;
    Json raw;
};

ContractReference readContractReference(const Json& value) {
    const char* broken = "Ссылка на договор повреждена. Обнови прокат.";
    if (!value.is_object()) refuseContract(broken);
    ContractReference reference;
    reference.raw = value;
    const std::string id = memberText(value, "id");
    // QUuid also accepts the form in braces, which is 38 characters long; the length test leaves
    // only the plain 36-character one, as the id goes into the request path and the storage key.
    if (QUuid::fromString(QString::fromStdString(id)).isNull() || id.size() != 36) refuseContract(broken);
    reference.id = id;
    const auto version = value.find("version");
    // A version written as 2.0 or "2" is refused: only a JSON integer passes.
    if (version == value.end() || !version->is_number_integer()) refuseContract(broken);
    reference.version = version->get<std::int64_t>();
    reference.sha256 = memberText(value, "document_sha256");
    if (!isLowerHexDigest(reference.sha256)) refuseContract(broken);
    return reference;
}

struct RentalSnapshot {
    std::optional<CachedEntityRecord> row;
    std::string pointId;
    std::string clientId;
};

// A missing rental gives an empty point id, which recheckRentalContractAccess refuses. Callers
// rely on that check before they dereference row.
RentalSnapshot readRental(const RentalContractLoader& loader, const std::string& rentalId) {
    RentalSnapshot snapshot;
    snapshot.row = loader.findRental(rentalId);
    if (snapshot.row) {
        snapshot.pointId = memberText(snapshot.row->payload, "point_id");
        snapshot.clientId = memberText(snapshot.row->payload, "client_id");
    }
    return snapshot;
}

// The loader's functions are asked again on each call and compared with the keys captured at the
// start, so a sign-out or a switch of user during a wait is noticed, as is a point that is no
// longer allowed.
void recheckRentalContractAccess(const RentalContractLoader& loader, const std::string& userKey,
                                 const std::string& loginKey, const std::string& pointId) {
    if (loader.userKey() != userKey || loader.loginKey() != loginKey || pointId.empty() ||
        !loader.pointAllowed(pointId)) {
        refuseContract(kContractAccessChanged);
    }
}

// Access is checked before the content, so a rental that has vanished from the cache is reported
// as changed access, while one marked deleted is reported as a changed rental.
void ensureRentalUnchangedForContract(const RentalContractLoader& loader, const std::string& rentalId,
                                      const std::string& userKey, const std::string& loginKey,
                                      const RentalSnapshot& first, const ContractReference& reference) {
    const RentalSnapshot now = readRental(loader, rentalId);
    recheckRentalContractAccess(loader, userKey, loginKey, now.pointId);
    if (!now.row || isDeletedRow(*now.row)) refuseContract(kContractRentalChanged);
    const auto contract = now.row->payload.find("rental_contract");
    // Both sides are encoded with sorted keys, so the same members in another order are equal,
    // while a new version or digest is a change. Point and client are compared too, because the
    // contract's terms are checked against them.
    if (contract == now.row->payload.end() ||
        encodeJsonWithSortedKeys(*contract) != encodeJsonWithSortedKeys(reference.raw) ||
        now.pointId != first.pointId || now.clientId != first.clientId) {
        refuseContract(kContractRentalChanged);
    }
}

std::optional<Json> readSavedCopy(const RentalContractLoader& loader, const std::string& key) {
    const std::optional<std::string> stored = readAppMetaValue(*loader.database, key);
    if (!stored) return std::nullopt;
    // A copy that cannot be opened or read counts as none.
    try {
        Json copy = Json::parse(loader.protector.unprotect(*stored));
        if (!copy.is_object() || !copy.contains("offer")) return std::nullopt;
        return copy;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void deleteSavedCopy(const RentalContractLoader& loader, const std::string& key) {
    loader.database->open()->execute("DELETE FROM app_meta WHERE key = ?", {key});
}

// Turns a caught failure into the error shown to the person, and has one side effect: a 401, 403
// or 404 also deletes the saved copy, so the contract can't be opened offline afterwards. Other
// statuses keep the copy: 503 gives a transient error, 409 a lasting one. The clauses are tried in
// order, so the general one at the end gets only what the earlier ones did not take.
RentalContractLoadError onlineLoadError(const std::exception_ptr& failure, const RentalContractLoader& loader,
                                        const std::string& savedKey) {
    try {
        std::rethrow_exception(failure);
    } catch (const RentalContractLoadError& error) {
        return error;
    } catch (const ApiHttpError& error) {
        if (error.status() == 401 || error.status() == 403 || error.status() == 404) {
            deleteSavedCopy(loader, savedKey);
            return RentalContractLoadError("Договор недоступен для этой учётной записи или точки.", false);
        }
        return RentalContractLoadError("Сервер не смог загрузить договор. Попробуй ещё раз.", error.status() >= 500);
    } catch (const DeadlineExceededError&) {
        return RentalContractLoadError("Сервер не ответил вовремя.", true);
    } catch (const ApiOfflineError&) {
        return RentalContractLoadError("Нет соединения с сервером.", true);
    } catch (const HttpSocketError&) {
        return RentalContractLoadError("Нет соединения с сервером.", true);
    } catch (const HttpClientError&) {
        return RentalContractLoadError("Соединение с сервером прервано.", true);
    } catch (const std::exception& error) {
        return RentalContractLoadError(personRefusalShown(error, "rental_contract:load_failed", loader.log), false);
    }
}

// Tells failures of the request from refusals already worded by this loader; only the former make
// the caller check access again.
bool isTransportFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RentalContractLoadError&) {
        return false;
    } catch (const ApiHttpError&) {
        return true;
    } catch (const DeadlineExceededError&) {
        return true;
    } catch (const ApiOfflineError&) {
        return true;
    } catch (const HttpClientError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// The user key is part of the name as a hash, so two users of one device have separate copies of
// the same contract, and deleting one leaves the other.
std::string savedRentalContractKey(const std::string& userKey, const std::string& contractId) {
    return std::string(kSavedRentalContractKeyPrefix) + sha256HexOfText(userKey) + "." + contractId;
}

// Copies only the listed members. One that the answer lacks stays absent rather than becoming
// null, and the result is what gets both verified and saved.
Json rentalContractAsReceived(const Json& answer) {
    Json received = Json::object();
    for (const char* key : {"contract_id", "rental_id", "version", "state", "document_sha256", "document", "receipt",
                            "expires_at", "rental_annulment"}) {
        if (answer.is_object() && answer.contains(key)) received[key] = answer.at(key);
    }
    return received;
}

// Used for fresh answers as well as saved copies. Every condition has to hold, and a failed one
// gives the same message whichever it was; a broken reference is refused with its own text.
RentalContractOffer verifySavedRentalContract(const Json& received, const Json& referenceJson,
                                              const std::string& rentalId, const Json& rentalPayload) {
    // A contract that does not even read is refused the same way.
    RentalContractOffer offer;
    try {
        offer = parseRentalContractOffer(received);
    } catch (const std::exception&) {
        refuseContract(kContractUnverified);
    }
    const ContractReference reference = readContractReference(referenceJson);
    // A document that is not an object gives null terms, which the is_object() test below turns
    // into a refusal.
    const Json& terms = offer.document.is_object() ? offer.document.value("terms", Json()) : Json();
    // The digest is computed again from the document itself, so changing one character of the text
    // breaks the match even if the stated digest is still right. The receipt lies outside the
    // document and is checked separately for its client and a readable acceptance time. The order
    // matters: the receipt is tested before it is dereferenced, and contains() comes before each
    // at().
    const bool verified = isContractSignedOrApplied(offer) && offer.contract_id == reference.id &&
                          offer.rental_id == rentalId && offer.version == reference.version &&
                          offer.document_sha256 == reference.sha256 &&
                          sha256HexOfText(encodeJsonWithSortedKeys(offer.document)) == reference.sha256 &&
                          terms.is_object() && memberText(terms, "rental_id") == rentalId &&
                          memberText(terms, "point_id") == memberText(rentalPayload, "point_id") &&
                          memberText(terms, "client_id") == memberText(rentalPayload, "client_id") && offer.receipt &&
                          memberText(*offer.receipt, "client_id") == memberText(terms, "client_id") &&
                          Instant::parseIso8601(memberText(*offer.receipt, "accepted_at")).has_value() &&
                          offer.document.contains("text") && offer.document.at("text").is_string() &&
                          terms.contains("items") && terms.at("items").is_array();
    if (!verified) refuseContract(kContractUnverified);
    return offer;
}

// The loader and the id are taken by value because the coroutine goes on using them after it has
// been suspended.
QCoro::Task<std::optional<LoadedRentalContract>> loadRentalContract(RentalContractLoader loader, std::string rentalId,
                                                                    bool online) {
    const std::string userKey = loader.userKey();
    const std::string loginKey = loader.loginKey();
    if (userKey.empty() || loginKey.empty()) refuseContract("Войди в свою учётную запись.");
    const RentalSnapshot first = readRental(loader, rentalId);
    recheckRentalContractAccess(loader, userKey, loginKey, first.pointId);
    // The row is present here: a missing one has an empty point id and was refused by the access
    // check just before.
    if (isDeletedRow(*first.row)) refuseContract("Прокат недоступен. Обнови список прокатов.");
    const auto contract = first.row->payload.find("rental_contract");
    // A rental without a contract is a normal outcome and returns no value instead of throwing.
    if (contract == first.row->payload.end() || contract->is_null()) co_return std::nullopt;
    const ContractReference reference = readContractReference(*contract);
    const std::string savedKey = savedRentalContractKey(userKey, reference.id);
    const bool rentalAnnulled = isAnnulled(first.row->payload, "annulment");

    if (!online) {
        const std::optional<Json> copy = readSavedCopy(loader, savedKey);
        // Runs before the missing copy is reported, so changed access or a changed rental is named
        // first, not the advice to connect.
        ensureRentalUnchangedForContract(loader, rentalId, userKey, loginKey, first, reference);
        if (!copy) {
            refuseContract("Договор ещё не сохранён на этом устройстве. Подключись к интернету и открой его один раз.");
        }
        LoadedRentalContract loaded;
        loaded.received = copy->at("offer");
        loaded.offer = verifySavedRentalContract(loaded.received, reference.raw, rentalId, first.row->payload);
        // An unreadable save time does not block the contract; it falls back to a default Instant.
        loaded.savedAt = Instant::parseIso8601(memberText(*copy, "saved_at")).value_or(Instant());
        loaded.savedCopy = true;
        // Either source is enough: the annulment in the rental row may be known when the copy,
        // saved earlier, doesn't have it yet.
        loaded.annulled = rentalAnnulled || isAnnulled(loaded.received, "rental_annulment");
        co_return loaded;
    }

    Json answer;
    std::exception_ptr failure;
    try {
        answer = co_await withDeadline(loader.clock, kRentalContractLoadLimit,
                                       loader.request("GET", "/api/rental-contracts/" + reference.id, std::nullopt),
                                       "Сервер не ответил вовремя.");
    } catch (...) {
        // Kept as an exception_ptr so that the two sorting functions can each rethrow the same
        // failure and examine its type.
        failure = std::current_exception();
    }
    if (failure) {
        // A failure of the request: access is checked again first, so a
        // sign-out meanwhile wins over the network's reason.
        if (isTransportFailure(failure)) {
            const RentalSnapshot now = readRental(loader, rentalId);
            recheckRentalContractAccess(loader, userKey, loginKey, now.pointId);
        }
        throw onlineLoadError(failure, loader, savedKey);
    }
    // The rental and the sign-in may have changed during the request, so they are compared before
    // the answer is verified or stored.
    ensureRentalUnchangedForContract(loader, rentalId, userKey, loginKey, first, reference);
    LoadedRentalContract loaded;
    loaded.received = rentalContractAsReceived(answer);
    loaded.offer = verifySavedRentalContract(loaded.received, reference.raw, rentalId, first.row->payload);
    const Instant now = loader.clock->now();
    Json copy = {{"offer", loaded.received}, {"saved_at", now.toUtc().toIso8601()}};
    // Written only after verification, so an answer that was refused does not replace a good saved
    // copy. It is passed through the protector, whose unprotect() the offline read uses.
    writeAppMetaValue(*loader.database, savedKey, loader.protector.protect(copy.dump()));
    // Checked once more after the write, so the contract is handed out only if access and the
    // rental still match at that point.
    ensureRentalUnchangedForContract(loader, rentalId, userKey, loginKey, first, reference);
    loaded.savedAt = now;
    loaded.savedCopy = false;
    loaded.annulled = rentalAnnulled || isAnnulled(answer, "rental_annulment");
    co_return loaded;
}

}  // namespace nurv
