/*
 * Turns the JSON answers of a stock import into typed records and the user's line decisions back
 * into JSON. Small readers accept several key names and value forms, and give a fallback or
 * nothing when a value can't be read. The preview and apply parsers both read their lines through
 * parseLines. The apply parser passes them on to parseGaleonImportSummary, which counts from the
 * lines whatever the answer's own summary leaves out.
 */
#include "stock/galeon/galeon_import_records.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_double.h"
#include "core/json/value_coercion.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace nurv {

namespace {

// The first of the keys whose value is present and not null.
const Json* firstPresent(const Json& object, std::initializer_list<const char*> keys) {
    // The order of the keys is their priority. A null passes the turn to the next key:
    // {"quantity": null, "qty": 3} gives 3. An empty string counts as present, so it hides the
    // later keys.
    if (!object.is_object()) return nullptr;
    for (const char* key : keys) {
        const Json* value = findMember(object, key);
        if (value != nullptr && !value->is_null()) return value;
    }
    return nullptr;
}

std::string textOf(const Json& object, std::initializer_list<const char*> keys) {
    return textOrEmptyTrimmed(firstPresent(object, keys));
}

// `from` must not be empty: an empty text is found at every position and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Goes on after the inserted text, so a replacement containing `from` is not replaced
        // again.
        at += to.size();
    }
    return text;
}

std::optional<std::int64_t> roundedWhole(double number) {
    if (!std::isfinite(number)) return std::nullopt;
    const double rounded = std::round(number);  // half away from zero
    // Converting a double outside the 64-bit range is undefined, so the limits sit a little inside
    // 2^63, about 9.22e18.
    if (rounded < -9.2e18 || rounded > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

// True for a key holding null as well, unlike firstPresent.
bool hasKey(const Json& object, const char* key) { return object.is_object() && object.contains(key); }

}  // namespace

// A sum past the 64-bit range stops at its nearest end. Overflow needs two operands of the same
// sign, so the sign of `b` alone tells which end.
std::int64_t saturatingQuantitySum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

void ImportCostSum::add(std::int64_t quantity, Money unitPrice) {
    // Held far past the money bound and far inside the range of __int128, so
    // that no line's product or sum can overflow.
    constexpr __int128 kHeld = static_cast<__int128>(1) << 100;
    // Widened before multiplying, as a 64-bit product could wrap. 3 pieces at 149.60 add 3 * 14960
    // = 44880 kopecks.
    const __int128 line = static_cast<__int128>(quantity) * unitPrice.kopecks();
    kopecks_ = std::clamp<__int128>(kopecks_ + line, -kHeld, kHeld);
}

// Clamped to the money bound before narrowing, so an oversized total gives the bound and not a
// wrapped number.
Money ImportCostSum::money() const {
    const __int128 bound = Money::bound().kopecks();
    return Money::fromKopecks(static_cast<std::int64_t>(std::clamp<__int128>(kopecks_, -bound, bound)));
}

std::string textOrEmptyTrimmed(const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    return trimText(valueTextForm(*value));
}

// Whole numbers are taken as they are, fractions rounded half away from zero, and other values
// read through their text. Null, unreadable and out-of-range values give `fallback`.
std::int64_t parseIntLoose(const Json* value, std::int64_t fallback) {
    if (value == nullptr || value->is_null()) return fallback;
    if (value->is_number_integer() || value->is_number_unsigned()) {
        if (const std::optional<std::int64_t> whole = tryCoerceToInteger(*value)) return *whole;
        return fallback;
    }
    if (value->is_number_float()) return roundedWhole(value->get<double>()).value_or(fallback);
    // Spaces are dropped and a comma is a decimal point, never a thousands mark: "1 500,5" becomes
    // "1500.5" and gives 1501, while "1,000" gives 1.
    std::string text = replaceAll(replaceAll(trimText(valueTextForm(*value)), " ", ""), ",", ".");
    // Tried before the real form, because a double can't hold every integer above 2^53 exactly.
    if (const std::optional<std::int64_t> whole = parseDecimalInteger(text)) return *whole;
    if (const std::optional<double> real = parseDecimalReal(text)) return roundedWhole(*real).value_or(fallback);
    return fallback;
}

// Gives no value for an absent or unreadable amount, so that callers can tell it from a stated
// zero.
std::optional<Money> parseMoneyLooseAmount(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_number()) return exactMoneyOf(value->get<double>());
    std::string text = trimText(valueTextForm(*value));
    // The no-break space and the rouble sign take several bytes in UTF-8, so they are removed as
    // strings; the loop below compares single bytes. "1 500,50 ₽" ends as "1500.50".
    text = replaceAll(replaceAll(std::move(text), "\u00a0", ""), "₽", "");
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') compact += c;
    compact = replaceAll(std::move(compact), ",", ".");
    const std::optional<double> number = parseDecimalReal(compact);
    return number ? exactMoneyOf(*number) : std::nullopt;
}

