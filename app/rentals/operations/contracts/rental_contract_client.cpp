/*
 * Takes a stored contract intent through its server calls and hands the parsed answers to intents_
 * for storage. A flow checks the acting user, reloads the intent from the database, sends the
 * request and checks the user again, because the user may change while the coroutine is suspended.
 * Refreshing or reissuing an intent without an offer turns into a preparation. The chosen route,
 * the started mark and the cancel body are written to app_meta before the request they concern, so
 * an interrupted call can be resumed with the same data.
 */
#include "rentals/operations/contracts/rental_contract_client.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/contracts/rental_contract_offer.h"
#include "rentals/operations/inputs/uuid_path_segment.h"
#include "rentals/operations/store/business_operation_store.h"

#include <utility>

namespace nurv {

namespace {

// The one route value that requestRentalContractPreparation writes and accepts; a different stored
// text stops the preparation.
const char* const kPartnerRoute = "partner";

RentalContractOffer offerOfAnswer(const Json& answer) { return parseRentalContractOffer(answer); }

}  // namespace

// Built from the intent alone, so both preparation routes and a later retry send the same
// operation_id and payload for the same stored row.
Json contractRequestBody(const RentalContractIntent& intent) {
    return Json::object({{"operation_id", intent.intent_id},
                         {"rental_id", intent.rental_id},
                         {"kind", intent.kind},
                         {"payload", intent.payload}});
}

// Returns none at each unexpected shape instead of throwing, so that a catch block can call it and
// still rethrow the original error. A body {"detail": {"code": " x1 "}} gives x1, while {"detail":
// "x1"} gives none.
std::optional<std::string> apiErrorDetailCode(const ApiHttpError& error) {
    const std::optional<Json> body = tryParseJson(error.body());
    if (!body || !body->is_object()) return std::nullopt;
    const Json* detail = findMember(*body, "detail");
    if (detail == nullptr || !detail->is_object()) return std::nullopt;
    const Json* code = findMember(*detail, "code");
    // A code is a text or a number; a list or an object is no code.
    if (code == nullptr || code->is_structured()) return std::nullopt;
    std::string text = trimText(jsonTextForm(*code));
    if (text.empty()) return std::nullopt;
    return text;
}

std::string requirePartnerRoute(const std::string& path) {
    const std::string what = "Unsupported partner route";
    const std::size_t query = path.find('?');
    // Without a question mark, query is npos and substr takes the whole path.
    const std::string bare = path.substr(0, query);
    if (bare.empty() || bare.front() != '/') throw ArgumentError(what);
    // Dot segments are resolved before the prefixes are compared. Otherwise
    // /api/rental-contracts/../users would pass by its prefix, although it leads to /api/users.
    const std::string normalised = removeDotSegments(bare);
    const auto below = [&](const std::string& prefix) {
        // The path must be longer than the prefix, so /api/rental-contracts/ with nothing after it
        // is refused.
        return normalised.size() > prefix.size() && normalised.compare(0, prefix.size(), prefix) == 0;
    };
    if (!below("/api/partner-rentals/") && normalised != "/api/partner-agreements" &&
        !below("/api/partner-agreements/") && !below("/api/rental-contracts/")) {
        throw ArgumentError(what);
    }
    // The query is put back as it came, question mark included; it takes no part in the route
    // check.
    return query == std::string::npos ? normalised : normalised + path.substr(query);
}

RentalContractClient::RentalContractClient(MainDatabase& database, RentalContractIntentStore& intents, Request request,
                                           ActorId currentActorId)
    : database_(database),
      intents_(intents),
      request_(std::move(request)),
      currentActorId_(std::move(currentActorId)) {}

// Asks currentActorId_ anew on each call, which is what lets the checks after a co_await notice a
// change of user. A missing callback or a blank id counts as nobody and is refused.
void RentalContractClient::requireOwnContractIntent(const RentalContractIntent& intent) const {
    const std::string actor = currentActorId_ ? trimText(currentActorId_()) : std::string();
    if (actor.empty() || intent.actor_id != actor) throw StateError("Заявка другого сотрудника недоступна.");
}

// The actor and intent ids are part of the key, so marks of different intents do not mix: name
// cancel, actor 7 and intent ab give partner.contract.cancel.7.ab.
std::string RentalContractClient::metaKey(const char* name, const RentalContractIntent& intent) const {
    return std::string("partner.contract.") + name + "." + intent.actor_id + "." + intent.intent_id;
}

// Callers check that the intent has an offer first; without one, an empty id would go to
// uuidPathSegment.
std::string RentalContractClient::contractPath(const RentalContractIntent& intent, const std::string& suffix) {
    const std::string contractId = intent.offer ? intent.offer->contract_id : std::string();
    return "/api/rental-contracts/" + uuidPathSegment(contractId, "rental contract") + suffix;
}

QCoro::Task<void> RentalContractClient::requirePartnerContractCapabilities() {
    const Json answer = co_await request_("GET", "/api/partner-rentals/capabilities", std::nullopt);
    // The comparison is with the JSON value true, so a missing enabled or the text "true" counts
    // as unavailable.
    if (!answer.is_object() || answer.value("enabled", Json()) != Json(true) ||
        answer.value("contract_version", Json()) != "partner_rentals.v1" ||
        answer.value("contract_signing", Json()) != "rental_contract.v1") {
        throw StateError("Партнёрский прокат пока недоступен на сервере. Обычный прокат доступен в прежнем режиме.");
    }
}

// Starts with the category route unless the partner route is already stored for this intent. Once
// stored, repeats go straight to the partner route and do not ask the category route again.
QCoro::Task<Json> RentalContractClient::requestRentalContractPreparation(RentalContractIntent intent) {
    const std::string routeKey = metaKey("prepare_route", intent);
    const std::optional<std::string> route = readAppMetaValue(database_, routeKey);
    if (route && *route != kPartnerRoute) throw StateError("Не удалось определить сохранённый маршрут договора.");
    if (!route) {
        // A category that needs no document is refused here and goes on to
        // the partner route.
        try {
            Json answer =
                co_await request_("POST", "/api/rental-contracts/category-prepare", contractRequestBody(intent));
            co_return answer;
        } catch (const ApiHttpError& error) {
            // An error without a readable code gives none, which differs from the expected code,
            // so it is rethrown as well.
            if (apiErrorDetailCode(error) != std::optional<std::string>("rental_document_not_required")) throw;
        }
    }
    // Placed after the try block because co_await is not allowed inside a catch handler. Failing
    // here leaves no route stored, so the next attempt begins with the category route again.
    co_await requirePartnerContractCapabilities();
    requireOwnContractIntent(intent);
    // Stored before the POST, so that a lost answer still leaves the route known.
    writeAppMetaValue(database_, routeKey, kPartnerRoute);
    Json answer = co_await request_("POST", "/api/rental-contracts/prepare", contractRequestBody(intent));
    co_return answer;
}

// The intent is taken by value because the coroutine outlives the caller's expression; a reference
// could dangle after the first suspension.
QCoro::Task<RentalContractIntent> RentalContractClient::prepareRentalContract(RentalContractIntent intent) {
    requireOwnContractIntent(intent);
    const RentalContractIntent current = intents_.loadContractIntent(intent.intent_id, intent.actor_id);
    requireOwnContractIntent(current);
    // Marks that the server may hold a contract even if no answer arrives.
    // cancelRentalContractIntent reads this mark when the intent has no offer.
    writeAppMetaValue(database_, metaKey("prepare_started", current), "true");
    const Json answer = co_await requestRentalContractPreparation(current);
    requireOwnContractIntent(current);
    const RentalContractOffer offer = offerOfAnswer(answer);
    co_return intents_.storeContractOffer(current.intent_id, current.actor_id, offer);
}

QCoro::Task<RentalContractIntent> RentalContractClient::refreshRentalContract(RentalContractIntent intent) {
    requireOwnContractIntent(intent);
    const RentalContractIntent current = intents_.loadContractIntent(intent.intent_id, intent.actor_id);
    if (!current.offer) {
        RentalContractIntent prepared = co_await prepareRentalContract(current);
        co_return prepared;
    }
    const std::string path = contractPath(current, "");
    const Json answer = co_await request_("GET", path, std::nullopt);
    requireOwnContractIntent(current);
    const RentalContractOffer offer = offerOfAnswer(answer);
    co_return intents_.storeContractOffer(current.intent_id, current.actor_id, offer);
}

QCoro::Task<RentalContractIntent> RentalContractClient::reissueRentalContract(RentalContractIntent intent) {
    requireOwnContractIntent(intent);
    const RentalContractIntent current = intents_.loadContractIntent(intent.intent_id, intent.actor_id);
    if (!current.offer) {
        RentalContractIntent prepared = co_await prepareRentalContract(current);
        co_return prepared;
    }
    const std::string path = contractPath(current, "/reissue");
    // The store keeps this body, so a retry after a lost answer repeats the same operation_id.
    const Json body = intents_.reissueRequestBody(current);
    const Json answer = co_await request_("POST", path, body);
    requireOwnContractIntent(current);
    const RentalContractOffer offer = offerOfAnswer(answer);
    co_return intents_.storeContractOffer(current.intent_id, current.actor_id, offer);
}

// Cancels on the server first and changes the local state last, so a failed request leaves the
// intent open for another try. An intent with no offer and no started mark is cancelled locally
// without a request.
QCoro::Task<RentalContractIntent> RentalContractClient::cancelRentalContractIntent(RentalContractIntent intent) {
    requireOwnContractIntent(intent);
    RentalContractIntent current = intents_.loadContractIntent(intent.intent_id, intent.actor_id);
    if (current.state == "queued") throw StateError("Операция уже сохранена. Отменять её договор нельзя.");
    if (current.state == "cancelled" || current.state == "cancelled_release_pending") co_return current;
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    // The cache table may not exist yet, and selecting from a missing table would be an SQL error.
    const bool cacheExists =
        db->queryOne("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'next_entity_cache'").has_value();
    const Json operationId = current.payload.is_object() ? current.payload.value("id", Json()) : Json();
    if (cacheExists && !operationId.is_null() &&
        db->queryOne("SELECT 1 FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ?",
                     {jsonTextForm(operationId)})) {
        throw StateError("Операция уже сохранена локально. Сначала синхронизируй её.");
    }
    // A preparation was sent but its answer was never stored. Repeating it under the same intent
    // id obtains the contract that has to be cancelled.
    if (!current.offer && readAppMetaValue(database_, metaKey("prepare_started", current)) == "true") {
        const Json answer = co_await requestRentalContractPreparation(current);
        requireOwnContractIntent(current);
        current = intents_.storeContractOffer(current.intent_id, current.actor_id, offerOfAnswer(answer));
    }
    if (current.offer) {
        const std::string path = contractPath(current, "/cancel");
        const std::string cancelKey = metaKey("cancel", current);
        const std::optional<std::string> stored = readAppMetaValue(database_, cancelKey);
        Json body;
        // A body left by an earlier attempt is sent again with its old operation_id, so the retry
        // is the same operation and not a second cancellation.
        if (stored && !trimText(*stored).empty()) {
            body = Json::parse(*stored);
        } else {
            body = Json::object(
                {{"operation_id", newBusinessOperationUuid()}, {"expected_version", current.offer->version}});
        }
        writeAppMetaValue(database_, cancelKey, encodeJsonWithSortedKeys(body));
        const Json answer = co_await request_("POST", path, body);
        requireOwnContractIntent(current);
        const RentalContractOffer offer = offerOfAnswer(answer);
        // Only the same contract at the same version in state cancelled counts as confirmation;
        // anything else throws before the local state changes.
        if (offer.contract_id != current.offer->contract_id || offer.version != current.offer->version ||
            offer.state != "cancelled") {
            throw StateError("Сервер не подтвердил отмену договора.");
        }
        intents_.storeContractOffer(current.intent_id, current.actor_id, offer);
    }
    // Same rule as in storeContractOffer, repeated for intents that never had an offer. A
    // rental_create with a non-null promotion goes to cancelled_release_pending, a rental_close
    // goes to cancelled.
    const bool holdsPromotion = (current.kind == "rental_create" || current.kind == "booking_activate") &&
                                current.projection.is_object() &&
                                !current.projection.value("promotion", Json()).is_null();
    db->transaction([&] {
        // The state condition protects an intent that became queued during the awaits. The row is
        // then reloaded, so the caller sees the state that really stands.
        db->execute(
            "UPDATE next_rental_contract_intents SET state = ? WHERE intent_id = ? AND actor_id = ? AND state != ?",
            {holdsPromotion ? "cancelled_release_pending" : "cancelled", current.intent_id, current.actor_id,
             "queued"});
    });
    co_return intents_.loadContractIntent(current.intent_id, current.actor_id);
}

// Completes the second half of a cancellation that held a promotion. For a row in another state
// the update matches nothing, so a repeated call has no effect.
void RentalContractClient::finishContractIntentRelease(const RentalContractIntent& intent) {
    requireOwnContractIntent(intent);
    database_.open()->execute(
        "UPDATE next_rental_contract_intents SET state = ? WHERE intent_id = ? AND actor_id = ? AND state = ?",
        {"cancelled", intent.intent_id, intent.actor_id, "cancelled_release_pending"});
}

}  // namespace nurv
