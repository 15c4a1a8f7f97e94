/*
 * Moves a bike to another owner through a request that is stored first, sent second and applied to
 * the cache last. Staging writes a pending row holding a new operation id and the bike revision it
 * starts from. Sending checks the intent against that row and posts the stored body; the outcome
 * leaves the row pending, rejected or applied. The row's state links the steps, so a failed send
 * can be repeated with the same operation id and body. No cache transaction stays open while a
 * request is awaited. The partner list is read page by page and touches no database.
 */
#include "inventory/fleet/bike_owner_assignment.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/sqlite/sqlite_database.h"
#include "inventory/fleet/bike_records.h"
#include "inventory/photos/bike_photo_service.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/contracts/require_json_text_field.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <string_view>

namespace nurv {

namespace {

// A failure with one of these codes closes the stored row as rejected, which frees the bike for a
// new intent. Other failures, such as a lost connection or an unlisted code, keep the row pending,
// so adding a code here changes what happens to stored requests.
constexpr std::array<std::string_view, 5> ownerChangeRefusalCodes = {"partner_bike_in_use", "partner_bike_booked",
                                                                     "partner_bike_contract_pending",
                                                                     "partner_revision_conflict", "partner_inactive"};
// Has three uses: the page size asked for, the value assumed when an answer names no limit, and
// the upper bound on the limit an answer reports.
constexpr int kPartnersPageLimit = 100;
// Far more partners than an organisation has: a server that keeps sending
// full pages past it is refused instead of walked for ever.
constexpr int kMaxPartnersPages = 100;

// Runs first in the find, stage and send transactions, so their queries can rely on the table
// existing. A row starts as pending and ends as applied, with receipt_json filled, or as rejected,
// with error_code filled.
void ensureBikeAssignmentTable(SqliteDatabase& db) {
    db.execute(
        "CREATE TABLE IF NOT EXISTS next_partner_bike_assignment_intents (operation_id TEXT PRIMARY KEY, actor_id "
        "TEXT NOT NULL, bike_id TEXT NOT NULL, body_json TEXT NOT NULL, owner_label TEXT NOT NULL, state TEXT NOT "
        "NULL, receipt_json TEXT, error_code TEXT, created_at TEXT NOT NULL)");
}

// An absent column, a NULL and a number all become an empty string, so callers can compare text
// directly but cannot tell a missing value from an empty one.
std::string assignmentRowText(const Json& row, const char* key) {
    const Json value = row.value(key, Json());
    return value.is_string() ? value.get<std::string>() : std::string();
}

BikeAssignmentIntent assignmentIntentOfRow(const Json& row) {
    BikeAssignmentIntent intent;
    intent.operation_id = assignmentRowText(row, "operation_id");
    intent.actor_id = assignmentRowText(row, "actor_id");
    intent.bike_id = assignmentRowText(row, "bike_id");
    intent.owner_label = assignmentRowText(row, "owner_label");
    // Parses without throwing. Unreadable text becomes an empty object, so lookups on the intent
    // still work, but sending it raises kIntentMismatchText because the re-encoded object differs
    // from the stored text.
    Json body = Json::parse(assignmentRowText(row, "body_json"), nullptr, false);
    intent.body = body.is_object() ? std::move(body) : Json::object();
    return intent;
}

// Company ownership is an explicit JSON null; both the reuse of a pending intent and the check of
// the server's answer compare against it.
Json assignmentPartnerId(const std::optional<PartnerProfile>& owner) { return owner ? Json(owner->id) : Json(nullptr); }

// Searches objects and arrays at any depth, but only a string under the key bike_id counts:
// {"items":[{"bike_id":"b7"}]} mentions b7, {"note":"b7"} does not.
bool assignmentMentionsBike(const Json& value, const std::string& bikeRef) {
    if (value.is_object()) {
        const auto found = value.find("bike_id");
        if (found != value.end() && found->is_string() && found->get<std::string>() == bikeRef) return true;
        for (const auto& [key, nested] : value.items()) {
            static_cast<void>(key);
            if (assignmentMentionsBike(nested, bikeRef)) return true;
        }
        return false;
    }
    if (value.is_array()) {
        for (const Json& nested : value)
            if (assignmentMentionsBike(nested, bikeRef)) return true;
    }
    return false;
}

// The answer confirms the request: same bike, the asked owner, a newer
// revision and a name.
bool answerConfirmsAssignment(const Json& answer, const BikeAssignmentIntent& intent) {
    // partner_id has to be present, because null is a real value here (company ownership) and a
    // missing key must not pass for it.
    if (!answer.is_object() || !answer.contains("name") || !answer.contains("partner_id")) return false;
    const Json id = answer.value("id", Json());
    if (!id.is_string() || id.get<std::string>() != intent.bike_id) return false;
    if (answer["partner_id"] != intent.body.value("partner_id", Json())) return false;
    const Json revision = answer.value("revision", Json());
    const Json expected = intent.body.value("expected_bike_revision", Json());
    // Strictly newer: with an expected revision of 4, an answer of 5 confirms and 4 does not.
    // applyBikeAssignment reads the revision without a type check and relies on this test having
    // passed.
    return revision.is_number_integer() && expected.is_number_integer() &&
           revision.get<std::int64_t>() > expected.get<std::int64_t>();
}

}  // namespace

std::string bikeOwnerLabel(const std::optional<PartnerProfile>& owner) {
    return owner ? "Партнёр: " + owner->name : std::string(kOwnBikeLabel);
}

bool isOwnerChangeRefusalCode(const std::string& code) {
    for (std::string_view known : ownerChangeRefusalCodes)
        if (code == known) return true;
    return false;
}

// The stored exception is rethrown only to recover its type. Whatever is not an ApiHttpError ends
// in the last handler as an empty code, which callers treat as "not a refusal".
std::string serverErrorCode(const std::exception_ptr& failure) {
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        const std::optional<Json> body = tryParseJson(error.body());
        if (!body || !body->is_object()) return {};
        const Json* detail = findMember(*body, "detail");
        // A detail that is absent or plain text falls back to the body itself, so
        // {"detail":{"code":"partner_inactive"}} and {"code":"partner_inactive"} give the same
        // code.
        const bool nested = detail != nullptr && detail->is_object();
        return memberString(nested ? *detail : *body, "code").value_or(std::string());
    } catch (...) {
        return {};
    }
}

