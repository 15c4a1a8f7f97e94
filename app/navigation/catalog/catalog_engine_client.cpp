/*
 * Talks to the server about catalogues of one kind: publishes edits, reads the journal, rolls
 * back, and turns refusals into CatalogEngineError. Publishing, history and rollback go through
 * sendCatalogRequest, which translates HTTP failures. Documents answered to a publish or a
 * rollback then pass storeVerifiedCatalog, which checks them before they reach the settings cache
 * or the caller. catalogRevisionOperations binds these calls to one client and kind, giving the
 * editor a set of functions that needs to know neither.
 */
#include "navigation/catalog/catalog_engine_client.h"

#include "core/base/clock.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "navigation/catalog/fetch_with_cached_fallback.h"
#include "navigation/catalog/signed_catalog_delivery.h"

#include <exception>
#include <utility>

namespace nurv {

CatalogEngineError catalogEngineUnavailableError() {
    return CatalogEngineError(kCatalogEngineUnavailableCode, "Сервер ещё не поддерживает справочники НУРВ 3.0.");
}

CatalogEngineError catalogRenameUnsupportedError() {
    return CatalogEngineError(kCatalogRenameUnsupportedCode,
                              "Сервер ещё не умеет менять название точки отсюда. Переименуйте точку в разделе "
                              "«Точки» или сохраните остальное без нового названия.");
}

// The user id is part of the key, so accounts sharing one settings store keep separate copies:
// user "7" and kind "point_profile" give "nurv3.catalog.7.point_profile.v1".
std::string catalogCacheKey(const CatalogEngineClient& client, const std::string& kind) {
    return "nurv3.catalog." + client.userId + "." + kind + ".v1";
}

CatalogDocument storeVerifiedCatalog(const CatalogEngineClient& client, const std::string& kind, const Json& answer) {
    VerifiedCatalog verified = verifySignedCatalogDelivery(answer, client.keyring);
    // A document of another kind would be cached under this kind's key and
    // applied in its place.
    if (verified.document.kind != kind) throw FormatError("Некорректный документ справочника.");
    // Stores the envelope rather than the bare document. The write comes after the kind check, so
    // a mismatched answer leaves the earlier copy in place. Without a writeSetting callback the
    // document is still returned, just not cached.
    if (client.writeSetting) client.writeSetting(catalogCacheKey(client, kind), verified.envelope.dump());
    return std::move(verified.document);
}

// A structured detail with a text message wins over the status, even for a 404. Status 409 with
// code "stale" gives "stale"; with the code absent or null it gives "409".
CatalogEngineError catalogEngineErrorFrom(const ApiHttpError& error) {
    Json body;
    try {
        body = Json::parse(error.body());
    } catch (const std::exception&) {
        // A body that is not JSON, such as a proxy's HTML page, becomes null and falls through to
        // the status-based errors below.
        body = nullptr;
    }
    if (body.is_object() && body.contains("detail") && body["detail"].is_object()) {
        const Json& detail = body["detail"];
        if (detail.contains("message") && detail["message"].is_string()) {
            std::string code = std::to_string(error.status());
            if (detail.contains("code") && !detail["code"].is_null())
                code = detail["code"].is_string() ? detail["code"].get<std::string>() : detail["code"].dump();
            return CatalogEngineError(std::move(code), detail["message"].get<std::string>());
        }
    }
    if (error.status() == 404) return catalogEngineUnavailableError();
    const std::string status = std::to_string(error.status());
    return CatalogEngineError(status, "Сервер не принял правку справочника (" + status + ").");
}

// Parameters are taken by value because the coroutine may be suspended after the caller's
// arguments are gone. Failures other than ApiHttpError pass through untranslated.
QCoro::Task<Json> sendCatalogRequest(CatalogEngineClientPtr client, std::string kind, std::string method,
                                     std::string action, std::optional<Json> body) {
    std::optional<CatalogEngineError> refused;
    try {
        co_return co_await client->kindRequest(std::move(kind), std::move(action), std::move(method), std::move(body));
    } catch (const ApiHttpError& error) {
        refused = catalogEngineErrorFrom(error);
    }
    throw *refused;
}

// No value means the answer has the wrong shape; an empty map means no usable items. Malformed
// items are skipped singly, and for a repeated kind the last revision wins.
std::optional<CatalogRevisionList> parseCatalogRevisionList(const Json& answer) {
    if (!answer.is_object() || !answer.contains("catalogs") || !answer["catalogs"].is_array()) return std::nullopt;
    CatalogRevisionList revisions;
    for (const Json& item : answer["catalogs"]) {
        if (!item.is_object() || !item.contains("kind") || !item["kind"].is_string() || !item.contains("revision") ||
            !item["revision"].is_number_integer())
            continue;
        revisions[item["kind"].get<std::string>()] = item["revision"].get<std::int64_t>();
    }
    return revisions;
}

QCoro::Task<CatalogDocument> publishCatalog(CatalogEngineClientPtr client, std::string kind, EditedCatalog edited,
                                            std::string reason) {
    // Maps a record's id to its title before editing, for point_profile only: "A" retitled "B" is
    // sent as "A" here and "B" in the records. New records have no starting title and are left
    // out.
    Json renamed = Json::object();
    if (kind == "point_profile") {
        for (const CatalogEntry& entry : edited.records) {
            auto it = edited.titlesAtStart.find(entry.id);
            if (it != edited.titlesAtStart.end() && it->second != entry.title) renamed[entry.id] = it->second;
        }
    }
    Json records = Json::array();
    for (const CatalogEntry& entry : edited.records) records.push_back(catalogEntryToJson(entry));
    Json body = Json::object();
    body["operation_id"] = generateUuidV4();
    body["expected_revision"] = edited.baseRevision;
    body["occurred_at"] = (client->clock != nullptr ? *client->clock : Clock::system()).now().toUtc().toIso8601();
    body["reason"] = trimText(reason);
    body["records"] = std::move(records);
    // Must be taken before the map is moved into the body; the handler below still needs the
    // answer.
    const bool sendsRenames = !renamed.empty();
    if (sendsRenames) body["renamed_from"] = std::move(renamed);
    Json answer;
    std::optional<CatalogEngineError> refused;
    try {
        answer = co_await sendCatalogRequest(client, kind, "PUT", "", std::move(body));
    } catch (const CatalogEngineError& error) {
        // Only a refusal coded "422" of a request carrying renames is reworded; other refusals
        // keep their own code and text.
        if (!sendsRenames || error.code() != "422") throw;
        refused = catalogRenameUnsupportedError();
    }
    if (refused) throw *refused;
    co_return storeVerifiedCatalog(*client, kind, answer);
}

// Entries keep the server's order and those that are not objects are dropped, but an answer
// without a revisions array throws instead of looking like an empty journal.
QCoro::Task<std::vector<Json>> catalogHistory(CatalogEngineClientPtr client, std::string kind) {
    const Json answer = co_await sendCatalogRequest(client, kind, "GET", "history", std::nullopt);
    if (!answer.is_object() || !answer.contains("revisions") || !answer["revisions"].is_array())
        throw FormatError("Журнал справочника не прочитан.");
    std::vector<Json> entries;
    for (const Json& item : answer["revisions"]) {
        if (item.is_object()) entries.push_back(item);
    }
    co_return entries;
}

QCoro::Task<CatalogDocument> rollbackCatalog(CatalogEngineClientPtr client, std::string kind, std::int64_t toRevision,
                                             std::string reason, std::int64_t expectedRevision) {
    Json body = Json::object();
    body["operation_id"] = generateUuidV4();
    body["expected_revision"] = expectedRevision;
    body["to_revision"] = toRevision;
    body["reason"] = trimText(reason);
    const Json answer = co_await sendCatalogRequest(client, kind, "POST", "rollback", std::move(body));
    co_return storeVerifiedCatalog(*client, kind, answer);
}

CatalogRevisionOperations catalogRevisionOperations(CatalogEngineClientPtr client, std::string kind) {
    CatalogRevisionOperations operations;
    operations.loadCurrentCatalog = [client, kind] { return fetchWithCachedFallback(client, kind); };
    operations.publishCatalogRevision = [client, kind](EditedCatalog edited, std::string reason) {
        return publishCatalog(client, kind, std::move(edited), std::move(reason));
    };
    operations.loadCatalogHistory = [client, kind] { return catalogHistory(client, kind); };
    // The two revisions swap places here: expected 9 and target 4 arrive as (9, 4), while
    // rollbackCatalog takes the target first. Both are std::int64_t, so the compiler would not
    // notice a mix-up.
    operations.rollbackCatalogRevision = [client, kind](std::int64_t expected, std::int64_t toRevision,
                                                        std::string reason) {
        return rollbackCatalog(client, kind, toRevision, std::move(reason), expected);
    };
    return operations;
}

}  // namespace nurv
