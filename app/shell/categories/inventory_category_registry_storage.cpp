/*
 * Keeps the category catalog and the contract rules as JSON text in app_meta and carries the kept
 * versions into memory. A store call compares the given documents with the stored ones, writes the
 * winners and removes a confirmed pending save in one transaction. Only after that transaction
 * returns do the current rules, the current catalog and the listeners change, so a revision
 * conflict leaves both the table and the memory as they were.
 */
#include "shell/categories/inventory_category_registry_storage.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "rentals/operations/pricing/inventory_category_document_fingerprint.h"

#include <memory>

namespace nurv {

namespace {

std::optional<std::string> registryMetaText(SqliteDatabase& db, const std::string& key) {
    const std::optional<Json> row = db.queryOne("SELECT value FROM app_meta WHERE key = ?", {key});
    // A missing row and a value that is not text look the same to the callers: nothing is stored.
    if (!row || !row->at("value").is_string()) return std::nullopt;
    return row->at("value").get<std::string>();
}

void putRegistryMetaText(SqliteDatabase& db, const std::string& key, const std::string& value) {
    db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {key, value});
}

// A stored copy that does not read is replaced by what the server sent.
template <typename T, typename Read>
std::optional<T> readStoredRegistryCopy(const std::optional<std::string>& text, Read read) {
    // Only the two parse errors caught below count as an unreadable copy; other exceptions, such
    // as database failures, pass through.
    if (!text) return std::nullopt;
    const std::optional<Json> document = tryParseJson(*text);
    if (!document) return std::nullopt;
    try {
        return read(*document);
    } catch (const FormatError&) {
        return std::nullopt;
    } catch (const TariffValidationError&) {
        return std::nullopt;
    }
}

// Two catalogs are equal when their fingerprints match, either as they stand or after both went
// through withoutShowOnSite. A difference which that function removes is therefore no conflict at
// an equal revision.
bool sameCategoryCatalogContent(const InventoryCategoryCatalog& a, const InventoryCategoryCatalog& b) {
    const Json left = inventoryCategoryCatalogToJson(a);
    const Json right = inventoryCategoryCatalogToJson(b);
    if (inventoryCategoryDocumentFingerprint(left) == inventoryCategoryDocumentFingerprint(right)) return true;
    return inventoryCategoryDocumentFingerprint(withoutShowOnSite(left)) ==
           inventoryCategoryDocumentFingerprint(withoutShowOnSite(right));
}

InventoryCategoryCatalog keptCategoryCatalog(SqliteDatabase& db, const std::string& key,
                                             const InventoryCategoryCatalog& given) {
    const std::optional<InventoryCategoryCatalog> stored = readStoredRegistryCopy<InventoryCategoryCatalog>(
        registryMetaText(db, key), [](const Json& document) { return parseInventoryCategoryCatalog(document); });
    // With revision 7 stored and 6 given, the stored 7 is returned and written back unchanged.
    // With 8 given, the given one wins without a content check. With 7 given, the contents must
    // agree.
    if (stored && stored->revision > given.revision) return *stored;
    if (stored && stored->revision == given.revision && !sameCategoryCatalogContent(*stored, given))
        throw FormatError(kCategoryVersionChangedText);
    return given;
}

CategoryContractRules keptContractRules(SqliteDatabase& db, const CategoryContractRules& given) {
    const std::optional<CategoryContractRules> stored = readStoredRegistryCopy<CategoryContractRules>(
        registryMetaText(db, kCategoryContractRulesKey),
        [](const Json& document) { return parseCategoryContractRules(document); });
    if (stored && stored->revision > given.revision) return *stored;
    // Both sides go through the same encoder before the comparison, so the spacing or key order of
    // the stored text cannot cause a conflict.
    if (stored && stored->revision == given.revision &&
        encodeCategoryContractRules(*stored).dump() != encodeCategoryContractRules(given).dump())
        throw FormatError(kContractRulesVersionChangedText);
    return given;
}

// Runs inside the store transaction: if the pending row is gone, unreadable or carries another
// operation id, the throw also undoes the catalog and rules written just before.
void deleteConfirmedCategorySave(SqliteDatabase& db, const ConfirmedCategorySave& confirmed) {
    const std::optional<std::string> pending = registryMetaText(db, confirmed.pendingKey);
    const std::optional<Json> request = pending ? tryParseJson(*pending) : std::nullopt;
    const Json* operation = request && request->is_object() ? findMember(*request, "operation_id") : nullptr;
    if (operation == nullptr || !operation->is_string() || operation->get<std::string>() != confirmed.operationId)
        throw StateError(kPendingSaveChangedText);
    db.execute("DELETE FROM app_meta WHERE key = ?", {confirmed.pendingKey});
}

}  // namespace