// Codes are tested before the HTTP status, so a 403 that carries a known code gets the text of
// that code.
std::string ownerChangeErrorText(const std::exception_ptr& failure) {
    const std::string code = serverErrorCode(failure);
    if (code == "partner_bike_in_use")
        return "Велосипед участвует в активном прокате. Заверши прокат перед сменой владельца.";
    if (code == "partner_bike_booked")
        return "На велосипед есть действующая бронь. Сначала разреши её штатным способом.";
    if (code == "partner_bike_contract_pending")
        return "Есть незавершённый договор. Сначала продолжи или явно отмени оформление.";
    if (code == "partner_revision_conflict")
        return "Велосипед изменился на сервере. Закрой окно, обнови данные и проверь владельца перед новым действием.";
    if (code == "partner_inactive") return "Партнёр больше не активен. Обнови список и выбери действующего партнёра.";
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, hence the test; a null failure
        // ends at the general text below.
        if (failure) std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        if (error.status() == 403)
            return "Изменение владельца доступно только суперадминистратору. Проверь текущий аккаунт.";
    } catch (...) {
    }
    return "Назначение не подтверждено. Заявка сохранена на этом компьютере; прежний владелец остаётся в карточке. "
           "После подключения повтори исходный запрос.";
}

bool bikeHasUnsyncedChanges(SqliteDatabase& db, const std::string& bikeRef) {
    // Without the outbox table nothing can be queued, and the query below would fail.
    if (!db.tableExists("next_outbox_events")) return false;
    const std::vector<Json> events = db.query(
        "SELECT entity_type, entity_id, payload_json FROM next_outbox_events WHERE status IN ('Pending','Sending',"
        "'DeadLetter','ReceiptProbeInFlight','ReceiptVerifiedAbsent','ReceiptIdentityMismatch') AND entity_type IN "
        "('bikes','business_operations')");
    for (const Json& event : events) {
        // A bikes event names its bike in entity_id, so its payload is not parsed. A business
        // operation may refer to the bike anywhere in its payload and needs the deep search.
        if (assignmentRowText(event, "entity_type") == kBikeEntityType) {
            if (assignmentRowText(event, "entity_id") == bikeRef) return true;
            continue;
        }
        const Json payload = Json::parse(assignmentRowText(event, "payload_json"), nullptr, false);
        // One unreadable operation makes this return true for every bike, since it cannot be shown
        // to leave the bike alone.
        if (payload.is_discarded() || assignmentMentionsBike(payload, bikeRef)) return true;
    }
    return false;
}

