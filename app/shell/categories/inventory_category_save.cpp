/*
 * Saves a category by sending the whole changed list to the server, with a stored pending request
 * that outlives a failed or interrupted send. A new save first settles an older pending request,
 * then builds its list on the current catalog, stores the request and only then sends it. A
 * confirmed answer is stored and its pending row deleted together, a recognised refusal moves the
 * row to the rejected saves, and other failures leave it for another attempt under the same
 * operation id. The account is compared again after waits, since the user may have changed
 * meanwhile.
 */
#include "shell/categories/inventory_category_save.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "rentals/operations/pricing/inventory_category_document_fingerprint.h"
#include "shell/categories/inventory_category_registry_storage.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

// Codes that make a refusal final. An error with any other code leaves the request pending.
constexpr std::array<const char*, 7> kRejectionCodes = {
    "inventory_category_revision_conflict", "inventory_category_delete_forbidden", "inventory_categories_invalid",
    "inventory_category_duplicate",         "inventory_category_tariff_invalid",   "inventory_category_parent_invalid",
    "inventory_category_parent_immutable",
};

bool isCategoryRejectionCode(const std::optional<std::string>& code) {
    return code && std::find(kRejectionCodes.begin(), kRejectionCodes.end(), *code) != kRejectionCodes.end();
}

// A value that is not text is returned as its JSON text, so a numeric code 12 becomes "12"; null
// or a missing key gives nothing.
std::optional<std::string> categoryDetailText(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return value->is_string() ? value->get<std::string>() : value->dump();
}

std::string categorySaveOperationId(const Json& request) {
    const Json* id = findMember(request, "operation_id");
    return id != nullptr && id->is_string() ? id->get<std::string>() : std::string();
}

// The pending request moves to the refused saves in one transaction.
void moveCategorySaveToRejected(MainDatabase& database, const std::string& account, const Json& request,
                                const std::optional<std::string>& code) {
    const std::string pendingKey = pendingInventoryCategorySaveKey(database, account);
    const std::string operationId = categorySaveOperationId(request);
    const std::shared_ptr<SqliteDatabase> db = database.open();
    db->transaction([&] {
        const std::optional<Json> row = db->queryOne("SELECT value FROM app_meta WHERE key = ?", {pendingKey});
        const std::optional<Json> pending =
            row && row->at("value").is_string() ? tryParseJson(row->at("value").get<std::string>()) : std::nullopt;
        // Another operation may have taken the pending row since the request was sent. The throw
        // then leaves that row in place and records no rejection.
        if (!pending || !pending->is_object() || categorySaveOperationId(*pending) != operationId)
            throw StateError(kPendingCategorySaveMovedText);
        const Json rejected = {{"request", request}, {"code", code ? Json(*code) : Json(nullptr)}};
        db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
                    {std::string(kRejectedCategorySaveKey) + account + "." + operationId, rejected.dump()});
        db->execute("DELETE FROM app_meta WHERE key = ?", {pendingKey});
    });
}

// Callers lock again after each wait instead of keeping the store alive; a store that is gone ends
// the save as a changed account.
std::shared_ptr<StoredInventoryCategoryRegistry> heldCategoryStore(
    const std::weak_ptr<StoredInventoryCategoryRegistry>& store) {
    std::shared_ptr<StoredInventoryCategoryRegistry> held = store.lock();
    if (!held) throw StateError(kCategoryAccountChangedText);
    return held;
}

// Clears the saving flag however the save ends.
class CategorySavingFlag {
public:
    // The flag lives in the coroutine's frame and so spans its waits. The weak pointer lets the
    // store go away in the meantime.
    explicit CategorySavingFlag(std::weak_ptr<StoredInventoryCategoryRegistry> store) : store_(std::move(store)) {
        if (const auto held = store_.lock()) held->setSaving(true);
    }
    ~CategorySavingFlag() {
        if (const auto held = store_.lock()) held->setSaving(false);
    }
    // A copy would clear the flag in its own destructor while the save is still running.
    CategorySavingFlag(const CategorySavingFlag&) = delete;
    CategorySavingFlag& operator=(const CategorySavingFlag&) = delete;

private:
    std::weak_ptr<StoredInventoryCategoryRegistry> store_;
};