// Unknown words give no value and not false, which leaves the default to the caller.
std::optional<bool> parseBoolWord(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    const std::string word = toLowerText(trimText(valueTextForm(*value)));
    if (word == "true" || word == "1" || word == "yes" || word == "да") return true;
    if (word == "false" || word == "0" || word == "no" || word == "нет") return false;
    return std::nullopt;
}

// Callers can look keys up in the result without checking it: a missing or non-object value
// becomes an empty object.
Json asStringKeyedMap(const Json* value) {
    if (value != nullptr && value->is_object()) return *value;
    return Json::object();
}

// For an object only the first non-null of these keys is read, so a readable message comes before
// a bare code.
std::string errorTextOf(const Json& value) {
    if (value.is_object()) return textOf(value, {"message", "detail", "error", "code"});
    return textOrEmptyTrimmed(&value);
}

// A lone error is treated as a list of one, and errors without text are left out.
std::vector<std::string> parseErrorTexts(const Json* value) {
    std::vector<std::string> texts;
    if (value == nullptr || value->is_null()) return texts;
    if (value->is_array()) {
        for (const Json& element : *value)
            if (std::string text = errorTextOf(element); !text.empty()) texts.push_back(std::move(text));
        return texts;
    }
    if (std::string text = errorTextOf(*value); !text.empty()) texts.push_back(std::move(text));
    return texts;
}

StockImportLine parseStockImportLine(const Json& line) {
    StockImportLine parsed;
    parsed.lineId = textOf(line, {"line_id"});
    parsed.productCode = textOf(line, {"product_code", "code", "sku"});
    parsed.name = textOf(line, {"name", "product_name"});
    parsed.category = textOf(line, {"category"});
    parsed.action = textOf(line, {"action"});
    // A missing or unreadable quantity reads as 0, as does the price below.
    parsed.quantity = parseIntLoose(firstPresent(line, {"quantity", "qty"}), 0);
    // The first key present decides: if its value can't be read the price is zero, and the later
    // names are not tried.
    parsed.discountedUnitPrice =
        parseMoneyLooseAmount(
            firstPresent(line, {"discounted_unit_price", "discounted_purchase_price", "purchase_price", "price"}))
            .value_or(Money());
    parsed.quantityBefore = parseIntLoose(firstPresent(line, {"quantity_before", "before_quantity"}), 0);
    parsed.errors = parseErrorTexts(firstPresent(line, {"errors", "error"}));
    // Once the answer splits its errors, only `blocking_errors` block: a line with just
    // `correctable_errors` has none blocking. Without the split every error blocks.
    if (hasKey(line, "correctable_errors") || hasKey(line, "blocking_errors")) {
        parsed.blockingErrors = parseErrorTexts(findMember(line, "blocking_errors"));
    } else {
        parsed.blockingErrors = parsed.errors;
    }
    const Json* canInclude = line.is_object() ? findMember(line, "can_include") : nullptr;
    // Only a JSON false excludes the line. A missing key, a null or the text "false" leaves it
    // includable.
    parsed.canInclude = !(canInclude != nullptr && canInclude->is_boolean() && !canInclude->get<bool>());
    return parsed;
}

namespace {

std::vector<StockImportLine> parseLines(const Json& answer) {
    std::vector<StockImportLine> lines;
    // `rows` is read only when `lines` is missing or null. A value that is not an array gives no
    // lines.
    const Json* list = firstPresent(answer, {"lines", "rows"});
    if (list == nullptr || !list->is_array()) return lines;
    for (const Json& line : *list) lines.push_back(parseStockImportLine(line));
    return lines;
}

}  // namespace