InventoryCategoryCatalog catalogOfCategoriesAnswer(const Json& answer) {
    Json catalog = answer;
    // The contract rules travel in the same object but are read separately. Erasing by key is
    // valid only on an object, so any other answer goes to the parser as it is.
    if (catalog.is_object()) catalog.erase("rental_document_runtime");
    return parseInventoryCategoryCatalog(catalog);
}

namespace {

// What one store call writes, inside its transaction: the kept catalog, the
// kept rules and the deletion of a confirmed pending save, together or not at all.
struct WrittenRegistryDocuments {
    InventoryCategoryCatalog catalog;
    std::optional<CategoryContractRules> rules;
    // True when a registry exists under the V2 key once this call has written; it decides whether
    // a compatibility catalog may become current.
    bool currentKeyStored = false;
};

WrittenRegistryDocuments writeRegistryDocumentsInTransaction(SqliteDatabase& db,
                                                             const InventoryCategoryCatalog& catalog,
                                                             const std::optional<CategoryContractRules>& rules,
                                                             const std::string& registryKey,
                                                             const std::optional<ConfirmedCategorySave>& confirmed) {
    return db.transaction([&] {
        // The stored catalog is read for the comparison before the next statement overwrites its
        // row.
        WrittenRegistryDocuments written{keptCategoryCatalog(db, registryKey, catalog), std::nullopt, false};
        putRegistryMetaText(db, registryKey, inventoryCategoryCatalogToJson(written.catalog).dump());
        if (rules) {
            written.rules = keptContractRules(db, *rules);
            putRegistryMetaText(db, kCategoryContractRulesKey, encodeCategoryContractRules(*written.rules).dump());
        }
        if (confirmed) deleteConfirmedCategorySave(db, *confirmed);
        // Read after the write and in the same transaction, so a call that stores under the V2 key
        // finds its own row here.
        written.currentKeyStored = registryMetaText(db, kInventoryCategoryRegistryKeyV2).has_value();
        return written;
    });
}

}  // namespace

void storeInventoryCategoryRegistry(StoredInventoryCategoryRegistry& store, const InventoryCategoryCatalog& catalog,
                                    const std::optional<CategoryContractRules>& rules, const std::string& registryKey,
                                    const std::optional<ConfirmedCategorySave>& confirmed) {
    const std::shared_ptr<SqliteDatabase> db = store.database().open();
    WrittenRegistryDocuments written = writeRegistryDocumentsInTransaction(*db, catalog, rules, registryKey, confirmed);
    const std::optional<CategoryContractRules>& rulesKept = written.rules;
    const bool currentKeyStored = written.currentKeyStored;
    const InventoryCategoryCatalog& winner = written.catalog;
    // The rules are set before the catalog, so listeners told by either branch below already find
    // the new rules.
    if (rulesKept) setCurrentCategoryContractRules(*rulesKept);
    // A catalog stored under the compatibility key stays in the table without becoming current
    // when a V2 registry exists. Listeners then hear only of the rules, if there were any.
    if (registryKey == kInventoryCategoryRegistryKeyV2 || !currentKeyStored) {
        store.makeCatalogCurrent(winner);
    } else if (rulesKept) {
        store.notifyRegistryListeners();
    }
}

void loadStoredInventoryCategoryRegistry(StoredInventoryCategoryRegistry& store) {
    const std::shared_ptr<SqliteDatabase> db = store.database().open();
    // Holding the old rules keeps their object alive, so its address cannot be reused and the
    // pointer comparison below reliably shows a replacement.
    const std::shared_ptr<const CategoryContractRules> before = currentCategoryContractRules();
    loadStoredCategoryContractRules(*db);
    const bool rulesChanged = currentCategoryContractRules() != before;
    const bool catalogChanged = store.loadStoredInventoryCategories();
    // A changed catalog is announced by its own loading, so a notice from here is needed only when
    // the rules alone changed.
    if (rulesChanged && !catalogChanged) store.notifyRegistryListeners();
}

}  // namespace nurv
