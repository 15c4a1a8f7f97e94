#pragma once
// The supplier document import as the server rates it: the rated lines,
// the preview, the apply answer with its summary, the user's decision of a
// line, and the lenient readers the answers go through (numbers as numbers
// or texts with blanks, commas and the rouble sign, yes/no words, error
// lists of texts or objects).

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct StockImportLine {
    std::string lineId;
    std::string productCode;
    std::string name;
    std::string category;
    std::int64_t quantity = 0;
    Money discountedUnitPrice;
    std::string action;  // "create", "increment", "update", "skip", "forced_skip", ...
    std::int64_t quantityBefore = 0;
    std::vector<std::string> errors;
    std::vector<std::string> blockingErrors;
    bool canInclude = true;
};

struct GaleonImportPreview {
    std::string previewHash;
    std::string fileName;
    std::string pointName;
    std::string documentNumber;
    std::string documentDate;
    std::string priceColumn;
    std::vector<StockImportLine> lines;
    std::vector<std::string> documentErrors;
    bool alreadyApplied = false;
    bool duplicate = false;
};

struct GaleonImportSummary {
    std::int64_t positions = 0;
    std::int64_t totalQuantity = 0;
    Money totalDiscountedCost;
    std::int64_t createdCount = 0;
    std::int64_t updatedCount = 0;
};

struct GaleonImportApplyResult {
    bool duplicate = false;
    GaleonImportSummary summary;
};

struct StockImportLineDecision {
    std::string lineId;
    bool include = false;
    std::int64_t quantity = 0;
    std::string category;
    std::string name;
    Money discountedUnitPrice;
};

// Missing or null: ""; any other value its text form, trimmed.
std::string textOrEmptyTrimmed(const Json* value);
// An integer itself; another number rounded half away from zero; a text
// without blanks, "," read as ".", as an integer or a rounded decimal; else
// the fallback.
std::int64_t parseIntLoose(const Json* value, std::int64_t fallback);
// A number itself, or a text without white space, U+00A0 and "₽" with ","
// read as ".", as a decimal, taken to the kopeck (exactMoneyOf); none where
// it reads no finite number and past kMaxMoneyKopecks.
std::optional<Money> parseMoneyLooseAmount(const Json* value);
// A boolean itself; "true", "1", "yes", "да" / "false", "0", "no", "нет"
// (trimmed, any case); else nothing.
std::optional<bool> parseBoolWord(const Json* value);
// a + b, held at the int64 bounds instead of overflowing: the server's
// quantities are not bounded, and a total of them is only shown.
std::int64_t saturatingQuantitySum(std::int64_t a, std::int64_t b);
// The cost of import lines, quantity × unit price, added in whole kopecks
// (0,10 × 3 + 0,20 is exactly 50 kopecks). The server's quantities are not
// bounded: a total past the money bound is held at it (such lines cannot be
// applied; the total is only shown).
class ImportCostSum {
public:
    void add(std::int64_t quantity, Money unitPrice);
    Money money() const;

private:
    __int128 kopecks_ = 0;
};
// An object itself, anything else an empty object.
Json asStringKeyedMap(const Json* value);
// For an object the first present of message, detail, error, code; else
// the value; trimmed text.
std::string errorTextOf(const Json& value);
// Nothing: empty; a list: the non-empty texts of its elements; another
// value: its text when not empty.
std::vector<std::string> parseErrorTexts(const Json* value);

StockImportLine parseStockImportLine(const Json& line);
GaleonImportPreview parseGaleonImportPreview(const Json& answer);
// The summary's keys, each falling back to a figure over `lines`.
GaleonImportSummary parseGaleonImportSummary(const Json& summary, const std::vector<StockImportLine>& lines);
GaleonImportApplyResult parseGaleonImportApplyResult(const Json& answer);

// The JSON array text of the decisions, keys in the sent order.
std::string stockImportDecisionsJson(const std::vector<StockImportLineDecision>& decisions);

}  // namespace nurv