// Builds the full list to send: the other categories keep their order and the saved one goes last,
// whether it is new or replaces one with its id. For a, b, c with b saved, the result is a, c, b.
std::vector<InventoryCategory> categoryListWithSaved(const InventoryCategoryCatalog& held,
                                                     const InventoryCategory& saved) {
    std::vector<InventoryCategory> list;
    for (const InventoryCategory& category : held.categories) {
        if (category.id == saved.id) continue;
        InventoryCategory kept = category;
        // Disabling a category also disables its direct children. Enabling it again leaves the
        // children as they are.
        if (!saved.enabled && kept.parent_category_id == saved.id) kept.enabled = false;
        list.push_back(std::move(kept));
    }
    list.push_back(saved);
    return list;
}

}  // namespace

// A non-empty request under the V1 key takes precedence, so it is settled before the V2 key is
// used. The choice also decides which registry key the confirmed catalog is stored under.
std::string pendingInventoryCategorySaveKey(MainDatabase& database, const std::string& account) {
    const std::string first = std::string(kPendingCategorySaveKeyV1) + account;
    const std::optional<std::string> text = readAppMetaValue(database, first);
    if (text && !text->empty()) return first;
    return std::string(kPendingCategorySaveKeyV2) + account;
}

std::optional<Json> loadPendingInventoryCategorySave(MainDatabase& database, const std::string& account) {
    if (account.empty()) return std::nullopt;
    const std::optional<std::string> text =
        readAppMetaValue(database, pendingInventoryCategorySaveKey(database, account));
    if (!text || text->empty()) return std::nullopt;
    std::optional<Json> request = tryParseJson(*text);
    // A damaged request reads as no pending save, so it is never sent and the next save may write
    // over it.
    if (!request || !request->is_object()) return std::nullopt;
    return request;
}

QCoro::Task<void> sendInventoryCategorySave(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                            InventoryCategoryServer server, Json request, std::string account) {
    if (server.accountKey() != account) throw StateError(kCategoryAccountChangedText);
    Json answer;
    std::exception_ptr failure;
    try {
        // The request goes out as a copy, because the answer is checked against it and a refusal
        // stores it.
        answer = co_await server.request("PUT", request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Each path through this block ends in an exception; the code after it handles only an answer
    // that arrived.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiHttpError& error) {
            const std::optional<Json> body = tryParseJson(error.body());
            const Json* detail = body && body->is_object() ? findMember(*body, "detail") : nullptr;
            std::optional<std::string> code;
            std::optional<std::string> message;
            if (detail != nullptr && detail->is_object()) {
                code = categoryDetailText(*detail, "code");
                message = categoryDetailText(*detail, "message");
            }
            const int status = error.status();
            // All three conditions are needed: a refusing status, a known code and the same
            // account. Otherwise the error passes on unchanged and the pending row stays.
            if ((status == 400 || status == 409 || status == 422) && isCategoryRejectionCode(code) &&
                server.accountKey() == account) {
                moveCategorySaveToRejected(heldCategoryStore(store)->database(), account, request, code);
                throw StateError(message && !message->empty() ? *message : std::string(kCategorySaveRefusedText));
            }
            throw;
        }
    }
    if (server.accountKey() != account) throw StateError(kCategoryAccountChangedAfterSaveText);
    // An answer without this operation id does not prove that this save was applied, so the
    // pending request is kept.
    const Json* confirmedId = findMember(answer, "operation_id");
    if (confirmedId == nullptr || !confirmedId->is_string() ||
        confirmedId->get<std::string>() != categorySaveOperationId(request))
        throw FormatError(kCategorySaveOperationNotConfirmedText);
    const InventoryCategoryCatalog catalog = catalogOfCategoriesAnswer(answer);
    // The parsed categories are encoded again with the function that built the request's list, so
    // both fingerprints are taken over the same form.
    Json confirmedList = Json::array();
    for (const InventoryCategory& category : catalog.categories)
        confirmedList.push_back(inventoryCategoryToJson(category));
    // A request built on revision 7 must come back as revision 8 with the same categories. Without
    // an expected_revision the default of -2 would match only revision -1.
    const std::int64_t expected = request.value("expected_revision", std::int64_t{-2});
    if (catalog.revision != expected + 1 || inventoryCategoryDocumentFingerprint(confirmedList) !=
                                                inventoryCategoryDocumentFingerprint(request.at("categories")))
        throw FormatError(kCategorySaveOtherVersionText);
    const std::optional<CategoryContractRules> rules = readRentalDocumentRuntime(answer);
    const std::shared_ptr<StoredInventoryCategoryRegistry> held = heldCategoryStore(store);
    const std::string pendingKey = pendingInventoryCategorySaveKey(held->database(), account);
    // A request kept under the V1 key belongs to the compatibility registry, so its result does
    // not overwrite the V2 one.
    const std::string registryKey = pendingKey.find(".pending.v1.") != std::string::npos
                                        ? kInventoryCategoryRegistryKeyV1Compat
                                        : kInventoryCategoryRegistryKeyV2;
    storeInventoryCategoryRegistry(*held, catalog, rules, registryKey,
                                   ConfirmedCategorySave{pendingKey, categorySaveOperationId(request)});
}

