/*
 * Checks the parts and quantities picked for a stock operation, merges them into one line per part
 * and shapes a line as JSON for its kind of operation. The merge is all or nothing: the first bad
 * selection throws and no lines are returned. The remaining functions stand alone and keep no
 * state: they read loosely typed numbers, choose how a quantity is written to JSON and decide
 * whether two cards describe the same part.
 */
#include "stock/lines/stock_lines.h"

#include "cache/goods/part_categories.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/store/real_from_text.h"

#include <cmath>
#include <map>
#include <regex>

namespace nurv {

namespace {

bool isLowerUuid(const std::string& text) {
    // Upper-case digits do not match, so the text must be lower-cased first, as
    // aggregateStockLines does. Being static, the pattern is compiled once.
    static const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(text, uuid);
}

std::string jsonTextOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

}  // namespace

std::vector<StockOperationLine> aggregateStockLines(const std::vector<StockLineSelection>& lines) {
    std::vector<StockOperationLine> merged;
    std::map<std::string, std::size_t> positions;
    for (const StockLineSelection& line : lines) {
        const std::string partId = toLowerText(trimText(line.part.local_ref.value_or(std::string())));
        if (!isLowerUuid(partId)) throw StateError("запчасти must have a valid server UUID.");
        if (line.quantity < 1) throw StateError("Количество должно быть больше нуля.");
        if (line.quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
        // A new part gets the next index, a repeated one its old index: A 2, B 1, A 3 gives A 5, B
        // 1.
        const auto [found, inserted] = positions.emplace(partId, merged.size());
        if (inserted) merged.push_back({partId, std::string(), 0, std::nullopt, std::nullopt});
        StockOperationLine& target = merged[found->second];
        // Both at most the bound: the sum cannot overflow.
        target.quantity += line.quantity;
        if (target.quantity > kMaxStockQuantity) throw StateError(kStockQuantityTooLargeText);
        target.name = line.part.name;
    }
    // Runs after the merge because a later selection may overwrite a name with an empty one; the
    // id then stands in for it.
    for (StockOperationLine& line : merged) {
        if (line.name.empty()) line.name = line.partId;
    }
    return merged;
}

Json stockLineToJson(const StockOperationLine& line, const std::string& kind) {
    Json json = Json::object();
    json["part_id"] = line.partId;
    if (kind == "stock_correction") {
        // A missing value is written as null, so both keys are present in every correction line.
        json["counted_quantity"] = line.countedQuantity ? Json(*line.countedQuantity) : Json();
        json["expected_stock_revision"] = line.expectedStockRevision ? Json(*line.expectedStockRevision) : Json();
    } else {
        json["quantity"] = line.quantity;
    }
    return json;
}

std::int64_t parseLooseInteger(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? static_cast<std::int64_t>(std::trunc(number)) : 0;
    }
    // Null becomes empty text and a boolean, list or object its JSON dump, so none of them throws
    // here.
    std::string text = trimText(jsonTextOf(value));
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    const std::optional<double> number = realFromText(text);
    if (!number || !std::isfinite(*number)) return 0;
    // The text "2,5" becomes 3 here, while the JSON number 2.9 was cut to 2 above.
    return static_cast<std::int64_t>(std::llround(*number));
}

std::int64_t typedWholeQuantity(const std::string& input) { return readTypedQuantity(input).value_or(0); }

Json jsonQuantity(double number) {
    // Below 9.0e15 a double holds whole numbers exactly and the cast cannot overflow. 2.5,
    // infinities and NaN stay doubles.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15)
        return Json(static_cast<std::int64_t>(number));
    return Json(number);
}

bool isSamePartCard(const PartStockRecord& part, const PartStockRecord& cachedPart) {
    const std::string article = normalizedKey(part.sku);
    const std::string cachedArticle = normalizedKey(cachedPart.sku);
    // Articles decide only when both cards have one. A card with an article can still match one
    // without it by name and category.
    if (!article.empty() && !cachedArticle.empty()) return article == cachedArticle;
    return normalizedKey(part.name) == normalizedKey(cachedPart.name) &&
           normalizedKey(partCategoryDisplay(part.category, part.name)) ==
               normalizedKey(partCategoryDisplay(cachedPart.category, cachedPart.name));
}

}  // namespace nurv
