/*
 * Turns the rated lines of a preview into editable texts and the edited texts back into decisions.
 * An editor keeps the server's line beside the typed texts, and typed numbers are read anew at
 * each use, so checks, totals and decisions see the same value. stockImportLineProblem judges one
 * editor and canApplyStockImport adds the conditions of the whole document.
 * collectStockImportDecisions does not refuse anything but falls back to the rated values, so
 * canApplyStockImport has to be asked first.
 */
#include "stock/galeon/stock_import_decisions.h"

#include "cache/records/part_stock_record.h"
#include "core/base/text.h"
#include "core/json/lenient_double.h"
#include "core/json/value_coercion.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"

#include <cmath>
#include <set>

namespace nurv {

StockImportLineEditor stockImportLineEditorOf(const StockImportLine& line) {
    StockImportLineEditor editor;
    editor.line = line;
    editor.name = line.name;
    editor.category = line.category.empty() ? std::string(kNoCategory) : line.category;
    editor.quantity = std::to_string(line.quantity);
    // Kopecks as the totals count them (1,005 shows 1.01), under any locale.
    editor.price = formatMoneyTwoDecimals(line.discountedUnitPrice);
    editor.include = line.canInclude;
    return editor;
}

std::vector<StockImportLineEditor> stockImportLineEditorsOf(const GaleonImportPreview& preview) {
    std::vector<StockImportLineEditor> editors;
    for (const StockImportLine& line : preview.lines) editors.push_back(stockImportLineEditorOf(line));
    return editors;
}

std::optional<std::int64_t> editorQuantityValue(const StockImportLineEditor& editor) {
    return readTypedQuantity(editor.quantity);
}

std::optional<Money> editorPriceValue(const StockImportLineEditor& editor) { return readTypedAmount(editor.price); }

std::optional<std::string> editorPriceRefusal(const StockImportLineEditor& editor) {
    if (!editor.include) return std::nullopt;
    if (std::optional<std::string> refusal = typedMoneyRefusal(editor.price)) return refusal;
    // The dereference rests on the check above: a text without a refusal has to read as kopecks,
    // so the two must stay in this order.
    if (*readTypedKopecks(editor.price) < 0) return std::string("Цена не может быть отрицательной.");
    return std::nullopt;
}

// Accepts exactly 64 lower-case hexadecimal digits after trimming; upper-case A to F are refused.
bool isSafeImportLineId(const std::string& lineId) {
    const std::string id = trimText(lineId);
    if (id.size() != 64) return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool hasSafeImportLineIds(const GaleonImportPreview& preview) {
    // Without this an empty preview would pass, as there is no line to fail.
    if (preview.lines.empty()) return false;
    for (const StockImportLine& line : preview.lines)
        if (!isSafeImportLineId(line.lineId)) return false;
    return true;
}

// Drops document errors that some line carries with exactly the same text, leaving those no line
// accounts for. Document errors A and B with A also on a line give B alone. What is left blocks
// the apply in canApplyStockImport.
std::vector<std::string> documentLevelImportErrors(const GaleonImportPreview& preview) {
    std::set<std::string> lineErrors;
    for (const StockImportLine& line : preview.lines) lineErrors.insert(line.errors.begin(), line.errors.end());
    std::vector<std::string> errors;
    for (const std::string& error : preview.documentErrors)
        if (!lineErrors.contains(error)) errors.push_back(error);
    return errors;
}

// An empty text means no problem, and an excluded line has none whatever its fields hold. The
// first failing check decides the text, so the user sees one problem at a time, server-side
// reasons before typed ones.
std::string stockImportLineProblem(const StockImportLineEditor& editor) {
    if (!editor.include) return {};
    if (!editor.line.canInclude) return "Строку без пригодного кода можно только исключить";
    // Editing the fields does not clear the server's blocking errors; the line can only be
    // excluded.
    if (!editor.line.blockingErrors.empty()) return joinTexts(editor.line.blockingErrors, "; ");
    if (trimText(editor.name).empty()) return "Укажите наименование";
    if (trimText(editor.category).empty()) return "Укажите категорию";
    // Has to come before the quantity is dereferenced below, since it turns away texts that read
    // as no quantity.
    if (std::optional<std::string> refusal = typedQuantityRefusal(editor.quantity)) return *refusal;
    const std::optional<std::int64_t> quantity = editorQuantityValue(editor);
    // The stock before comes from the server without a bound, so the sum is held at the int64
    // limit instead of wrapping round to a small number that would pass.
    if (saturatingQuantitySum(editor.line.quantityBefore, *quantity) > kMaxStockQuantity) return kStockTooLargeText;
    const std::optional<Money> price = editorPriceValue(editor);
    if (!price || price->isNegative()) return "Укажите корректную закупочную цену";
    return {};
}

// Blocking errors win over the action. The action is compared trimmed and in lower case, so "
// Update " reads as a top-up, and an unknown action is shown in that normalized form.
std::string stockImportDecisionLabel(const StockImportLine& line) {
    if (!line.blockingErrors.empty()) return "Ошибка";
    const std::string action = toLowerText(trimText(line.action));
    if (action == "create") return "Новая позиция";
    if (action == "increment" || action == "update") return "Пополнение";
    if (action == "skip") return "Без изменений";
    if (action == "forced_skip") return "Только исключить";
    if (action.empty()) return "Проверено";
    return action;
}

// Excluded editors report no problem, so they never stop the apply, even when all lines are
// excluded.
bool canApplyStockImport(const GaleonImportPreview& preview, const std::vector<StockImportLineEditor>& editors) {
    if (!hasSafeImportLineIds(preview)) return false;
    if (preview.alreadyApplied || preview.duplicate) return false;
    if (preview.previewHash.empty() || preview.lines.empty()) return false;
    if (!documentLevelImportErrors(preview).empty()) return false;
    for (const StockImportLineEditor& editor : editors)
        if (!stockImportLineProblem(editor).empty()) return false;
    return true;
}

// Gives one decision per editor in the same order. Excluded lines are sent too, with include
// false.
std::vector<StockImportLineDecision> collectStockImportDecisions(const std::vector<StockImportLineEditor>& editors) {
    std::vector<StockImportLineDecision> decisions;
    for (const StockImportLineEditor& editor : editors) {
        StockImportLineDecision decision;
        decision.lineId = editor.line.lineId;
        decision.include = editor.include;
        const std::optional<std::int64_t> quantity = editorQuantityValue(editor);
        // A typed text that is unreadable or below 1 gives way to the rated quantity: "0" typed on
        // a line rated 5 sends 5.
        decision.quantity = quantity && *quantity >= 1 ? *quantity : editor.line.quantity;
        const std::string category = trimText(editor.category);
        // The typed category comes first, then the rated one, then the fixed text, so the field is
        // not sent empty.
        decision.category = !category.empty()               ? category
                            : !editor.line.category.empty() ? editor.line.category
                                                            : std::string(kNoCategory);
        const std::string name = trimText(editor.name);
        decision.name = !name.empty() ? name : editor.line.name;
        const std::optional<Money> price = editorPriceValue(editor);
        decision.discountedUnitPrice = price && !price->isNegative() ? *price : editor.line.discountedUnitPrice;
        decisions.push_back(std::move(decision));
    }
    return decisions;
}

// Quantities and prices that cannot be read count as zero, so the totals keep working while the
// user types. 3 pieces at 0.10 and 2 with an unreadable price give a quantity of 5 and a cost of
// 0.30.
StockImportTotals stockImportTotals(const std::vector<StockImportLineEditor>& editors) {
    StockImportTotals totals;
    ImportCostSum cost;
    for (const StockImportLineEditor& editor : editors) {
        if (!editor.include) {
            ++totals.excluded;
            continue;
        }
        ++totals.included;
        const std::int64_t quantity = editorQuantityValue(editor).value_or(0);
        totals.quantity = saturatingQuantitySum(totals.quantity, quantity);
        cost.add(quantity, editorPriceValue(editor).value_or(Money()));
    }
    totals.cost = cost.money();
    return totals;
}

// With 4 in stock and "3" typed it shows "4 → 7"; an unreadable quantity adds nothing and shows "4
// → 4".
std::string stockImportBalanceText(const StockImportLineEditor& editor) {
    const std::int64_t before = editor.line.quantityBefore;
    const std::int64_t after =
        editor.include ? saturatingQuantitySum(before, editorQuantityValue(editor).value_or(0)) : before;
    return std::to_string(before) + " → " + std::to_string(after);
}

}  // namespace nurv
