#pragma once
// The per-line decisions of the supplier import preview: one editor per
// rated line (include flag, name, category, quantity and price as typed),
// the check of one editor, the line's check text, whether the plan may be
// applied, the totals over the included lines and the decisions sent with
// the apply request.

#include "stock/galeon/galeon_import_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kNoCategory = "Без категории";

struct StockImportLineEditor {
    StockImportLine line;
    std::string name;
    std::string category;
    std::string quantity;
    std::string price;
    bool include = true;
};

// The editor as it starts: the line's values, "Без категории" for an empty
// category, the price with two decimals, included when the line may be.
StockImportLineEditor stockImportLineEditorOf(const StockImportLine& line);
std::vector<StockImportLineEditor> stockImportLineEditorsOf(const GaleonImportPreview& preview);

std::optional<std::int64_t> editorQuantityValue(const StockImportLineEditor& editor);
// The typed unit price (readTypedMoney); none for a text that is no amount.
std::optional<Money> editorPriceValue(const StockImportLineEditor& editor);
// The refusal under an included line's price field: typedMoneyRefusal, or a
// negative price; none when the price is usable or the line is excluded.
std::optional<std::string> editorPriceRefusal(const StockImportLineEditor& editor);

bool isSafeImportLineId(const std::string& lineId);
bool hasSafeImportLineIds(const GaleonImportPreview& preview);
std::vector<std::string> documentLevelImportErrors(const GaleonImportPreview& preview);
std::string stockImportLineProblem(const StockImportLineEditor& editor);
std::string stockImportDecisionLabel(const StockImportLine& line);
bool canApplyStockImport(const GaleonImportPreview& preview, const std::vector<StockImportLineEditor>& editors);
std::vector<StockImportLineDecision> collectStockImportDecisions(const std::vector<StockImportLineEditor>& editors);

struct StockImportTotals {
    std::int64_t included = 0;
    std::int64_t quantity = 0;
    std::int64_t excluded = 0;
    Money cost;  // ImportCostSum of the included lines
};
StockImportTotals stockImportTotals(const std::vector<StockImportLineEditor>& editors);

// "<before> → <before + typed quantity>" included, "<before> → <before>" excluded.
std::string stockImportBalanceText(const StockImportLineEditor& editor);

}  // namespace nurv