BikeAssignmentIntentStore::BikeAssignmentIntentStore(EntityCacheStore& cache, Clock& clock,
                                                     std::function<std::string()> currentActorId,
                                                     std::function<std::string()> newId, Request request)
    : cache_(cache),
      clock_(clock),
      currentActorId_(std::move(currentActorId)),
      newId_(std::move(newId)),
      request_(std::move(request)) {}

// Gives an empty string when no callback is set. Intents store this trimmed form, so comparisons
// with actor_id have to go through this method.
std::string BikeAssignmentIntentStore::currentActorId() const {
    return currentActorId_ ? trimText(currentActorId_()) : std::string();
}

// Another account's pending intent is not returned here, although stageBikeAssignmentIntent still
// finds it and refuses.
std::optional<BikeAssignmentIntent> BikeAssignmentIntentStore::findPendingBikeAssignmentIntent(
    const std::string& bikeRef) {
    const std::string actor = currentActorId();
    return cache_.runEntityCacheTransaction([&](SqliteDatabase& db) -> std::optional<BikeAssignmentIntent> {
        ensureBikeAssignmentTable(db);
        const std::optional<Json> row = db.queryOne(
            "SELECT * FROM next_partner_bike_assignment_intents WHERE bike_id = ? AND actor_id = ? AND state = ? "
            "LIMIT 1",
            {bikeRef, actor, "pending"});
        if (!row) return std::nullopt;
        return assignmentIntentOfRow(*row);
    });
}

BikeAssignmentIntent BikeAssignmentIntentStore::stageBikeAssignmentIntent(const InventoryItemRecord& bike,
                                                                          const std::optional<PartnerProfile>& owner) {
    const std::string actor = currentActorId();
    const std::string bikeRef = trimText(bike.local_ref.value_or(std::string()));
    // The revision must be positive because it becomes expected_bike_revision, the base the
    // server's answer has to exceed.
    if (actor.empty() || bikeRef.empty() || bike.revision <= 0 || !bike.local_state.empty())
        throw StateError(kBikeCardNotSyncedText);
    return cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        ensureBikeAssignmentTable(db);
        // Looks at every actor's rows, not just the current one's. The check and the insert share
        // a transaction, so a bike does not gain a second pending intent in between.
        const std::optional<Json> pending = db.queryOne(
            "SELECT * FROM next_partner_bike_assignment_intents WHERE bike_id = ? AND state = 'pending' LIMIT 1",
            {bikeRef});
        if (pending) {
            BikeAssignmentIntent intent = assignmentIntentOfRow(*pending);
            // The earlier intent comes back with its original operation id and expected revision,
            // even if bike.revision has moved on since, so a repeat remains the same request.
            if (intent.actor_id == actor && intent.body.value("partner_id", Json()) == assignmentPartnerId(owner))
                return intent;
            throw StateError(kOtherAccountIntentText);
        }
        // Placed after the reuse above: a stored intent can be resumed while local edits are
        // queued, and only a new one needs an empty queue.
        if (bikeHasUnsyncedChanges(db, bikeRef)) throw StateError(kUnsyncedBikeChangesText);
        BikeAssignmentIntent intent;
        intent.operation_id = newId_();
        intent.actor_id = actor;
        intent.bike_id = bikeRef;
        intent.owner_label = bikeOwnerLabel(owner);
        // Kept in the stored (sorted) key order, so a repeat sends the same text.
        intent.body = Json::parse(encodeJsonWithSortedKeys(Json::object({{"operation_id", intent.operation_id},
                                                                         {"expected_bike_revision", bike.revision},
                                                                         {"partner_id", assignmentPartnerId(owner)}})));
        // body_json must be written with the same sorted-key encoding that
        // sendBikeAssignmentIntent uses, because it compares the two as exact text.
        db.execute(
            "INSERT INTO next_partner_bike_assignment_intents (operation_id, actor_id, bike_id, body_json, "
            "owner_label, state, receipt_json, error_code, created_at) VALUES (?, ?, ?, ?, ?, 'pending', NULL, NULL, "
            "?)",
            {intent.operation_id, actor, bikeRef, encodeJsonWithSortedKeys(intent.body), intent.owner_label,
             clock_.now().toUtc().toIso8601()});
        return intent;
    });
}