GaleonImportPreview parseGaleonImportPreview(const Json& answer) {
    const Json document = asStringKeyedMap(firstPresent(answer, {"document"}));
    const Json point = asStringKeyedMap(firstPresent(answer, {"point"}));
    // A top-level value wins over the nested one even when it is empty text; only a missing or
    // null one falls through to the nested object.
    const auto textOrFallback = [&](const char* key, const Json& object, const char* fallbackKey) {
        if (const Json* own = firstPresent(answer, {key})) return textOrEmptyTrimmed(own);
        return textOf(object, {fallbackKey});
    };
    GaleonImportPreview preview;
    preview.previewHash = textOf(answer, {"preview_hash"});
    preview.fileName = textOrFallback("filename", document, "filename");
    preview.pointName = textOrFallback("point_name", point, "name");
    preview.documentNumber = textOrFallback("document_number", document, "number");
    preview.documentDate = textOrFallback("document_date", document, "date");
    preview.priceColumn = textOrFallback("price_column", document, "price_column");
    preview.lines = parseLines(answer);
    preview.documentErrors = parseErrorTexts(firstPresent(answer, {"errors", "error"}));
    preview.alreadyApplied = parseBoolWord(firstPresent(answer, {"already_applied"})).value_or(false);
    preview.duplicate = parseBoolWord(firstPresent(answer, {"duplicate"})).value_or(false);
    return preview;
}

// Prefers the figures the answer states and fills the gaps from `lines`. All lines count towards
// the fallbacks, including those with `canInclude` false.
GaleonImportSummary parseGaleonImportSummary(const Json& summary, const std::vector<StockImportLine>& lines) {
    std::int64_t quantity = 0, created = 0, updated = 0;
    ImportCostSum cost;
    for (const StockImportLine& line : lines) {
        quantity = saturatingQuantitySum(quantity, line.quantity);
        cost.add(line.quantity, line.discountedUnitPrice);
        const std::string action = toLowerText(line.action);
        // Other actions add to neither count, so created and updated together may be fewer than
        // the positions.
        if (action == "create") ++created;
        if (action == "increment" || action == "update") ++updated;
    }
    // A key present but unreadable, or a count below zero, falls back like a
    // missing one: the lines' own count.
    const auto whole = [&summary](std::initializer_list<const char*> keys, std::int64_t fallback) {
        const Json* value = firstPresent(summary, keys);
        // -1 marks an unreadable value, so a stated 0 is kept: "positions": 0 stays 0 even with
        // four lines, while "positions": "abc" gives 4.
        const std::int64_t read = parseIntLoose(value, -1);
        return read < 0 ? fallback : read;
    };
    GaleonImportSummary parsed;
    parsed.positions = whole({"positions", "position_count"}, static_cast<std::int64_t>(lines.size()));
    parsed.totalQuantity = whole({"total_quantity"}, quantity);
    const Json* total = firstPresent(summary, {"total_discounted_cost", "total_cost"});
    const std::optional<Money> statedCost = parseMoneyLooseAmount(total);
    // A stated zero cost stands; the lines' sum is used only when no amount could be read.
    parsed.totalDiscountedCost = statedCost ? *statedCost : cost.money();
    parsed.createdCount = whole({"create_count", "created_count"}, created);
    parsed.updatedCount = whole({"update_count", "updated_count"}, updated);
    return parsed;
}

GaleonImportApplyResult parseGaleonImportApplyResult(const Json& answer) {
    const std::vector<StockImportLine> lines = parseLines(answer);
    GaleonImportApplyResult result;
    const std::string status = toLowerText(textOf(answer, {"status"}));
    // A readable `duplicate` flag outranks the status: false together with status "duplicate"
    // gives false. The status decides only when the flag is missing or unreadable.
    result.duplicate = parseBoolWord(firstPresent(answer, {"duplicate"})).value_or(status == "duplicate");
    // Without a summary object the parser gets an empty one, and all figures come from the lines.
    result.summary = parseGaleonImportSummary(asStringKeyedMap(firstPresent(answer, {"summary"})), lines);
    return result;
}

// Keeps the order of the decisions and writes excluded lines too, with `include` false. No
// decisions give "[]".
std::string stockImportDecisionsJson(const std::vector<StockImportLineDecision>& decisions) {
    Json list = Json::array();
    for (const StockImportLineDecision& decision : decisions) {
        Json item = Json::object();
        item["line_id"] = decision.lineId;
        item["include"] = decision.include;
        item["quantity"] = decision.quantity;
        item["category"] = decision.category;
        item["name"] = decision.name;
        // Written as a JSON number through moneyJsonReal, the same form the part card uses for its
        // prices.
        item["discounted_unit_price"] = moneyJsonReal(decision.discountedUnitPrice);
        list.push_back(std::move(item));
    }
    return list.dump();
}

}  // namespace nurv
