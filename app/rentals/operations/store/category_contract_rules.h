#pragma once
// The per-category contract rules the server publishes (whether issuing
// items of a category needs a signed contract, shows the signing QR at
// once, holds the handover until signed, needs a passport scan): their
// document, its reading and canonical encoding, the copy kept in the
// settings table, and the one current value of the application that the
// rental operations read when their caller passes no rules.

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

// The settings key of the stored copy of the document.
inline constexpr const char* kCategoryContractRulesKey = "rental_documents.runtime.v1";

struct ContractCategoryRule {
    bool requires_signature = false;
    bool auto_show_qr = false;
    bool block_handover_until_signed = false;
    bool requires_passport_scan = false;
};

struct CategoryContractRules {
    std::int64_t revision = 0;  // higher is newer
    // One rule per category id (non-empty, trimmed); a category without an
    // entry has all four flags false.
    std::map<std::string, ContractCategoryRule, Utf16Less> rules;
};

// The document {schema_version 2, revision, category_rules: [...]}; a
// FormatError with the Russian text of the first failed check otherwise.
CategoryContractRules parseCategoryContractRules(const Json& value);
// The wire form with the rules ordered by category id, so that two equal
// documents always give the same text.
Json encodeCategoryContractRules(const CategoryContractRules& rules);
// The four flags in their fixed order.
Json encodeContractCategoryRule(const ContractCategoryRule& rule);

// The current rules of the application; none until a document was loaded.
std::shared_ptr<const CategoryContractRules> currentCategoryContractRules();
// The rules of a categories answer's "rental_document_runtime" member; none
// when the member is absent or null, a FormatError when it does not read.
std::optional<CategoryContractRules> readRentalDocumentRuntime(const Json& answer);

// Makes the rules current (the inventory category registry keeps the
// revision from going backwards before it calls this).
void setCurrentCategoryContractRules(CategoryContractRules rules);
// Back to the empty slot of a fresh start.
void resetCurrentCategoryContractRules();

// The copy stored under kCategoryContractRulesKey becomes current unless the
// current revision is higher; nothing changes without a copy or with a copy
// that does not read (nothing of a damaged document is applied).
void loadStoredCategoryContractRules(SqliteDatabase& db);

}  // namespace nurv