// The intent is taken by value because the coroutine uses it again after the await, when the
// caller's object may be gone.
QCoro::Task<void> BikeAssignmentIntentStore::sendBikeAssignmentIntent(BikeAssignmentIntent intent) {
    if (intent.actor_id != currentActorId()) throw StateError(kNotOriginalActorText);
    const std::string body = encodeJsonWithSortedKeys(intent.body);
    const std::string state = cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        ensureBikeAssignmentTable(db);
        const std::vector<Json> rows = db.query(
            "SELECT actor_id, body_json, state FROM next_partner_bike_assignment_intents WHERE operation_id = ?",
            {intent.operation_id});
        // Only what was stored may be sent: an unknown operation id, another actor or a body that
        // differs in any character stops here, before the request.
        if (rows.size() != 1 || assignmentRowText(rows.front(), "actor_id") != intent.actor_id ||
            assignmentRowText(rows.front(), "body_json") != body)
            throw StateError(kIntentMismatchText);
        return assignmentRowText(rows.front(), "state");
    });
    if (state == "applied") co_return;
    if (state != "pending") throw StateError(kIntentRejectedText);
    Json answer;
    std::exception_ptr failure;
    // The failure is kept and handled after the handler, then rethrown in every case, so the
    // caller sees the original exception whether or not the row was closed.
    try {
        answer = co_await postBikeAssignment(intent.bike_id, Json::parse(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string code = serverErrorCode(failure);
        if (isOwnerChangeRefusalCode(code)) {
            cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
                db.execute(
                    "UPDATE next_partner_bike_assignment_intents SET state = 'rejected', error_code = ? WHERE "
                    "operation_id = ? AND state = 'pending'",
                    {code, intent.operation_id});
            });
        }
        std::rethrow_exception(failure);
    }
    // The account may have changed while the request was awaited. Nothing is written on this path
    // or the next check, so the row stays pending and its original actor can send it again.
    if (intent.actor_id != currentActorId()) throw StateError(kActorChangedText);
    if (!answerConfirmsAssignment(answer, intent)) throw FormatError(kOwnerNotConfirmedText);
    cache_.runEntityCacheTransaction([&](SqliteDatabase& db) { applyBikeAssignment(db, intent, answer); });
}