// Settles an earlier save before a new one is built. A return without an exception means that none
// was pending, that it was confirmed, or that it was refused and the server's catalog is now
// current.
QCoro::Task<void> resumePendingInventoryCategorySave(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                                     InventoryCategoryServer server, std::string account) {
    if (account.empty()) co_return;
    const std::optional<Json> pending = loadPendingInventoryCategorySave(heldCategoryStore(store)->database(), account);
    if (!pending) co_return;
    std::exception_ptr failure;
    try {
        co_await sendInventoryCategorySave(store, server, *pending, account);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // A refusal is recognised by its effect: the account is unchanged and the pending row has been
    // moved away. After a lost connection the row is still there, so the failure is rethrown and
    // the new save cannot overwrite an unsettled one.
    const bool refused = server.accountKey() == account &&
                         !loadPendingInventoryCategorySave(heldCategoryStore(store)->database(), account).has_value();
    if (!refused) std::rethrow_exception(failure);
    // The server refused the kept save: the new save builds on its catalog.
    const Json answer = co_await server.request("GET", std::nullopt);
    if (server.accountKey() != account) throw StateError(kCategoryAccountChangedText);
    // This catalog becomes current without being written to the table; the caller takes its
    // revision as the base of the new save.
    heldCategoryStore(store)->makeCatalogCurrent(catalogOfCategoriesAnswer(answer));
}

QCoro::Task<void> saveInventoryCategory(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                        InventoryCategoryServer server, InventoryCategory category) {
    {
        const std::shared_ptr<StoredInventoryCategoryRegistry> held = heldCategoryStore(store);
        if (held->saving()) throw StateError(kCategorySaveRunningText);
        if (held->legacyServer()) throw StateError(kCategoryServerTooOldText);
    }
    const std::string account = server.accountKey();
    if (account.empty()) throw StateError(kCategorySaveNeedsSignInText);
    // No wait lies between the check of saving() and this flag, so a second save started during
    // the waits below is turned away.
    const CategorySavingFlag saving(store);

    co_await resumePendingInventoryCategorySave(store, server, account);
    // Read only after the resume, which can change both the current catalog and its revision.
    const std::optional<InventoryCategoryCatalog> held = heldCategoryStore(store)->currentCatalog();
    if (!held) throw StateError(kCategoriesNotLoadedText);
    const std::vector<InventoryCategory> list = categoryListWithSaved(*held, category);
    // The result is discarded; the call is made so that a list it rejects throws before anything
    // is stored or sent.
    static_cast<void>(makeInventoryCategoryCatalog(list, held->revision + 1));
    Json categories = Json::array();
    for (const InventoryCategory& entry : list) categories.push_back(inventoryCategoryToJson(entry));
    Json request = Json::object();
    request["expected_revision"] = held->revision;
    request["operation_id"] = server.newOperationId();
    request["occurred_at"] = server.now().toUtc().toIso8601();
    request["categories"] = std::move(categories);
    if (server.accountKey() != account) throw StateError(kCategoryAccountChangedText);
    MainDatabase& database = heldCategoryStore(store)->database();
    // Stored before the send: if the connection or the program ends after the server applied the
    // save, the same operation id can be sent again and confirmed.
    writeAppMetaValue(database, pendingInventoryCategorySaveKey(database, account), request.dump());
    co_await sendInventoryCategorySave(store, server, std::move(request), account);
}

// Sends a leftover request again without building a new one. It does nothing while a save runs,
// without an account or with nothing pending; a refusal or failure reaches the caller, and no
// fresh catalog is fetched.
QCoro::Task<void> checkPendingInventoryCategorySave(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                                    InventoryCategoryServer server) {
    if (heldCategoryStore(store)->saving()) co_return;
    const std::string account = server.accountKey();
    if (account.empty()) co_return;
    const CategorySavingFlag saving(store);
    const std::optional<Json> pending = loadPendingInventoryCategorySave(heldCategoryStore(store)->database(), account);
    if (!pending) co_return;
    co_await sendInventoryCategorySave(store, server, *pending, account);
}

}  // namespace nurv
