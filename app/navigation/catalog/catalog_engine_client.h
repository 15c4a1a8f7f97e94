#pragma once
// The client of the server's catalogue engine for one signed-in user: its
// requests, the per-user cache of verified catalogues in app_meta, the
// engine's errors, and the revision operations the catalogue editor offers
// (current catalogue, publish, history, rollback).

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "navigation/catalog/catalog_document.h"
#include "navigation/catalog/register_binding.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class Clock;

inline constexpr const char* kCatalogEngineUnavailableCode = "catalog_engine_unavailable";
inline constexpr const char* kCatalogRenameUnsupportedCode = "catalog_rename_unsupported";

// A refusal of the engine: a reason code and the Russian message the
// screens show unchanged (also the error's text).
class CatalogEngineError : public CodedProblem {
public:
    CatalogEngineError(std::string code, std::string message) : CodedProblem(std::move(code), message, message) {}
};
// The editor's name of the same refusal.
using CatalogEditRejection = CatalogEngineError;

CatalogEngineError catalogEngineUnavailableError();
CatalogEngineError catalogRenameUnsupportedError();

// Kind to revision, as the server lists its catalogues.
using CatalogRevisionList = std::map<std::string, std::int64_t>;

// One user's client; every part is fixed when it is made.
struct CatalogEngineClient {
    // One request about one kind: kind, action ("" or "history",
    // "rollback"), method, body. Gives the decoded answer object.
    std::function<QCoro::Task<Json>(std::string, std::string, std::string, std::optional<Json>)> kindRequest;
    PinnedRuleKeyring keyring;
    std::function<std::optional<std::string>(const std::string&)> readSetting;
    std::function<void(const std::string&, const std::string&)> writeSetting;
    std::string userId;  // trimmed
    Clock* clock = nullptr;
};

using CatalogEngineClientPtr = std::shared_ptr<const CatalogEngineClient>;

// "nurv3.catalog." + user id + "." + kind + ".v1".
std::string catalogCacheKey(const CatalogEngineClient& client, const std::string& kind);

// Verifies the answer, writes its envelope under the cache key of the kind
// and gives the document. A failed check stores nothing.
CatalogDocument storeVerifiedCatalog(const CatalogEngineClient& client, const std::string& kind, const Json& answer);

// The engine error of a server refusal: the detail object's code (the status
// when it has none) and message; else 404 as the engine being unavailable;
// else the status with "Сервер не принял правку справочника (N).".
CatalogEngineError catalogEngineErrorFrom(const ApiHttpError& error);

// The kind request with server refusals turned into engine errors; other
// failures pass unchanged.
QCoro::Task<Json> sendCatalogRequest(CatalogEngineClientPtr client, std::string kind, std::string method,
                                     std::string action, std::optional<Json> body);

// The answer's "catalogs" list as kind to revision (a later entry of a kind
// wins; entries without a text kind and an integer revision are skipped);
// none when the answer has no such list.
std::optional<CatalogRevisionList> parseCatalogRevisionList(const Json& answer);

// A catalogue as the editor ends it: the revision it was based on, its
// records, and each record's title when editing began (by record id).
struct EditedCatalog {
    std::int64_t baseRevision = 0;
    std::vector<CatalogEntry> records;
    std::map<std::string, std::string> titlesAtStart;
};

// A verified catalogue and whether it came from the server now (false: the
// stored copy after a failure).
struct CatalogDelivery {
    CatalogDocument document;
    bool fresh = false;
};

// The four revision operations of one kind of one client.
struct CatalogRevisionOperations {
    std::function<QCoro::Task<std::optional<CatalogDelivery>>()> loadCurrentCatalog;
    std::function<QCoro::Task<CatalogDocument>(EditedCatalog, std::string)> publishCatalogRevision;
    std::function<QCoro::Task<std::vector<Json>>()> loadCatalogHistory;
    // Expected current revision, target revision, reason.
    std::function<QCoro::Task<CatalogDocument>(std::int64_t, std::int64_t, std::string)> rollbackCatalogRevision;
};

CatalogRevisionOperations catalogRevisionOperations(CatalogEngineClientPtr client, std::string kind);

// PUT of the edited records; a point profile also sends the renamed titles,
// and a 422 refusal of them becomes the rename-unsupported error.
QCoro::Task<CatalogDocument> publishCatalog(CatalogEngineClientPtr client, std::string kind, EditedCatalog edited,
                                            std::string reason);
// The answer's "revisions" objects in order; FormatError "Журнал справочника
// не прочитан." when it has no list.
QCoro::Task<std::vector<Json>> catalogHistory(CatalogEngineClientPtr client, std::string kind);
QCoro::Task<CatalogDocument> rollbackCatalog(CatalogEngineClientPtr client, std::string kind, std::int64_t toRevision,
                                             std::string reason, std::int64_t expectedRevision);

}  // namespace nurv