// Reconciles the answer with the cached row. For an answer at revision 8, a missing row or a clean
// row at 7 takes the whole answer, a row at 7 with queued edits takes only the partner keys, a
// clean row at 9 is left alone, and a row at 9 with queued edits raises an error.
void BikeAssignmentIntentStore::applyBikeAssignment(SqliteDatabase& db, const BikeAssignmentIntent& intent,
                                                    const Json& answer) {
    const std::optional<Json> cached = db.queryOne(
        "SELECT revision, payload_json, operation, changed_at FROM next_entity_cache WHERE entity_type = ? AND "
        "entity_id = ? LIMIT 1",
        {kBikeEntityType, intent.bike_id});
    const std::int64_t answerRevision = answer["revision"].get<std::int64_t>();
    const bool localChanges = cached && bikeHasUnsyncedChanges(db, intent.bike_id);
    const Json cachedRevisionValue = cached ? cached->value("revision", Json()) : Json();
    const std::int64_t cachedRevision =
        cachedRevisionValue.is_number_integer() ? cachedRevisionValue.get<std::int64_t>() : 0;
    // Thrown before any write in this method, so the intent is still pending once the queued edits
    // have been delivered.
    if (localChanges && cachedRevision > answerRevision) throw StateError(kEarlierBikeChangesText);
    if (!cached || cachedRevision <= answerRevision) {
        if (localChanges) {
            Json payload = Json::parse(assignmentRowText(*cached, "payload_json"), nullptr, false);
            if (!payload.is_object()) payload = Json::object();
            for (const char* key : kPartnerOwnedBikeKeys) {
                // Erased first so that a key the answer lacks disappears instead of keeping the
                // previous owner's value.
                payload.erase(key);
                if (answer.contains(key)) payload[key] = answer[key];
            }
            const std::string changedAt = assignmentRowText(*cached, "changed_at");
            const std::string operation = assignmentRowText(*cached, "operation");
            // The row keeps its own revision, operation and change time because its local edits
            // still wait in the outbox; a queued deletion, for example, must not turn into an
            // upsert.
            cache_.upsertEntityCacheRow(db, changedAt.empty() ? std::nullopt : std::optional<std::string>(changedAt),
                                        intent.bike_id, kBikeEntityType, payload, cachedRevision,
                                        operation.empty() ? std::string("upsert") : operation);
        } else {
            cache_.upsertEntityCacheRow(db, std::nullopt, intent.bike_id, kBikeEntityType, answer, answerRevision,
                                        "upsert");
        }
    }
    // Also reached when a newer clean row was left untouched: the server did confirm the request,
    // so the intent is finished either way.
    db.execute(
        "UPDATE next_partner_bike_assignment_intents SET state = 'applied', receipt_json = ? WHERE operation_id = ? "
        "AND state = 'pending'",
        {encodeJsonWithSortedKeys(answer), intent.operation_id});
}

QCoro::Task<Json> BikeAssignmentIntentStore::postBikeAssignment(std::string bikeId, Json body) {
    // The bike reference enters the path as one checked segment.
    const std::string path = "/api/partner-rentals/bikes/" + bikePhotoPathSegment(bikeId) + "/assignment";
    co_return co_await request_("POST", path, std::move(body));
}

QCoro::Task<Json> BikeAssignmentIntentStore::listPartnersPage(std::int64_t offset) {
    co_return co_await request_("GET",
                                "/api/partner-rentals/partners?limit=" + std::to_string(kPartnersPageLimit) +
                                    "&offset=" + std::to_string(offset),
                                std::nullopt);
}

QCoro::Task<std::vector<PartnerProfile>> BikeAssignmentIntentStore::listActivePartners() {
    std::vector<PartnerProfile> partners;
    std::int64_t offset = 0;
    for (int pages = 0;; ++pages) {
        // Tested before the request, so at most 100 pages are fetched, or 10,000 entries at the
        // full page size. A longer list fails as a whole and no partial result is returned.
        if (pages == kMaxPartnersPages) {
            qWarning("partners: list refused after %d full pages", kMaxPartnersPages);
            throw FormatError("Некорректный ответ сервера");
        }
        const Json page = co_await listPartnersPage(offset);
        const Json items = page.is_object() ? page.value("items", Json()) : Json();
        if (!items.is_array()) throw FormatError("Некорректный ответ сервера");
        const Json limitValue = page.value("limit", Json(kPartnersPageLimit));
        if (!limitValue.is_number()) throw FormatError("Некорректный ответ сервера");
        for (const Json& item : items) {
            PartnerProfile partner = readPartnerProfile(item);
            if (partner.is_active) partners.push_back(std::move(partner));
        }
        // The server's page size, held to the one asked for (a huge or a
        // negative number is no size to cast).
        const auto limit = static_cast<std::size_t>(
            std::clamp(limitValue.get<double>(), 0.0, static_cast<double>(kPartnersPageLimit)));
        // A page below its limit is the last one (an empty one, or a limit
        // of 0, too: the walk never repeats a page).
        if (items.empty() || limit == 0 || items.size() < limit) break;
        // Advances by the entries received, not by the partners kept: a page of 100 with 30
        // inactive ones still moves the offset by 100.
        offset += static_cast<std::int64_t>(items.size());
    }
    co_return partners;
}

}  // namespace nurv
